// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a ghost's inputs really give: the run replayed with the core on its
// seed's level. The file's track, time and splits are taken from nowhere
// else; a stored track or time the replay does not give refuses the ghost.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/files/ghostfile.h"

struct ProvenRun {
    unsigned seed = 0;
    long winStep = 0;  // the steps the inputs take to win
    std::string time;  // "72.2", as printed
    std::array<std::optional<double>, kSplitHeights.size()> splits;
    std::vector<GhostPoint> track;
};

// Replays the ghost's inputs on its seed's level with the core: the run it
// really is, or nothing with why (it does not win, its stored track or time
// does not match what the inputs give, ...).
std::optional<ProvenRun> replayGhost(const Ghost& ghost, std::string& why);
