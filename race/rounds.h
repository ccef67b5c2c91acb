// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rounds a host runs, apart from the network: who is in the round, the
// countdown, GO, wins judged by height, when a round ends, and the board.
// Fed the host's clock (seconds) and what players did; says what happened.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "race/protocol.h"

namespace race {

constexpr double kCountdown = 3.0;        // START (or the board's end) to GO
constexpr double kResultsShown = 8.0;     // the board, before the next round
constexpr double kAfterFirstWin = 30.0;   // plus a quarter of the first winner's time
constexpr double kLongestRound = 180.0;   // GO to the end, whatever happens
constexpr float kWinningHeight = 60.0f;

struct BoardLine {
    int place = 0;  // 1, 2, ...; equal times share a place; 0 for DNF
    int number = 0;
    std::string name;
    float time = kNotWon;  // seconds from GO, or kNotWon (DNF)
};

class Rounds {
public:
    // Every line the rounds print (round R: seed S, won, results).
    std::function<void(const std::string&)> say;
    // A new round's seed (random in the host; fixed in tests).
    std::function<uint32_t()> nextSeed;
    // A player's name by its number, for the lines and the board.
    std::function<std::string(int)> nameOf;

    // The player pressed START: with no round under way, a round starts
    // counting down with it; during a countdown or a race it joins at once
    // (its time still counts from the round's GO); during the board it is in
    // the next round.
    void start(int number, double now);
    // The player left the level (or the game): out of the round; a left
    // player's line on the board is DNF. A round everyone left ends at its
    // GO, or at once after it.
    void leave(int number, double now);
    // Where the player is, on the host's clock: above the winning height
    // inside the level, after GO, in the round: a win, timed by the host.
    void moved(int number, const glm::vec3& position, double now);
    // The host's run of the player won, `seconds` after GO by its steps
    // (the same for every player whatever its latency): a win, if the
    // player is racing this round and had none.
    void won(int number, float seconds, double now);
    // The player's inputs fell too far behind the round's clock: out of the
    // round ("lagged out" on the board), for the rest of it.
    void laggedOut(int number, double now);
    // Seconds of the round's clock: from its GO (negative in the countdown).
    double clock(double now) const { return now - go; }
    Phase phaseNow() const { return phase; }
    // Moves the round on: GO, the end, the board, the next round.
    void update(double now);

    bool underWay() const { return active; }
    // The newest round begun (0 before the first), under way or not.
    uint32_t newest() const { return round; }
    bool inRound(int number) const;
    RoundInfo info(double now) const;
    // The board of the round, best first: winners by time, then DNF.
    std::vector<BoardLine> board() const;
    // Entries kept: the round's players, those in the next, those gone.
    size_t held() const { return players.size() + next.size() + gone.size(); }

private:
    void begin(double now);
    void finish(double now);

    bool active = false;
    uint32_t round = 0;  // the newest begun; 2^32 rounds of 3 s at least are 400 years: it never wraps
    uint32_t seed = 0;
    Phase phase = Phase::Countdown;
    double go = 0.0;
    double resultsUntil = 0.0;
    double firstWin = -1.0;  // seconds from GO of the first win, -1 before it
    std::map<int, float> players;  // number: time from GO, kNotWon, or kLeftRound
    std::vector<int> next;         // pressed START during the board
    std::set<int> gone;            // left since the round began: a win stays on the board, but
                                   // nobody who left is carried into the next round
};

}  // namespace race
