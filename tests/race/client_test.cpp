// SPDX-License-Identifier: GPL-3.0-or-later
// A joiner against a raw socket standing in for its host, on a clock the
// tests drive: what it sends and when, which packets it takes, its clock's
// offset, and the lines it prints from what the host says.
#include <gtest/gtest.h>

#include "race/board.h"
#include "race/rounds.h"
#include "loopback.h"

using namespace racetest;
using race::Message;

namespace {

constexpr uint64_t kSession = 0xc11e47u, kToken = 0x70c3e4u;

struct Stand {
    CaptureOut out;
    RawPeer host;
    Joiner me{"ME", kSession};
    double now = 100.0;

    std::string hostText() const { return "127.0.0.1:" + std::to_string(host.port()); }
    void tell(sf::Packet packet) { host.send(packet, me.port()); }
    // One update of the joiner, and what it sent the host meanwhile.
    std::vector<Message> update(double advance = 0.0)
    {
        now += advance;
        me.client->update(now);
        return host.takeMessages();
    }
    // Joins the stand-in host: what the joiner said once its link's
    // handshake was done (pumped both ways, the clock standing).
    std::vector<Message> join() { return joinAt(host); }
    std::vector<Message> joinAt(RawPeer& at)
    {
        me.client->join(sf::IpAddress::LocalHost, at.port(), now);
        std::vector<Message> got;
        for (int i = 0; i < 50 && got.empty(); ++i) {
            for (const Message& m : at.takeMessages())
                got.push_back(m);
            me.link.update();
        }
        return got;
    }
    // The stand-in host answers again after a silence: the handshake of
    // the joiner's new session, pumped both ways (what it said meanwhile is
    // not looked at).
    void speakAgain()
    {
        host.quiet = false;
        for (PeerConnection* c : me.link.connections)
            me.link.greetAgain(*c);  // its last greeting was lost
        for (int i = 0; i < 50; ++i) {
            me.link.update();
            host.take();
        }
    }
    void admit(uint64_t token = kToken)
    {
        join();
        tell(race::encodeWelcome(kHostSession, token));
        update();
        tell(race::encodeRoster(token, 2, 0, {{1, "HOST"}, {2, "ME"}}));
        update();
        ASSERT_TRUE(me.client->joined());
    }
};

std::vector<race::Type> typesOf(const std::vector<Message>& messages)
{
    std::vector<race::Type> types;
    for (const Message& m : messages)
        types.push_back(m.type);
    return types;
}

int countOf(const std::vector<Message>& messages, race::Type type)
{
    return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const Message& m) { return m.type == type; }));
}

race::RoundInfo roundOf(uint16_t round, uint32_t seed, race::Phase phase, double hostTime,
                        std::vector<race::RoundEntry> players)
{
    race::RoundInfo r;
    r.round = round;
    r.seed = seed;
    r.phase = phase;
    r.go = 50.0;
    r.hostTime = hostTime;
    r.players = std::move(players);
    return r;
}

}  // namespace

TEST(RaceClient, GreetsEveryTwoSecondsUntilAdmittedAndNeverJoinsItself)
{
    Stand s;
    const auto hello = s.join();
    ASSERT_EQ(typesOf(hello), std::vector<race::Type>{race::kHello});
    EXPECT_EQ(hello[0].session, kSession);
    EXPECT_EQ(hello[0].name, "ME");
    // (Steps of the clock in quarters and eighths of a second add up exactly.)
    EXPECT_TRUE(s.update(race::Client::kGreetEvery - 0.25).empty());
    EXPECT_EQ(typesOf(s.update(0.25)), std::vector<race::Type>{race::kHello});

    // Our own session coming back: that host is this game.
    const std::string itself = s.hostText() + " is this game itself: not joined";
    s.tell(race::encodeWelcome(kSession, kToken));
    EXPECT_TRUE(s.update().empty());
    s.tell(race::encodeWelcome(kSession, kToken));
    s.update();
    EXPECT_EQ(count(s.me.lines, itself), 1);
    EXPECT_EQ(typesOf(s.update(race::Client::kGreetEvery)), std::vector<race::Type>{race::kHello});

    // Welcomed: the token at once, in a JOIN with what the HELLO said, and a
    // PING; JOIN again every second until admitted, and no more HELLOs.
    s.tell(race::encodeWelcome(kHostSession, kToken));
    const auto ping = s.update();
    ASSERT_EQ(typesOf(ping), (std::vector<race::Type>{race::kJoin, race::kPing}));
    EXPECT_EQ(ping[0].token, kToken);
    EXPECT_EQ(ping[0].session, kSession);
    EXPECT_EQ(ping[0].name, "ME");
    EXPECT_EQ(ping[1].token, kToken);
    EXPECT_EQ(ping[1].sentAt, s.now);
    EXPECT_FALSE(s.me.client->joined());
    std::vector<Message> meanwhile;
    for (int i = 0; i < 16; ++i)
        for (const Message& m : s.update(0.25))
            meanwhile.push_back(m);
    EXPECT_EQ(countOf(meanwhile, race::kHello), 0);
    EXPECT_EQ(countOf(meanwhile, race::kJoin), 4);
    EXPECT_EQ(countOf(meanwhile, race::kPing), 4);
    for (const Message& m : meanwhile)
        EXPECT_EQ(m.token, kToken);

    s.tell(race::encodeRoster(kToken, 2, 0, {{1, "HOST"}, {2, "ME"}}));
    s.update();
    EXPECT_TRUE(s.me.client->joined());
    EXPECT_EQ(s.me.client->number(), 2);
    // Admitted, with the host's ROSTER every second as it sends it: no
    // more HELLO or JOIN, a PING each second.
    meanwhile.clear();
    for (int i = 0; i < 40; ++i) {
        if (i % 4 == 0)
            s.tell(race::encodeRoster(kToken, 2, 0, {{1, "HOST"}, {2, "ME"}}));
        for (const Message& m : s.update(0.25))
            meanwhile.push_back(m);
    }
    EXPECT_EQ(countOf(meanwhile, race::kHello), 0);
    EXPECT_EQ(countOf(meanwhile, race::kJoin), 0);
    EXPECT_EQ(countOf(meanwhile, race::kPing), 10);
}

TEST(RaceClient, TakesOnlyItsHostsPacketsCarryingItsToken)
{
    Stand s;
    s.admit();
    RawPeer stranger;  // outside the host's session: the joiner's link drops what it sends

    struct Case {
        const char* what;
        sf::Packet packet;
        bool fromHost;
    };
    const uint64_t wrong = kToken + 1;
    const race::RoundInfo round = roundOf(1, 9, race::Phase::Racing, 60.0, {{2, 1.0f}});
    const std::vector<Case> cases{
        {"a ROSTER with a wrong token", race::encodeRoster(wrong, 1, 0, {{1, "EVE"}}), true},
        {"a ROUND with a wrong token", race::encodeRound(wrong, round), true},
        {"PLAYERS with a wrong token", race::encodePlayers(wrong, 60.0, {{1, glm::vec3(1.0f), 0.0f, 0.0f}}), true},
        {"a PONG with a wrong token", race::encodePong(wrong, s.now, 999.0), true},
        {"a WELCOME with another token", race::encodeWelcome(kHostSession, wrong), true},
        {"a FULL once admitted", race::encodeFull(), true},
        {"a VERSION", race::encodeVersion(), true},
        {"a joiner's STATE", race::encodeState(kToken, stateAt(1, 1.0f, kStartX, 40.0f, kStartZ)), true},
        {"a malformed ROSTER", sf::Packet() << sf::Uint8(race::kRoster) << sf::Uint8(race::kVersion), true},
        {"a ROSTER from another address", race::encodeRoster(kToken, 1, 0, {{1, "EVE"}}), false},
        {"a ROUND from another address", race::encodeRound(kToken, round), false},
        {"a PONG from another address", race::encodePong(kToken, s.now, 999.0), false},
    };
    long dropped = s.me.client->dropped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long refused = s.me.link.refusedDatagrams;
        if (c.fromHost)
            s.tell(c.packet);
        else
            stranger.sendClear(c.packet, s.me.port());
        s.update();
        if (c.fromHost)
            EXPECT_EQ(s.me.client->dropped, ++dropped);
        else
            EXPECT_EQ(s.me.link.refusedDatagrams, refused + 1);
        EXPECT_EQ(s.me.client->roster(), (std::map<int, std::string>{{1, "HOST"}, {2, "ME"}}));
        EXPECT_EQ(s.me.client->number(), 2);
        EXPECT_FALSE(s.me.client->round());
        EXPECT_TRUE(s.me.client->others().empty());
        EXPECT_EQ(s.me.client->hostTime(s.now), s.now);
    }
    // Still speaking with its own token.
    const auto sent = s.update(race::Client::kPingEvery);
    ASSERT_EQ(typesOf(sent), std::vector<race::Type>{race::kPing});
    EXPECT_EQ(sent[0].token, kToken);
}

TEST(RaceClient, KeepsTheNewestPlayersTheHostSent)
{
    Stand s;
    s.admit();
    const std::vector<race::RelayedPlayer> near{{1, glm::vec3(kStartX, 40.0f, kStartZ), 0.5f, 0.1f}};
    const std::vector<race::RelayedPlayer> nearer{{1, glm::vec3(kStartX + 1.0f, 40.0f, kStartZ), 0.5f, 0.1f},
                                                  {3, glm::vec3(kStartX + 2.0f, 40.0f, kStartZ), 0.0f, 0.0f}};
    s.tell(race::encodePlayers(kToken, 70.0, nearer));
    s.update(0.25);
    EXPECT_EQ(s.me.client->others(), nearer);
    EXPECT_EQ(s.me.client->othersAt, s.now);
    const double at = s.now;
    // Sent before the last, arriving after it: late.
    s.tell(race::encodePlayers(kToken, 69.95, near));
    s.update(0.25);
    EXPECT_EQ(s.me.client->others(), nearer);
    EXPECT_EQ(s.me.client->othersAt, at);
    EXPECT_EQ(s.me.client->late, 1);
    s.tell(race::encodePlayers(kToken, 70.05, {}));
    s.update(0.25);
    EXPECT_TRUE(s.me.client->others().empty());  // nobody near any more
}

TEST(RaceClient, KeepsTheClockOffsetOfTheQuickestExchangeOfTheLastMinute)
{
    Stand s;
    s.admit();
    struct Exchange {
        double roundTrip;
        double hostAhead;  // the host's clock at the half way, less ours
        double offset;     // what the joiner then holds
    };
    const Exchange exchanges[] = {
        {0.4, 900.1, 900.1},
        {0.1, 900.0, 900.0},   // quicker: taken
        {0.3, 950.0, 900.0},   // slower: not, however far it says the clocks are apart
        {0.05, 899.5, 899.5},  // quicker again
    };
    for (const Exchange& e : exchanges) {
        const auto sent = s.update(race::Client::kPingEvery);
        ASSERT_EQ(typesOf(sent), std::vector<race::Type>{race::kPing});
        const double sentAt = sent[0].sentAt;
        s.tell(race::encodePong(kToken, sentAt, sentAt + e.roundTrip / 2 + e.hostAhead));
        s.now = sentAt + e.roundTrip;
        s.update();
        EXPECT_NEAR(s.me.client->hostTime(s.now) - s.now, e.offset, 1e-6) << e.roundTrip;
    }
    // An answer to a PING not yet sent is a lie.
    const long dropped = s.me.client->dropped;
    s.tell(race::encodePong(kToken, s.now + 5.0, 1.0));
    s.update();
    EXPECT_EQ(s.me.client->dropped, dropped + 1);
    EXPECT_NEAR(s.me.client->hostTime(s.now) - s.now, 899.5, 1e-6);

    // The clocks drift apart: once the quickest exchange is a minute old,
    // the quickest of the last minute's holds, and the drift is followed.
    double ahead = 899.5;
    for (size_t i = 0; i < race::Client::kExchangesKept; ++i) {
        ahead += 1e-4;
        const auto sent = s.update(race::Client::kPingEvery);
        const double sentAt = sent[0].sentAt;
        s.tell(race::encodePong(kToken, sentAt, sentAt + 0.05 + ahead));
        s.now = sentAt + 0.1;
        s.update();
    }
    EXPECT_NEAR(s.me.client->hostTime(s.now) - s.now, ahead - 1e-4 * (race::Client::kExchangesKept - 1), 1e-6)
        << "the oldest of the quickest still kept";
}

TEST(RaceClient, SaysWhoJoinedAndLeftAtMostOncePerPlayerInFiveSeconds)
{
    Stand s;
    s.admit();
    EXPECT_EQ(s.me.lines, std::vector<std::string>{"player 1 (HOST) joined"});  // not itself
    const std::vector<race::RosterEntry> two{{1, "HOST"}, {2, "ME"}}, three{{1, "HOST"}, {2, "ME"}, {3, "CAT"}};
    s.tell(race::encodeRoster(kToken, 2, 0, three));
    s.tell(race::encodeRoster(kToken, 2, 0, three));
    s.update();
    EXPECT_EQ(count(s.me.lines, "player 3 (CAT) joined"), 1);
    // CAT comes and goes as fast as it can: the lines wait five seconds.
    for (int i = 0; i < 8; ++i) {
        s.tell(race::encodeRoster(kToken, 2, 0, i % 2 ? three : two));
        s.update(0.5);
    }
    EXPECT_EQ(count(s.me.lines, "player 3 (CAT) joined"), 1);
    EXPECT_EQ(count(s.me.lines, "player 3 (CAT) left"), 0);
    s.update(1.5);
    s.tell(race::encodeRoster(kToken, 2, 0, two));
    s.update();
    EXPECT_EQ(count(s.me.lines, "player 3 (CAT) left"), 1);
    EXPECT_EQ(s.me.client->roster(), (std::map<int, std::string>{{1, "HOST"}, {2, "ME"}}));
    EXPECT_EQ(count(s.me.lines, "player 2 (ME) joined"), 0);
}

TEST(RaceClient, PrintsTheRoundWinsAndBoardOnceEachAsTheHostDoes)
{
    Stand s;
    s.admit();
    s.tell(race::encodeRoster(kToken, 2, 0, {{1, "HOST"}, {2, "ME"}, {3, "CAT"}, {4, "DOT"}}));
    s.update();

    // The host's own rounds, with the same race: their lines are the ones to match.
    race::Rounds rounds;
    std::vector<std::string> hostLines;
    rounds.say = [&](const std::string& line) { hostLines.push_back(line); };
    rounds.nextSeed = [] { return 77u; };
    rounds.nameOf = [](int n) { return std::vector<std::string>{"", "HOST", "ME", "CAT", "DOT"}.at(n); };
    for (int n : {1, 2, 3, 4})
        rounds.start(n, 47.0);  // GO at 50
    const auto sendRound = [&](double hostTime) {
        s.tell(race::encodeRound(kToken, rounds.info(hostTime)));
        s.update(0.01);
    };
    sendRound(47.0);
    sendRound(47.5);
    EXPECT_EQ(count(s.me.lines, "round 1: seed 77"), 1);
    rounds.moved(3, glm::vec3(0.0f, 61.0f, 0.0f), 62.34);
    sendRound(62.4);
    rounds.moved(2, glm::vec3(0.0f, 61.0f, 0.0f), 65.0);
    sendRound(65.1);
    sendRound(65.2);
    rounds.moved(4, glm::vec3(0.0f, 61.0f, 0.0f), 65.0 + 1e-7);  // the same tenth as ME
    sendRound(65.3);
    // A ROUND sent before the last, arriving after it: late, and says nothing.
    const long late = s.me.client->late;
    s.tell(race::encodeRound(kToken, roundOf(1, 77, race::Phase::Results, 62.5, {{1, 1.0f}, {2, 1.0f}})));
    s.update();
    EXPECT_EQ(s.me.client->late, late + 1);

    // CAT goes before the board; HOST leaves its level without a win.
    s.tell(race::encodeRoster(kToken, 2, 0, {{1, "HOST"}, {2, "ME"}, {4, "DOT"}}));
    s.update();
    rounds.leave(1, 66.0);
    sendRound(66.1);
    sendRound(66.2);
    ASSERT_EQ(rounds.info(66.2).phase, race::Phase::Results);

    const auto fromHost = [&](const std::string& prefix) { return starting(hostLines, prefix); };
    for (const char* prefix : {"player 3 (CAT) won after ", "player 2 (ME) won after ", "player 4 (DOT) won after ",
                               "round 1 results: "}) {
        SCOPED_TRACE(prefix);
        ASSERT_EQ(fromHost(prefix).size(), 1u);
        EXPECT_EQ(starting(s.me.lines, prefix), fromHost(prefix));
    }
    EXPECT_EQ(fromHost("round 1 results: ")[0], "round 1 results: 1. CAT 12.3 s; 2. ME 15.0 s; 2. DOT 15.0 s; 4. HOST DNF");

    // The next round is a new one, on its own seed.
    s.tell(race::encodeRound(kToken, roundOf(2, 78, race::Phase::Countdown, 80.0, {{2, race::kNotWon}})));
    s.update();
    EXPECT_EQ(count(s.me.lines, "round 2: seed 78"), 1);
    EXPECT_EQ(s.me.client->round()->round, 2);
}

TEST(RaceClient, ALostHostIsSaidOnceAndGreetedUntilItAnswers)
{
    Stand s;
    s.admit();
    s.me.link.timeout = sf::milliseconds(200);
    const std::string lost = "Connection to " + s.hostText() + " lost: greeting it again";
    const std::string connecting = "Connecting to " + s.hostText() + "\n";
    const auto connects = [&] {
        int n = 0;
        for (size_t at = s.out.str().find(connecting); at != std::string::npos; at = s.out.str().find(connecting, at + 1))
            ++n;
        return n;
    };
    // The link notices silence on the wall clock: paced a millisecond a
    // round, for a bounded count of rounds.
    const auto paced = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            s.update(0.01);
            if (done())
                return true;
            sf::sleep(sf::milliseconds(1));
        }
        return false;
    };
    s.host.quiet = true;
    ASSERT_TRUE(paced([&] { return connects() == 3; }));  // lost twice, greeted again each time
    EXPECT_EQ(count(s.me.lines, lost), 1);
    // Its number and names wait for the host, which keeps its place a while.
    EXPECT_TRUE(s.me.client->joined());
    EXPECT_EQ(s.me.client->number(), 2);
    EXPECT_EQ(s.me.client->roster().size(), 2u);
    EXPECT_GE(s.host.greetingsHeard, 2);

    // Back: welcomed and admitted again; the next loss is said again.
    s.speakAgain();
    s.tell(race::encodeWelcome(kHostSession, kToken + 1));
    s.update();
    s.tell(race::encodeRoster(kToken + 1, 2, 0, {{1, "HOST"}, {2, "ME"}}));
    s.update();
    EXPECT_TRUE(s.me.client->joined());
    s.host.quiet = true;
    ASSERT_TRUE(paced([&] { return count(s.me.lines, lost) == 2; }));
}

// Lost, then welcomed again: by the same host (its clock runs on, so a
// ROUND behind the last one is late), or by a host started again on the
// same address (a new session and a clock from zero: its round is taken).
TEST(RaceClient, AHostStartedAgainIsANewHostWhateverItsClock)
{
    struct Case {
        const char* name;
        uint64_t session;
        bool taken;
    };
    const Case cases[] = {{"the same host", kHostSession, false}, {"a host started again", kHostSession + 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stand s;
        s.admit();
        s.tell(race::encodeRound(kToken, roundOf(1, 77, race::Phase::Results, 500.0, {{2, race::kNotWon}})));
        s.update();
        ASSERT_TRUE(s.me.client->round());
        s.me.link.timeout = sf::milliseconds(200);
        const std::string lost = "Connection to " + s.hostText() + " lost: greeting it again";
        s.host.quiet = true;
        for (int i = 0; i < 3000 && count(s.me.lines, lost) == 0; ++i) {  // the link notices silence on the wall clock
            s.update(0.01);
            sf::sleep(sf::milliseconds(1));
        }
        ASSERT_EQ(count(s.me.lines, lost), 1);
        s.speakAgain();
        s.tell(race::encodeWelcome(c.session, kToken + 1));
        s.update();
        s.tell(race::encodeRoster(kToken + 1, 2, 0, {{1, "HOST"}, {2, "ME"}}));
        s.update();
        ASSERT_TRUE(s.me.client->joined());
        const long late = s.me.client->late;
        race::RoundInfo fresh = roundOf(1, 77, race::Phase::Countdown, 3.0, {{2, race::kNotWon}});
        fresh.go = 6.0;
        s.tell(race::encodeRound(kToken + 1, fresh));
        s.update();
        ASSERT_TRUE(s.me.client->round());
        EXPECT_EQ(s.me.client->round()->go, c.taken ? 6.0 : 50.0);
        EXPECT_EQ(s.me.client->late, late + (c.taken ? 0 : 1));
        EXPECT_EQ(count(s.me.lines, "round 1: seed 77"), c.taken ? 2 : 1);
    }
}

// Welcomed back by the same host after a silence: within the 30 s it keeps
// a place, our number stays; beyond them it has let us go, and we are not
// joined until its roster lists us anew.
TEST(RaceClient, ASilenceTheHostWaitsOutKeepsTheNumberALongerOneDoesNot)
{
    struct Case {
        double silence;
        bool kept;
    };
    for (const Case c : {Case{20.0, true}, Case{40.0, false}}) {
        SCOPED_TRACE(std::to_string(c.silence) + " s");
        Stand s;
        s.admit();
        std::vector<Message> sent;
        for (double t = 0.0; t < c.silence; t += 0.25)
            for (const Message& m : s.update(0.25))
                sent.push_back(m);
        EXPECT_GE(countOf(sent, race::kHello), static_cast<int>(c.silence / race::Client::kGreetEvery) - 2);
        EXPECT_EQ(s.me.client->number(), 2) << "while silent";
        s.tell(race::encodeWelcome(kHostSession, kToken + 1));
        const auto answer = s.update();
        EXPECT_EQ(countOf(answer, race::kJoin), 1);
        EXPECT_EQ(s.me.client->number(), c.kept ? 2 : 0);
        s.tell(race::encodeRoster(kToken + 1, 3, 0, {{1, "HOST"}, {3, "ME"}}));
        s.update();
        EXPECT_TRUE(s.me.client->joined());
        EXPECT_EQ(s.me.client->number(), 3);
        EXPECT_TRUE(starting(s.me.lines, "player 2 ").empty()) << "never a line of its own";
    }
}

TEST(RaceClient, AFullHostIsSaidOnceAndAPlaceIsTakenWhenOneFrees)
{
    Stand s;
    s.join();
    s.tell(race::encodeWelcome(kHostSession, kToken));
    s.update();
    const std::string full = s.hostText() + " is full: waiting for a place";
    std::vector<Message> sent;
    for (int i = 0; i < 24; ++i) {
        s.tell(race::encodeFull());
        for (const Message& m : s.update(0.125))
            sent.push_back(m);
    }
    EXPECT_EQ(count(s.me.lines, full), 1);
    EXPECT_FALSE(s.me.client->joined());
    // It goes on joining (each JOIN would be admitted once a place frees).
    EXPECT_EQ(countOf(sent, race::kJoin), 3);
    EXPECT_EQ(countOf(sent, race::kPing), 3);
    EXPECT_EQ(countOf(sent, race::kHello), 0);
    s.tell(race::encodeRoster(kToken, 5, 0, {{5, "ME"}}));
    s.update();
    EXPECT_TRUE(s.me.client->joined());
    EXPECT_EQ(s.me.client->number(), 5);
}

TEST(RaceClient, StartAndLeftAreSentUntilTheHostsRosterHasThem)
{
    Stand s;
    s.join();
    s.me.client->start(s.now);  // before the token: sent once there is one
    EXPECT_TRUE(s.update().empty());
    s.tell(race::encodeWelcome(kHostSession, kToken));
    const auto welcomed = s.update();
    ASSERT_EQ(typesOf(welcomed), (std::vector<race::Type>{race::kJoin, race::kPing, race::kStart}));
    EXPECT_EQ(welcomed[2].serial, 1u);
    s.tell(race::encodeRoster(kToken, 2, 0, {{2, "ME"}}));
    s.update();
    const auto sentFor = [&](int updates, double step) {
        std::vector<Message> sent;
        for (int i = 0; i < updates; ++i)
            for (const Message& m : s.update(step))
                sent.push_back(m);
        return sent;
    };
    std::vector<Message> sent = sentFor(20, 0.125);
    EXPECT_EQ(countOf(sent, race::kStart), 2);  // lost STARTs are sent again
    // A round that lists us says nothing of our START; the roster does.
    s.tell(race::encodeRound(kToken, roundOf(1, 5, race::Phase::Countdown, 10.0, {{2, race::kNotWon}})));
    EXPECT_EQ(countOf(sentFor(10, 0.125), race::kStart), 1);
    s.tell(race::encodeRoster(kToken, 2, 1, {{2, "ME"}}));
    EXPECT_EQ(countOf(sentFor(25, 0.1), race::kStart), 0);

    // Inputs at most every kStateEvery, whatever the frame rate, each with
    // every step not yet acknowledged.
    sent.clear();
    for (int i = 0; i < 100; ++i) {
        s.me.client->sendStep(1, 0, static_cast<uint32_t>(i), race::WireStep{i % 16, 0, {}, {}}, glm::vec3(0.0f));
        for (const Message& m : s.update(0.005))
            sent.push_back(m);
    }
    EXPECT_EQ(countOf(sent, race::kInputs), 10);
    for (const Message& m : sent)
        if (m.type == race::kInputs) {
            EXPECT_EQ(m.inputs.first, 0u);
            EXPECT_EQ(m.inputs.steps.back().keys, static_cast<int>(m.inputs.steps.size() - 1) % 16);
        }

    // Only the newest is repeated, and an older acknowledgement does not stop it.
    s.me.client->start(s.now);
    s.me.client->left(s.now);
    sent = s.update();
    ASSERT_EQ(typesOf(sent), (std::vector<race::Type>{race::kStart, race::kLeft}));
    EXPECT_EQ(sent[0].serial, 2u);
    EXPECT_EQ(sent[1].serial, 3u);
    s.tell(race::encodeRoster(kToken, 2, 2, {{2, "ME"}}));
    sent = sentFor(25, 0.1);
    EXPECT_EQ(countOf(sent, race::kStart), 0);
    EXPECT_EQ(countOf(sent, race::kLeft), 2);
    for (const Message& m : sent)
        EXPECT_TRUE(m.type != race::kLeft || m.serial == 3u);
    s.tell(race::encodeRoster(kToken, 2, 3, {{2, "ME"}}));
    s.update(0.1);
    EXPECT_EQ(countOf(sentFor(25, 0.1), race::kLeft), 0);
}

TEST(RaceClient, JoiningAnotherHostOrClosingSaysByeToTheOneBefore)
{
    Stand s;
    s.admit();
    RawPeer other;
    EXPECT_EQ(typesOf(s.joinAt(other)), std::vector<race::Type>{race::kHello});
    // Three times: one lost would leave us listed until the host's 5 s of silence.
    const auto bye = s.host.takeMessages();
    ASSERT_EQ(typesOf(bye), (std::vector<race::Type>{race::kBye, race::kBye, race::kBye}));
    EXPECT_EQ(bye[0].token, kToken);
    EXPECT_TRUE(s.me.client->roster().empty());
    EXPECT_FALSE(s.me.client->joined());
    // The old host's packets are no longer taken.
    s.tell(race::encodeRoster(kToken, 2, 0, {{2, "ME"}}));
    s.update();
    EXPECT_TRUE(s.me.client->roster().empty());

    other.send(race::encodeWelcome(kHostSession, kToken + 7), s.me.port());
    s.update();
    other.send(race::encodeRoster(kToken + 7, 3, 0, {{3, "ME"}}), s.me.port());
    s.update();
    ASSERT_TRUE(s.me.client->joined());
    other.takeMessages();
    s.me.client.reset();
    const auto last = other.takeMessages();
    ASSERT_EQ(typesOf(last), (std::vector<race::Type>{race::kBye, race::kBye, race::kBye}));
    EXPECT_EQ(last[0].token, kToken + 7);
}

TEST(RaceClient, OurOwnPortOnTheLoopbackIsThisGameItself)
{
    // localhost:PORT, where PORT is our own: told as a WELCOME of our own
    // session would tell it, without greeting ourselves.
    for (const sf::IpAddress& loopback : {sf::IpAddress::LocalHost, sf::IpAddress(127, 0, 0, 2)}) {
        Stand s;
        SCOPED_TRACE(loopback.toString());
        s.me.client->join(loopback, s.me.port(), s.now);
        s.update(race::Client::kGreetEvery);
        const std::string itself = loopback.toString() + ":" + std::to_string(s.me.port()) + " is this game itself: not joined";
        EXPECT_EQ(s.me.lines, std::vector<std::string>{itself});
        EXPECT_EQ(s.out.str().find("Attempted to bind socket to self"), std::string::npos);
        EXPECT_TRUE(s.me.link.connections.empty());
        EXPECT_FALSE(s.me.client->joined());
    }
}
