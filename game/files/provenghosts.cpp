// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/files/provenghosts.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <utility>

#include "game/files/records.h"

namespace {

// The last files replayed, by their text: a level's start, its HUD and its
// win read the same ghosts.
struct Replayed {
    std::string text;
    // Empty when the replay failed; why then holds the reason, and the failure is remembered like
    // a success.
    std::optional<ProvenRun> run;
    std::string why;
};
constexpr size_t kRemembered = 4;

// Looks the ghost up by its text, not its path, and replays it only on a miss. The reference
// points into the static deque: later calls may push entries without moving it, but once four are
// held each miss drops the oldest, so use it before asking for more ghosts.
const Replayed& replayed(const Ghost& ghost)
{
    static std::deque<Replayed> memory;
    std::string text = ghostText(ghost);
    for (const Replayed& r : memory)
        if (r.text == text)
            return r;
    if (memory.size() >= kRemembered)
        memory.pop_front();
    Replayed r;
    r.run = replayGhost(ghost, r.why);
    r.text = std::move(text);
    memory.push_back(std::move(r));
    return memory.back();
}

// Why the ghost is not its owner's, or empty when it is.
std::string notOwners(const Ghost& ghost, GhostOwner owner, const std::optional<PlayerKey>& playerKey)
{
    std::string why;
    // An autopilot's ghost below format 3 passes here without a signature; from format 3 on it
    // needs both the mark and a signature that holds.
    if (owner == GhostOwner::Autopilot) {
        if (ghost.format >= 3 && !ghost.autopilot)
            return "it is a person's run";
        if (ghost.format >= 3 && !ghostSignatureHolds(ghost, why))
            return why;
        return "";
    }
    if (ghost.format < 3)
        return "it is unsigned (format " + std::to_string(ghost.format) + ") and names nobody";
    if (ghost.autopilot)
        return "it is the autopilot's run";
    if (!ghostSignatureHolds(ghost, why))
        return why;
    if (!playerKey)
        return "there is no player key to know the player's runs by";
    // Compared last, since the key named in the file means something only once the signature has
    // held.
    if (ghost.playerKey != playerKey)
        return "it is signed by another key than this player's (as \"" + ghost.player + "\")";
    return "";
}

std::string timeText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

}  // namespace

// Reads, then checks the owner, then replays, and stops at the first step that fails; a ghost of
// another owner is thus never replayed.
GhostProof proveGhost(const std::string& path, unsigned seed, GhostOwner owner,
                      const std::optional<PlayerKey>& playerKey, std::optional<ProvenGhost>& proven,
                      std::string* why, bool say)
{
    proven.reset();
    Ghost ghost;
    std::string refusal;
    const GhostRead read = say ? readGhost(path, ghost, seed, &refusal) : loadGhost(path, ghost, seed, refusal);
    // why is left as it was here, which is how playersBest() keeps its own "does not exist".
    if (read == GhostRead::Missing)
        return GhostProof::Missing;
    if (read == GhostRead::Refused) {
        if (why)
            *why = refusal;
        return GhostProof::Unreadable;
    }
    const char* whose = owner == GhostOwner::Player ? "the player's" : "the autopilot's";
    const std::string wrong = notOwners(ghost, owner, playerKey);
    // r is null exactly when the owner check failed, so the test below must look at wrong before
    // it touches r.
    const Replayed* r = wrong.empty() ? &replayed(ghost) : nullptr;
    if (!wrong.empty() || !r->run) {
        const std::string reason = r ? "is refused: " + r->why : "is not " + std::string(whose) + ": " + wrong;
        if (say)
            std::cout << "Ghost file \"" << path << "\" " << reason << std::endl;
        if (why)
            *why = reason;
        return GhostProof::Unproven;
    }
    proven = ProvenGhost{std::move(ghost), *r->run};
    return GhostProof::Proven;
}

std::optional<double> playersBest(const std::string& ghostFile, const std::string& recordsFile, unsigned seed,
                                  const std::optional<PlayerKey>& playerKey)
{
    std::optional<ProvenGhost> proven;
    std::string why = "does not exist";
    if (!ghostFile.empty())
        proveGhost(ghostFile, seed, GhostOwner::Player, playerKey, proven, &why, false);
    const std::optional<double> best =
        proven ? std::optional<double>(std::strtod(proven->run.time.c_str(), nullptr)) : std::nullopt;
    if (recordsFile.empty())
        return best;
    bool readable = true;
    const std::map<unsigned, double> records = loadRecords(recordsFile, &readable);
    const auto line = records.find(seed);
    // Both sides are compared as text to a tenth, so a line of 42.30 agrees with a replay to
    // "42.3". A line of 40.0 beside that ghost is reported and 42.3 is returned, though the line
    // is faster. With no best, the || ends before proven is read.
    if (line != records.end() && (!best || timeText(line->second) != proven->run.time)) {
        const std::string ghostSays = best ? "the player's ghost of the seed replays to " + proven->run.time + " s"
                                           : "no ghost of the player's replays to it (\"" + ghostFile + "\" " + why + ")";
        std::cout << "Records file \"" << recordsFile << "\": seed " << seed << "'s " << timeText(line->second)
                  << " s is ignored: " << ghostSays << std::endl;
    }
    return best;
}
