// SPDX-License-Identifier: GPL-3.0-or-later
// A sender on the path between a joiner and its host, which sees every
// datagram both ways and may send any of them again, altered or not, from
// the joiner's own address: nothing it sends changes the race, and nothing
// it sees names a player or carries a token. And which host a joiner races
// with: the key it knows, or the fingerprint it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "loopback.h"

using namespace racetest;

namespace {

// Between ANN and the host: every datagram passes, and a copy of each is kept.
struct Wire {
    explicit Wire(unsigned short hostPort) : hostPort(hostPort)
    {
        EXPECT_EQ(socket.bind(sf::Socket::AnyPort, sf::IpAddress::LocalHost), sf::Socket::Done);
        socket.setBlocking(false);
    }
    unsigned short port() const { return socket.getLocalPort(); }
    void pump()
    {
        sf::Packet p;
        sf::IpAddress from;
        unsigned short fromPort = 0;
        for (int n = 0; n < 4096 && socket.receive(p, from, fromPort) == sf::Socket::Done; ++n) {
            const bool up = fromPort != hostPort;
            if (up)
                joinerPort = fromPort;
            (up ? upward : downward).push_back(p);
            socket.send(p, sf::IpAddress::LocalHost, up ? hostPort : joinerPort);
        }
    }
    // Sends as the path would: from the address the host knows ANN by.
    void inject(const sf::Packet& p, bool up)
    {
        socket.send(p.getData(), p.getDataSize(), sf::IpAddress::LocalHost, up ? hostPort : joinerPort);
    }

    sf::UdpSocket socket;
    unsigned short hostPort, joinerPort = 0;
    std::vector<sf::Packet> upward, downward;
};

bool holds(const std::vector<sf::Packet>& capture, const std::vector<uint8_t>& needle)
{
    return std::any_of(capture.begin(), capture.end(), [&](const sf::Packet& p) {
        const auto* d = static_cast<const uint8_t*>(p.getData());
        return std::search(d, d + p.getDataSize(), needle.begin(), needle.end()) != d + p.getDataSize();
    });
}

std::vector<uint8_t> bigEndian(uint64_t v)
{
    std::vector<uint8_t> b;
    for (int i = 7; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
}

// The joined and left lines (ANN, sending no steps, lags out meanwhile: a round's line).
size_t comings(const std::vector<std::string>& lines)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("player ", 0) == 0 && (l.find(") joined") != std::string::npos || l.find(") left") != std::string::npos);
    }));
}

sf::Packet altered(const sf::Packet& p, size_t at)
{
    std::vector<uint8_t> b(static_cast<const uint8_t*>(p.getData()),
                           static_cast<const uint8_t*>(p.getData()) + p.getDataSize());
    b[at % b.size()] ^= 0x40;
    sf::Packet out;
    out.append(b.data(), b.size());
    return out;
}

}  // namespace

TEST(RaceOnPath, WhatThePathSeesAndSendsAgainChangesNothing)
{
    Race r;
    Wire wire(r.hosting->port());
    r.eachStep = [&] { wire.pump(); };
    Joiner& ann = r.add("ANNABEL");
    ann.client->join(sf::IpAddress::LocalHost, wire.port(), r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->joined(); }));
    Joiner& bob = r.join("BOB");
    ann.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->round() && r.host().players().at(1).inLevel; }));
    r.pumpFor(5.0);  // beyond the host's 5 s between two lines of one address
    const uint64_t token = r.host().players().at(1).token;

    // Nothing readable: neither a name nor the token, either way.
    for (const auto* capture : {&wire.upward, &wire.downward}) {
        EXPECT_FALSE(holds(*capture, {'A', 'N', 'N', 'A', 'B', 'E', 'L'}));
        EXPECT_FALSE(holds(*capture, {'B', 'O', 'B'}));
        EXPECT_FALSE(holds(*capture, bigEndian(token)));
    }

    const size_t lines = comings(r.hosting->lines);
    const long refused = r.hosting->link.refusedDatagrams;
    // Every datagram seen, again, both ways; then each altered in a byte of
    // its header, its body and its tag; from ANN's own address.
    const std::vector<sf::Packet> up(wire.upward.begin(), wire.upward.end());
    const std::vector<sf::Packet> down(wire.downward.begin(), wire.downward.end());
    for (const sf::Packet& p : up)
        wire.inject(p, true);
    for (const sf::Packet& p : down)
        wire.inject(p, false);
    long sealed = 0;
    for (const sf::Packet& p : up) {
        if (typeOf(p) != net::kSealed)
            continue;  // a greeting or an echo again gets the same small answer, and keys nothing new
        ++sealed;
        for (size_t at : {3u, 12u, 20u, 40u})
            wire.inject(altered(p, at), true);
    }
    r.pumpFor(1.0);
    EXPECT_GE(r.hosting->link.refusedDatagrams, refused + 5 * sealed) << "each copy, each alteration";
    ASSERT_EQ(r.host().players().count(1), 1u);
    EXPECT_TRUE(r.host().players().at(1).inLevel);
    EXPECT_EQ(r.host().players().size(), 2u);
    EXPECT_EQ(comings(r.hosting->lines), lines) << "nobody left, nobody joined";
    EXPECT_TRUE(ann.client->joined());
    EXPECT_EQ(ann.client->number(), 1);
    EXPECT_EQ(bob.client->roster().at(1), "ANNABEL");

    // Her game closes: its BYEs are the last she sends. Sent again after the
    // host let her go, they bring nothing back and remove nobody else.
    const size_t before = wire.upward.size();
    ann.client.reset();
    r.pumpFor(0.5);
    EXPECT_EQ(r.host().players().count(1), 0u);
    EXPECT_EQ(count(r.hosting->lines, "player 1 (ANNABEL) left"), 1);
    for (size_t i = before; i < wire.upward.size(); ++i)
        wire.inject(wire.upward[i], true);
    r.pumpFor(0.5);
    EXPECT_EQ(r.host().players().size(), 1u);
    EXPECT_EQ(count(r.hosting->lines, "player 1 (ANNABEL) left"), 1);
    EXPECT_TRUE(bob.client->joined());
}

TEST(RaceOnPath, AJoinerRacesOnlyTheHostWhoseKeyItKnows)
{
    const std::string other = net::fingerprint(net::Identity::generate().publicKey());
    const struct {
        const char* what;
        bool byKey, right, joins;
    } cases[] = {
        {"its fingerprint, given with its address", false, true, true},
        {"another fingerprint", false, false, false},
        {"the key met before", true, true, true},
        {"a key that changed since", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Race r;
        const net::PublicKey key = r.hosting->link.identity->publicKey();
        const net::PublicKey changed = net::Identity::generate().publicKey();
        Joiner& ann = r.add("ANN");
        if (c.byKey)
            ann.client->pin.key = c.right ? key : changed;
        else
            ann.client->pin.fingerprint = c.right ? net::fingerprint(key) : other;
        ann.client->join(sf::IpAddress::LocalHost, r.hosting->port(), r.now);
        r.pumpUntil([&] { return ann.client->joined() || ann.client->keyRefused(); });
        r.pumpFor(3.0);
        EXPECT_EQ(ann.client->joined(), c.joins);
        EXPECT_EQ(ann.client->keyRefused(), !c.joins);
        const std::string refusal = "127.0.0.1:" + std::to_string(r.hosting->port()) + " has the key " +
                                    net::fingerprint(key) + ", not " +
                                    (c.byKey ? net::fingerprint(changed) : other) + ": not joined";
        EXPECT_EQ(count(ann.lines, refusal), c.joins ? 0 : 1);
        EXPECT_EQ(r.host().players().size(), c.joins ? 1u : 0u) << "nothing reached the host's race";
        if (c.joins) {
            EXPECT_EQ(ann.client->hostKey(), key);
        }
    }
}
