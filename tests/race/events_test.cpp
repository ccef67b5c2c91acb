// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing said once only, over the loopback: a lost LEFT is sent again until
// the host has it, a lost BYE is implied by silence, a round everyone left is
// told over, START and LEFT pressed over and over begin a round at most once
// a countdown, and round numbers past 16 bits keep everyone racing.
#include <cmath>
#include <gtest/gtest.h>

#include "loopback.h"

using namespace racetest;

namespace {

const race::RoundEntry* entryOf(const race::RoundInfo& round, int number)
{
    for (const race::RoundEntry& e : round.players)
        if (e.number == number)
            return &e;
    return nullptr;
}

}  // namespace

TEST(RaceEvents, ALostLeftIsSentAgainUntilTheHostHasIt)
{
    Race r;
    Joiner& ann = r.join("ANN");
    Joiner& bob = r.join("BOB");
    ann.client->start(r.now);
    bob.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return r.host().roundInfo(r.now).phase == race::Phase::Racing; }));

    ann.client->left(r.now);
    ASSERT_EQ(loseQueued(r.hosting->link, ann.port(), race::kLeft), 1);
    r.step();
    EXPECT_TRUE(r.host().players().at(1).inLevel) << "the host never saw it";
    ASSERT_TRUE(r.pumpUntil([&] { return !r.host().players().at(1).inLevel; }, 1000));
    EXPECT_EQ(entryOf(r.host().roundInfo(r.now), 1)->time, race::kLeftRound);
    // Once the roster said so, it is not sent again.
    r.pumpFor(1.5);
    r.hosting->link.update();
    EXPECT_EQ(loseQueued(r.hosting->link, ann.port(), race::kLeft), 0);
    r.pumpFor(2.5);
    EXPECT_EQ(loseQueued(r.hosting->link, ann.port(), race::kLeft), 0);

    // BOB leaves too, and that LEFT is lost as well: the round ends all the
    // same, long before its three minutes, and both are told it is over.
    bob.client->left(r.now);
    ASSERT_EQ(loseQueued(r.hosting->link, bob.port(), race::kLeft), 1);
    ASSERT_TRUE(r.pumpUntil([&] { return count(r.hosting->lines, "round 1: everyone left") == 1; }, 1000));
    ASSERT_TRUE(r.pumpUntil([&] { return !ann.client->round() && !bob.client->round(); }, 1000));

    // A newcomer's START begins a round of its own, its GO ahead.
    Joiner& cat = r.join("CAT");
    cat.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return cat.client->round().has_value(); }));
    EXPECT_EQ(cat.client->round()->round, 2u);
    EXPECT_EQ(cat.client->round()->phase, race::Phase::Countdown);
    EXPECT_GT(cat.client->round()->go, cat.client->hostTime(r.now));
}

TEST(RaceEvents, ALostByeIsImpliedBySilence)
{
    Race r;
    Joiner& ann = r.join("ANN");
    r.join("BOB");
    const unsigned short port = ann.port();
    r.joiners.front()->client.reset();  // ANN closes its game
    EXPECT_EQ(loseQueued(r.hosting->link, port, race::kBye), 3);
    r.pumpFor(race::Host::kSilence - 0.5);
    EXPECT_EQ(r.host().players().count(1), 1u);
    ASSERT_TRUE(r.pumpUntil([&] { return r.host().players().count(1) == 0; }, 1000));
    EXPECT_EQ(count(r.hosting->lines, "player 1 (ANN) left"), 1);
}

TEST(RaceEvents, ARoundEveryoneLeftIsToldOverAndOneLeftInItsCountdownWaitsForItsGo)
{
    Race r;
    Joiner& ann = r.join("ANN");
    ann.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->round().has_value(); }));
    const double go = r.host().roundInfo(r.now).go;

    // Left during the countdown and back before GO: the same round, not a new one.
    ann.client->left(r.now);
    r.pumpFor(0.5);
    EXPECT_TRUE(r.host().rounds.underWay());
    ann.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return r.host().rounds.inRound(1); }));
    EXPECT_EQ(r.host().roundInfo(r.now).round, 1u);
    EXPECT_EQ(r.host().roundInfo(r.now).go, go);
    EXPECT_EQ(starting(r.hosting->lines, "round ").size(), 1u);  // round 1: seed 100

    // Left for good: over at GO, and the joiner is told.
    ann.client->left(r.now);
    r.pumpFor(go - r.now - 0.1);
    EXPECT_TRUE(r.host().rounds.underWay());
    ASSERT_TRUE(r.pumpUntil([&] { return !r.host().rounds.underWay(); }, 100));
    EXPECT_EQ(count(r.hosting->lines, "round 1: everyone left"), 1);
    ASSERT_TRUE(r.pumpUntil([&] { return !ann.client->round(); }, 1000));
}

TEST(RaceEvents, StartAndLeftOverAndOverBeginARoundAtMostOnceACountdown)
{
    Race r;
    Joiner& ann = r.join("ANN");
    const size_t linesBefore = r.hosting->lines.size();
    // As fast as a game can send them, for five seconds.
    const double until = r.now + 5.0;
    while (r.now < until) {
        ann.client->start(r.now);
        ann.client->left(r.now);
        r.step();
    }
    std::vector<std::string> said(r.hosting->lines.begin() + static_cast<std::ptrdiff_t>(linesBefore),
                                  r.hosting->lines.end());
    EXPECT_LE(starting(said, "round ").size(), 4u);
    EXPECT_LE(r.host().rounds.newest(), 2u);
    EXPECT_LE(starting(ann.lines, "round ").size(), 4u);

    // And a START that stays races a round that counts down from it.
    ann.client->start(r.now);
    ASSERT_TRUE(r.pumpUntil([&] { return ann.client->round() && r.host().rounds.inRound(1); }));
    EXPECT_LE(r.host().rounds.newest(), 3u);
}

TEST(RaceEvents, RoundNumbersPastSixteenBitsKeepCarriedPlayersRacing)
{
    Hosting hosting;
    race::Host& host = hosting.host;
    double now = 0.0;
    ASSERT_EQ(host.addLocalPlayer("HOSTY", now), 1);
    // 65534 rounds begun and left, each over at its GO.
    for (int i = 0; i < 65534; ++i) {
        host.localStart(now);
        host.localLeft(now);
        now += race::kCountdown + 0.01;
        host.update(now);
    }
    ASSERT_EQ(host.rounds.newest(), 65534u);
    ASSERT_FALSE(host.rounds.underWay());

    // Round 65535 is won, and its winner is carried into the next.
    host.localStart(now);
    host.update(now);
    ASSERT_EQ(host.roundInfo(now).round, 65535u);
    now += race::kCountdown + 0.5;
    host.update(now);
    host.rounds.won(1, 0.5f, now);
    ASSERT_EQ(host.roundInfo(now).phase, race::Phase::Results);
    now += race::kResultsShown + 0.01;
    host.update(now);
    const race::RoundInfo next = host.roundInfo(now);
    EXPECT_EQ(next.round, 65536u);
    ASSERT_NE(entryOf(next, 1), nullptr);

    // Its inputs of the new round are taken, not judged late; those of a
    // round not begun are a lie.
    const long late = host.late, dropped = host.dropped;
    race::InputRun inputs;
    inputs.round = next.round;
    inputs.go = static_cast<int32_t>(std::lround((next.go - now) * 60.0));
    inputs.steps.push_back(race::WireStep());
    host.levels.settle();  // its level built
    host.localInputs(inputs, now);
    ASSERT_NE(host.players().at(1).run, nullptr);
    EXPECT_EQ(host.players().at(1).run->round, next.round);
    EXPECT_EQ(host.players().at(1).run->level.steps, 1);
    EXPECT_EQ(host.late, late);
    now += 0.1;
    inputs.round = next.round + 5;
    inputs.first = 1;
    host.localInputs(inputs, now);
    EXPECT_EQ(host.dropped, dropped + 1);
    EXPECT_EQ(host.players().at(1).run->level.steps, 1);
}
