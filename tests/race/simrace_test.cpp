// SPDX-License-Identifier: GPL-3.0-or-later
// Races the host plays itself: a player moves by its inputs alone, in the
// host's own run of its level, and wins by that run's steps from GO. What a
// game says of its position or time wins nothing; a player held before GO
// stays held; the times are the same whatever the path loses or delays; a
// player too far behind lags out; another build is refused; bots race too.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loopback.h"
#include "race/board.h"
#include "race/simrun.h"
#include "sim/autopilot.h"
#include "sim/level.h"
#include "support/lossy_relay.h"
#include "support/step_feeder.h"

using namespace racetest;

namespace {

SceneryFiles shippedModels()
{
    return {std::string(QUORREL_DATA_DIR) + "/pyramid.obj", std::string(QUORREL_DATA_DIR) + "/tower.obj"};
}

constexpr uint32_t kSeed = 13;  // one the autopilot wins in under a minute

// A race whose host plays the shipped level of one seed.
struct SimRace : Race {
    SimRace()
    {
        host().scenery = shippedModels();
        host().rounds.nextSeed = [] { return kSeed; };
    }
    // The player's line in the round under way (none: a time of 0 and number 0).
    race::RoundEntry entry(int number)
    {
        for (const race::RoundEntry& e : host().roundInfo(now).players)
            if (e.number == number)
                return e;
        return {0, 0.0f};
    }
};

// A joiner's game: its own level, built `early` seconds before GO and played
// by the autopilot at the round's pace, every step sent as the game sends it.
struct PilotGame {
    explicit PilotGame(double early) : early(early) {}

    void frame(race::Client& client, double now)
    {
        const auto& round = client.round();
        if (!round || round->phase == race::Phase::Results)
            return;
        const double hostNow = client.hostTime(now);
        if (!level && hostNow >= round->go - early) {
            level = std::make_unique<SimLevel>(round->seed, shippedModels());
            level->goStep = std::lround(early * race::kStepsPerSecond);
            pilot = std::make_unique<Autopilot>(*level);
            roundNumber = round->round;
        }
        if (!level)
            return;
        const long due = static_cast<long>(std::floor((hostNow - round->go) * race::kStepsPerSecond));
        while (!level->won && level->steps - level->goStep < due) {
            const PilotStep step = pilot->step();
            level->play({step.keys, step.jump ? 1 : 0, step.motion, glm::vec2(0.0f)});
            client.sendStep(roundNumber, static_cast<int32_t>(level->goStep), static_cast<uint32_t>(level->steps - 1),
                            race::toWire(level->lastInputs), level->eye);
            if (level->won)
                wonAt = level->steps - level->goStep;
        }
    }

    double early;
    std::unique_ptr<SimLevel> level;
    std::unique_ptr<Autopilot> pilot;
    uint32_t roundNumber = 0;
    long wonAt = -1;  // the round's step of the win in our own level
};

// By name: over a lossy path the joiners may be admitted in another order.
struct Board {
    std::map<std::string, float> times;
    std::string line;
    std::map<std::string, long> ownWins;
};

// Three joiners on the autopilot, each over its own path, race one round to
// its board.
Board raceOfThree(const LossyPath& path)
{
    SimRace r;
    const double early[3] = {1.0, 0.85, 0.7};
    std::vector<std::unique_ptr<LossyRelay>> relays;
    std::vector<PilotGame> games;
    for (int i = 0; i < 3; ++i) {
        relays.push_back(std::make_unique<LossyRelay>(r.hosting->port(), path, path, 1234 + static_cast<uint64_t>(i)));
        games.emplace_back(early[i]);
    }
    r.eachStep = [&] {
        for (size_t i = 0; i < relays.size(); ++i) {
            relays[i]->pump(r.now);
            if (i < r.joiners.size() && r.joiners[i]->client)
                games[i].frame(*r.joiners[i]->client, r.now);
        }
    };
    const char* names[3] = {"ANN", "BOB", "CAT"};
    for (int i = 0; i < 3; ++i) {
        Joiner& j = r.add(names[i]);
        j.client->join(sf::IpAddress::LocalHost, relays[static_cast<size_t>(i)]->port(), r.now);
    }
    EXPECT_TRUE(r.pumpUntil([&] {
        return std::all_of(r.joiners.begin(), r.joiners.end(), [](const auto& j) { return j->client->joined(); });
    }));
    for (auto& j : r.joiners)
        j->client->start(r.now);
    EXPECT_TRUE(r.pumpUntil([&] { return r.host().roundInfo(r.now).phase == race::Phase::Results; }, 60000));
    Board board;
    for (const race::RoundEntry& e : r.host().roundInfo(r.now).players)
        board.times[r.host().players().at(e.number).name] = e.time;
    const auto lines = starting(r.hosting->lines, "round 1 results: ");
    board.line = lines.empty() ? "" : lines.front();
    for (size_t i = 0; i < games.size(); ++i)
        board.ownWins[names[i]] = games[i].wonAt;
    // Every joiner hears the same board, and nobody's run parted from its own.
    EXPECT_TRUE(r.pumpUntil([&] {
        return std::all_of(r.joiners.begin(), r.joiners.end(), [&](const auto& j) { return count(j->lines, board.line) == 1; });
    }));
    for (auto& j : r.joiners)
        EXPECT_TRUE(starting(j->lines, "the host's run").empty()) << j->client->number();
    return board;
}

}  // namespace

// The time of each win is its run's steps from GO over 60, as the player's
// own level (the core alone, the same inputs) counts them, and the same at
// 5 % loss each way and 150 ms as on a clean path.
TEST(SimRace, ThreeAutopilotsWinTheSameTimesOverALossyPathAsOverAClean)
{
    const Board clean = raceOfThree(LossyPath{});
    LossyPath lossy;
    lossy.loss = 0.05;
    lossy.delay = 0.15;
    lossy.jitter = 0.02;
    const Board far = raceOfThree(lossy);
    ASSERT_EQ(clean.times.size(), 3u);
    for (const auto& [number, time] : clean.times) {
        SCOPED_TRACE(number);
        ASSERT_GE(time, 0.0f) << "won";
        ASSERT_GE(clean.ownWins.at(number), 0) << "its own level won";
        EXPECT_EQ(time, static_cast<float>(clean.ownWins.at(number)) / race::kStepsPerSecond);
        EXPECT_EQ(far.times.at(number), time);
        EXPECT_EQ(far.ownWins.at(number), clean.ownWins.at(number));
    }
    EXPECT_FALSE(clean.line.empty());
    EXPECT_EQ(far.line, clean.line);
}

// The old forgeries: a STATE that says the player is high up (a time gone
// back, which once read as a level started again, or a time run ahead)
// wins nothing and moves nobody; the host's run is where the inputs put it.
TEST(SimRace, NoStateWinsOrMovesAPlayer)
{
    SimRace r;
    Joiner& ann = r.join("ANN");
    ann.client->start(r.now);
    StepFeeder steps;
    r.eachStep = [&] {
        steps.feed(*ann.client, r.now);
    };
    ASSERT_TRUE(r.pumpUntil([&] { return r.host().roundInfo(r.now).phase == race::Phase::Racing; }));
    const uint64_t token = r.host().players().at(1).token;
    const race::PlayerState forged[] = {
        stateAt(1, 0.0f, kStartX, 61.0f, kStartZ),    // time back: "the level started again"
        stateAt(1, 1.0e5f, kStartX, 370.0f, kStartZ), // far ahead, far up
        stateAt(1, 2.0f, kStartX, 61.0f, kStartZ),
    };
    for (int k = 0; k < 20; ++k)
        for (const race::PlayerState& s : forged) {
            sf::Packet packet = race::encodeState(token, s);
            r.hosting->link.receive(packet, sf::IpAddress::LocalHost, ann.port());
            r.pumpFor(0.05);
        }
    EXPECT_EQ(r.entry(1).number, 1);
    EXPECT_EQ(r.entry(1).time, race::kNotWon);
    EXPECT_TRUE(starting(r.hosting->lines, "player 1 (ANN) won").empty());
    // Its run is a level stepped by its inputs (none pressed) alone.
    const race::SimRun& run = *r.host().players().at(1).run;
    SimLevel alone(kSeed, shippedModels());
    alone.goStep = run.level.goStep;
    while (alone.steps < run.level.steps)
        alone.play(StepInputs());
    EXPECT_EQ(run.level.eye, alone.eye);
    EXPECT_LT(run.level.eye.y, kWinHeight);
}

// Walking and jumping before GO reach nothing, in the host's run as in the
// core, and steps said to lie ahead of the round's clock wait for it.
TEST(SimRace, AClimbDuringTheCountdownIsImpossible)
{
    SimRace r;
    Joiner& ann = r.join("ANN");
    ann.client->start(r.now);
    StepFeeder steps;
    steps.step = race::WireStep{1 | 2, 3, glm::vec2(4.0f, 0.0f), glm::vec2(0.0f, -1.0f)};  // W A, jumps, a turn, the stick
    r.eachStep = [&] {
        steps.feed(*ann.client, r.now);
    };
    ASSERT_TRUE(r.pumpUntil([&] { return r.host().players().at(1).run != nullptr; }));
    const race::RoundInfo info = r.host().roundInfo(r.now);
    r.pumpFor(info.go - r.now - 0.1);
    const race::SimRun& run = *r.host().players().at(1).run;
    ASSERT_LT(run.roundStep(), 0) << "still before GO";
    ASSERT_GT(run.level.steps, 60);
    // The same number of steps with nothing pressed: the same place (the
    // look turned, which is free).
    SimLevel still(kSeed, shippedModels());
    still.goStep = run.level.goStep;
    while (still.steps < run.level.steps)
        still.play(race::fromWire(steps.step));
    SimLevel idle(kSeed, shippedModels());
    while (idle.steps < run.level.steps)
        idle.play(StepInputs());
    EXPECT_EQ(run.level.eye, still.eye);
    EXPECT_EQ(run.level.eye, idle.eye) << "held: where standing still leaves it";
    EXPECT_EQ(still.lastInputs.keys, 0u) << "held keys are not recorded either";

    // A burst of steps far ahead of the clock: none past half a second of it.
    race::InputRun ahead;
    ahead.round = info.round;
    ahead.go = static_cast<int32_t>(run.level.goStep);
    ahead.first = static_cast<uint32_t>(run.level.steps);
    ahead.steps.assign(race::kMaxSteps, race::WireStep{1, 1, {}, {}});
    for (int k = 0; k < 30; ++k) {
        sf::Packet packet = race::encodeInputs(r.host().players().at(1).token, ahead);
        r.hosting->link.receive(packet, sf::IpAddress::LocalHost, ann.port());
        r.step();
        ahead.first += race::kMaxSteps;
        const long clock = static_cast<long>(std::floor((r.now - info.go) * race::kStepsPerSecond));
        EXPECT_LE(r.host().players().at(1).run->roundStep(), clock + race::Host::kLeadSteps + 1);
    }
}

// A player whose inputs fall 2 s behind the round's clock is out of it, said
// by the host and every joiner, and on the board; its later inputs count for
// nothing.
TEST(SimRace, InputsTwoSecondsBehindLagOut)
{
    SimRace r;
    Joiner& ann = r.join("ANN");
    Joiner& bob = r.join("BOB");
    ann.client->start(r.now);
    bob.client->start(r.now);
    StepFeeder annSteps, bobSteps;
    bool annStops = false;
    r.eachStep = [&] {
        if (!annStops)
            annSteps.feed(*ann.client, r.now);
        bobSteps.feed(*bob.client, r.now);
    };
    ASSERT_TRUE(r.pumpUntil([&] { return r.host().roundInfo(r.now).phase == race::Phase::Racing; }));
    r.pumpFor(0.5);
    annStops = true;
    const double stoppedAt = r.now;
    ASSERT_TRUE(r.pumpUntil([&] { return r.entry(1).time == race::kLaggedOut; }, 2000));
    EXPECT_GE(r.now - stoppedAt, 2.0 - 0.1) << "not before its inputs are 2 s behind";
    EXPECT_LE(r.now - stoppedAt, 2.0 + 0.2);
    EXPECT_EQ(r.entry(2).time, race::kNotWon) << "BOB keeps up";
    EXPECT_EQ(count(r.hosting->lines, "player 1 (ANN) lagged out"), 1);
    ASSERT_TRUE(r.pumpUntil([&] { return count(bob.lines, "player 1 (ANN) lagged out") == 1; }));
    ASSERT_TRUE(r.pumpUntil([&] { return count(ann.lines, "player 1 (ANN) lagged out") == 1; }));
    EXPECT_NE(race::resultsLine(1, r.host().rounds.board()).find("ANN LAGGED OUT"), std::string::npos);

    // Back in step, it is still out of this round.
    annStops = false;
    const long late = r.host().late;
    r.pumpFor(0.5);
    EXPECT_GT(r.host().late, late);
    EXPECT_EQ(r.entry(1).time, race::kLaggedOut);
}

// Only the host's own build races: another is refused, in one line on each
// side naming both builds.
TEST(SimRace, AnotherBuildIsRefusedInOneLineNamingBoth)
{
    Race r;
    r.host().build = "quorrel-1 aaa";
    Joiner& other = r.add("EVE");
    other.client->build = "quorrel-1 bbb";
    other.client->join(sf::IpAddress::LocalHost, r.hosting->port(), r.now);
    r.pumpFor(5.0);
    EXPECT_FALSE(other.client->joined());
    EXPECT_TRUE(r.host().players().empty());
    const std::string said = r.out.str();
    const std::string hostLine = ":" + std::to_string(other.port()) +
                                 " runs build \"quorrel-1 bbb\", not this host's \"quorrel-1 aaa\": refused\n";
    EXPECT_NE(said.find(hostLine), std::string::npos) << said;
    EXPECT_EQ(said.find(hostLine), said.rfind(hostLine)) << "one line, though greeted again";
    EXPECT_EQ(count(other.lines, "127.0.0.1:" + std::to_string(r.hosting->port()) +
                                     " runs build \"quorrel-1 aaa\"; this game is build \"quorrel-1 bbb\": not joined"),
              1);

    // The same build is admitted.
    Joiner& same = r.add("ANN");
    same.client->build = "quorrel-1 aaa";
    same.client->join(sf::IpAddress::LocalHost, r.hosting->port(), r.now);
    EXPECT_TRUE(r.pumpUntil([&] { return same.client->joined(); }));
}

// Bots race every round a person races, shown like people; with nobody
// racing nothing is simulated.
TEST(SimRace, BotsRaceWithAPersonAndRestWithoutOne)
{
    SimRace r;
    r.host().addBots(2, r.now);
    r.pumpFor(4.0);
    for (const auto& [number, p] : r.host().players())
        EXPECT_EQ(p.run, nullptr) << "nobody to race: " << p.name;
    EXPECT_FALSE(r.host().rounds.underWay());

    Joiner& ann = r.join("ANN");
    EXPECT_TRUE(r.pumpUntil([&] { return ann.client->roster().size() == 3; }));
    EXPECT_EQ(ann.client->roster().at(1), "BOT1");
    EXPECT_EQ(ann.client->roster().at(2), "BOT2");
    ann.client->start(r.now);
    StepFeeder steps;
    r.eachStep = [&] {
        steps.feed(*ann.client, r.now);
    };
    ASSERT_TRUE(r.pumpUntil([&] { return r.host().roundInfo(r.now).phase == race::Phase::Racing; }));
    r.pumpFor(3.0);
    const race::RoundInfo info = r.host().roundInfo(r.now);
    EXPECT_EQ(info.players.size(), 3u);
    const long clock = static_cast<long>(std::floor((r.now - info.go) * race::kStepsPerSecond));
    for (int bot : {1, 2}) {
        const auto& run = r.host().players().at(bot).run;
        ASSERT_NE(run, nullptr) << bot;
        EXPECT_GE(run->roundStep(), clock - 1) << "played at the round's pace";
        EXPECT_GT(glm::distance(glm::vec2(run->level.eye.x, run->level.eye.z), glm::vec2(kStartX, kStartZ)), 1.0f)
            << "the autopilot walks";
    }
    // The bots are among the others ANN is shown, stamped by their steps.
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->others().size() == 2; }));
    for (const race::RelayedPlayer& q : ann.client->others())
        EXPECT_GT(q.step, 0);

    // ANN leaves: the bots leave the round, which ends, and rest.
    ann.client->left(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return !r.host().rounds.underWay(); }));
    r.pumpFor(1.0);
    for (int bot : {1, 2})
        EXPECT_EQ(r.host().players().at(bot).run, nullptr);
}

// More racers than a PLAYERS packet holds, moved by their inputs alone: some
// walk off from the start, each its own way for its own number of steps,
// the others stand there together (a tie, broken by number). Once every run
// has taken its last step, each racer hears of the seven nearest by the
// host's own runs, nearest first, stamped by those runs' steps, and never of
// itself; a player not in its level hears of nobody, and nobody of it.
TEST(SimRace, EachRacerHearsOfTheSevenNearestByTheHostsRuns)
{
    SimRace r;
    // Keys (1 W, 2 A, 4 S, 8 D) held to the level's step `walkUntil` (from
    // GO, some 180 steps in: held before it), and steps sent to `sendUntil`.
    struct Racer {
        int keys;
        uint32_t walkUntil, sendUntil;
    };
    const Racer plan[] = {{8, 240, 270}, {0, 0, 300},     {1, 205, 239}, {2, 270, 311}, {0, 0, 300},
                          {4, 220, 275}, {8 | 1, 195, 257}, {0, 0, 300}, {2 | 4, 230, 306}, {0, 0, 300}};
    const std::vector<int> standing = {2, 5, 8, 10};  // the race numbers of the four that never walk
    std::vector<Joiner*> racers;
    for (size_t i = 0; i < std::size(plan); ++i)
        racers.push_back(&r.join("R" + std::to_string(i)));
    Joiner& idle = r.join("IDLE");  // never presses START
    for (Joiner* j : racers)
        j->client->start(r.now);
    std::vector<StepFeeder> feeders(std::size(plan));
    r.eachStep = [&] {
        for (size_t i = 0; i < racers.size(); ++i) {
            race::Client& c = *racers[i]->client;
            if (const auto& round = c.round())
                feeders[i].feed(round->round, round->go, c.hostTime(r.now),
                                [&](uint32_t n, int32_t go, uint32_t number, const race::WireStep&) {
                                    if (number >= plan[i].sendUntil)
                                        return;
                                    race::WireStep s;
                                    s.keys = static_cast<uint8_t>(number < plan[i].walkUntil ? plan[i].keys : 0);
                                    c.sendStep(n, go, number, s, glm::vec3(0.0f));
                                });
        }
    };
    const auto& players = r.host().players();
    const auto runOf = [&](int number) -> const race::SimRun* {
        const auto it = players.find(number);
        return it != players.end() ? it->second.run.get() : nullptr;
    };
    ASSERT_TRUE(r.pumpUntil([&] {
        for (size_t i = 0; i < racers.size(); ++i) {
            const race::SimRun* run = runOf(racers[i]->client->number());
            if (!run || run->level.steps != static_cast<long>(plan[i].sendUntil))
                return false;
        }
        return true;
    }, 2000)) << "every run took its last step";
    ASSERT_EQ(r.host().roundInfo(r.now).phase, race::Phase::Racing);
    const double lastStepAt = r.now;
    r.pumpFor(3 * race::Host::kTick);

    std::set<std::vector<int>> heard;
    for (Joiner* j : racers) {
        const int me = j->client->number();
        SCOPED_TRACE(me);
        const glm::vec3 from = runOf(me)->level.eye;
        const std::vector<race::RelayedPlayer>& got = j->client->others();
        ASSERT_GT(j->client->othersHostTime(), lastStepAt);
        ASSERT_EQ(got.size(), static_cast<size_t>(race::kMaxRelayed));
        std::vector<int> numbers;
        for (size_t n = 0; n < got.size(); ++n) {
            const race::RelayedPlayer& q = got[n];
            EXPECT_NE(q.number, me);
            const race::SimRun* run = runOf(q.number);
            ASSERT_NE(run, nullptr) << q.number;
            EXPECT_EQ(q.position, run->level.eye) << q.number;
            EXPECT_EQ(q.step, run->roundStep()) << q.number;
            if (n > 0) {
                const float before = glm::distance(got[n - 1].position, from);
                const float here = glm::distance(q.position, from);
                EXPECT_TRUE(before < here || (before == here && got[n - 1].number < q.number))
                    << got[n - 1].number << " then " << q.number;
            }
            numbers.push_back(q.number);
        }
        // Those left out are no nearer than the last one heard of.
        const float last = glm::distance(got.back().position, from);
        for (Joiner* other : racers) {
            const int o = other->client->number();
            if (o == me || std::find(numbers.begin(), numbers.end(), o) != numbers.end())
                continue;
            const float d = glm::distance(runOf(o)->level.eye, from);
            EXPECT_TRUE(d > last || (d == last && o > got.back().number)) << o << " left out";
        }
        // One standing hears first of the three others standing where it does, by number.
        if (std::find(standing.begin(), standing.end(), me) != standing.end()) {
            std::vector<int> together;
            for (int s : standing)
                if (s != me)
                    together.push_back(s);
            EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + 3), together);
            EXPECT_EQ(got[0].position, from);
        }
        heard.insert(numbers);
    }
    EXPECT_GT(heard.size(), 1u) << "the racers hear of different sevens";
    EXPECT_TRUE(idle.client->others().empty());
    EXPECT_LT(idle.client->othersAt, 0.0);
}

// Players who START while no level is ready (the builder held back, the
// spares gone) have their inputs kept, every step, and are not lagged out
// while they wait however long the build takes: a joiner (which sends every
// step again until its run has it) and the host's own player (each step
// once); a bot entering then waits too. Once their levels come, their runs
// play every step kept and catch up with the clock; one whose inputs stopped
// before its level came is out 2 s after it came, as anyone 2 s behind is.
TEST(SimRace, InputsWaitForALevelBuiltLateAndLagOutOnlyAfterItComes)
{
    SimRace r;
    race::Host& host = r.host();
    const int hosty = host.addLocalPlayer("HOSTY", r.now);
    Joiner& ann = r.join("ANN");
    ann.client->start(r.now);
    StepFeeder annSteps;
    r.eachStep = [&] { annSteps.feed(*ann.client, r.now); };
    ASSERT_TRUE(r.pumpUntil([&] { return host.roundInfo(r.now).phase == race::Phase::Racing; }));
    r.pumpFor(0.5);
    const uint32_t round = host.roundInfo(r.now).round;
    host.levels.pause(true);
    host.levels.settle();  // a build under way ends
    while (host.levels.take(round))
        ;

    Joiner& bob = r.join("BOB");
    Joiner& cat = r.join("CAT");
    const race::WireStep walk{1, 0, glm::vec2(2.0f, 0.0f), {}};  // W held, turning
    StepFeeder bobSteps, catSteps, hostySteps;
    for (StepFeeder* f : {&bobSteps, &catSteps, &hostySteps})
        f->step = walk;
    bool catSends = true;
    r.eachStep = [&] {
        annSteps.feed(*ann.client, r.now);
        bobSteps.feed(*bob.client, r.now);
        if (catSends)
            catSteps.feed(*cat.client, r.now);
        const race::RoundInfo info = host.roundInfo(r.now);
        hostySteps.feed(info.round, info.go, r.now, [&](uint32_t n, int32_t go, uint32_t number, const race::WireStep& s) {
            host.localInputs({n, go, number, {s}}, r.now);
        });
    };
    bob.client->start(r.now);
    cat.client->start(r.now);
    host.localStart(r.now);
    host.addBots(1, r.now);  // enters the round, and waits for its level too
    r.pumpFor(1.5);
    catSends = false;
    r.pumpFor(1.5);  // 3 s without a level: more than the 2 s of the lag rule
    const auto& players = host.players();
    for (int number : {hosty, bob.client->number(), cat.client->number()}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(r.entry(number).time, race::kNotWon) << "not lagged out for the host's build";
        EXPECT_EQ(players.at(number).run, nullptr);
        ASSERT_TRUE(players.at(number).waiting.has_value());
    }
    EXPECT_EQ(players.at(hosty).waiting->steps.size(), hostySteps.next) << "every step the host's own player sent";
    const auto botEntry = std::find_if(players.begin(), players.end(), [](const auto& e) { return e.second.bot; });
    ASSERT_NE(botEntry, players.end());
    const int bot = botEntry->first;
    EXPECT_TRUE(host.rounds.inRound(bot));
    EXPECT_EQ(players.at(bot).run, nullptr);
    EXPECT_EQ(players.at(bob.client->number()).waiting->steps.size(), static_cast<size_t>(race::kMaxSteps))
        << "a joiner's oldest steps, sent again";

    host.levels.pause(false);
    const double came = r.now;
    ASSERT_TRUE(r.pumpUntil([&] {
        return players.at(hosty).run && players.at(bob.client->number()).run && players.at(cat.client->number()).run &&
               players.at(bot).run;
    }, 10));
    r.pumpFor(1.0);
    const race::RoundInfo info = host.roundInfo(r.now);
    const long clock = static_cast<long>(std::floor((r.now - info.go) * race::kStepsPerSecond));
    for (int number : {hosty, bob.client->number()}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(r.entry(number).time, race::kNotWon);
        const race::SimRun& run = *players.at(number).run;
        EXPECT_GE(run.roundStep(), clock - 5) << "caught up with the clock";
        // Every step played, in order, from the level's first: where a level
        // alone goes with the same steps.
        SimLevel alone(kSeed, shippedModels());
        alone.goStep = run.level.goStep;
        while (alone.steps < run.level.steps)
            alone.play(race::fromWire(walk));
        EXPECT_EQ(run.level.eye, alone.eye);
        EXPECT_GT(glm::distance(run.level.eye, glm::vec3(kStartX, run.level.eye.y, kStartZ)), 1.0f) << "it walked";
    }
    ASSERT_TRUE(r.pumpUntil([&] { return r.entry(cat.client->number()).time == race::kLaggedOut; }, 1000));
    EXPECT_GE(r.now - came, 2.0 - 0.05) << "its wait was no lag of its own";
    EXPECT_LE(r.now - came, 2.0 + 0.1);
}
