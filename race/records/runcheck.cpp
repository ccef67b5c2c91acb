// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/records/runcheck.h"

#include "game/files/ghostfile.h"
#include "game/files/ghostproof.h"
#include "net/ghostsignature.h"
#include "net/securechannel.h"
#include "race/protocol.h"

namespace records {

std::optional<RecordStore::Run> checkSubmission(const std::string& ghostText, const std::string& build,
                                                std::string& why)
{
    Ghost ghost;
    std::string reason;
    if (!parseGhost(ghostText, ghost, reason)) {
        why = "Not a ghost: it " + reason;
        return std::nullopt;
    }
    // The cheap checks first: a replay costs a core for a while.
    if (ghost.format < 3) {
        why = "An unsigned ghost (format " + std::to_string(ghost.format) + ") is not ranked: only signed runs are";
        return std::nullopt;
    }
    if (ghost.build != build) {
        why = "Made by build \"" + ghost.build + "\", not this server's \"" + build + "\": not ranked";
        return std::nullopt;
    }
    if (!ghostSignatureHolds(ghost, reason)) {
        why = "Its signature does not hold: " + reason;
        return std::nullopt;
    }
    if (!race::usableName(ghost.player)) {
        why = "It names no player the board can show (1 to 12 printable characters)";
        return std::nullopt;
    }
    const std::optional<ProvenRun> proven = replayGhost(ghost, reason);
    if (!proven) {
        why = "It does not replay: " + reason;
        return std::nullopt;
    }
    if (proven->time != ghost.time || proven->seed != ghost.seed) {
        why = "It does not replay: its inputs win after " + proven->time + " s, it claims " + ghost.time + " s";
        return std::nullopt;
    }
    RecordStore::Run run;
    run.seed = proven->seed;
    run.playerKey = net::toHex(ghost.playerKey->data(), ghost.playerKey->size());
    run.autopilot = ghost.autopilot;
    run.name = ghost.player;
    run.winStep = proven->winStep;
    run.time = proven->time;
    run.ghost = ghostText;
    return run;
}

}  // namespace records
