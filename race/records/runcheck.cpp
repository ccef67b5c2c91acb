// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/records/runcheck.h"

#include "game/files/ghostfile.h"
#include "game/files/ghostproof.h"
#include "net/securechannel.h"
#include "race/protocol.h"

namespace records {

// Turns an uploaded ghost's text into a run the record store can keep, or into one line saying why
// it is not ranked. Parsing comes first because each later check reads the parsed ghost, and the
// replay comes last. Nothing is stored here: the caller gets the run, or nullopt with the reason
// in why.
std::optional<RecordStore::Run> checkSubmission(const std::string& ghostText, const std::string& build,
                                                std::string& why)
{
    Ghost ghost;
    std::string reason;
    if (!parseGhost(ghostText, ghost, reason)) {
        why = "Not ranked: no ghost file (it " + reason + ")";
        return std::nullopt;
    }
    // The cheap checks first: a replay costs a core for a while.
    if (ghost.format < 3) {
        why = "Not ranked: an unsigned ghost (format " + std::to_string(ghost.format) + "): only signed runs are ranked";
        return std::nullopt;
    }
    if (ghost.build != build) {
        why = "Not ranked: made by build \"" + ghost.build + "\", this server is build \"" + build + "\"";
        return std::nullopt;
    }
    if (!ghostSignatureHolds(ghost, reason)) {
        why = "Not ranked: " + reason;
        return std::nullopt;
    }
    if (!race::usableName(ghost.player)) {
        why = "Not ranked: it names no player the board can show (1 to 12 printable characters)";
        return std::nullopt;
    }
    const std::optional<ProvenRun> proven = replayGhost(ghost, reason);
    if (!proven) {
        why = "Not ranked: " + reason;
        return std::nullopt;
    }
    // Times are compared as text, so the claim must match the replay's digit for digit: "12.5"
    // would not equal "12.50".
    if (proven->time != ghost.time || proven->seed != ghost.seed) {
        why = "Not ranked: the replay won after " + proven->time + " s, the file claims " + ghost.time + " s";
        return std::nullopt;
    }
    RecordStore::Run run;
    run.seed = proven->seed;
    run.playerKey = net::toHex(ghost.playerKey->data(), ghost.playerKey->size());
    run.autopilot = ghost.autopilot;
    run.name = ghost.player;
    run.winStep = proven->winStep;
    run.time = proven->time;
    // Kept byte for byte as submitted: runIdOf hashes this text, so a re-encoded ghost would get
    // another id.
    run.ghost = ghostText;
    return run;
}

}  // namespace records
