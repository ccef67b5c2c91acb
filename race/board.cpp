// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/board.h"

#include <algorithm>
#include <cstdio>

namespace race {

namespace {

// Turns a round's entries into a sorted board and writes boards and wins as text. boardOf gives
// winners, whose time is zero or more, a place from 1, and the rest place 0; resultsLine relies on
// that 0 to print a reason instead of a time.
std::string tenths(float seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(seconds));
    return text;
}

}  // namespace

std::vector<BoardLine> boardOf(const std::vector<RoundEntry>& players, const std::function<std::string(int)>& nameOf)
{
    std::vector<RoundEntry> byNumber = players;
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [](const RoundEntry& a, const RoundEntry& b) { return a.number < b.number; });
    const auto name = [&](int number) { return nameOf ? nameOf(number) : shownName("", number); };
    std::vector<BoardLine> lines;
    for (const RoundEntry& e : byNumber)
        if (e.time >= 0.0f)
            lines.push_back({0, e.number, name(e.number), e.time});
    // Being stable, it keeps equal times in the order of number set above.
    std::stable_sort(lines.begin(), lines.end(), [](const BoardLine& a, const BoardLine& b) { return a.time < b.time; });
    // Times 10, 10 and 12.5 get places 1, 1 and 3. The floats are compared exactly, so 12.31 and
    // 12.34 both print as 12.3 yet get different places.
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].place = i > 0 && lines[i].time == lines[i - 1].time ? lines[i - 1].place : static_cast<int>(i) + 1;
    // Added after places are given out, so these keep 0. Any negative time but kLaggedOut becomes
    // kNotWon.
    for (const RoundEntry& e : byNumber)
        if (e.time < 0.0f)
            lines.push_back({0, e.number, name(e.number), e.time == kLaggedOut ? kLaggedOut : kNotWon});
    return lines;
}

std::string resultsLine(uint32_t round, const std::vector<BoardLine>& board)
{
    std::string line = "round " + std::to_string(round) + " results: ";
    for (size_t i = 0; i < board.size(); ++i) {
        const BoardLine& l = board[i];
        // DNF lines have no place of their own; the printed list counts on.
        const int place = l.place > 0 ? l.place : static_cast<int>(i) + 1;
        line += (i > 0 ? "; " : "") + std::to_string(place) + ". " + l.name + " " +
                (l.place > 0 ? tenths(l.time) + " s" : std::string(l.time == kLaggedOut ? "LAGGED OUT" : "DNF"));
    }
    return line;
}

std::string wonLine(int number, const std::string& name, float time)
{
    return "player " + std::to_string(number) + " (" + name + ") won after " + tenths(time) + " s";
}

}  // namespace race
