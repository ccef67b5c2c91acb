// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run under way, kept step by step so that a win can leave it as a ghost
// (game/ghostfile.h), and the rules for which win is kept where.
#include <optional>
#include <string>
#include <vector>

#include "game/files/ghostfile.h"
#include "game/files/provenghosts.h"
#include "game/files/records.h"
#include "sim/scenery.h"

class GhostRecorder {
public:
    // Forgets the run: the level starts again from its first step.
    void clear();
    // After each step: what reached the level in it, and where the player then is.
    void record(const GhostInputs& inputs, const glm::vec3& eye, const glm::quat& heading);
    // Longer than a ghost may be: nothing more is kept, and no ghost is made.
    bool full() const { return overflow; }
    size_t steps() const { return inputs.size(); }
    // The run so far as a ghost of that seed and printed time, recorded by
    // this build, unsigned (net/ghostsignature.h signs it), a person's.
    Ghost ghost(unsigned seed, const std::string& time, float sensitivity) const;

private:
    std::vector<GhostInputs> inputs;
    std::vector<GhostPoint> track;
    GhostPoint latest;
    bool overflow = false;
};

// The autopilot's run of a seed, recorded as the game records a run, after
// `idle` steps of standing still (each a run of its own, a little slower):
// the ghost, unsigned and marked a person's for the caller to sign as whose
// it is, or nothing when the autopilot does not win within three minutes.
// The tests, the benches and the records' tools all make their runs so.
std::optional<Ghost> autopilotsGhost(unsigned seed, long idle = 0, const SceneryFiles& files = {});

// The player's new best: kept at path, unless what is there cannot be read as
// a ghost of the seed (a ghost that proves nothing gives way).
bool keepPlayersGhost(const std::string& path, const Ghost& ghost);
// The player's win, its ghost signed: kept when it beats the player's best
// on the seed (playersBest: a run that replays, never a line of the records
// file alone), first as the ghost at ghostFile, then as the seed's line in
// recordsFile. The result is the win against that best, as the win text
// shows it; `saved` false when either could not be written.
WinResult keepPlayersWin(const std::string& ghostFile, const std::string& recordsFile, const Ghost& ghost,
                         const std::optional<PlayerKey>& playerKey);
// The autopilot's win: kept at path when no proven autopilot's run is there
// or this one is faster (never over a file that cannot be read as a ghost).
// The result is the win against the autopilot's best, as the win text shows
// it. A win that should have been kept and was not puts in *notKept (when
// given) the file and why: "\"PATH\" cannot be written (Read-only file system)".
WinResult keepAutopilotsGhost(const std::string& path, const Ghost& ghost, std::string* notKept = nullptr);
