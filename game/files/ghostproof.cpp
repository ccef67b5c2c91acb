// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/files/ghostproof.h"

#include <cstdio>
#include <cstring>

#include <sodium.h>

#include "sim/level.h"

namespace {

// Checks a ghost's claims by playing its inputs again and, separately, its signature. replayGhost
// steps a SimLevel through the inputs, builds the track, splits and time from what happens there,
// and refuses at the first thing in the ghost that differs. ghostSignatureHolds verifies the text
// from ghostSignedText with the ghost's own key. Neither calls the other, so a caller who needs
// both has to ask both.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares bits as the file stores them: 0 and -0 differ here though == calls them equal.
bool samePoint(const GhostPoint& a, const GhostPoint& b)
{
    return sameBits(a.position.x, b.position.x) && sameBits(a.position.y, b.position.y) &&
           sameBits(a.position.z, b.position.z) && sameBits(a.yaw, b.yaw);
}

std::string place(const glm::vec3& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}

}  // namespace

std::optional<ProvenRun> replayGhost(const Ghost& ghost, std::string& why, const SceneryFiles& files)
{
    if (ghost.steps.empty()) {
        why = "it has no steps";
        return std::nullopt;
    }
    SimLevel level(ghost.seed, files);
    level.sensitivity = ghost.sensitivity;
    ProvenRun run;
    run.seed = ghost.seed;
    run.track.reserve(ghost.steps.size() / 3 + 2);
    std::array<bool, kSplitHeights.size()> reached{};
    GhostPoint latest;
    for (const GhostInputs& step : ghost.steps) {
        level.play({step.keys, step.spacePresses, step.motion, step.walk});
        latest = GhostPoint{level.eye, yawOf(level.heading)};
        // steps already counts the step just played, so points fall on steps 1, 4, 7 and so on,
        // matching ghostPointTime.
        if ((level.steps - 1) % 3 == 0)
            run.track.push_back(latest);
        const double now = static_cast<double>(level.steps) / 60.0;
        for (size_t h = 0; h < kSplitHeights.size(); ++h) {
            if (reached[h] || level.eye.y < kSplitHeights[h])
                continue;
            // Marked on the first step too, so a height the run starts above gets no split later.
            // ghostSplits differs: it gives such a height the first point's time.
            reached[h] = true;
            if (level.steps > 1)  // where the run starts is no climb
                run.splits[h] = now;
        }
        if (level.won)
            break;
    }
    const long steps = static_cast<long>(ghost.steps.size());
    if (!level.won) {
        why = "the replay never wins: its " + std::to_string(steps) + " steps end at " + place(level.eye);
        return std::nullopt;
    }
    run.winStep = level.steps;
    // Inputs left over after the win refuse the ghost, so past this check the win falls on its
    // last step.
    if (run.winStep < steps) {
        why = "its inputs win after " + std::to_string(run.winStep) + " of its " + std::to_string(steps) + " steps";
        return std::nullopt;
    }
    // A win at step 3004 was recorded in the loop; one at 3006 was not, as 3005 % 3 is 2.
    if ((run.winStep - 1) % 3 != 0)
        run.track.push_back(latest);  // the track ends where the run did
    char time[32];
    std::snprintf(time, sizeof time, "%.1f", static_cast<double>(run.winStep) / 60.0);
    run.time = time;
    // The same count of points: the file's is checked against its steps.
    for (size_t k = 0; k < run.track.size() && k < ghost.track.size(); ++k) {
        // Points are compared before their count, so a run that strays is reported with the place
        // where it did.
        if (samePoint(run.track[k], ghost.track[k]))
            continue;
        why = "its track point " + std::to_string(k) + " is at " + place(ghost.track[k].position) +
              ", its inputs put the player at " + place(run.track[k].position);
        return std::nullopt;
    }
    if (run.track.size() != ghost.track.size()) {
        why = "its track has " + std::to_string(ghost.track.size()) + " points, its inputs make " +
              std::to_string(run.track.size());
        return std::nullopt;
    }
    if (ghost.time != run.time) {
        why = "the replay won after " + run.time + " s, the file claims " + ghost.time + " s";
        return std::nullopt;
    }
    return run;
}

bool ghostSignatureHolds(const Ghost& ghost, std::string& why)
{
    if (ghost.format < 3) {
        why = "it is unsigned (format " + std::to_string(ghost.format) + ")";
        return false;
    }
    if (!ghost.playerKey || !ghost.signature) {
        why = ghost.playerKey ? "it has no signature" : "it names no key";
        return false;
    }
    // sodium_init may be called repeatedly: it returns 1 when already started and is negative only
    // on failure.
    if (sodium_init() < 0) {
        why = "signatures cannot be checked here (libsodium does not start)";
        return false;
    }
    // The text is made anew from the ghost. For a ghost read from a file it equals the file's
    // bytes, because parseGhost refuses format 3 written in any other way.
    const std::string text = ghostSignedText(ghost);
    if (crypto_sign_verify_detached(ghost.signature->data(), reinterpret_cast<const unsigned char*>(text.data()),
                                    text.size(), ghost.playerKey->data()) != 0) {
        why = "its signature does not hold";
        return false;
    }
    return true;
}
