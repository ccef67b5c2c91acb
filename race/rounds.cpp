// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/rounds.h"

#include <algorithm>
#include <cmath>

#include "race/board.h"

namespace race {

namespace {

constexpr float kLevelHalf = 255.0f;  // the walls: a position beyond them is no win, whatever its height

// Both markers, -1 for not won and -2 for left, are negative, so a time of 0 or more is a win.
bool hasWon(float time)
{
    return time >= 0.0f;
}

std::string nameFrom(const std::function<std::string(int)>& nameOf, int number)
{
    return nameOf ? nameOf(number) : shownName("", number);
}

void tell(const std::function<void(const std::string&)>& say, const std::string& line)
{
    if (say)
        say(line);
}

}  // namespace

void Rounds::start(int number, double now)
{
    update(now);
    if (!active) {
        players.clear();
        players[number] = kNotWon;
        begin(now);
        return;
    }
    if (phase == Phase::Results) {
        // Pressing START repeatedly during the board queues a player once.
        if (std::find(next.begin(), next.end(), number) == next.end())
            next.push_back(number);
        return;
    }
    // Back after leaving, it races again; a win it already has stays.
    auto it = players.find(number);
    if (it == players.end() || it->second == kLeftRound)
        players[number] = kNotWon;
    gone.erase(number);
}

void Rounds::leave(int number, double now)
{
    update(now);
    // Done before the active check and in any phase, so leaving also withdraws a START pressed
    // during the board.
    next.erase(std::remove(next.begin(), next.end(), number), next.end());
    if (!active)
        return;
    auto it = players.find(number);
    if (it == players.end())
        return;
    gone.insert(number);
    // A win is kept: the game stays in the level after a win, and leaving it
    // then is how a winner gets back to the title.
    if (phase != Phase::Results && !hasWon(it->second))
        it->second = kLeftRound;
    // The leaver may have been the last one still racing, which ends the round now.
    update(now);
}

void Rounds::moved(int number, const glm::vec3& position, double now)
{
    update(now);
    if (!active || phase != Phase::Racing)
        return;
    auto it = players.find(number);
    if (it == players.end() || it->second != kNotWon)
        return;
    if (!(position.y > kWinningHeight && std::fabs(position.x) <= kLevelHalf && std::fabs(position.z) <= kLevelHalf))
        return;
    won(number, static_cast<float>(now - go), now);
}

void Rounds::won(int number, float seconds, double now)
{
    update(now);
    if (!active || phase != Phase::Racing)
        return;
    auto it = players.find(number);
    if (it == players.end() || it->second != kNotWon || seconds < 0.0f)
        return;
    it->second = seconds;
    if (firstWin < 0.0)
        firstWin = seconds;
    tell(say, wonLine(number, nameFrom(nameOf, number), it->second));
    update(now);
}

void Rounds::laggedOut(int number, double now)
{
    update(now);
    if (!active || phase == Phase::Results)
        return;
    auto it = players.find(number);
    if (it == players.end() || it->second != kNotWon)
        return;
    it->second = kLaggedOut;
    tell(say, "player " + std::to_string(number) + " (" + nameFrom(nameOf, number) + ") lagged out");
    update(now);
}

void Rounds::update(double now)
{
    if (!active)
        return;
    if (phase == Phase::Countdown && now >= go)
        phase = Phase::Racing;
    if (phase != Phase::Results) {
        bool allDone = !players.empty(), anyWon = false;
        for (const auto& [number, time] : players) {
            allDone = allDone && time != kNotWon;
            anyWon = anyWon || hasWon(time);
        }
        // Everyone left and nobody won: nobody is there to see a board, and the
        // next START should not wait for one to pass, so the round just ends,
        // but not before its GO: a START meanwhile races it, so that START and
        // LEFT pressed over and over begin a round at most once a countdown.
        if (allDone && !anyWon && phase == Phase::Countdown)
            return;
        if (allDone && !anyWon) {
            tell(say, "round " + std::to_string(round) + ": everyone left");
            active = false;
            players.clear();
            next.clear();
            gone.clear();
            return;
        }
        const double after = now - go;
        const bool timeUp = phase == Phase::Racing &&
                            (after >= kLongestRound ||
                             (firstWin >= 0.0 && after >= firstWin + kAfterFirstWin + firstWin / 4.0));
        if (allDone || timeUp)
            finish(now);
        return;
    }
    if (now < resultsUntil)
        return;
    std::map<int, float> carried;
    for (const auto& [number, time] : players)
        if (time != kLeftRound && gone.count(number) == 0)
            carried[number] = kNotWon;
    for (const int number : next)
        carried[number] = kNotWon;
    if (carried.empty()) {
        active = false;
        players.clear();
        next.clear();
        gone.clear();
        return;
    }
    players = carried;
    begin(now);
}

bool Rounds::inRound(int number) const
{
    if (!active)
        return false;
    const auto it = players.find(number);
    return it != players.end() && it->second != kLeftRound && gone.count(number) == 0;
}

RoundInfo Rounds::info(double now) const
{
    RoundInfo r;
    r.hostTime = now;
    if (!active)
        return r;  // round 0: none under way
    r.round = round;
    r.seed = seed;
    r.phase = phase;
    r.go = go;
    for (const auto& [number, time] : players)
        r.players.push_back({number, time});
    return r;
}

std::vector<BoardLine> Rounds::board() const
{
    std::vector<RoundEntry> entries;
    for (const auto& [number, time] : players)
        entries.push_back({number, time});
    return boardOf(entries, [this](int number) { return nameFrom(nameOf, number); });
}

void Rounds::begin(double now)
{
    active = true;
    // The 16-bit counter wraps from 65535 to 0, which becomes 1.
    if (++round == 0)  // 0 means no round on the wire
        round = 1;
    seed = nextSeed ? nextSeed() : 0u;
    phase = Phase::Countdown;
    go = now + kCountdown;
    resultsUntil = 0.0;
    firstWin = -1.0;
    next.clear();
    gone.clear();
    tell(say, "round " + std::to_string(round) + ": seed " + std::to_string(seed));
}

void Rounds::finish(double now)
{
    phase = Phase::Results;
    // The phase changes once per round, so the results line is printed once; later updates only
    // wait for this time.
    resultsUntil = now + kResultsShown;
    tell(say, resultsLine(round, board()));
}

}  // namespace race
