// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ghosts kept on this machine proven for what they are taken for: the
// player's own best on a seed (SEED.ghost) is a run of this player's, by a
// person, signed by the player's key, that replays; the autopilot's
// (SEED-autopilot.ghost) is signed as the autopilot's, or older and unsigned,
// and replays. A best shown or compared with is only ever such a run's.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/files/ghostproof.h"

using PlayerKey = std::array<uint8_t, 32>;

enum class GhostOwner { Player, Autopilot };

enum class GhostProof {
    Missing,     // nothing at the path
    Proven,      // its owner's run, replaying to what the file says
    Unproven,    // a ghost, but no proven run of its owner: said in one line; a new run may take its place
    Unreadable,  // no ghost at all (the reader said why): never written over
};

struct ProvenGhost {
    Ghost ghost;
    ProvenRun run;
};

// Reads the seed's ghost at path and proves it as its owner's; the player's
// is checked against playerKey (none: no ghost is the player's). What is not
// proven is said in one line naming the file and why, unless `say` is false;
// the reason is also put in *why when given ("is refused: ..."). A file
// replayed once is not replayed again while it stays the same.
GhostProof proveGhost(const std::string& path, unsigned seed, GhostOwner owner,
                      const std::optional<PlayerKey>& playerKey, std::optional<ProvenGhost>& proven,
                      std::string* why = nullptr, bool say = true);

// The player's best on the seed: the time of the proven ghost at ghostFile.
// The records file's line for the seed, when that ghost does not replay to
// it, is ignored, said in one line naming the seed and why.
std::optional<double> playersBest(const std::string& ghostFile, const std::string& recordsFile, unsigned seed,
                                  const std::optional<PlayerKey>& playerKey);
