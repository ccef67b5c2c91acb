// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A seed's board as a records server keeps it: its fastest runs and a
// player's own, each with its place (equal times share one).
#include <optional>
#include <string>
#include <vector>

struct BoardRow {
    int place = 0;            // 1 for the fastest
    std::string name;
    std::string time;         // "72.2", as the win printed it
    std::string runId;        // what askGhost takes
    bool autopilot = false;   // a run the autopilot played, never a person's
};

struct Board {
    unsigned seed = 0;
    std::vector<BoardRow> top;       // the fastest 10, fastest first
    std::optional<BoardRow> yours;   // the player's own best, when the player key has one ranked
    int ranked = 0;                  // how many runs the seed ranks in all ("PLACE 3 OF 12")
};
