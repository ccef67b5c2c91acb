// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a ghost's inputs really give: the run replayed with the core on its
// seed's level (SimLevel::play, as the game and the race's host step it). The
// file's track, time and splits are taken from nowhere else: a stored track
// or time that the replay does not give refuses the ghost. And whether its
// signature holds: whose word it is (net/ghostsignature.h signs).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/files/ghostfile.h"
#include "sim/scenery.h"

struct ProvenRun {
    unsigned seed = 0;
    long winStep = 0;  // the steps the inputs take to win, the winning one included
    std::string time;  // "72.2", as printed
    // The game time of the step that first reached each of kSplitHeights,
    // as the HUD times the player's own run; none for a height the run was
    // already above after its first step, or never reached.
    std::array<std::optional<double>, kSplitHeights.size()> splits;
    std::vector<GhostPoint> track;  // as a ghost file keeps it
};

// Replays the ghost's inputs on its seed's level with the core: the run it
// really is, or nothing with why (it does not win, its stored track or time
// does not match what the inputs give, ...). The level's models are read
// from `files` (by default the working folder's, as SimLevel reads them).
// Any build may replay a ghost: one that gives the stored track bit for bit
// is the same run here.
std::optional<ProvenRun> replayGhost(const Ghost& ghost, std::string& why, const SceneryFiles& files = {});

// Format 3, a key present, and its signature valid for it over
// ghostSignedText; false with why.
bool ghostSignatureHolds(const Ghost& ghost, std::string& why);
