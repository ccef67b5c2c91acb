// SPDX-License-Identifier: GPL-3.0-or-later
// The race host over the loopback, with real peer links and joiners on a
// clock the tests drive: admission and race numbers, what every joiner is
// told, the rounds as each joiner prints them, and what strangers, liars and
// forged senders can (not) do.
#include <cstdio>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "loopback.h"

using namespace racetest;
using race::PlayerState;


// The two key words are the bytes 00 to 0f read little-endian, eight to a word. The three lengths
// cover the ways a message can end: 15 bytes are one whole word and a tail of seven, 0 bytes are
// neither, and 8 bytes are a word with no tail.
TEST(RaceHost, KeyedHashIsSipHash24)
{
    // The reference vector: key 00..0f, message 00..0e.
    const uint64_t key[2] = {0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
    unsigned char message[15];
    for (int i = 0; i < 15; ++i)
        message[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(race::keyedHash(key, message, sizeof message), 0xa129ca6149be45e5ull);
    EXPECT_EQ(race::keyedHash(key, message, 0), 0x726fdb47dd0e0e31ull);  // the empty message
    EXPECT_EQ(race::keyedHash(key, message, 8), 0x93f5f5799a932462ull);  // exactly one word
}

TEST(RaceHost, ForgedPacketsLeaveAPlayerJoined)
{
    Race r;
    Joiner& ann = r.join("ANN");
    ann.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->round().has_value(); }));
    const float time = 1.0f;
    const uint64_t token = r.host().players().at(1).token;
    const uint64_t wrong = token ^ 0x100;
    const PlayerState far = stateAt(1, time + 0.1f, kStartX, 70.0f, kStartZ);

    sf::Packet otherVersion;
    otherVersion << sf::Uint8(race::kLeft) << sf::Uint8(9) << sf::Uint32(0) << sf::Uint32(0);
    struct Forged {
        const char* what;
        sf::Packet packet;
    };
    const std::vector<Forged> forged{
        {"LEFT with a wrong token", race::encodeLeft(wrong, 1000)},
        {"BYE with a wrong token", race::encodeBye(wrong)},
        {"STATE with a wrong token", race::encodeState(wrong, far)},
        {"START with no token", race::encodeStart(0, 1000)},
        {"a packet of protocol 9", otherVersion},
        {"HELLO with the host's own session", race::encodeHello(kHostSession, "EVE")},
        {"HELLO of another session", race::encodeHello(0xe7e, "EVE")},
        {"a host's ROSTER", race::encodeRoster(token, 1, 0, {{1, "EVE"}})},
    };
    RawPeer stranger;
    stranger.meet(r.hosting->link);
    for (const Forged& f : forged) {
        for (bool spoofed : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + (spoofed ? ", in ANN's name" : ", from a stranger"));
            sf::Packet packet = f.packet;
            if (spoofed)  // in clear from ANN's address: outside any session, the link drops it
                r.hosting->link.receive(packet, sf::IpAddress::LocalHost, ann.port());
            else
                stranger.send(packet, r.hosting->port());
            r.pumpFor(0.1);
            ASSERT_EQ(r.host().players().count(1), 1u);
            const race::HostedPlayer& p = r.host().players().at(1);
            EXPECT_EQ(p.token, token);
            EXPECT_TRUE(p.inLevel);
            EXPECT_TRUE(ann.client->joined());
            EXPECT_EQ(r.host().players().size(), 1u);
        }
    }
    EXPECT_TRUE(starting(r.hosting->lines, "player 1 (ANN) left").empty());
    EXPECT_NE(r.out.str().find(":" + std::to_string(stranger.port()) + " speaks protocol 9, ignored\n"),
              std::string::npos);

    // A stolen token is no use in another session.
    stranger.send(race::encodeLeft(token, 1000), r.hosting->port());
    r.pumpFor(0.1);
    EXPECT_TRUE(r.host().players().at(1).inLevel);
}

TEST(RaceHost, AStrangerGetsAtMostOneAnswerPerPacketAndNeverAState)
{
    Race r;
    Joiner& ann = r.join("ANN");
    ann.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->round().has_value(); }));

    // Greets, says HELLO and is welcomed, but never echoes its token; then
    // sends everything else a stranger might.
    RawPeer stranger;
    const unsigned short host = r.hosting->port();
    stranger.meet(r.hosting->link);  // the link's own answers are not counted here
    sf::Packet otherVersion;
    otherVersion << sf::Uint8(3) << sf::Uint8(1);
    const std::vector<std::pair<sf::Packet, int>> sent{
        {race::encodeHello(0xabc, "EVE"), 1},                // WELCOME
        {race::encodeHello(0xabc, "EVE"), 1},                // WELCOME again: one each
        {race::encodeHello(kHostSession, "EVE"), 0},         // itself: nothing
        {otherVersion, 1},                                   // VERSION
        {otherVersion, 1},                                   // VERSION: one per packet
        {race::encodePing(0x1234, 1.0), 0},                  // wrong token: nothing
        {race::encodeState(0x1234, stateAt(1, 1.0f, kStartX, 40.0f, kStartZ)), 0},
        {sf::Packet() << sf::Uint8(race::kState) << sf::Uint8(race::kVersion), 0},  // malformed
    };
    int expected = 0;
    for (const auto& [packet, answers] : sent) {
        stranger.send(packet, host);
        expected += answers;
        r.step();
    }
    r.pumpFor(3.0 * race::Host::kRosterEvery);  // ROSTERs, ROUNDs and many ticks of PLAYERS go out meanwhile
    std::vector<sf::Uint8> types;
    for (const sf::Packet& p : stranger.take())
        types.push_back(typeOf(p));
    EXPECT_EQ(types, (std::vector<sf::Uint8>{race::kWelcome, race::kWelcome, race::kVersionIs, race::kVersionIs}));
    EXPECT_EQ(static_cast<int>(types.size()), expected);
    EXPECT_EQ(r.host().players().size(), 1u);
}

TEST(RaceHost, AGameOfTheOlderProtocolIsToldInOneVersionNoLargerThanItsHello)
{
    Race r;
    // What a game of protocol 4 sends: its link's clear greeting (one zero
    // byte), then its HELLO in clear, as its link seals nothing.
    sf::UdpSocket old;
    ASSERT_EQ(old.bind(sf::Socket::AnyPort), sf::Socket::Done);
    old.setBlocking(false);
    const unsigned short host = r.hosting->port();
    const auto sendClear = [&](const std::vector<sf::Uint8>& bytes) {
        old.send(bytes.data(), bytes.size(), sf::IpAddress::LocalHost, host);
        r.step();
        r.step();
    };
    const auto received = [&] {
        std::vector<std::vector<sf::Uint8>> got;
        static char data[65536];
        std::size_t n = 0;
        sf::IpAddress from;
        unsigned short fromPort = 0;
        while (old.receive(data, sizeof data, n, from, fromPort) == sf::Socket::Done) {
            EXPECT_EQ(fromPort, host) << "from the address its link greeted, or it is not taken";
            got.emplace_back(data, data + n);
        }
        return got;
    };
    const sf::Packet hello = race::encodeHello(0xabc, "OLD");
    std::vector<sf::Uint8> oldHello(static_cast<const sf::Uint8*>(hello.getData()),
                                    static_cast<const sf::Uint8*>(hello.getData()) + hello.getDataSize());
    oldHello[1] = 4;
    const std::vector<sf::Uint8> version{race::kVersionIs, race::kVersion};

    sendClear({0});
    EXPECT_TRUE(received().empty()) << "its greeting is smaller than any answer: none";
    for (int i = 0; i < 2; ++i) {
        sendClear(oldHello);
        EXPECT_EQ(received(), std::vector<std::vector<sf::Uint8>>{version}) << "one VERSION per HELLO";
    }
    EXPECT_LE(version.size(), oldHello.size());
    // A HELLO of ours in clear, or anything else of the older game's: nothing.
    std::vector<sf::Uint8> clearHello = oldHello;
    clearHello[1] = race::kVersion;
    sendClear(clearHello);
    const sf::Packet ping = race::encodePing(0x1234, 1.0);
    std::vector<sf::Uint8> oldPing(static_cast<const sf::Uint8*>(ping.getData()),
                                   static_cast<const sf::Uint8*>(ping.getData()) + ping.getDataSize());
    oldPing[1] = 4;
    sendClear(oldPing);
    EXPECT_TRUE(received().empty());

    EXPECT_TRUE(r.hosting->link.connections.empty()) << "nothing kept of it";
    EXPECT_TRUE(r.host().players().empty());
    const std::string line = ":" + std::to_string(old.getLocalPort()) + " speaks protocol 4, ignored\n";
    const std::string log = r.out.str();
    ASSERT_NE(log.find(line), std::string::npos);
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "said once";
}

// Fills every number from 1 to kMaxNumber, then shows that one more joiner waits and gets in
// without calling join() again.
TEST(RaceHost, TheThirtyThirdIsToldFullAndGetsTheFirstPlaceThatFrees)
{
    Race r;
    for (int i = 1; i <= race::kMaxNumber; ++i)
        ASSERT_EQ(r.join("P" + std::to_string(i)).client->number(), i);
    // Uses add() and not join(), because join() expects admission and would fail here.
    Joiner& late = r.add("LATE");
    late.client->join(sf::IpAddress::LocalHost, r.hosting->port(), r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return count(late.lines, "127.0.0.1:" + std::to_string(r.hosting->port()) +
                                                            " is full: waiting for a place") == 1; }));
    // Three more seconds must neither admit LATE nor print the waiting line again, which the last
    // check of the test confirms.
    r.pumpFor(3.0);
    EXPECT_FALSE(late.client->joined());
    EXPECT_EQ(r.host().players().size(), static_cast<size_t>(race::kMaxNumber));

    // Joiners are indexed from 0 and numbered from 1, so index 6 is number 7. That number goes to
    // LATE, as it is the only free one.
    r.joiners[6]->client.reset();  // number 7 closes its game
    ASSERT_TRUE(r.pumpUntil([&] { return late.client->joined(); }));
    EXPECT_EQ(late.client->number(), 7);
    EXPECT_EQ(r.host().players().at(7).name, "LATE");
    EXPECT_EQ(count(late.lines, "127.0.0.1:" + std::to_string(r.hosting->port()) + " is full: waiting for a place"), 1);
}

TEST(RaceHost, AJoinerGreetsAHostThatStartedAgainUntilItIsBack)
{
    Race r;
    Joiner& ann = r.join("ANN");
    ann.link.timeout = sf::milliseconds(300);  // the host's silence, noticed sooner
    const unsigned short port = r.hosting->port();
    const std::string lost = "Connection to 127.0.0.1:" + std::to_string(port) + " lost: greeting it again";

    r.hosting.reset();
    r.hosting = std::make_unique<Hosting>(kHostSession + 1, port);
    ASSERT_EQ(r.hosting->port(), port);
    // The joiner's link notices the silence on the wall clock: the pump lets
    // it pass, a millisecond a round, for a bounded count of rounds.
    const auto paced = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            r.step();
            if (done())
                return true;
            sf::sleep(sf::milliseconds(1));
        }
        return false;
    };
    ASSERT_TRUE(paced([&] { return count(ann.lines, lost) == 1; }));
    // (Joined by its old number until the new host answers: admitted when both agree.)
    ASSERT_TRUE(paced([&] { return ann.client->joined() && r.host().players().count(1) == 1; }));
    EXPECT_EQ(ann.client->number(), 1);
    EXPECT_EQ(r.host().players().at(1).name, "ANN");
    EXPECT_EQ(count(r.hosting->lines, "player 1 (ANN) joined"), 1);
    EXPECT_EQ(count(ann.lines, lost), 1);
}

TEST(RaceHost, AHelloForgedInAGreetersNameDoesNotSpoilTheTokenItHolds)
{
    Race r;
    RawPeer greeter;
    const unsigned short host = r.hosting->port();
    greeter.meet(r.hosting->link);
    greeter.send(race::encodeHello(0xa, "GRETA"), host);
    r.step();
    const auto welcome = greeter.takeMessages();
    ASSERT_EQ(welcome.size(), 1u);
    ASSERT_EQ(welcome[0].type, race::kWelcome);
    EXPECT_EQ(welcome[0].session, kHostSession);

    // Someone else says HELLO with the greeter's address, on another session:
    // in clear, outside the greeter's session, it gets no answer at all.
    sf::Packet forged = race::encodeHello(0xb, "MALLORY");
    r.hosting->link.receive(forged, sf::IpAddress::LocalHost, greeter.port());
    r.step();
    EXPECT_TRUE(greeter.takeMessages().empty());

    // The name is in the token: a JOIN that brings another is refused.
    greeter.send(race::encodeJoin(welcome[0].token, 0xa, "MALLORY"), host);
    r.pumpFor(0.1);
    EXPECT_EQ(r.host().players().size(), 0u);
    greeter.send(race::encodeJoin(welcome[0].token, 0xa, "GRETA"), host);
    ASSERT_TRUE(r.pumpUntil([&] { return r.host().players().count(1) == 1; }, 10));
    EXPECT_EQ(r.host().players().at(1).name, "GRETA");
    EXPECT_EQ(count(r.hosting->lines, "player 1 (GRETA) joined"), 1);
}
