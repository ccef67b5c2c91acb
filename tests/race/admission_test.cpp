// SPDX-License-Identifier: GPL-3.0-or-later
// Admission under attack, over the loopback: idle peer links that fill the
// host's connection table, and a HELLO flood from one port, leave a real
// joiner's way in open; and two players of one name are told apart.
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "loopback.h"

using namespace racetest;

namespace {

// 127.0.0.2 is the loopback too (Linux answers on all of 127.0.0.0/8): the
// attacker's own address, apart from the real joiner's 127.0.0.1.
const sf::IpAddress kAttacker(127, 0, 0, 2);

int linesWith(const std::string& log, const std::string& text)
{
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(RaceAdmission, SeventyIdleLinksFromOneAddressLeaveARealJoinerRoom)
{
    Race r;
    // Ordinary peer links that greet, echo the cookie and keep alive, and
    // never say a word of the race: they want only to hold places. Ten at a
    // time, each heard in before the next: more at once than the host keeps
    // pending would only push out each other's.
    std::vector<std::unique_ptr<PeerConnection>> held;  // outlive the links, which list them until then
    std::vector<std::unique_ptr<PeerLink>> idle;
    r.eachStep = [&] {
        for (auto& link : idle)
            link->update();
    };
    const auto allEchoed = [&] {
        int echoed = 0;
        for (const PeerConnection* c : r.hosting->link.connections)
            echoed += c->remoteAddress == kAttacker && c->confirmed && !c->pending ? 1 : 0;
        return echoed;
    };
    for (int i = 0; i < 70; ++i) {
        idle.push_back(std::make_unique<PeerLink>());
        idle.back()->socket = new sf::UdpSocket;
        ASSERT_EQ(idle.back()->socket->bind(sf::Socket::AnyPort, kAttacker), sf::Socket::Done);
        idle.back()->socket->setBlocking(false);
        held.emplace_back(idle.back()->connect(sf::IpAddress::LocalHost, r.hosting->port()));
        if (i % 10 == 9)
            r.pumpUntil([&] { return allEchoed() >= std::min(i + 1, 64); }, 500);
    }
    ASSERT_GE(allEchoed(), 64) << "the links hold the places they can";
    r.pumpFor(0.5);

    Joiner& ann = r.join("ANN");
    EXPECT_EQ(ann.client->number(), 1);
    EXPECT_EQ(r.host().players().size(), 1u);
    // Taken in, it keeps its place whatever greets meanwhile: ten more links.
    for (int i = 0; i < 10; ++i) {
        idle.push_back(std::make_unique<PeerLink>());
        idle.back()->socket = new sf::UdpSocket;
        ASSERT_EQ(idle.back()->socket->bind(sf::Socket::AnyPort, kAttacker), sf::Socket::Done);
        idle.back()->socket->setBlocking(false);
        held.emplace_back(idle.back()->connect(sf::IpAddress::LocalHost, r.hosting->port()));
    }
    r.pumpFor(1.0);
    EXPECT_TRUE(ann.client->joined());
    EXPECT_NE(r.hosting->link.findConnection(r.host().players().at(1).connection), nullptr);
    EXPECT_EQ(r.host().players().size(), 1u);
    // The host says nothing of them: anyone can greet and echo from many ports.
    EXPECT_EQ(linesWith(r.out.str(), "Connection to 127.0.0.2:"), 0);
}

TEST(RaceAdmission, AHelloFloodFromOnePortDoesNotPushARealJoinerOut)
{
    Race r;
    RawPeer flood;
    flood.meet(r.hosting->link);
    // More HELLOs each step than the host reads from one connection in an
    // update, each of another session, as fast as the host goes.
    uint64_t session = 0xf100d0000ull;
    r.eachStep = [&] {
        for (int i = 0; i < 80; ++i)
            flood.send(race::encodeHello(++session, "FLOOD"), r.hosting->port());
        flood.take();  // its WELCOMEs, not to fill the socket
    };
    r.pumpFor(0.1);
    // In on its first greeting: it greets again after 2 s, which would let
    // a greeting that is only kept for a while slip in between two floods.
    Joiner& ann = r.add("ANN");
    ann.client->join(sf::IpAddress::LocalHost, r.hosting->port(), r.now);
    const double greeted = r.now;
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->joined() || r.now - greeted > 1.5; }));
    EXPECT_TRUE(ann.client->joined());
    EXPECT_EQ(ann.client->number(), 1);
    r.pumpFor(1.0);
    EXPECT_TRUE(ann.client->joined());
    // Nothing was kept of the flood: no player, and the table holds it once.
    EXPECT_EQ(r.host().players().size(), 1u);
    EXPECT_LE(r.hosting->link.connections.size(), 2u);
}

TEST(RaceAdmission, APlayerOfATakenNameIsShownNumbered)
{
    Race r;
    ASSERT_EQ(r.host().addLocalPlayer("HOSTY", r.now), 1);
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"ALPHA", "ALPHA"},
        {"ALPHA", "ALPHA2"},
        {"ALPHA", "ALPHA3"},
        {"HOSTY", "HOSTY2"},  // the host's own player was first
        {"TWELVE CHARS", "TWELVE CHARS"},
        {"TWELVE CHARS", "TWELVE CHAR2"},  // cut to fit twelve
        {"ALPHA2", "ALPHA22"},             // ALPHA2 is taken by the second ALPHA
        {"", "PLAYER 9"},                  // numbers tell unusable names apart already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Joiner& j = r.join(c.name);
        EXPECT_EQ(r.host().players().at(j.client->number()).name, c.shown);
    }
    Joiner& last = *r.joiners.back();
    ASSERT_TRUE(r.pumpUntil([&] { return last.client->roster().size() == std::size(cases) + 1; }));
    std::set<std::string> names;
    for (const auto& [number, name] : last.client->roster())
        names.insert(name);
    EXPECT_EQ(names.size(), std::size(cases) + 1) << "every name on the board once";
    EXPECT_EQ(count(r.hosting->lines, "player 3 (ALPHA2) joined"), 1);
}
