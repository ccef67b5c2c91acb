// SPDX-License-Identifier: GPL-3.0-or-later
// The rounds a host runs, on a clock the tests hand in: the countdown and GO,
// wins judged by height inside the level, the ways a round ends, the board,
// and who races the round after it.
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "race/rounds.h"

using namespace race;

namespace {

// One above the winning height of 60 and well within the walls at 255, so a racer moved here after
// GO wins at that moment.
const glm::vec3 kHigh(10.0f, 61.0f, -20.0f);

// Rounds with the host's hooks: lines kept, seeds 101, 102, ..., named players.
struct Race {
    Rounds rounds;
    std::vector<std::string> lines;
    uint32_t seeds = 101;

    // The hooks hold a pointer to this Race: lines said by the rounds land in its own list, and
    // each new round draws the next seed.
    Race()
    {
        rounds.say = [this](const std::string& line) { lines.push_back(line); };
        rounds.nextSeed = [this] { return seeds++; };
        rounds.nameOf = [](int n) {
            // Numbers from 1 to 5 map to the names in order; any other gets a made-up one, so 6 is
            // "PLAYER 6".
            const char* names[] = {"ANNA", "BOB", "CAROL", "DAVE", "EVE"};
            return n >= 1 && n <= 5 ? std::string(names[n - 1]) : "PLAYER " + std::to_string(n);
        };
    }
    // A copy's hooks would still point at the first Race and write to its lines, so copying is
    // ruled out.
    Race(const Race&) = delete;

    // Looks the player up in the round as info gives it. A missing player is reported with
    // ADD_FAILURE, because the fatal checks of gtest need a function that returns void; the -99
    // returned after it matches no time the tests expect.
    float timeOf(int number, double now) const
    {
        for (const RoundEntry& e : rounds.info(now).players)
            if (e.number == number)
                return e.time;
        ADD_FAILURE() << "player " << number << " is not in the round";
        return -99.0f;
    }
    Phase phase(double now) const { return rounds.info(now).phase; }
    std::string lastLine() const { return lines.empty() ? "" : lines.back(); }
};

// The nearest double below a positive time. With it a test can stand on either side of a deadline
// with no gap between, so a limit that is off by the least amount shows.
double justBefore(double t)
{
    return std::nextafter(t, 0.0);
}

}  // namespace

TEST(RaceRounds, StartCountsDownToGoAndNothingWinsBeforeIt)
{
    Race r;
    EXPECT_FALSE(r.rounds.underWay());
    // Round 0 stands for no round under way.
    EXPECT_EQ(r.rounds.info(1.0).round, 0);

    r.rounds.start(1, 10.0);
    EXPECT_TRUE(r.rounds.underWay());
    EXPECT_TRUE(r.rounds.inRound(1));
    EXPECT_EQ(r.lines, (std::vector<std::string>{"round 1: seed 101"}));
    RoundInfo want;
    want.round = 1;
    want.seed = 101;
    want.phase = Phase::Countdown;
    // The start at 10 plus three seconds of countdown.
    want.go = 13.0;
    // The time handed to info, not the time of the last start or update.
    want.hostTime = 11.0;
    want.players = {{1, kNotWon}};
    EXPECT_EQ(r.rounds.info(11.0), want);

    // High enough, but before GO.
    r.rounds.moved(1, kHigh, justBefore(13.0));
    EXPECT_EQ(r.timeOf(1, 13.0), kNotWon);
    EXPECT_EQ(r.lines.size(), 1u);

    r.rounds.update(13.0);
    EXPECT_EQ(r.phase(13.0), Phase::Racing);
    // GO was at 13, so a win at 15.5 is timed 2.5.
    r.rounds.moved(1, kHigh, 15.5);
    EXPECT_EQ(r.timeOf(1, 15.5), 2.5f);
    EXPECT_EQ(r.lines.at(1), "player 1 (ANNA) won after 2.5 s");
}

TEST(RaceRounds, AWinIsAboveTheHeightInsideTheWalls)
{
    // The height has to be passed, not just reached: 60.0 loses and 60.01 wins. The walls count as
    // inside: 255 wins and 255.01 does not. There is no upper limit within the level that these
    // cases meet, as 499 still wins.
    struct Case {
        glm::vec3 position;
        bool wins;
    };
    const Case cases[] = {
        {{0.0f, 60.0f, 0.0f}, false},
        {{0.0f, 60.01f, 0.0f}, true},
        {{0.0f, 499.0f, 0.0f}, true},
        {{0.0f, -50.0f, 0.0f}, false},
        {{255.0f, 61.0f, -255.0f}, true},
        {{-255.5f, 61.0f, 0.0f}, false},
        {{0.0f, 61.0f, 255.01f}, false},
        {{300.0f, 400.0f, 300.0f}, false},
    };
    for (const Case& c : cases) {
        Race r;
        r.rounds.start(1, 0.0);
        r.rounds.start(2, 0.0);  // still racing, so the round goes on after a win
        // No update comes between the start and this move, so moved itself must carry the round
        // past GO. GO is at 3, hence 7 s for a win at 10.
        r.rounds.moved(1, c.position, 10.0);
        EXPECT_EQ(r.timeOf(1, 10.0), c.wins ? 7.0f : kNotWon)
            << c.position.x << " " << c.position.y << " " << c.position.z;
    }

    // A win counts once; someone outside the round wins nothing.
    Race r;
    r.rounds.start(1, 0.0);
    r.rounds.start(2, 0.0);
    r.rounds.moved(1, kHigh, 10.0);
    // Were the second win counted, the time would become 17 instead of 7, and a second line would
    // be said.
    r.rounds.moved(1, kHigh, 20.0);
    r.rounds.moved(9, kHigh, 20.0);
    EXPECT_EQ(r.timeOf(1, 20.0), 7.0f);
    EXPECT_EQ(r.rounds.info(20.0).players.size(), 2u);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"round 1: seed 101", "player 1 (ANNA) won after 7.0 s"}));
}

TEST(RaceRounds, ARoundEndsThirtySecondsAndAQuarterAfterTheFirstWinOrAtThreeMinutes)
{
    struct Case {
        const char* name;
        double firstWin;  // seconds from GO; negative: nobody wins
        double endsAfter;  // seconds from GO
    };
    // The end is the first win plus 30 s plus a quarter of the win's time, but no later than 180
    // s. For 10.5: 10.5 + 30 + 2.625 = 43.125. For 120: 120 + 30 + 30 = 180, both limits at once.
    // For 150 the sum is 217.5, so 180 holds.
    const Case cases[] = {
        {"nobody wins", -1.0, 180.0},
        {"a win at GO", 0.0, 30.0},
        {"a win at 10.5 s", 10.5, 43.125},
        {"a win at 20 s", 20.0, 55.0},
        {"a win at 100 s", 100.0, 155.0},
        {"a win at 120 s: both at once", 120.0, 180.0},
        {"a win at 150 s", 150.0, 180.0},
    };
    for (const Case& c : cases) {
        Race r;
        r.rounds.start(1, 0.0);
        // This second player does not win. Without it the first win would end the round at once,
        // and the deadline would not be reached.
        r.rounds.start(2, 0.0);
        const double go = kCountdown;
        if (c.firstWin >= 0.0)
            r.rounds.moved(1, kHigh, go + c.firstWin);
        r.rounds.update(justBefore(go + c.endsAfter));
        // Asked for the very moment of the end, info still says Racing, since the last update was
        // just before it. Asking does not move the round on; the update below does.
        EXPECT_EQ(r.phase(go + c.endsAfter), Phase::Racing) << c.name;
        r.rounds.update(go + c.endsAfter);
        EXPECT_EQ(r.phase(go + c.endsAfter), Phase::Results) << c.name;
        // A search from the back limited to position 0, which tests that the line starts with this
        // text.
        EXPECT_EQ(r.lastLine().rfind("round 1 results: ", 0), 0u) << c.name;
    }
}

TEST(RaceRounds, ARoundEndsAsSoonAsEveryoneInItHasWonOrLeft)
{
    Race r;
    r.rounds.start(1, 0.0);
    r.rounds.start(2, 0.0);
    r.rounds.start(3, 0.0);
    r.rounds.moved(1, kHigh, 13.0);
    // One has won and one has left, but 3 is still racing, so the round stays open.
    r.rounds.leave(2, 20.0);
    EXPECT_EQ(r.phase(20.0), Phase::Racing);
    // The last one racing wins, and the round ends inside this call with no update. The deadline
    // set by the first win at 10 s would have come later, at 42.5 s from GO, or 45.5 on this
    // clock.
    r.rounds.moved(3, kHigh, 30.0);
    EXPECT_EQ(r.phase(30.0), Phase::Results);
    EXPECT_EQ(r.lastLine(), "round 1 results: 1. ANNA 10.0 s; 2. CAROL 27.0 s; 3. BOB DNF");
}

TEST(RaceRounds, TheBoardRanksWinsByTimeSharingPlacesOnTiesThenDnf)
{
    Race r;
    for (int n = 1; n <= 6; ++n)
        r.rounds.start(n, 0.0);
    r.rounds.moved(4, kHigh, 21.0);
    r.rounds.moved(3, kHigh, 23.5);  // the same moment as 1's: a tie, listed by number
    r.rounds.moved(1, kHigh, 23.5);
    r.rounds.leave(2, 24.0);
    r.rounds.moved(6, kHigh, 28.0);
    // Player 5 neither wins nor leaves, so the round has to be ended by the clock: GO at 3 plus
    // the full three minutes.
    r.rounds.update(3.0 + 180.0);

    struct Line {
        int place, number;
        const char* name;
        float time;
    };
    // Two share place 2, so the next win is place 4. Those without a win have place 0 and come
    // last, by number, whether they left or stayed to the end.
    const Line want[] = {
        {1, 4, "DAVE", 18.0f},  {2, 1, "ANNA", 20.5f},    {2, 3, "CAROL", 20.5f},
        {4, 6, "PLAYER 6", 25.0f}, {0, 2, "BOB", kNotWon}, {0, 5, "EVE", kNotWon},
    };
    const std::vector<BoardLine> board = r.rounds.board();
    ASSERT_EQ(board.size(), std::size(want));
    for (size_t i = 0; i < board.size(); ++i) {
        EXPECT_EQ(board[i].place, want[i].place) << i;
        EXPECT_EQ(board[i].number, want[i].number) << i;
        EXPECT_EQ(board[i].name, want[i].name) << i;
        EXPECT_EQ(board[i].time, want[i].time) << i;
    }
    // The line counts on where the board has place 0: after four wins the two DNF are written as 5
    // and 6.
    EXPECT_EQ(r.lastLine(), "round 1 results: 1. DAVE 18.0 s; 2. ANNA 20.5 s; 2. CAROL 20.5 s; "
                            "4. PLAYER 6 25.0 s; 5. BOB DNF; 6. EVE DNF");
    // On the wire a left player and one that never won stay told apart.
    EXPECT_EQ(r.timeOf(2, 190.0), kLeftRound);
    EXPECT_EQ(r.timeOf(5, 190.0), kNotWon);
}

TEST(RaceRounds, AStartDuringTheRoundJoinsItTimedFromItsGo)
{
    Race r;
    r.rounds.start(1, 0.0);
    r.rounds.start(2, 1.0);  // counting down
    r.rounds.start(3, 50.0);  // racing
    EXPECT_TRUE(r.rounds.inRound(2));
    EXPECT_TRUE(r.rounds.inRound(3));
    // The late starts at 1 and 50 do not move GO from 3, so the win at 60 counts as 57 s and not
    // as 10.
    EXPECT_EQ(r.rounds.info(50.0).go, 3.0);
    EXPECT_EQ(r.timeOf(3, 50.0), kNotWon);
    r.rounds.moved(3, kHigh, 60.0);
    EXPECT_EQ(r.timeOf(3, 60.0), 57.0f);
    EXPECT_EQ(r.lastLine(), "player 3 (CAROL) won after 57.0 s");
    EXPECT_EQ(r.rounds.info(60.0).round, 1);
}

TEST(RaceRounds, LeavingDuringTheCountdownIsDnfAndTheRoundGoesOn)
{
    Race r;
    r.rounds.start(1, 0.0);
    r.rounds.start(2, 0.5);
    r.rounds.leave(2, 1.0);
    // It races no more, yet its entry stays in the round, marked as left.
    EXPECT_FALSE(r.rounds.inRound(2));
    EXPECT_EQ(r.timeOf(2, 1.0), kLeftRound);
    r.rounds.update(3.0);
    EXPECT_EQ(r.phase(3.0), Phase::Racing);
    r.rounds.moved(1, kHigh, 13.0);
    // Only player 1 was still racing, so its win ends the round straight away.
    EXPECT_EQ(r.phase(13.0), Phase::Results);
    EXPECT_EQ(r.lastLine(), "round 1 results: 1. ANNA 10.0 s; 2. BOB DNF");

    // Back before the end, a player that left races again, still from GO.
    Race back;
    back.rounds.start(1, 0.0);
    back.rounds.start(2, 0.0);
    back.rounds.leave(2, 1.0);
    back.rounds.start(2, 5.0);
    EXPECT_TRUE(back.rounds.inRound(2));
    back.rounds.moved(2, kHigh, 9.0);
    // Timed from GO at 3, not from the return at 5, which would give 4.
    EXPECT_EQ(back.timeOf(2, 9.0), 6.0f);
}

TEST(RaceRounds, AfterTheBoardThoseStillThereRaceANewSeed)
{
    Race r;
    r.rounds.start(1, 0.0);
    r.rounds.start(2, 0.0);
    r.rounds.start(3, 0.0);
    r.rounds.leave(3, 10.0);
    r.rounds.moved(1, kHigh, 20.0);
    r.rounds.moved(2, kHigh, 25.0);
    ASSERT_EQ(r.phase(25.0), Phase::Results);

    r.rounds.update(justBefore(25.0 + kResultsShown));
    // The time asked for is the end of the board, but the last update was just before it, so round
    // 1 still stands.
    EXPECT_EQ(r.rounds.info(33.0).round, 1);
    r.rounds.update(25.0 + kResultsShown);
    RoundInfo want;
    want.round = 2;
    want.seed = 102;
    want.phase = Phase::Countdown;
    // The last win at 25 ended round 1; eight seconds of board and three of countdown give 36.
    want.go = 36.0;
    want.hostTime = 34.0;
    // Player 3 left in round 1 and is not carried over; the other two start again without a time.
    want.players = {{1, kNotWon}, {2, kNotWon}};
    EXPECT_EQ(r.rounds.info(34.0), want);
    EXPECT_EQ(r.lastLine(), "round 2: seed 102");
    EXPECT_FALSE(r.rounds.inRound(3));
}

TEST(RaceRounds, AStartDuringTheBoardIsInTheNextRound)
{
    Race r;
    r.rounds.start(1, 0.0);
    r.rounds.start(3, 0.0);
    r.rounds.leave(3, 5.0);
    // With 3 gone, this win is the last one awaited, so the board goes up at 13 and comes down at
    // 21.
    r.rounds.moved(1, kHigh, 13.0);
    ASSERT_EQ(r.phase(13.0), Phase::Results);

    r.rounds.start(2, 14.0);  // new
    r.rounds.start(3, 15.0);  // left during the race, back for the next
    r.rounds.start(4, 16.0);  // pressed START, then left before the board ended
    r.rounds.leave(4, 17.0);
    // A start while the board is up waits for the next round and does not enter the one just
    // ended.
    EXPECT_FALSE(r.rounds.inRound(2));
    // The board stays the round's own.
    EXPECT_EQ(r.rounds.info(17.0).players, (std::vector<RoundEntry>{{1, 10.0f}, {3, kLeftRound}}));

    r.rounds.update(21.0);
    const RoundInfo next = r.rounds.info(21.0);
    EXPECT_EQ(next.round, 2);
    EXPECT_EQ(next.phase, Phase::Countdown);
    // Player 1 is carried over, 2 and 3 come from their starts during the board, and 4 is missing
    // because it left again before the end. The list goes by number.
    EXPECT_EQ(next.players, (std::vector<RoundEntry>{{1, kNotWon}, {2, kNotWon}, {3, kNotWon}}));
}

TEST(RaceRounds, AWinnerThatLeavesKeepsItsTimeButRacesNoMore)
{
    Race r;
    r.rounds.start(1, 0.0);
    r.rounds.start(2, 0.0);
    r.rounds.moved(1, kHigh, 13.0);
    r.rounds.leave(1, 14.0);
    EXPECT_FALSE(r.rounds.inRound(1));
    EXPECT_EQ(r.timeOf(1, 14.0), 10.0f);
    // The winner has left, so 2 is the last one racing and its win ends the round at 23; the next
    // begins eight seconds later, at 31.
    r.rounds.moved(2, kHigh, 23.0);
    EXPECT_EQ(r.lastLine(), "round 1 results: 1. ANNA 10.0 s; 2. BOB 20.0 s");
    r.rounds.update(31.0);
    EXPECT_EQ(r.rounds.info(31.0).players, (std::vector<RoundEntry>{{2, kNotWon}}));

    // Nobody left to carry on: after the board nothing is under way.
    Race gone;
    gone.rounds.start(1, 0.0);
    gone.rounds.moved(1, kHigh, 13.0);
    // Its own win has already ended the round, so it leaves while the board is up. The board still
    // runs its time, and no new round follows.
    gone.rounds.leave(1, 14.0);
    gone.rounds.update(21.0);
    EXPECT_FALSE(gone.rounds.underWay());
    EXPECT_EQ(gone.rounds.info(21.0).round, 0);
    gone.rounds.start(1, 22.0);
    // The count of rounds goes on from the last one, even though info gave 0 in between.
    EXPECT_EQ(gone.rounds.info(22.0).round, 2);
}

TEST(RaceRounds, WhenEveryoneLeavesWithoutAWinTheRoundEndsWithoutABoard)
{
    Race r;
    r.rounds.start(1, 0.0);
    r.rounds.start(2, 0.0);
    r.rounds.leave(1, 1.0);
    // The last player to leave ends the round inside this call, with no update and no results
    // line.
    r.rounds.leave(2, 4.0);
    EXPECT_FALSE(r.rounds.underWay());
    EXPECT_EQ(r.rounds.info(5.0).round, 0);
    EXPECT_EQ(r.lastLine(), "round 1: everyone left");

    // The next START need not wait for a board.
    r.rounds.start(2, 6.0);
    const RoundInfo next = r.rounds.info(6.0);
    EXPECT_EQ(next.round, 2);
    EXPECT_EQ(next.seed, 102u);
    // A new countdown from the start at 6. Had a board been shown from 4, this start would have
    // waited for it until 12.
    EXPECT_EQ(next.go, 9.0);
    EXPECT_EQ(next.players, (std::vector<RoundEntry>{{2, kNotWon}}));
}
