// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "net/peerlink.h"
#include "support/capture_out.h"

namespace {

// Lets datagrams cross the loopback, updating the given links in turn.
void pump(std::initializer_list<PeerLink*> links, int rounds = 20)
{
    for (int i = 0; i < rounds; ++i) {
        for (PeerLink* link : links)
            link->update();
        sf::sleep(sf::milliseconds(2));
    }
}

void sendRaw(sf::UdpSocket& from, unsigned short to, const std::vector<sf::Uint8>& bytes)
{
    from.send(bytes.data(), bytes.size(), sf::IpAddress::LocalHost, to);
}

unsigned short portOf(PeerLink& link)
{
    return link.socket->getLocalPort();
}

// Two bound links, A having greeted B; the connection outlives the links, which may still list it.
struct LinkedPair {
    LinkedPair()
    {
        a.bind(0);
        b.bind(0);
        toB.reset(a.connect(sf::IpAddress::LocalHost, portOf(b)));
    }
    CaptureOut out;
    std::unique_ptr<PeerConnection> toB;
    PeerLink a, b;
};

int confirmedCount(const PeerLink& link)
{
    int n = 0;
    for (const PeerConnection* c : link.connections)
        n += c->confirmed ? 1 : 0;
    return n;
}

}  // namespace

TEST(PeerLink, TwoLinksGreetAndConfirmEachOther)
{
    LinkedPair pair;
    PeerLink &a = pair.a, &b = pair.b;
    std::unique_ptr<PeerConnection>& toB = pair.toB;
    const CaptureOut& out = pair.out;
    ASSERT_TRUE(toB);
    EXPECT_EQ(toB->id, 1);
    pump({&a, &b});
    ASSERT_EQ(a.connections.size(), 1u);
    ASSERT_EQ(b.connections.size(), 1u);
    EXPECT_TRUE(toB->confirmed);
    EXPECT_TRUE(b.connections.front()->confirmed);
    EXPECT_FALSE(b.connections.front()->answerOnly);  // a echoed b's cookie: b greeted back
    EXPECT_EQ(a.publicPort, portOf(a));
    EXPECT_EQ(b.publicPort, portOf(b));
    EXPECT_EQ(a.publicAddress, sf::IpAddress::LocalHost);
    EXPECT_EQ(a.findConnection(1), toB.get());
    EXPECT_EQ(a.findConnection(2), nullptr);
    const std::string log = out.str();
    EXPECT_NE(log.find("Connecting to 127.0.0.1:" + std::to_string(portOf(b)) + "\n"), std::string::npos);
    EXPECT_NE(log.find("Connection to 127.0.0.1:" + std::to_string(portOf(b)) + " confirmed\n"), std::string::npos);

    // Application data reaches the sender's queue, type byte first.
    sf::Packet data;
    data << static_cast<sf::Uint8>(3);
    writeVec3(data, glm::vec3(1, 2, 3));
    writeVec4(data, glm::vec4(4, 5, 6, 7));
    writeAddress(data, sf::IpAddress(10, 1, 2, 3));
    b.connections.front()->send(data);
    pump({&a}, 5);
    ASSERT_EQ(toB->inbound.size(), 1u);
    sf::Packet got = toB->inbound.front();
    sf::Uint8 type = 0;
    glm::vec3 v3;
    glm::vec4 v4;
    sf::IpAddress address;
    ASSERT_TRUE(got >> type);
    EXPECT_EQ(type, 3);
    ASSERT_TRUE(readVec3(got, v3) && readVec4(got, v4) && readAddress(got, address));
    EXPECT_EQ(v3, glm::vec3(1, 2, 3));
    EXPECT_EQ(v4, glm::vec4(4, 5, 6, 7));
    EXPECT_EQ(address, sf::IpAddress(10, 1, 2, 3));
    EXPECT_FALSE(readVec3(got, v3));  // nothing left
    a.clearInbound();
    EXPECT_TRUE(toB->inbound.empty());

    // From an unknown sender it is queued nowhere.
    sf::UdpSocket stranger;
    stranger.bind(sf::Socket::AnyPort);
    sendRaw(stranger, portOf(a), {3, 1, 2});
    pump({&a}, 5);
    EXPECT_TRUE(toB->inbound.empty());
}

TEST(PeerLink, LostConnectionsLeaveOnceAndOwnershipDecidesRelease)
{
    LinkedPair pair;
    PeerLink &a = pair.a, &b = pair.b;
    std::unique_ptr<PeerConnection>& toB = pair.toB;
    const CaptureOut& out = pair.out;
    pump({&a, &b});
    ASSERT_EQ(b.connections.size(), 1u);

    a.timeout = b.timeout = sf::milliseconds(30);
    sf::sleep(sf::milliseconds(60));
    a.update();
    a.update();
    b.update();  // b's connection was made by update: released (LeakSanitizer checks)
    EXPECT_TRUE(a.connections.empty());
    EXPECT_TRUE(b.connections.empty());
    EXPECT_TRUE(toB->lost);  // made by connect: still valid for its holder
    const std::string lost = "Connection to 127.0.0.1:" + std::to_string(portOf(b)) + " lost!\n";
    const std::string log = out.str();
    EXPECT_NE(log.find(lost), std::string::npos);
    EXPECT_EQ(log.find(lost), log.rfind(lost));

    // With deleteLostConnections the link deletes its own connect-made ones too.
    a.deleteLostConnections = true;
    a.connect(sf::IpAddress::LocalHost, portOf(b));
    sf::sleep(sf::milliseconds(60));
    a.update();
    EXPECT_TRUE(a.connections.empty());
}

TEST(PeerLink, RefusesSelfAndReportsSubstitutePort)
{
    CaptureOut out;
    PeerLink a, b;
    EXPECT_EQ(a.connect(sf::IpAddress::LocalHost, 1234), nullptr);  // not bound yet
    a.bind(0);
    EXPECT_EQ(a.connect(sf::IpAddress::LocalHost, portOf(a)), nullptr);
    EXPECT_TRUE(a.connections.empty());
    EXPECT_EQ(a.lastId, 0);
    b.bind(portOf(a));  // in use
    EXPECT_NE(portOf(b), portOf(a));
    EXPECT_NE(out.str().find("Error: Attempted to bind socket to self\n"), std::string::npos);
    EXPECT_NE(out.str().find("Bound to port " + std::to_string(portOf(b)) + " instead.\n"), std::string::npos);
    b.bind(0);  // a second bind releases the first socket
    EXPECT_NE(b.socket, nullptr);
}

TEST(PeerLink, HostileDatagramsNeverCrashOrConfirm)
{
    CaptureOut out;
    std::unique_ptr<PeerConnection> toPeer;  // outlives the link, which lists it until then
    PeerLink a;
    a.bind(0);
    // The greeted peer is a raw socket that answers only with broken confirmations.
    sf::UdpSocket peer;
    peer.bind(sf::Socket::AnyPort);
    toPeer.reset(a.connect(sf::IpAddress::LocalHost, peer.getLocalPort()));
    sendRaw(peer, portOf(a), {1});                // confirmation without payload
    sendRaw(peer, portOf(a), {1, 127, 0, 0, 1});  // cut inside the port
    sendRaw(peer, portOf(a), {});                 // empty
    pump({&a}, 5);
    EXPECT_FALSE(toPeer->confirmed);
    EXPECT_EQ(a.publicPort, 0);

    sf::UdpSocket attacker;
    attacker.bind(sf::Socket::AnyPort);
    sendRaw(attacker, portOf(a), {2});
    sendRaw(attacker, portOf(a), {200, 0, 0});
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        std::vector<sf::Uint8> bytes(random() % 40);
        for (auto& byte : bytes)
            byte = static_cast<sf::Uint8>(random());
        if (!bytes.empty() && bytes[0] == 0)
            bytes[0] = 1;  // greetings are for the flood test below
        sendRaw(attacker, portOf(a), bytes);
        if (i % 50 == 0)
            a.update();
    }
    pump({&a}, 5);
    EXPECT_FALSE(toPeer->confirmed);
    EXPECT_EQ(a.publicPort, 0);
    EXPECT_EQ(a.connections.size(), 1u);
    EXPECT_TRUE(toPeer->inbound.empty());
}

namespace {

// Every datagram waiting at a socket, as type bytes.
std::vector<int> drain(sf::UdpSocket& socket)
{
    socket.setBlocking(false);
    std::vector<int> types;
    char data[65536];
    std::size_t received = 0;
    sf::IpAddress sender;
    unsigned short port = 0;
    while (socket.receive(data, sizeof data, received, sender, port) == sf::Socket::Done)
        types.push_back(received ? static_cast<unsigned char>(data[0]) : -1);
    return types;
}

}  // namespace

TEST(PeerLink, StrangersCauseNoSendsAndUnconfirmedPeersAreGreetedOncePerInterval)
{
    CaptureOut out;
    std::unique_ptr<PeerConnection> toPeer;
    PeerLink a;
    a.bind(0);
    a.keepAliveInterval = sf::seconds(3600);
    sf::UdpSocket peer, stranger;
    peer.bind(sf::Socket::AnyPort);
    stranger.bind(sf::Socket::AnyPort);
    toPeer.reset(a.connect(sf::IpAddress::LocalHost, peer.getLocalPort()));
    pump({&a}, 2);
    EXPECT_EQ(drain(peer), std::vector<int>{kPeerGreeting});

    for (int i = 0; i < 20; ++i)
        sendRaw(stranger, portOf(a), {3, 1});
    sendRaw(peer, portOf(a), {3, 2});  // the unconfirmed peer's own data: queued, no greeting either
    pump({&a}, 3);
    EXPECT_TRUE(drain(peer).empty());
    EXPECT_TRUE(drain(stranger).empty());
    EXPECT_EQ(toPeer->inbound.size(), 1u);

    a.keepAliveInterval = sf::milliseconds(1);
    sf::sleep(sf::milliseconds(5));
    a.update();
    EXPECT_EQ(drain(peer), (std::vector<int>{kPeerKeepAlive, kPeerGreeting}));
}

TEST(PeerLink, RebindMovesConnectionsToTheNewSocketAndTheEndDetachesThem)
{
    LinkedPair pair;
    pump({&pair.a, &pair.b});
    ASSERT_TRUE(pair.toB->confirmed);
    pair.a.bind(0);
    EXPECT_EQ(pair.toB->socket, pair.a.socket);
    // Keep-alives now leave through the new socket (the old one is freed: the sanitizer run checks).
    pair.a.keepAliveInterval = sf::milliseconds(1);
    sf::sleep(sf::milliseconds(5));
    pair.b.connections.front()->lastHeard.restart();
    pump({&pair.a}, 2);
    sf::sleep(sf::milliseconds(5));
    pair.b.update();

    std::unique_ptr<PeerConnection> held;
    {
        PeerLink c;
        c.bind(0);
        held.reset(c.connect(sf::IpAddress::LocalHost, portOf(pair.b)));
        ASSERT_TRUE(held);
    }
    EXPECT_EQ(held->socket, nullptr);
    sf::Packet packet;
    packet << static_cast<sf::Uint8>(3);
    EXPECT_FALSE(held->send(packet));

    // A lost connection that stays with its holder is detached as well.
    pair.a.timeout = sf::milliseconds(1);
    sf::sleep(sf::milliseconds(5));
    pair.a.update();
    EXPECT_TRUE(pair.toB->lost);
    EXPECT_EQ(pair.toB->socket, nullptr);
}

TEST(PeerLink, InboundIsCappedByBytesPerQueueAndPerLinkAndReadsAreBudgeted)
{
    CaptureOut out;
    std::unique_ptr<PeerConnection> c1, c2;
    PeerLink a;
    a.bind(0);
    a.keepAliveInterval = sf::seconds(3600);
    sf::UdpSocket p1, p2;
    p1.bind(sf::Socket::AnyPort);
    p2.bind(sf::Socket::AnyPort);
    c1.reset(a.connect(sf::IpAddress::LocalHost, p1.getLocalPort()));
    c2.reset(a.connect(sf::IpAddress::LocalHost, p2.getLocalPort()));

    // Budget: one update reads at most maxReceivesPerUpdate datagrams.
    a.maxReceivesPerUpdate = 10;
    for (int i = 0; i < 25; ++i)
        sendRaw(p1, portOf(a), {3, static_cast<sf::Uint8>(i)});
    sf::sleep(sf::milliseconds(5));
    a.update();
    EXPECT_EQ(c1->inbound.size(), 10u);
    a.update();
    a.update();
    EXPECT_EQ(c1->inbound.size(), 25u);
    a.clearInbound();
    EXPECT_EQ(c1->inbound.bytes(), 0u);

    // Bytes: 50 KB datagrams against a 120 KB queue cap and a 200 KB link cap.
    a.maxInboundBytes = 120000;
    a.maxLinkInboundBytes = 200000;
    a.maxReceivesPerUpdate = 256;
    std::vector<sf::Uint8> big(50000, 7);
    big[0] = 3;
    for (int i = 0; i < 4; ++i) {
        sendRaw(p1, portOf(a), big);
        sendRaw(p2, portOf(a), big);
        pump({&a}, 2);
    }
    EXPECT_EQ(c1->inbound.size(), 2u);
    EXPECT_EQ(c1->inbound.bytes(), 100000u);
    EXPECT_EQ(c2->inbound.size(), 2u);  // 100 KB more would pass its own cap but not the link's
    c1->inbound.pop();                   // the holder takes one: room again
    sendRaw(p2, portOf(a), big);
    pump({&a}, 2);
    EXPECT_EQ(c2->inbound.size(), 2u);  // its own cap: 150 KB > 120 KB
    sendRaw(p1, portOf(a), big);
    pump({&a}, 2);
    EXPECT_EQ(c1->inbound.size(), 2u);
    EXPECT_LE(c1->inbound.bytes() + c2->inbound.bytes(), a.maxLinkInboundBytes);
}

TEST(PeerLink, GreetingAndPacketFloodsStopAtTheirCaps)
{
    CaptureOut out;
    PeerLink a;
    a.bind(0);
    a.maxConnections = 8;
    std::vector<std::unique_ptr<sf::UdpSocket>> sockets;
    for (int i = 0; i < 20; ++i) {
        sockets.push_back(std::make_unique<sf::UdpSocket>());
        sockets.back()->bind(sf::Socket::AnyPort);
        sendRaw(*sockets.back(), portOf(a), {0});
    }
    pump({&a}, 5);
    EXPECT_EQ(a.connections.size(), 8u);

    // One peer sends far more application packets than a queue holds. (The
    // table holds the newest greeters: each greeting beyond the cap replaced
    // the oldest answer-only connection.)
    PeerConnection* first = a.connections.front();
    a.maxInbound = 100;
    sf::UdpSocket& peer = *sockets[sockets.size() - 8];
    ASSERT_EQ(first->remotePort, peer.getLocalPort());
    for (int burst = 0; burst < 6; ++burst) {
        for (int i = 0; i < 40; ++i)
            sendRaw(peer, portOf(a), {3, static_cast<sf::Uint8>(i)});
        pump({&a}, 2);
    }
    EXPECT_EQ(first->inbound.size(), 100u);
    EXPECT_EQ(confirmedCount(a), 0);
}

namespace {

// Datagrams reaching `socket`, up to and including the first of type
// `marker`; empty if it never comes within `polls` tries.
std::vector<std::vector<sf::Uint8>> readUntil(sf::UdpSocket& socket, sf::Uint8 marker, int polls = 2000)
{
    socket.setBlocking(false);
    std::vector<std::vector<sf::Uint8>> got;
    char data[65536];
    std::size_t received = 0;
    sf::IpAddress sender;
    unsigned short port = 0;
    for (int i = 0; i < polls; ++i) {
        if (socket.receive(data, sizeof data, received, sender, port) != sf::Socket::Done) {
            sf::sleep(sf::milliseconds(1));
            continue;
        }
        got.emplace_back(data, data + received);
        if (received > 0 && static_cast<sf::Uint8>(data[0]) == marker)
            return got;
    }
    return {};
}

// Sent by the link's own socket after everything it sent before: on the
// loopback it arrives after them, so reading up to it reads them all.
void sendMarker(PeerConnection& c)
{
    sf::Packet marker;
    marker << static_cast<sf::Uint8>(99);
    c.send(marker);
}

std::vector<int> typesOf(const std::vector<std::vector<sf::Uint8>>& datagrams)
{
    std::vector<int> types;
    for (const auto& d : datagrams)
        types.push_back(d.empty() ? -1 : d[0]);
    return types;
}

uint64_t cookieIn(const std::vector<sf::Uint8>& confirmation)
{
    uint64_t cookie = 0;
    for (size_t i = 7; i < 15; ++i)
        cookie = (cookie << 8) | confirmation[i];
    return cookie;
}

std::vector<sf::Uint8> keepAliveWith(uint64_t cookie)
{
    std::vector<sf::Uint8> bytes{kPeerKeepAlive};
    for (int i = 7; i >= 0; --i)
        bytes.push_back(static_cast<sf::Uint8>(cookie >> (8 * i)));
    return bytes;
}

}  // namespace

TEST(PeerLink, AStrangersGreetingGetsOneConfirmationAndNothingMore)
{
    CaptureOut out;
    PeerLink a;
    a.bind(0);
    a.keepAliveInterval = sf::Time::Zero;  // every update is a keep-alive round
    sf::UdpSocket stranger;
    stranger.bind(sf::Socket::AnyPort);
    sendRaw(stranger, portOf(a), {kPeerGreeting});
    pump({&a}, 50);
    ASSERT_EQ(a.connections.size(), 1u);
    PeerConnection& c = *a.connections.front();
    EXPECT_TRUE(c.answerOnly);
    EXPECT_FALSE(c.confirmed);

    sendMarker(c);
    const auto got = readUntil(stranger, 99);
    ASSERT_EQ(typesOf(got), (std::vector<int>{kPeerConfirmation, 99}));
    // Where the greeting came from, as seen, and the cookie only that address sees.
    sf::Packet confirmation;
    confirmation.append(got[0].data(), got[0].size());
    sf::Uint8 type = 0;
    sf::IpAddress seen;
    sf::Uint16 seenPort = 0;
    ASSERT_TRUE((confirmation >> type) && readAddress(confirmation, seen) && (confirmation >> seenPort));
    EXPECT_EQ(seen, sf::IpAddress::LocalHost);
    EXPECT_EQ(seenPort, stranger.getLocalPort());
    EXPECT_EQ(got[0].size(), 15u);
    EXPECT_EQ(cookieIn(got[0]), c.cookie);

    // A second greeting: one more confirmation, still nothing else.
    sendRaw(stranger, portOf(a), {kPeerGreeting});
    pump({&a}, 20);
    sendMarker(c);
    EXPECT_EQ(typesOf(readUntil(stranger, 99)), (std::vector<int>{kPeerConfirmation, 99}));

    // Its end is not worth a line: a flood of forged greetings would print one each.
    a.timeout = sf::Time::Zero;
    a.update();
    EXPECT_TRUE(a.connections.empty());
    EXPECT_EQ(out.str().find("lost"), std::string::npos);
}

TEST(PeerLink, OnlyTheEchoedCookieOrTheApplicationLetsTheLinkSpeakFirst)
{
    CaptureOut out;
    PeerLink a;
    a.bind(0);
    a.keepAliveInterval = sf::seconds(3600);
    sf::UdpSocket peer, other;
    peer.bind(sf::Socket::AnyPort);
    other.bind(sf::Socket::AnyPort);
    sendRaw(peer, portOf(a), {kPeerGreeting});
    sendRaw(other, portOf(a), {kPeerGreeting});
    pump({&a}, 2);
    const auto confirmation = readUntil(peer, kPeerConfirmation);
    ASSERT_EQ(confirmation.size(), 1u);
    ASSERT_EQ(confirmation[0].size(), 15u);
    ASSERT_EQ(typesOf(readUntil(other, kPeerConfirmation)), std::vector<int>{kPeerConfirmation});
    ASSERT_EQ(a.connections.size(), 2u);
    PeerConnection& toPeer = *a.connections.front();
    PeerConnection& toOther = *a.connections.back();
    const uint64_t cookie = cookieIn(confirmation[0]);

    // Wrong cookies, and the right one from the wrong sender, change nothing.
    sendRaw(peer, portOf(a), keepAliveWith(cookie ^ 1));
    sendRaw(peer, portOf(a), {kPeerKeepAlive, 1, 2, 3});
    sendRaw(other, portOf(a), keepAliveWith(cookie));
    pump({&a}, 5);
    EXPECT_TRUE(toPeer.answerOnly);
    EXPECT_TRUE(toOther.answerOnly);
    sendMarker(toPeer);
    EXPECT_EQ(typesOf(readUntil(peer, 99)), std::vector<int>{99});

    // The right one: greeted back at once, and kept alive from then on.
    sendRaw(peer, portOf(a), keepAliveWith(cookie));
    pump({&a}, 5);
    EXPECT_FALSE(toPeer.answerOnly);
    a.keepAliveInterval = sf::Time::Zero;
    a.update();
    sendMarker(toPeer);
    EXPECT_EQ(typesOf(readUntil(peer, 99)), (std::vector<int>{kPeerGreeting, kPeerKeepAlive, kPeerGreeting, 99}));
    sendMarker(toOther);
    EXPECT_EQ(typesOf(readUntil(other, 99)), std::vector<int>{99});

    // The application may vouch for an address itself (the race host does,
    // once its token came back from it).
    toOther.answerOnly = false;
    a.update();
    sendMarker(toOther);
    EXPECT_EQ(typesOf(readUntil(other, 99)), (std::vector<int>{kPeerKeepAlive, kPeerGreeting, 99}));
}

TEST(PeerLink, AGreetingFloodPushesOutOnlyConnectionsNobodyHolds)
{
    CaptureOut out;
    std::unique_ptr<PeerConnection> toPeer;
    PeerLink a;
    a.bind(0);
    a.maxConnections = 4;
    a.keepAliveInterval = sf::seconds(3600);
    sf::UdpSocket peer, player, latecomer, refused;
    for (sf::UdpSocket* s : {&peer, &player, &latecomer, &refused})
        s->bind(sf::Socket::AnyPort);
    toPeer.reset(a.connect(sf::IpAddress::LocalHost, peer.getLocalPort()));
    sendRaw(player, portOf(a), {kPeerGreeting});
    pump({&a}, 2);
    ASSERT_EQ(a.connections.size(), 2u);
    PeerConnection* playerConnection = a.connections.back();
    playerConnection->answerOnly = false;  // as the host does for an admitted player
    playerConnection->held = true;

    std::vector<std::unique_ptr<sf::UdpSocket>> flood;
    for (int i = 0; i < 20; ++i) {
        flood.push_back(std::make_unique<sf::UdpSocket>());
        flood.back()->bind(sf::Socket::AnyPort);
        sendRaw(*flood.back(), portOf(a), {kPeerGreeting});
    }
    pump({&a}, 5);
    sendRaw(latecomer, portOf(a), {kPeerGreeting});
    pump({&a}, 5);
    std::vector<unsigned short> ports;
    for (const PeerConnection* c : a.connections)
        ports.push_back(c->remotePort);
    EXPECT_EQ(ports, (std::vector<unsigned short>{peer.getLocalPort(), player.getLocalPort(),
                                                   flood.back()->getLocalPort(), latecomer.getLocalPort()}));
    EXPECT_EQ(typesOf(readUntil(latecomer, kPeerConfirmation)), std::vector<int>{kPeerConfirmation});

    // With no connection left that nobody holds, a greeting is refused.
    for (PeerConnection* c : a.connections)
        c->held = true;
    sendRaw(refused, portOf(a), {kPeerGreeting});
    pump({&a}, 5);
    EXPECT_EQ(a.connections.size(), 4u);
    sf::Packet marker;
    marker << static_cast<sf::Uint8>(99);
    a.socket->send(marker, sf::IpAddress::LocalHost, refused.getLocalPort());
    EXPECT_EQ(typesOf(readUntil(refused, 99)), std::vector<int>{99});
}

// 127.0.0.2 is the loopback too (Linux answers on all of 127.0.0.0/8): a
// sender apart from 127.0.0.1 without leaving the machine.
TEST(PeerLink, PeersThatEchoTheCookieButNobodyHoldsMakeRoomBusiestAddressFirst)
{
    CaptureOut out;
    PeerLink a;
    a.bind(0);
    a.maxConnections = 8;
    a.keepAliveInterval = sf::seconds(3600);
    const sf::IpAddress other(127, 0, 0, 2);
    // Ordinary links that greet, echo the cookie and keep alive: real
    // addresses, but nobody has taken them in. Seven from 127.0.0.2.
    std::vector<std::unique_ptr<PeerConnection>> held;  // outlive the links, which list them until then
    std::vector<std::unique_ptr<PeerLink>> idle;
    sf::UdpSocket first;
    ASSERT_EQ(first.bind(sf::Socket::AnyPort), sf::Socket::Done);
    sendRaw(first, portOf(a), {kPeerGreeting});  // one from 127.0.0.1, the oldest of all
    for (int i = 0; i < 7; ++i) {
        idle.push_back(std::make_unique<PeerLink>());
        idle.back()->socket = new sf::UdpSocket;
        ASSERT_EQ(idle.back()->socket->bind(sf::Socket::AnyPort, other), sf::Socket::Done);
        idle.back()->socket->setBlocking(false);
        held.emplace_back(idle.back()->connect(sf::IpAddress::LocalHost, portOf(a)));
    }
    for (int i = 0; i < 10; ++i) {
        a.update();
        for (auto& l : idle)
            l->update();
        sf::sleep(sf::milliseconds(2));
    }
    ASSERT_EQ(a.connections.size(), 8u);
    int echoed = 0;
    for (const PeerConnection* c : a.connections)
        echoed += !c->answerOnly && c->remoteAddress == other ? 1 : 0;
    ASSERT_EQ(echoed, 7);

    // A newcomer from 127.0.0.1 pushes out the oldest of 127.0.0.2's, and the
    // one of 127.0.0.1 that came first stays.
    unsigned short oldestOther = 0;
    for (const PeerConnection* c : a.connections)
        if (c->remoteAddress == other && oldestOther == 0)
            oldestOther = c->remotePort;
    sf::UdpSocket newcomer;
    ASSERT_EQ(newcomer.bind(sf::Socket::AnyPort), sf::Socket::Done);
    sendRaw(newcomer, portOf(a), {kPeerGreeting});
    pump({&a}, 3);
    std::vector<unsigned short> ports;
    for (const PeerConnection* c : a.connections)
        ports.push_back(c->remotePort);
    EXPECT_EQ(ports.size(), 8u);
    EXPECT_EQ(ports.front(), first.getLocalPort());
    EXPECT_EQ(ports.back(), newcomer.getLocalPort());
    EXPECT_EQ(std::count(ports.begin(), ports.end(), oldestOther), 0);
    EXPECT_EQ(typesOf(readUntil(newcomer, kPeerConfirmation)), std::vector<int>{kPeerConfirmation});
    // None of them is worth a line: anyone can greet and echo.
    EXPECT_EQ(out.str().find("Connection to 127.0.0.2"), std::string::npos);
    EXPECT_EQ(out.str().find("Connection to 127.0.0.1:" + std::to_string(newcomer.getLocalPort())), std::string::npos);
}
