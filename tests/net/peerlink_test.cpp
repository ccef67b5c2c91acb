// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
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

std::shared_ptr<const net::Identity> newIdentity()
{
    return std::make_shared<net::Identity>(net::Identity::generate());
}

// Two bound links, A having greeted B (which has a key, as a host has); the
// connection outlives the links, which may still list it.
struct LinkedPair {
    LinkedPair()
    {
        a.bind(0);
        b.bind(0);
        b.identity = newIdentity();
        toB.reset(a.connect(sf::IpAddress::LocalHost, portOf(b)));
    }
    CaptureOut out;
    std::unique_ptr<PeerConnection> toB;
    PeerLink a, b;
};

// Every datagram waiting at a socket, oldest first.
std::vector<std::vector<sf::Uint8>> drain(sf::UdpSocket& socket)
{
    socket.setBlocking(false);
    std::vector<std::vector<sf::Uint8>> got;
    static char data[65536];
    std::size_t received = 0;
    sf::IpAddress sender;
    unsigned short port = 0;
    while (socket.receive(data, sizeof data, received, sender, port) == sf::Socket::Done)
        got.emplace_back(data, data + received);
    return got;
}

std::vector<int> typesOf(const std::vector<std::vector<sf::Uint8>>& datagrams)
{
    std::vector<int> types;
    for (const auto& d : datagrams)
        types.push_back(d.empty() ? -1 : d[0]);
    return types;
}

// Datagrams reaching `socket` until one of type `marker` has come (or
// `polls` tries have passed).
std::vector<std::vector<sf::Uint8>> readUntil(sf::UdpSocket& socket, sf::Uint8 marker, int polls = 2000)
{
    std::vector<std::vector<sf::Uint8>> got;
    for (int i = 0; i < polls; ++i) {
        for (auto& d : drain(socket)) {
            got.push_back(d);
            if (!d.empty() && d[0] == marker)
                return got;
        }
        sf::sleep(sf::milliseconds(1));
    }
    return got;
}

// A greeter on a raw socket that goes through the handshake byte by byte:
// what a stranger, a flood or a test of the answers sees.
struct RawGreeter {
    RawGreeter(const sf::IpAddress& from = sf::IpAddress::LocalHost)
    {
        EXPECT_EQ(socket.bind(sf::Socket::AnyPort, from), sf::Socket::Done);
    }
    unsigned short port() const { return socket.getLocalPort(); }
    std::vector<sf::Uint8> ask(PeerLink& to, const net::Bytes& bytes, sf::Uint8 answer)
    {
        sendRaw(socket, portOf(to), bytes);
        sf::sleep(sf::milliseconds(1));
        to.update();
        const auto got = readUntil(socket, answer, 500);
        return got.empty() || got.back()[0] != answer ? std::vector<sf::Uint8>() : got.back();
    }
    // The whole handshake with a link: the session's keys (pumping `host` between the steps).
    std::optional<net::SessionKeys> handshake(PeerLink& host)
    {
        sendRaw(socket, portOf(host), hello.greeting());
        host.update();
        const auto retry = readUntil(socket, net::kRetry, 500);
        if (retry.empty())
            return std::nullopt;
        echo = hello.echo(retry.back().data(), retry.back().size());
        sendRaw(socket, portOf(host), echo);
        host.update();
        const auto accept = readUntil(socket, net::kAccept, 500);
        if (accept.empty())
            return std::nullopt;
        net::PublicKey key;
        return hello.accept(accept.back().data(), accept.back().size(), key);
    }
    // The handshake, then one sealed keep-alive: a session the host has heard in.
    bool handshakeAndSpeak(PeerLink& host)
    {
        const auto keys = handshake(host);
        if (!keys)
            return false;
        net::Session session(*keys);
        const net::Bytes alive(kPeerProbeBody, kPeerKeepAlive);
        sendRaw(socket, portOf(host), session.seal(alive.data(), alive.size()));
        sf::sleep(sf::milliseconds(1));
        host.update();
        return true;
    }
    sf::UdpSocket socket;
    net::Initiator hello;
    net::Bytes echo;
};

sf::Packet applicationPacket(sf::Uint8 type, int extra = 0)
{
    sf::Packet p;
    p << type;
    for (int i = 0; i < extra; ++i)
        p << static_cast<sf::Uint8>(i);
    return p;
}

}  // namespace

TEST(PeerLink, TwoLinksKeyASessionAndCarrySealedData)
{
    LinkedPair pair;
    PeerLink &a = pair.a, &b = pair.b;
    std::unique_ptr<PeerConnection>& toB = pair.toB;
    const CaptureOut& out = pair.out;
    ASSERT_TRUE(toB);
    EXPECT_EQ(toB->id, 1);
    // Said before the handshake is done: it waits for the session, then goes.
    sf::Packet early = applicationPacket(40);
    EXPECT_TRUE(toB->send(early));
    pump({&a, &b});
    ASSERT_EQ(a.connections.size(), 1u);
    ASSERT_EQ(b.connections.size(), 1u);
    EXPECT_TRUE(toB->confirmed);
    EXPECT_TRUE(b.connections.front()->confirmed);
    EXPECT_EQ(toB->peerKey, b.identity->publicKey()) << "the key the host signed with";
    EXPECT_EQ(toB->sessionId(), b.connections.front()->sessionId());
    EXPECT_NE(toB->sessionId(), 0u);
    ASSERT_EQ(b.connections.front()->inbound.size(), 1u);
    EXPECT_EQ(b.connections.front()->inbound.front().getDataSize(), 1u);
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

    // The link's own kinds are not the application's to send.
    sf::Packet own = applicationPacket(kPeerChallenge);
    EXPECT_FALSE(toB->send(own));
    // Clear data, from a stranger or from the host's own address, is queued nowhere.
    sf::UdpSocket stranger;
    stranger.bind(sf::Socket::AnyPort);
    sendRaw(stranger, portOf(a), {3, 1, 2});
    sendRaw(*b.socket, portOf(a), {net::kSealed, 1, 2});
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
    a.identity = newIdentity();
    // The greeted peer is a raw socket that answers with broken retries and accepts.
    sf::UdpSocket peer;
    peer.bind(sf::Socket::AnyPort);
    toPeer.reset(a.connect(sf::IpAddress::LocalHost, peer.getLocalPort()));
    sendRaw(peer, portOf(a), {net::kRetry});
    sendRaw(peer, portOf(a), {net::kAccept, 1, 2});
    std::vector<sf::Uint8> accept(net::kAcceptSize, 9);
    accept[0] = net::kAccept;
    sendRaw(peer, portOf(a), accept);  // the right size, signed by nobody
    sendRaw(peer, portOf(a), {});      // empty
    pump({&a}, 5);
    EXPECT_FALSE(toPeer->confirmed);
    EXPECT_FALSE(toPeer->peerKey);

    sf::UdpSocket attacker;
    attacker.bind(sf::Socket::AnyPort);
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        std::vector<sf::Uint8> bytes(random() % 200);
        for (auto& byte : bytes)
            byte = static_cast<sf::Uint8>(random());
        if (!bytes.empty())
            bytes[0] = static_cast<sf::Uint8>(1 + random() % 5);  // greetings are for the flood tests below
        if (bytes.size() > 9 && bytes[0] == net::kSealed)
            std::fill(bytes.begin() + 1, bytes.begin() + 9, 0);  // a session id the link might have
        sendRaw(attacker, portOf(a), bytes);
        if (i % 50 == 0)
            a.update();
    }
    pump({&a}, 5);
    EXPECT_FALSE(toPeer->confirmed);
    EXPECT_EQ(a.connections.size(), 1u);
    EXPECT_TRUE(toPeer->inbound.empty());
    EXPECT_GT(a.refusedDatagrams, 0);
    EXPECT_TRUE(drain(attacker).empty()) << "no stranger's datagram but a greeting gets an answer";
}

TEST(PeerLink, AGreetingIsAnsweredOnceNoLargerAndNothingIsKeptUntilItsCookieComesBack)
{
    CaptureOut out;
    PeerLink host, joiner;
    host.bind(0);
    joiner.bind(0);
    host.keepAliveInterval = sf::seconds(3600);
    RawGreeter g;
    // A link without a key answers no greeting.
    EXPECT_TRUE(g.ask(joiner, g.hello.greeting(), net::kRetry).empty());
    joiner.update();
    EXPECT_TRUE(joiner.connections.empty());

    host.identity = newIdentity();
    sendRaw(g.socket, portOf(host), g.hello.greeting());
    host.update();
    const auto answers = readUntil(g.socket, net::kRetry);
    ASSERT_EQ(typesOf(answers), std::vector<int>{net::kRetry});
    EXPECT_LE(answers[0].size(), net::kGreetingSize);
    EXPECT_TRUE(host.connections.empty()) << "nothing kept for a greeting";

    // An echo from another port, or with the cookie altered: nothing.
    const net::Bytes echo = g.hello.echo(answers[0].data(), answers[0].size());
    RawGreeter elsewhere;
    sendRaw(elsewhere.socket, portOf(host), echo);
    net::Bytes altered = echo;
    altered[50] ^= 1;
    sendRaw(g.socket, portOf(host), altered);
    pump({&host}, 3);
    EXPECT_TRUE(host.connections.empty());
    EXPECT_TRUE(drain(elsewhere.socket).empty());
    EXPECT_TRUE(drain(g.socket).empty());

    // The echo: one connection, one ACCEPT no larger; the same echo again
    // (the ACCEPT was lost) the same ACCEPT and no second connection.
    const auto first = g.ask(host, echo, net::kAccept);
    const auto second = g.ask(host, echo, net::kAccept);
    ASSERT_EQ(first.size(), net::kAcceptSize);
    EXPECT_LE(first.size(), echo.size());
    EXPECT_EQ(first, second);
    EXPECT_EQ(host.connections.size(), 1u);
    EXPECT_TRUE(host.connections.front()->confirmed);
    EXPECT_FALSE(host.connections.front()->held) << "nobody took it in yet";
}

TEST(PeerLink, AHostKeyTheJoinerDoesNotTrustIsRefusedAndNothingGoesToIt)
{
    LinkedPair pair;
    const net::PublicKey other = net::Identity::generate().publicKey();
    pair.toB->trusts = [&](const net::PublicKey& key) { return key == other; };
    sf::Packet hello = applicationPacket(10);
    pair.toB->send(hello);
    pump({&pair.a, &pair.b});
    EXPECT_TRUE(pair.toB->refused);
    EXPECT_FALSE(pair.toB->confirmed);
    EXPECT_EQ(pair.toB->peerKey, pair.b.identity->publicKey()) << "whose key it was, for the line";
    ASSERT_EQ(pair.b.connections.size(), 1u);
    EXPECT_TRUE(pair.b.connections.front()->inbound.empty()) << "what waited was never sent";
    sf::Packet later = applicationPacket(10);
    EXPECT_FALSE(pair.toB->send(later));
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

    // A lost connection that stays with its holder is detached as well
    // (once b's challenge of the new port is read: b hears a from there).
    pair.a.update();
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
    PeerLink a, p1, p2;
    a.bind(0);
    p1.bind(0);
    p2.bind(0);
    p1.identity = newIdentity();
    p2.identity = newIdentity();
    a.keepAliveInterval = p1.keepAliveInterval = p2.keepAliveInterval = sf::seconds(3600);
    c1.reset(a.connect(sf::IpAddress::LocalHost, portOf(p1)));
    c2.reset(a.connect(sf::IpAddress::LocalHost, portOf(p2)));
    pump({&a, &p1, &p2}, 5);
    ASSERT_TRUE(c1->confirmed && c2->confirmed);
    PeerConnection& from1 = *p1.connections.front();
    PeerConnection& from2 = *p2.connections.front();

    // Budget: one update reads at most maxReceivesPerUpdate datagrams.
    a.maxReceivesPerUpdate = 10;
    for (int i = 0; i < 25; ++i) {
        sf::Packet p = applicationPacket(3, 1);
        from1.send(p);
    }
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
    sf::Packet big = applicationPacket(3, 50000 - 1);
    for (int i = 0; i < 4; ++i) {
        from1.send(big);
        from2.send(big);
        pump({&a}, 2);
    }
    EXPECT_EQ(c1->inbound.size(), 2u);
    EXPECT_EQ(c1->inbound.bytes(), 100000u);
    EXPECT_EQ(c2->inbound.size(), 2u);  // 100 KB more would pass its own cap but not the link's
    c1->inbound.pop();                   // the holder takes one: room again
    from2.send(big);
    pump({&a}, 2);
    EXPECT_EQ(c2->inbound.size(), 2u);  // its own cap: 150 KB > 120 KB
    from1.send(big);
    pump({&a}, 2);
    EXPECT_EQ(c1->inbound.size(), 2u);
    EXPECT_LE(c1->inbound.bytes() + c2->inbound.bytes(), a.maxLinkInboundBytes);
}

TEST(PeerLink, AGreetingFloodKeepsNothingAndAnEchoFloodPushesOutOnlyConnectionsNobodyHolds)
{
    CaptureOut out;
    PeerLink a;
    a.bind(0);
    a.identity = newIdentity();
    a.maxConnections = 4;
    a.keepAliveInterval = sf::seconds(3600);
    std::vector<std::unique_ptr<RawGreeter>> flood;
    for (int i = 0; i < 20; ++i) {
        flood.push_back(std::make_unique<RawGreeter>());
        sendRaw(flood.back()->socket, portOf(a), flood.back()->hello.greeting());
    }
    pump({&a}, 3);
    EXPECT_TRUE(a.connections.empty());
    for (auto& g : flood)
        EXPECT_EQ(typesOf(drain(g->socket)), std::vector<int>{net::kRetry});

    RawGreeter player, latecomer, refused;
    ASSERT_TRUE(player.handshake(a));
    ASSERT_EQ(a.connections.size(), 1u);
    a.connections.back()->held = true;  // as the host does for an admitted player

    for (auto& g : flood)
        ASSERT_TRUE(g->handshake(a));
    ASSERT_TRUE(latecomer.handshake(a));
    std::vector<unsigned short> ports;
    for (const PeerConnection* c : a.connections)
        ports.push_back(c->remotePort);
    EXPECT_EQ(ports, (std::vector<unsigned short>{player.port(), flood[18]->port(), flood[19]->port(),
                                                   latecomer.port()}));

    // With no connection left that nobody holds, an echo is refused.
    for (PeerConnection* c : a.connections)
        c->held = true;
    EXPECT_FALSE(refused.handshake(a));
    EXPECT_EQ(a.connections.size(), 4u);
}

TEST(PeerLink, PendingSessionsTakeOnlyEachOthersPlacesOnceThereAreEnoughOfThem)
{
    CaptureOut out;
    std::unique_ptr<PeerConnection> toHost;
    PeerLink a, joiner;
    a.bind(0);
    joiner.bind(0);
    a.identity = newIdentity();
    a.maxConnections = 8;
    a.maxPending = 2;
    a.keepAliveInterval = joiner.keepAliveInterval = sf::seconds(3600);
    RawGreeter player, live, later;
    ASSERT_TRUE(player.handshake(a));
    a.connections.back()->held = true;  // as the host does for an admitted player
    ASSERT_TRUE(live.handshakeAndSpeak(a));
    // A link that has nothing to say confirms its session at once all the same.
    toHost.reset(joiner.connect(sf::IpAddress::LocalHost, portOf(a)));
    pump({&joiner, &a}, 10);
    ASSERT_TRUE(toHost->confirmed);
    ASSERT_EQ(a.connections.size(), 3u);
    EXPECT_FALSE(a.connections.back()->pending) << "heard in: not pending";

    // Echoes from one address that say nothing after: each new one past two
    // takes the place of the oldest of them, never of the sessions heard in
    // (whose address is the same), although the table has room for more.
    std::vector<std::unique_ptr<RawGreeter>> flood;
    for (int i = 0; i < 6; ++i) {
        flood.push_back(std::make_unique<RawGreeter>());
        ASSERT_TRUE(flood.back()->handshake(a));
    }
    std::vector<unsigned short> ports;
    for (const PeerConnection* c : a.connections)
        ports.push_back(c->remotePort);
    EXPECT_EQ(ports, (std::vector<unsigned short>{player.port(), live.port(), portOf(joiner), flood[4]->port(),
                                                   flood[5]->port()}));
    // One that speaks is pending no more: it took the oldest pending place,
    // and keeps its own whatever echoes next.
    ASSERT_TRUE(later.handshakeAndSpeak(a));
    RawGreeter last, next;
    ASSERT_TRUE(last.handshake(a));
    ASSERT_TRUE(next.handshake(a));
    ports.clear();
    for (const PeerConnection* c : a.connections)
        ports.push_back(c->remotePort);
    EXPECT_EQ(ports, (std::vector<unsigned short>{player.port(), live.port(), portOf(joiner), later.port(),
                                                   last.port(), next.port()}));
}

TEST(PeerLink, AnAddressHasSoManyHandshakesMadeAndItsEchoesBeyondThemCostNothing)
{
    CaptureOut out;
    PeerLink a;
    a.bind(0);
    a.identity = newIdentity();
    a.keepAliveInterval = sf::seconds(3600);
    a.handshakes.burst = 3;
    a.handshakes.perSecond = 0;  // none refilled, whatever the timing
    std::vector<std::unique_ptr<RawGreeter>> greeters;
    int accepted = 0;
    for (int i = 0; i < 5; ++i) {
        greeters.push_back(std::make_unique<RawGreeter>());
        accepted += greeters.back()->handshake(a) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 3);
    EXPECT_EQ(a.connections.size(), 3u) << "nothing made for the echoes beyond";
    // Another address has its own.
    RawGreeter other(sf::IpAddress(127, 0, 0, 2));
    EXPECT_TRUE(other.handshake(a));
    // A lost ACCEPT is sent again whatever the budget: nothing is made for it.
    const auto again = greeters[0]->ask(a, greeters[0]->echo, net::kAccept);
    EXPECT_EQ(again.size(), net::kAcceptSize);
}

// 127.0.0.2 is the loopback too (Linux answers on all of 127.0.0.0/8): a
// sender apart from 127.0.0.1 without leaving the machine.
TEST(PeerLink, PeersThatKeyASessionButNobodyHoldsMakeRoomBusiestAddressFirst)
{
    CaptureOut out;
    PeerLink a;
    a.bind(0);
    a.identity = newIdentity();
    a.maxConnections = 8;
    a.keepAliveInterval = sf::seconds(3600);
    const sf::IpAddress other(127, 0, 0, 2);
    // Ordinary links that greet, echo and keep alive: real addresses, but
    // nobody has taken them in. Seven from 127.0.0.2.
    std::vector<std::unique_ptr<PeerConnection>> held;  // outlive the links, which list them until then
    std::vector<std::unique_ptr<PeerLink>> idle;
    RawGreeter first;
    ASSERT_TRUE(first.handshake(a));  // one from 127.0.0.1, the oldest of all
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
    int keyed = 0;
    for (const PeerConnection* c : a.connections)
        keyed += c->confirmed && c->remoteAddress == other ? 1 : 0;
    ASSERT_EQ(keyed, 7);

    // A newcomer from 127.0.0.1 pushes out the oldest of 127.0.0.2's, and the
    // one of 127.0.0.1 that came first stays.
    unsigned short oldestOther = 0;
    for (const PeerConnection* c : a.connections)
        if (c->remoteAddress == other && oldestOther == 0)
            oldestOther = c->remotePort;
    RawGreeter newcomer;
    ASSERT_TRUE(newcomer.handshake(a));
    std::vector<unsigned short> ports;
    for (const PeerConnection* c : a.connections)
        ports.push_back(c->remotePort);
    EXPECT_EQ(ports.size(), 8u);
    EXPECT_EQ(ports.front(), first.port());
    EXPECT_EQ(ports.back(), newcomer.port());
    EXPECT_EQ(std::count(ports.begin(), ports.end(), oldestOther), 0);
    // None of them is worth a line: anyone can greet and echo.
    EXPECT_EQ(out.str().find("Connection to 127.0.0.2"), std::string::npos);
    EXPECT_EQ(out.str().find("Connection to 127.0.0.1:" + std::to_string(newcomer.port())), std::string::npos);
}

// A home router between a joiner's link and its host: passes on what it
// is told to, keeps a copy of each datagram that goes up, and can give the
// joiner a new outside port.
struct Tap {
    explicit Tap(unsigned short hostPort) : hostPort(hostPort)
    {
        inside.bind(sf::Socket::AnyPort);
        inside.setBlocking(false);
        rebind();
    }
    unsigned short port() const { return inside.getLocalPort(); }
    unsigned short outsidePort() const { return outside->getLocalPort(); }
    void rebind()
    {
        outside = std::make_unique<sf::UdpSocket>();
        outside->bind(sf::Socket::AnyPort);
        outside->setBlocking(false);
    }
    void pump(bool passUp = true)
    {
        static char data[65536];
        std::size_t n = 0;
        sf::IpAddress from;
        unsigned short fromPort = 0;
        while (inside.receive(data, sizeof data, n, from, fromPort) == sf::Socket::Done) {
            joinerPort = fromPort;
            up.emplace_back(data, data + n);
            if (passUp)
                outside->send(data, n, sf::IpAddress::LocalHost, hostPort);
        }
        while (outside->receive(data, sizeof data, n, from, fromPort) == sf::Socket::Done)
            inside.send(data, n, sf::IpAddress::LocalHost, joinerPort);
    }
    // The joiner's connection through the tap, keyed and confirmed (the
    // caller asserts that it was).
    void handshake(PeerLink& host, PeerLink& joiner, const PeerConnection& toHost)
    {
        for (int i = 0; i < 20 && !toHost.confirmed; ++i) {
            pump();
            host.update();
            pump();
            joiner.update();
            sf::sleep(sf::milliseconds(1));
        }
    }
    sf::UdpSocket inside;
    std::unique_ptr<sf::UdpSocket> outside;
    unsigned short hostPort, joinerPort = 0;
    std::vector<std::vector<sf::Uint8>> up;
};

TEST(PeerLink, ASessionMovesToANewAddressOnlyOnceThatAddressHasEchoedItsChallenge)
{
    CaptureOut out;
    std::unique_ptr<PeerConnection> toHost;
    PeerLink host, joiner;
    host.bind(0);
    joiner.bind(0);
    host.identity = newIdentity();
    host.keepAliveInterval = joiner.keepAliveInterval = sf::seconds(3600);
    Tap tap(portOf(host));
    toHost.reset(joiner.connect(sf::IpAddress::LocalHost, tap.port()));
    tap.handshake(host, joiner, *toHost);
    ASSERT_TRUE(toHost->confirmed);
    ASSERT_EQ(host.connections.size(), 1u);
    PeerConnection& atHost = *host.connections.front();
    EXPECT_EQ(atHost.remotePort, tap.outsidePort());

    // A sealed datagram held back on the path and sent first from another
    // address (an on-path sender copying it): taken, as it is the joiner's,
    // but the session stays where it is, and the other address gets only a
    // challenge it cannot read (no larger than the datagram).
    sf::Packet held = applicationPacket(30, 8);
    toHost->send(held);
    sf::sleep(sf::milliseconds(2));
    tap.pump(false);
    ASSERT_FALSE(tap.up.empty());
    RawGreeter copier;
    sendRaw(copier.socket, portOf(host), tap.up.back());
    sendRaw(copier.socket, portOf(host), tap.up.back());  // and once more: a copy of a copy
    sf::sleep(sf::milliseconds(2));
    host.update();
    EXPECT_EQ(atHost.inbound.size(), 1u) << "the copy of a copy is refused";
    const auto toCopier = readUntil(copier.socket, net::kSealed, 200);
    EXPECT_EQ(typesOf(toCopier), std::vector<int>{net::kSealed});
    sendRaw(copier.socket, portOf(host), toCopier.back());  // echoed as it came: sealed the other way
    sf::sleep(sf::milliseconds(2));
    host.update();
    EXPECT_EQ(atHost.remotePort, tap.outsidePort());
    EXPECT_EQ(atHost.moves, 0);
    sf::Packet news = applicationPacket(31);
    atHost.send(news);
    sf::sleep(sf::milliseconds(2));
    EXPECT_TRUE(drain(copier.socket).empty()) << "game traffic goes where the session is";

    // A new outside port (the NAT rebinds): the joiner's datagrams from
    // there are challenged (once the copier's challenge is probeEvery old),
    // its link answers, and the session moves.
    tap.rebind();
    for (int i = 0; i < 2000 && atHost.moves == 0; ++i) {
        sf::Packet after = applicationPacket(32, 8);
        toHost->send(after);
        sf::sleep(sf::milliseconds(1));
        tap.pump();
        host.update();
        sf::sleep(sf::milliseconds(1));
        tap.pump();
        joiner.update();
    }
    EXPECT_EQ(atHost.moves, 1);
    EXPECT_EQ(atHost.remotePort, tap.outsidePort());
    EXPECT_EQ(host.connections.size(), 1u);
    sf::Packet back = applicationPacket(33);
    atHost.send(back);
    sf::sleep(sf::milliseconds(2));
    tap.pump();
    pump({&joiner}, 3);
    bool heard = false;
    for (; !toHost->inbound.empty(); toHost->inbound.pop())
        heard = heard || static_cast<const sf::Uint8*>(toHost->inbound.front().getData())[0] == 33;
    EXPECT_TRUE(heard) << "the host's packets reach the new port";
}

TEST(PeerLink, AChallengeGoesOncePerIntervalNoLargerThanWhatCameAndOnlyTheHostsIsAnswered)
{
    CaptureOut out;
    std::unique_ptr<PeerConnection> toHost;
    PeerLink host, joiner;
    host.bind(0);
    joiner.bind(0);
    host.identity = newIdentity();
    host.keepAliveInterval = joiner.keepAliveInterval = sf::seconds(3600);
    host.probeEvery = sf::seconds(3600);  // one challenge in all, whatever the timing
    Tap tap(portOf(host));
    toHost.reset(joiner.connect(sf::IpAddress::LocalHost, tap.port()));
    tap.handshake(host, joiner, *toHost);
    ASSERT_TRUE(toHost->confirmed);
    ASSERT_EQ(host.connections.size(), 1u);
    PeerConnection& atHost = *host.connections.front();

    // Datagrams of the joiner's held back on the path, each sent first from
    // a port of the copier's.
    std::vector<net::Bytes> caught;
    for (int extra : {0, 8, 8, 8}) {
        sf::Packet p = applicationPacket(static_cast<sf::Uint8>(40 + caught.size()), extra);
        toHost->send(p);
        sf::sleep(sf::milliseconds(1));
        tap.pump(false);
        ASSERT_FALSE(tap.up.empty());
        caught.push_back(tap.up.back());
    }
    std::vector<std::unique_ptr<RawGreeter>> copiers;
    std::vector<std::vector<sf::Uint8>> challenges;
    for (const net::Bytes& d : caught) {
        copiers.push_back(std::make_unique<RawGreeter>());
        sendRaw(copiers.back()->socket, portOf(host), d);
        sf::sleep(sf::milliseconds(1));
        host.update();
        const auto got = readUntil(copiers.back()->socket, net::kSealed, 50);
        for (const auto& c : got)
            EXPECT_LE(c.size(), d.size()) << "no challenge larger than what it answers";
        challenges.insert(challenges.end(), got.begin(), got.end());
    }
    EXPECT_EQ(atHost.inbound.size(), caught.size()) << "each taken: they are the joiner's";
    ASSERT_EQ(challenges.size(), 1u) << "one challenge in all, to the first large enough";

    // The challenge relayed to the joiner from elsewhere: not answered, so
    // that there is no answer for the copier to send again from its port.
    const size_t upBefore = tap.up.size();
    sendRaw(copiers[1]->socket, portOf(joiner), challenges[0]);
    for (int i = 0; i < 5; ++i) {
        sf::sleep(sf::milliseconds(1));
        joiner.update();
        tap.pump(false);
    }
    EXPECT_EQ(tap.up.size(), upBefore) << "a challenge from elsewhere is not answered";
    if (tap.up.size() > upBefore) {
        sendRaw(copiers[1]->socket, portOf(host), tap.up.back());
        sf::sleep(sf::milliseconds(1));
        host.update();
    }
    EXPECT_EQ(atHost.moves, 0);
    EXPECT_EQ(atHost.remotePort, tap.outsidePort()) << "the session stays with the joiner";
}
