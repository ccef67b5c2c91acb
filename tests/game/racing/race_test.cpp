// SPDX-License-Identifier: GPL-3.0-or-later
// The game's side of a race without a window: when a round's level is built
// and held, the player's own judged win and the board; the others as shown
// and heard; the host's name looked up away from the frames; the setup read
// from settings and environment; and the two seats (hosting, joining) over
// the loopback, each seeing the same round and the other player.
#include "support/step_feeder.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/racing/hostlookup.h"
#include "game/sound/motionsounds.h"
#include "game/racing/racecaptions.h"
#include "game/racing/racecolours.h"
#include "game/racing/raceothers.h"
#include "game/racing/racesession.h"
#include "game/racing/racesetup.h"
#include "game/racing/roundfollower.h"
#include "game/files/settings.h"
#include "net/peerlink.h"
#include "net/securechannel.h"
#include "support/capture_out.h"
#include "support/files.h"

namespace {

using race::Phase;
using race::RoundInfo;

constexpr int kMe = 2;

RoundInfo roundOf(uint16_t round, uint32_t seed, Phase phase, std::vector<race::RoundEntry> players, double go = 50.0,
                  double hostTime = 40.0)
{
    RoundInfo r;
    r.round = round;
    r.seed = seed;
    r.phase = phase;
    r.go = go;
    r.hostTime = hostTime;
    r.players = std::move(players);
    return r;
}

}  // namespace

// Which round builds a level, for a player waiting on the title (START
// pressed) or already in a level of round 1 (seed 7, GO at 50).
TEST(RoundFollower, BuildsALevelForARoundThatListsItToRace)
{
    const RoundInfo inRound = roundOf(1, 7, Phase::Countdown, {{1, race::kNotWon}, {kMe, race::kNotWon}});
    struct Case {
        const char* name;
        bool wanting, inLevel;
        std::optional<RoundInfo> round;
        std::optional<uint32_t> seed;
    };
    const Case cases[] = {
        {"no round yet", true, false, std::nullopt, std::nullopt},
        {"a round without us", true, false, roundOf(1, 7, Phase::Racing, {{1, race::kNotWon}}), std::nullopt},
        {"a round that lists us", true, false, inRound, 7u},
        {"a round racing, joined late", true, false, roundOf(1, 7, Phase::Racing, {{kMe, race::kNotWon}}), 7u},
        {"a round we won and came back to", true, false, roundOf(1, 7, Phase::Racing, {{kMe, 12.5f}}), 7u},
        {"a round we left", true, false, roundOf(1, 7, Phase::Racing, {{kMe, race::kLeftRound}}), std::nullopt},
        {"a round's board", true, false, roundOf(1, 7, Phase::Results, {{kMe, race::kNotWon}}), std::nullopt},
        {"START never pressed", false, false, inRound, std::nullopt},
        {"the level's own round", false, true, inRound, std::nullopt},
        {"the next round, after the board", false, true, roundOf(2, 9, Phase::Countdown, {{kMe, race::kNotWon}}),
         9u},
        {"another host's round of the same number and seed", false, true,
         roundOf(1, 7, Phase::Countdown, {{kMe, race::kNotWon}}, 900.0), 7u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundFollower f;
        if (c.inLevel)
            f.built(inRound);
        if (c.wanting)
            f.want();
        EXPECT_EQ(f.toBuild(c.round, kMe), c.seed);
        EXPECT_EQ(f.toBuild(c.round, 0), std::nullopt) << "before the host gave us a number";
    }
}

TEST(RoundFollower, BuildsOnceAndAnewOnlyAfterTheHostWasLost)
{
    const RoundInfo r = roundOf(1, 7, Phase::Racing, {{kMe, race::kNotWon}}, 50.0, 60.0);
    RoundFollower f;
    f.want();
    ASSERT_EQ(f.toBuild(r, kMe), 7u);
    f.built(r);
    EXPECT_FALSE(f.waiting());
    EXPECT_TRUE(f.inLevel());
    EXPECT_EQ(f.levelRound(), 1);
    RoundInfo later = r;
    later.hostTime = 61.0;
    EXPECT_EQ(f.toBuild(later, kMe), std::nullopt) << "the same round again";
    // Lost and admitted again: what was known before counts for nothing,
    // and the host's next word on the round builds the level anew.
    f.renew(later);
    EXPECT_EQ(f.toBuild(later, kMe), std::nullopt);
    RoundInfo fresh = later;
    fresh.hostTime = 62.0;
    EXPECT_EQ(f.toBuild(fresh, kMe), 7u);
    f.built(fresh);
    EXPECT_EQ(f.toBuild(fresh, kMe), std::nullopt);
    // Escape: nothing more until START.
    f.leave();
    EXPECT_FALSE(f.inLevel());
    EXPECT_EQ(f.toBuild(fresh, kMe), std::nullopt);
}

TEST(RoundFollower, CountsDownAndHoldsThePlayerUntilGoOnTheHostsClock)
{
    RoundFollower f;
    EXPECT_FALSE(f.held(0.0)) << "no level: nothing to hold";
    EXPECT_EQ(f.countdown(0.0), "");
    f.built(roundOf(1, 7, Phase::Countdown, {{kMe, race::kNotWon}}, 50.0));
    const struct {
        double hostTime;
        const char* shown;
        bool held;
    } moments[] = {
        {47.0, "3", true}, {47.01, "3", true}, {48.0, "2", true}, {48.5, "2", true}, {49.99, "1", true},
        {50.0, "GO", false}, {50.9, "GO", false}, {51.0, "", false}, {80.0, "", false},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.hostTime);
        EXPECT_EQ(f.countdown(m.hostTime), m.shown);
        EXPECT_EQ(f.held(m.hostTime), m.held);
    }
}

// Our own win is the host's time, said once for the level's round; a board
// once per round that reaches it, and only for a round we are in.
TEST(RoundFollower, SaysTheJudgedWinAndTheBoardOncePerRound)
{
    RoundFollower f;
    const RoundInfo racing = roundOf(1, 7, Phase::Racing, {{1, 20.0f}, {kMe, race::kNotWon}});
    EXPECT_EQ(f.newWin(racing, kMe), std::nullopt) << "no level";
    f.built(racing);
    EXPECT_EQ(f.newWin(racing, kMe), std::nullopt) << "another's win is not ours";
    RoundInfo won = racing;
    won.players[1].time = 31.25f;
    EXPECT_EQ(f.newWin(won, kMe), 31.25f);
    EXPECT_EQ(f.newWin(won, kMe), std::nullopt);
    // Back in the same round after Escape: the win stands, and is not said again.
    f.leave();
    f.built(won);
    EXPECT_EQ(f.newWin(won, kMe), std::nullopt);

    RoundInfo board = won;
    board.phase = Phase::Results;
    EXPECT_FALSE(f.newBoard(won, kMe)) << "still racing";
    EXPECT_FALSE(f.newBoard(board, 5)) << "a round we are not in";
    EXPECT_TRUE(f.newBoard(board, kMe));
    EXPECT_FALSE(f.newBoard(board, kMe));
    RoundInfo next = roundOf(2, 9, Phase::Results, {{kMe, race::kNotWon}});
    EXPECT_TRUE(f.newBoard(next, kMe));
}

// The board as shown: a line a player in capitals, in its colour, best
// first; equal times share a place, DNF lines count on.
TEST(RaceCaptions, TheBoardReadsAsTheResultsLine)
{
    const std::vector<race::BoardLine> lines = {
        {1, 3, "cat", 12.34f}, {2, 2, "ME", 15.0f}, {2, 4, "DOT", 15.0f}, {0, 1, "HOST", race::kNotWon}};
    std::vector<std::string> shown;
    for (const RaceResult& r : boardResults(lines))
        shown.push_back(resultText(r));
    EXPECT_EQ(shown, (std::vector<std::string>{"1. CAT 12.3 s", "2. ME 15.0 s", "2. DOT 15.0 s", "4. HOST DNF"}));
    EXPECT_EQ(boardResults(lines)[0].colour, raceColour(3));
    EXPECT_EQ(upperCase("player 2 (zed) won after 1.5 s"), "PLAYER 2 (ZED) WON AFTER 1.5 S");
}

// Heights a tenth of a second apart: which make a sound, at most four a second.
TEST(MotionSounds, JumpsAndHardLandingsAtMostFourASecond)
{
    struct Case {
        const char* name;
        std::vector<float> heights;
        std::vector<int> sounds;  // the step of each sound: jump > 0, landing < 0
    };
    const Case cases[] = {
        {"standing", {10, 10, 10, 10}, {}},
        {"walking down a gentle slope", {10, 9.9f, 9.8f, 9.7f}, {}},
        {"a jump and its landing", {10, 10, 10.6f, 11, 11.2f, 11, 10.6f, 10, 10, 10}, {2, -8}},
        {"a slow step down is no landing", {10, 10, 9.9f, 9.8f, 9.8f}, {}},
        {"hopping faster than four a second", {10, 10.6f, 10, 10.6f, 10, 10.6f, 10}, {1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionSounds sounds;
        std::vector<int> heard;
        for (size_t i = 1; i < c.heights.size(); ++i) {
            const double t = 0.1 * static_cast<double>(i);
            const glm::vec3 from(0, c.heights[i - 1], 0), to(0, c.heights[i], 0);
            if (const auto cue = sounds.moved(from, t - 0.1, to, t)) {
                heard.push_back(cue->effect == Effect::Jump ? static_cast<int>(i) : -static_cast<int>(i));
                EXPECT_GT(cue->gain, 0.0f);
                EXPECT_LE(cue->gain, 1.0f);
            }
        }
        EXPECT_EQ(heard, c.sounds);
    }
    MotionSounds first;
    EXPECT_FALSE(first.moved(glm::vec3(0), 1.0, glm::vec3(0, 50, 0), 1.0)) << "no time between: no motion";
}

// The others are drawn a little behind the places heard of them, by the
// steps of their runs (not when the host sent them), gliding between them;
// they keep their capsule, and go when a picture no longer has them; a new
// one takes a free capsule.
TEST(RaceOthers, GlideBehindThePicturesAndKeepTheirCapsules)
{
    RaceOthers others;
    const glm::vec3 a(20, 40, -30), b(22, 40, -30), c(24, 40, -30);
    // Steps 60, 63, 66 of 3's run, each arriving 40 ms after: the host sent
    // them unevenly (its clock 1000 s ahead of ours), which says nothing. 5's
    // run does not move on: the same step each time.
    others.take({{3, a, 0, 0, 60}, {5, a + glm::vec3(0, 0, 5), 0, 0, 30}}, 1.04, 1001.0);
    ASSERT_EQ(others.tracks.size(), 2u);
    const int slot3 = others.tracks[3].slot, slot5 = others.tracks[5].slot;
    EXPECT_NE(slot3, slot5);
    others.advance(1.04);
    EXPECT_EQ(others.shownPosition(others.tracks[3]), a) << "the first place: nothing to glide from";
    others.take({{3, b, 0, 0, 63}, {5, a + glm::vec3(0, 0, 5), 0, 0, 30}}, 1.09, 1001.08);
    others.take({{3, c, 0, 0, 66}, {5, a + glm::vec3(0, 0, 5), 0, 0, 30}}, 1.14, 1001.09);
    // A perfect path: one interval behind the steps' stamps.
    const double behind = 0.04 + 0.05;
    others.advance(1.05 + behind);
    EXPECT_FLOAT_EQ(others.shownPosition(others.tracks[3]).x, 22.0f);
    others.advance(1.075 + behind);
    EXPECT_FLOAT_EQ(others.shownPosition(others.tracks[3]).x, 23.0f);
    // Past the newest picture (lost ones): on for 200 ms, then it stands.
    others.advance(1.2 + behind);
    EXPECT_FLOAT_EQ(others.shownPosition(others.tracks[3]).x, 28.0f);
    others.advance(2.0 + behind);
    EXPECT_FLOAT_EQ(others.shownPosition(others.tracks[3]).x, 32.0f);
    EXPECT_EQ(others.shownPosition(others.tracks[5]), a + glm::vec3(0, 0, 5));

    // 5 gone, 7 new: 3 keeps its capsule; 7 may take 5's.
    others.take({{7, a, 0, 0, 10}, {3, b, 0, 0, 70}}, 2.0, 1002.0);
    ASSERT_EQ(others.tracks.size(), 2u);
    EXPECT_EQ(others.tracks.count(5), 0u);
    EXPECT_EQ(others.tracks[3].slot, slot3);
    EXPECT_NE(others.tracks[7].slot, slot3);
    EXPECT_GE(others.tracks[7].slot, 0);

    // Seven at once (as many as a picture holds): seven capsules, all apart.
    std::vector<race::RelayedPlayer> seven;
    for (int n = 10; n < 17; ++n)
        seven.push_back({n, a, 0, 0, n});
    others.take(seven, 2.1, 1002.1);
    std::vector<int> slots;
    for (const auto& [number, track] : others.tracks)
        slots.push_back(track.slot);
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    // A copy of the last picture is nothing new; one stamped before it is of
    // a host started again: all heard before is forgotten.
    others.take({{10, b, 0, 0, 11}}, 2.2, 1002.1);
    EXPECT_EQ(others.tracks.size(), 7u);
    others.take({{4, c, 0, 0, 180}}, 2.3, 3.0);
    ASSERT_EQ(others.tracks.size(), 1u);
    others.advance(2.3);
    EXPECT_EQ(others.shownPosition(others.tracks[4]), c);
    EXPECT_NEAR(others.tracks[4].clock.stamp(), 3.0 - PlayoutClock::kFirstInterval, 1e-9) << "by its step";
    others.clear();
    EXPECT_TRUE(others.tracks.empty());
}

// Timed by the run's steps, not by when the pictures arrived: a take-off
// whose picture came late is still a take-off. It waits to be heard until
// it is drawn.
TEST(RaceOthers, AJumpIsHeardOnceTimedByItsRunsSteps)
{
    RaceOthers others;
    const glm::vec3 at(20, 40, -30);
    const float heights[] = {0.0f, 0.0f, 0.6f, 1.0f, 1.2f};
    const double arrived[] = {1.0, 1.1, 1.4, 1.45, 1.5};
    int jumps = 0;
    for (int i = 0; i < 5; ++i) {
        others.take({{4, at + glm::vec3(0, heights[i], 0), 0, 0, 420 + 6 * i}}, arrived[i], 50.0 + 0.1 * i);
        for (const RaceOthers::Heard& h : others.tracks[4].heard) {
            jumps += h.cue.effect == Effect::Jump;
            EXPECT_DOUBLE_EQ(h.stamp, 7.2) << "when it took off";
            EXPECT_EQ(h.where, at + glm::vec3(0, 0.6f, 0));
        }
        others.tracks[4].heard.clear();  // as show() plays it
    }
    EXPECT_EQ(jumps, 1);
}

TEST(HostLookup, ADottedAddressAtOnceANameAwayFromTheFrames)
{
    HostLookup dotted("127.0.0.1");
    EXPECT_EQ(dotted.poll(), HostLookup::Status::Found);
    EXPECT_EQ(dotted.address, sf::IpAddress::LocalHost);

    // A resolver that answers only when told: polls meanwhile say Waiting,
    // never wait for it.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    HostLookup slow("racer.example", [released](const std::string& host, uint32_t& address, std::string&) {
        released.wait();
        address = host == "racer.example" ? 0x0a000005u : 0u;
        return true;
    });
    EXPECT_EQ(slow.poll(), HostLookup::Status::Waiting);
    release->set_value();
    HostLookup::Status status = HostLookup::Status::Waiting;
    for (int i = 0; i < 10000 && status == HostLookup::Status::Waiting; ++i) {
        status = slow.poll();
        std::this_thread::yield();
    }
    EXPECT_EQ(status, HostLookup::Status::Found);
    EXPECT_EQ(slow.address, sf::IpAddress(10, 0, 0, 5));

    auto never = std::make_shared<std::promise<void>>();
    std::shared_future<void> answered = never->get_future().share();
    auto stuck = std::make_unique<HostLookup>("stuck.example", [answered](const std::string&, uint32_t&, std::string&) {
        answered.wait();
        return false;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stuck->poll(start + std::chrono::seconds(4)), HostLookup::Status::Waiting);
    EXPECT_EQ(stuck->poll(start + std::chrono::seconds(6)), HostLookup::Status::Failed);
    EXPECT_EQ(stuck->why, "no answer within 5 s");
    stuck.reset();
    never->set_value();  // its thread ends on its own, with nobody to tell

    HostLookup refused("refused.example", [](const std::string&, uint32_t&, std::string& why) {
        why = "Name or service not known";
        return false;
    });
    for (int i = 0; i < 10000 && refused.poll() == HostLookup::Status::Waiting; ++i)
        std::this_thread::yield();
    EXPECT_EQ(refused.poll(), HostLookup::Status::Failed);
    EXPECT_EQ(refused.why, "Name or service not known");
}

TEST(RaceSetup, SettingsAndEnvironment)
{
    struct Case {
        const char* name;
        bool raceOn;
        const char* peerSetting;
        const char* port;  // QUORREL_PORT, or null
        const char* peer;  // QUORREL_PEER, or null
        bool wanted;
        unsigned short wantedPort;
        const char* joined;
        const char* said;
    };
    const Case cases[] = {
        {"alone", false, "", nullptr, nullptr, false, 25565, "", ""},
        {"RACE ON hosts", true, "", nullptr, nullptr, true, 25565, "", ""},
        {"a port hosts", false, "", "4000", nullptr, true, 4000, "", ""},
        {"a bad port", false, "", "70000", nullptr, false, 25565, "",
         "QUORREL_PORT \"70000\" is not a port from 1 to 65535: ignored\n"},
        {"RACE WITH joins", false, "box:4000", nullptr, nullptr, true, 25565, "box:4000", ""},
        {"QUORREL_PEER wins over RACE WITH", false, "box:4000", nullptr, "10.0.0.2:5000", true, 25565,
         "10.0.0.2:5000", ""},
        {"an empty QUORREL_PEER joins no one", false, "box:4000", nullptr, "", false, 25565, "", ""},
        {"a bad peer", true, "", nullptr, "box", true, 25565, "",
         "QUORREL_PEER \"box\" is not HOST:PORT: the game joins no one\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.race = c.raceOn;
        s.peer = c.peerSetting;
        c.port ? setenv("QUORREL_PORT", c.port, 1) : unsetenv("QUORREL_PORT");
        c.peer ? setenv("QUORREL_PEER", c.peer, 1) : unsetenv("QUORREL_PEER");
        RaceSetup setup;
        std::string said;
        {
            CaptureOut out;
            setup = raceSetupFrom(s);
            said = out.str();
        }
        EXPECT_EQ(setup.wanted, c.wanted);
        EXPECT_EQ(setup.port, c.wantedPort);
        EXPECT_EQ(setup.peer, c.joined);
        EXPECT_EQ(said, c.said);
    }
    // A race chosen on the SERVERS screen wins over both for the rest of the
    // run, the key its list gave apart; given up, they speak again.
    Settings s;
    s.peer = "box:4000";
    setenv("QUORREL_PEER", "10.0.0.2:5000", 1);
    chooseRaceForSession("192.168.1.9:25566/KEYF-INGE-RPRI-NTAB");
    RaceSetup chosen = raceSetupFrom(s);
    EXPECT_TRUE(chosen.wanted);
    EXPECT_EQ(chosen.peer, "192.168.1.9:25566/KEYF-INGE-RPRI-NTAB");
    chooseRaceForSession("192.168.1.9:25566");
    EXPECT_EQ(raceSetupFrom(s).peer, "192.168.1.9:25566");
    chooseRaceForSession("");
    chosen = raceSetupFrom(s);
    EXPECT_EQ(chosen.peer, "10.0.0.2:5000");
    unsetenv("QUORREL_PORT");
    unsetenv("QUORREL_PEER");
}

namespace {

// A hosting game and a joining one over the loopback, on one clock the test
// moves; the sessions' lines kept apart, and the known hosts in a data folder
// of their own. `seated`, when given, runs before the joiner is made, and
// what it returns follows the host's address (a fingerprint).
struct TwoSeats {
    explicit TwoSeats(const std::function<std::string(TwoSeats&)>& seated = nullptr)
    {
        CaptureOut quiet;  // the link's own lines
        hostLink.bind(0);
        joinLink.bind(0);
        host = std::make_unique<HostSession>(hostLink, 0x1111, "ANN", [this](const std::string& l) { hostLines.push_back(l); },
                                             now);
        host->host.rounds.nextSeed = [] { return 4242u; };
        const std::string suffix = seated ? seated(*this) : "";
        joiner = std::make_unique<JoinSession>(joinLink, 0x2222, "BEE", [this](const std::string& l) { joinLines.push_back(l); },
                                               hostAt() + suffix);
    }
    std::string hostAt() const { return "127.0.0.1:" + std::to_string(hostLink.socket->getLocalPort()); }
    std::string knownHosts() const { return readWholeFile(data.quorrel() + "/known_hosts"); }
    // Both sessions' updates, `times` times, the clock moving by `step`.
    void run(int times, double step = 0.01)
    {
        CaptureOut quiet;
        for (int i = 0; i < times; ++i) {
            now += step;
            if (joiner)
                joiner->update(now);
            host->host.levels.settle();  // built between two steps of a clock that runs ahead of them
            host->update(now);
        }
    }
    bool said(const std::vector<std::string>& lines, const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    double now = 10.0;
    ScopedDataHome data;
    PeerLink hostLink, joinLink;
    std::vector<std::string> hostLines, joinLines;
    std::unique_ptr<HostSession> host;
    std::unique_ptr<JoinSession> joiner;
};

}  // namespace

TEST(RaceSessions, AHostAndAJoinerSeeTheSameRoundAndEachOther)
{
    TwoSeats s;
    EXPECT_EQ(s.host->number(), 1);
    EXPECT_EQ(s.joiner->number(), 0);
    s.run(20);
    ASSERT_TRUE(s.joiner->joined());
    EXPECT_EQ(s.joiner->number(), 2);
    EXPECT_TRUE(s.said(s.hostLines, "player 2 (BEE) joined"));
    EXPECT_TRUE(s.said(s.joinLines, "player 1 (ANN) joined"));
    EXPECT_EQ(s.joiner->nameOf(1), "ANN");
    EXPECT_EQ(s.host->nameOf(2), "BEE");
    EXPECT_NEAR(s.joiner->hostTime(s.now), s.host->hostTime(s.now), 0.05) << "the clocks in step";

    // Both press START: one round, one seed, one GO for both.
    s.host->start(s.now);
    s.joiner->start(s.now);
    s.run(20);
    const auto hosted = s.host->round(s.now), joined = s.joiner->round(s.now);
    ASSERT_TRUE(hosted && joined);
    EXPECT_EQ(hosted->seed, 4242u);
    EXPECT_EQ(joined->seed, hosted->seed);
    EXPECT_EQ(joined->round, hosted->round);
    EXPECT_EQ(joined->go, hosted->go);
    EXPECT_EQ(joined->players.size(), 2u);

    // In their levels at the start, their steps sent: each is shown the
    // other where the host's run of it is.
    racetest::StepFeeder hostSteps, joinSteps;
    for (int i = 0; i < 10; ++i) {
        hostSteps.feed(hosted->round, hosted->go, s.host->hostTime(s.now),
                       [&](uint32_t r, int32_t go, uint32_t number, const race::WireStep& step) {
                           s.host->sendStep(r, go, number, step, glm::vec3(0.0f));
                       });
        joinSteps.feed(joined->round, joined->go, s.joiner->hostTime(s.now),
                       [&](uint32_t r, int32_t go, uint32_t number, const race::WireStep& step) {
                           s.joiner->sendStep(r, go, number, step, glm::vec3(0.0f));
                       });
        s.run(5);
    }
    const auto nearStart = [](const glm::vec3& p) { return glm::distance(glm::vec2(p.x, p.z), glm::vec2(20, -30)) < 1.0f; };
    ASSERT_EQ(s.host->others().size(), 1u);
    EXPECT_EQ(s.host->others()[0].number, 2);
    EXPECT_TRUE(nearStart(s.host->others()[0].position));
    ASSERT_EQ(s.joiner->others().size(), 1u);
    EXPECT_EQ(s.joiner->others()[0].number, 1);
    EXPECT_TRUE(nearStart(s.joiner->others()[0].position));
    EXPECT_GT(s.joiner->othersAt(), 0.0);

    // The joiner closes (later than the host's five seconds between two lines
    // about one address): the host says it left.
    s.run(60, 0.1);
    s.joiner.reset();
    s.run(5);
    EXPECT_TRUE(s.said(s.hostLines, "player 2 (BEE) left"));
    EXPECT_EQ(s.host->dropped(), 0);
}

TEST(RaceSessions, AJoinerPinsTheFirstKeyItMeetsAndAFingerprintTypedReplacesIt)
{
    const std::string otherHex(64, 'a');  // a key no host here has
    const auto keyHex = [](TwoSeats& s) {
        const net::PublicKey& key = s.hostLink.identity->publicKey();
        return net::toHex(key.data(), key.size());
    };
    {
        // Met the first time: pinned once admitted.
        TwoSeats s;
        EXPECT_EQ(s.knownHosts(), "") << "nothing before the host admitted us";
        s.run(20);
        ASSERT_TRUE(s.joiner->joined());
        EXPECT_NE(s.knownHosts().find(s.hostAt() + " " + keyHex(s) + "\n"), std::string::npos) << s.knownHosts();
    }
    {
        // Another key known there: refused, and the file left as it was.
        std::string before;
        TwoSeats s([&](TwoSeats& seats) {
            std::filesystem::create_directories(seats.data.quorrel());
            before = "# mine\n" + seats.hostAt() + " " + otherHex + "\n";
            std::ofstream(seats.data.quorrel() + "/known_hosts") << before;
            return std::string();
        });
        s.run(40);
        EXPECT_FALSE(s.joiner->joined());
        EXPECT_TRUE(s.joiner->client.keyRefused());
        EXPECT_EQ(s.knownHosts(), before);
        EXPECT_EQ(s.host->host.players().size(), 1u) << "only the host's own player";
    }
    {
        // The host's fingerprint typed with its address wins over the file,
        // and the key it let in is the one known from then on.
        TwoSeats s([&](TwoSeats& seats) {
            std::filesystem::create_directories(seats.data.quorrel());
            std::ofstream(seats.data.quorrel() + "/known_hosts") << seats.hostAt() << " " << otherHex << "\n";
            return "/" + net::fingerprint(seats.hostLink.identity->publicKey());
        });
        s.run(20);
        ASSERT_TRUE(s.joiner->joined());
        const std::string known = s.knownHosts();
        EXPECT_NE(known.find(s.hostAt() + " " + keyHex(s) + "\n"), std::string::npos) << known;
        EXPECT_EQ(known.find(otherHex), std::string::npos) << known;
    }
}

TEST(RaceSessions, AHostThatCannotBeFoundIsSaidOnceAndLookedUpAgainEveryTenSeconds)
{
    ScopedDataHome dataHome;
    PeerLink link;
    {
        CaptureOut quiet;
        link.bind(0);
    }
    sf::UdpSocket host;  // where the name is found at last
    ASSERT_EQ(host.bind(sf::Socket::AnyPort), sf::Socket::Done);
    host.setBlocking(false);
    // Run on the lookup's threads: the count outlives the seat.
    auto asked = std::make_shared<std::atomic<int>>(0);
    const auto resolver = [asked](const std::string& name, uint32_t& address, std::string& why) {
        EXPECT_EQ(name, "racer.example");
        if (++*asked < 3) {
            why = "Name or service not known";
            return false;
        }
        address = sf::IpAddress::LocalHost.toInteger();
        return true;
    };
    std::vector<std::string> lines;
    JoinSession s(link, 0x3333, "CAT", [&](const std::string& l) { lines.push_back(l); },
                  "racer.example:" + std::to_string(host.getLocalPort()), resolver);
    double now = 1.0;
    // Until the lookup of the moment has answered (its thread's pace, bounded).
    const auto settle = [&] {
        for (int i = 0; i < 10000 && lines.empty(); ++i) {
            s.update(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    settle();
    ASSERT_EQ(*asked, 1);
    ASSERT_EQ(lines, std::vector<std::string>{
                         "Cannot find the host \"racer.example\": Name or service not known: trying again every 10 s"});
    s.update(now += 9.9);
    EXPECT_EQ(*asked, 1);
    EXPECT_FALSE(s.joined());
    EXPECT_FALSE(s.usable()) << "the game plays alone meanwhile";

    // Ten seconds on, asked again: the same reason is not said again.
    s.update(now += 0.2);
    for (int i = 0; i < 10000 && *asked < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 50; ++i) {
        s.update(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(*asked, 2);
    EXPECT_EQ(lines.size(), 1u);

    // The third time it is found, and the host is greeted.
    char data[64];
    std::size_t received = 0;
    sf::IpAddress from;
    unsigned short port = 0;
    bool greeted = false;
    now += 10.1;
    for (int i = 0; i < 10000 && !greeted; ++i) {
        s.update(now);
        greeted = host.receive(data, sizeof data, received, from, port) == sf::Socket::Done;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(greeted);
    EXPECT_TRUE(s.usable());
    EXPECT_EQ(*asked, 3);
    EXPECT_EQ(lines.size(), 1u);
}
