// SPDX-License-Identifier: GPL-3.0-or-later
// A joiner that loses its host for a while, comes back from a new port, or
// finds its host started again: what it keeps, what the host keeps, and the
// joined and left lines everyone prints. Over the loopback on the tests'
// clock, the joiner behind a router the test cuts or rebinds.
#include <gtest/gtest.h>

#include "loopback.h"
#include "nat.h"
#include "support/step_feeder.h"

#include <set>

using namespace racetest;

namespace {

std::vector<std::string> comings(const std::vector<std::string>& lines, size_t from = 0)
{
    std::vector<std::string> found;
    for (size_t i = from; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const auto ends = [&](const std::string& end) {
            return l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
        };
        if (l.rfind("player ", 0) == 0 && (ends(") joined") || ends(") left")))
            found.push_back(l);
    }
    return found;
}

// ANN behind a router, BOB straight to the host; ANN races a round and
// sends its steps' inputs at the round's pace, its level's clock running on ours.
struct Behind {
    StepFeeder steps;
    Race r;
    Nat nat{r.hosting->port()};
    Joiner* ann = nullptr;
    Joiner* bob = nullptr;
    double levelFrom = 0.0;
    bool sending = false;
    // What the game would see of its seat: the number and the round's key,
    // every step (a level is built anew only when either changes).
    std::vector<int> numbers;
    std::vector<std::pair<uint32_t, double>> keys;

    Behind()
    {
        r.eachStep = [this] {
            nat.pump();
            if (!ann)
                return;
            numbers.push_back(ann->client->number());
            if (const auto& round = ann->client->round())
                keys.push_back({round->round, round->go});
            if (sending)
                steps.feed(*ann->client, r.now);
        };
        Joiner& a = r.add("ANN");
        a.client->join(sf::IpAddress::LocalHost, nat.port(), r.now);
        EXPECT_TRUE(r.pumpUntil([&] { return a.client->joined(); }));
        ann = &a;
        bob = &r.join("BOB");
        ann->client->start(r.now);
        EXPECT_TRUE(r.pumpUntil([&] { return ann->client->round() && r.host().players().at(1).inLevel; }));
        levelFrom = r.now;
        sending = true;
        EXPECT_TRUE(r.pumpUntil([&] { return played() > 0; }));
        numbers.clear();
        keys.clear();
    }
    const race::HostedPlayer& hostsAnn() { return r.host().players().at(1); }
    std::optional<race::RoundEntry> entry()
    {
        for (const race::RoundEntry& e : r.host().roundInfo(r.now).players)
            if (e.number == 1)
                return e;
        return std::nullopt;
    }
    // The steps of ANN's run the host has played (-1: no run).
    long played()
    {
        if (!r.host().players().count(1) || !hostsAnn().run)
            return -1;
        return hostsAnn().run->level.steps;
    }
    // ANN's run goes on at the host: more steps played than `before`.
    bool runsOn(long before) { return played() > before; }
    bool annAt(unsigned short port) { return r.host().players().count(1) && hostsAnn().port == port; }
};

}  // namespace

// Twenty seconds without a datagram either way: ridden out by the peer
// links (their 5 s on the wall clock have not passed), or noticed by the
// host's link, which then forgets ANN's connection while the host keeps
// its place. Its run in the round is out (inputs 2 s behind the round's
// clock lag out, as for every player), but its number, name and seat, and
// so its level, stay.
TEST(RaceReconnect, ATwentySecondGapKeepsNumberNameAndLevel)
{
    for (const bool linkNotices : {false, true}) {
        SCOPED_TRACE(linkNotices ? "the host's link notices" : "the links ride it out");
        Behind b;
        const size_t hostFrom = b.r.hosting->lines.size(), annFrom = b.ann->lines.size(),
                     bobFrom = b.bob->lines.size();
        const std::string name = b.hostsAnn().name;
        ASSERT_TRUE(b.entry());
        const race::RoundEntry before = *b.entry();
        const unsigned short port = b.hostsAnn().port;

        b.nat.open = false;
        const double gapFrom = b.r.now;
        b.r.pumpFor(20.0);
        if (linkNotices) {
            // Seen, not timed: the host's link drops the silent connection
            // (paced a millisecond a round, a bounded count of rounds).
            b.r.hosting->link.timeout = sf::milliseconds(20);
            const auto annListed = [&] {
                return std::any_of(b.r.hosting->link.connections.begin(), b.r.hosting->link.connections.end(),
                                   [&](const PeerConnection* c) { return c->remotePort == port; });
            };
            for (int i = 0; i < 3000 && annListed(); ++i) {
                b.r.hosting->link.update();
                sf::sleep(sf::milliseconds(1));
            }
            ASSERT_FALSE(annListed());
            b.r.hosting->link.timeout = sf::seconds(5.0f);
        }
        ASSERT_EQ(b.r.host().players().count(1), 1u) << "its place waits";
        b.nat.open = true;
        const double gapTo = b.r.now;
        ASSERT_TRUE(b.r.pumpUntil([&] { return b.hostsAnn().heardAt > gapTo; }));
        b.r.pumpFor(2.0);

        EXPECT_EQ(b.ann->client->number(), 1);
        EXPECT_EQ(b.hostsAnn().name, name);
        EXPECT_EQ(b.hostsAnn().port, port);
        // Its run in the round is the lag rule's (the simulated race's tests
        // hold it): out, or the round over with it, never a win.
        if (const auto e = b.entry()) {
            EXPECT_TRUE(e->time == race::kLaggedOut || e->time == before.time) << e->time;
        }
        // The seat never lost its number nor its round: its level stands.
        EXPECT_TRUE(std::all_of(b.numbers.begin(), b.numbers.end(), [](int n) { return n == 1; }));
        ASSERT_FALSE(b.keys.empty());
        EXPECT_TRUE(std::all_of(b.keys.begin(), b.keys.end(), [&](const auto& k) { return k == b.keys.front(); }));
        EXPECT_EQ(b.r.host().players().size(), 2u);
        EXPECT_TRUE(comings(b.r.hosting->lines, hostFrom).empty());
        EXPECT_TRUE(comings(b.ann->lines, annFrom).empty());
        EXPECT_TRUE(comings(b.bob->lines, bobFrom).empty());
        EXPECT_GT(b.r.now - gapFrom, 20.0);
    }
}

// A router that gives ANN a new port, at once or after a gap: the host
// moves its place there, and nobody joined or left.
TEST(RaceReconnect, ANewSourcePortMovesThePlaceWithItsNumber)
{
    for (const double gap : {0.0, 10.0}) {
        SCOPED_TRACE("a gap of " + std::to_string(gap) + " s");
        Behind b;
        const size_t hostFrom = b.r.hosting->lines.size(), annFrom = b.ann->lines.size(),
                     bobFrom = b.bob->lines.size();
        const race::RoundEntry before = *b.entry();
        const uint64_t oldToken = b.hostsAnn().token;
        b.nat.open = gap == 0.0;
        b.nat.rebind();
        b.r.pumpFor(gap);
        b.nat.open = true;
        ASSERT_TRUE(b.r.pumpUntil([&] { return b.annAt(b.nat.outsidePort()); }));
        if (gap == 0.0) {
            const long movedAt = b.played();
            ASSERT_TRUE(b.r.pumpUntil([&] { return b.runsOn(movedAt); })) << "its run goes on from the new port";
        }
        b.r.pumpFor(2.0);

        EXPECT_EQ(b.ann->client->number(), 1);
        EXPECT_EQ(b.hostsAnn().name, "ANN");
        // At once, the link's session moved with it (its token too); after
        // a gap its link greeted anew, and the JOIN of a new session moved it.
        if (gap == 0.0)
            EXPECT_EQ(b.hostsAnn().token, oldToken) << "the same session";
        else
            EXPECT_NE(b.hostsAnn().token, oldToken) << "the token is the new session's";
        if (gap == 0.0) {
            ASSERT_TRUE(b.entry());
            EXPECT_EQ(*b.entry(), before);
        }
        EXPECT_TRUE(std::all_of(b.numbers.begin(), b.numbers.end(), [](int n) { return n == 1; }));
        EXPECT_TRUE(std::all_of(b.keys.begin(), b.keys.end(), [&](const auto& k) { return k == b.keys.front(); }));
        EXPECT_EQ(b.r.host().players().size(), 2u);
        EXPECT_TRUE(comings(b.r.hosting->lines, hostFrom).empty());
        EXPECT_TRUE(comings(b.ann->lines, annFrom).empty());
        EXPECT_TRUE(comings(b.bob->lines, bobFrom).empty());
        // BOB still sees ANN listed under its name.
        EXPECT_EQ(b.bob->client->roster().at(1), "ANN");
    }
}

// BOB's game gets a new socket mid-round (its port replaced, its session
// the same): the host follows it there once it has echoed the challenge, and
// nothing else happens: no left line, the same number, the round goes on.
TEST(RaceReconnect, ANewSocketMidRoundKeepsTheSessionAndTheRace)
{
    Behind b;
    const size_t hostFrom = b.r.hosting->lines.size(), bobFrom = b.bob->lines.size();
    const int bobConnection = b.r.host().players().at(2).connection;
    const unsigned short before = b.r.host().players().at(2).port;
    b.bob->link.bind(0);
    ASSERT_NE(portOf(b.bob->link), before);
    ASSERT_TRUE(b.r.pumpUntil([&] { return b.r.host().players().at(2).port == portOf(b.bob->link); }));
    const long played = b.played();
    // Longer than BOB waits for a word before it greets again (and says so).
    b.r.pumpFor(race::Client::kQuietAfter + 1.0);
    EXPECT_EQ(b.r.host().players().at(2).connection, bobConnection) << "the same session";
    EXPECT_EQ(b.bob->client->number(), 2);
    EXPECT_TRUE(b.runsOn(played));
    EXPECT_TRUE(comings(b.r.hosting->lines, hostFrom).empty());
    EXPECT_TRUE(comings(b.bob->lines, bobFrom).empty());
    EXPECT_TRUE(starting(b.bob->lines, "Connection to ").empty()) << "BOB heard the host at its new port";
}

// Datagrams from an address that is not ANN's now: every datagram ANN sent,
// replayed from the address it left (sealed copies an on-path sender kept),
// its token in the forger's own session, a JOIN of its session with the
// forger's own token, and its JOIN in clear as if from its own address.
// ANN stays where it talks, and the forger is told nothing but the one
// WELCOME a HELLO always gets.
TEST(RaceReconnect, AForgedSourceDoesNotStealAPlace)
{
    Behind b;
    std::vector<sf::Packet> sent;  // ANN's datagrams as they crossed the router, sealed
    b.nat.up = [&](const sf::Packet& p) { sent.push_back(p); };
    b.nat.rebind();  // first moved once, so that an address it left exists
    ASSERT_TRUE(b.r.pumpUntil([&] { return b.annAt(b.nat.outsidePort()); }));
    b.r.pumpFor(1.5);
    ASSERT_FALSE(sent.empty());
    const uint64_t token = b.hostsAnn().token;
    const uint64_t annSession = 0x10000u;  // the race session of the first joiner Race::add makes

    RawPeer forger;
    forger.meet(b.r.hosting->link);
    struct Case {
        const char* name;
        std::function<void()> send;
    };
    const auto fromForger = [&](sf::Packet p) { forger.send(p, b.r.hosting->port()); };
    const Case cases[] = {
        {"every datagram it sent, replayed from the address it left",
         [&] {
             for (const sf::Packet& p : sent)
                 b.nat.sendFromFormer(p);
         }},
        {"its state, token and all, in another session",
         [&] { fromForger(race::encodeState(token, stateAt(1, 1.0f, kStartX, 40.0f, kStartZ))); }},
        {"its LEFT and BYE, token and all, in another session",
         [&] {
             fromForger(race::encodeLeft(token, 1000));
             fromForger(race::encodeBye(token));
         }},
        {"its JOIN, token and all, in another session",
         [&] { fromForger(race::encodeJoin(token, annSession, "ANN")); }},
        {"a JOIN of its session with the forger's own token",
         [&] {
             fromForger(race::encodeHello(annSession, "ANN"));
             b.r.pumpFor(0.1);
             uint64_t own = 0;
             for (const race::Message& m : forger.takeMessages())
                 if (m.type == race::kWelcome)
                     own = m.token;
             ASSERT_NE(own, 0u);
             fromForger(race::encodeJoin(own, annSession, "ANN"));
         }},
        {"its JOIN in clear with the forged source of its own address",
         [&] {
             sf::Packet p = race::encodeJoin(token, annSession, "ANN");
             b.r.hosting->link.receive(p, sf::IpAddress::LocalHost, b.nat.outsidePort());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long dropped = b.r.host().dropped + b.r.hosting->link.refusedDatagrams;
        const long playedBefore = b.played();
        forger.take();
        c.send();
        b.r.pumpFor(1.5);
        EXPECT_EQ(b.hostsAnn().port, b.nat.outsidePort());
        EXPECT_EQ(b.hostsAnn().token, token);
        EXPECT_EQ(b.r.host().players().size(), 2u);
        EXPECT_TRUE(b.hostsAnn().inLevel);
        EXPECT_GT(b.r.host().dropped + b.r.hosting->link.refusedDatagrams, dropped);
        EXPECT_TRUE(b.runsOn(playedBefore)) << "ANN goes on";
        for (const race::Message& m : forger.takeMessages())
            EXPECT_EQ(m.type, race::kWelcome) << "the forger heard only a WELCOME";
    }
    EXPECT_EQ(b.ann->client->number(), 1);
    EXPECT_TRUE(comings(b.r.hosting->lines).size() == 2u) << "ANN and BOB joined, and nobody left";
}

// The host started again on its port: each joiner says the others left,
// once, never itself, then that each who joins the new host joined. It
// notices on the race's clock (nothing heard for 3 s), or first by its
// link's loss on the wall clock, as a game whose frames are slow would.
TEST(RaceReconnect, AfterAHostRestartTheJoinedAndLeftLinesAreRight)
{
    for (const bool linkNotices : {true, false}) {
        SCOPED_TRACE(linkNotices ? "its link notices" : "the race's clock notices");
        Race r;
        Joiner& ann = r.join("ANN");
        Joiner& bob = r.join("BOB");
        Joiner& cat = r.join("CAT");
        ASSERT_TRUE(
            r.pumpUntil([&] { return ann.client->roster().size() == 3 && bob.client->roster().size() == 3; }));
        const size_t annFrom = ann.lines.size(), bobFrom = bob.lines.size();

        const unsigned short port = r.hosting->port();
        r.hosting.reset();
        r.hosting = std::make_unique<Hosting>(kHostSession + 1, port);
        ASSERT_EQ(r.hosting->port(), port);
        cat.client.reset();  // CAT never comes back
        if (linkNotices) {
            // Seen, not timed: paced a millisecond a round, a bounded count of rounds.
            for (Joiner* j : {&ann, &bob})
                j->link.timeout = sf::milliseconds(20);
        }
        const auto bothLost = [&] {
            return !starting(ann.lines, "Connection to ").empty() && !starting(bob.lines, "Connection to ").empty();
        };
        for (int i = 0; linkNotices && i < 3000 && !bothLost(); ++i) {
            r.step();
            sf::sleep(sf::milliseconds(1));
        }
        ASSERT_TRUE(r.pumpUntil([&] {
            return ann.client->roster().size() == 2 && bob.client->roster().size() == 2 &&
                   r.host().players().size() == 2;
        }));
        for (Joiner* j : {&ann, &bob})
            j->link.timeout = sf::seconds(5.0f);
        r.pumpFor(6.0);  // rosters repeated, and beyond the five seconds a line is held back
        const int annNow = ann.client->number(), bobNow = bob.client->number();
        ASSERT_EQ(std::set<int>({annNow, bobNow}), std::set<int>({1, 2}));

        struct Case {
            const char* who;
            Joiner& joiner;
            size_t from;
            std::vector<std::string> lines;
        };
        const Case cases[] = {
            {"ANN", ann, annFrom,
             {"player 2 (BOB) left", "player 3 (CAT) left", "player " + std::to_string(bobNow) + " (BOB) joined"}},
            {"BOB", bob, bobFrom,
             {"player 1 (ANN) left", "player 3 (CAT) left", "player " + std::to_string(annNow) + " (ANN) joined"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.who);
            EXPECT_EQ(comings(c.joiner.lines, c.from), c.lines);
            EXPECT_EQ(c.joiner.client->roster(), (std::map<int, std::string>{{annNow, "ANN"}, {bobNow, "BOB"}}));
        }
    }
}
