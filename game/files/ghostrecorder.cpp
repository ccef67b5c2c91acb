// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/files/ghostrecorder.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/buildid.h"
#include "sim/autopilot.h"
#include "sim/level.h"

// Records a run step by step and decides which finished run replaces the one on disk. A recorder
// collects step inputs and a thinned track of positions, and ghost() copies them into a Ghost;
// autopilotsGhost() drives a level itself and feeds such a recorder. A player's win is compared
// with the player's proven best, then its ghost is written, then its records line. An autopilot's
// win has no records line and is compared with the ghost already at its path.
void GhostRecorder::clear()
{
    inputs.clear();
    track.clear();
    latest = GhostPoint();
    // record() drops every step while this is true, so without the reset the next run would stay
    // empty.
    overflow = false;
}

void GhostRecorder::record(const GhostInputs& step, const glm::vec3& eye, const glm::quat& heading)
{
    // Once a step is turned away the flag stays set until clear(), so a kept run never has a gap
    // in its middle.
    if (overflow || static_cast<long>(inputs.size()) >= kMaxGhostSteps) {
        overflow = true;
        return;
    }
    inputs.push_back(step);
    latest = GhostPoint{eye, yawOf(heading)};
    if ((inputs.size() - 1) % 3 == 0)
        track.push_back(latest);
}

// A run of 5 steps has points from steps 0 and 3, so latest is added for step 4; with 4 steps the
// last one was sampled already and nothing is added.
Ghost GhostRecorder::ghost(unsigned seed, const std::string& time, float sensitivity) const
{
    Ghost g;
    g.seed = seed;
    g.time = time;
    g.build = buildId();
    g.sensitivity = sensitivity;
    g.steps = inputs;
    g.track = track;
    // The last step is always a point: the track ends where the run did.
    if (!inputs.empty() && (inputs.size() - 1) % 3 != 0)
        g.track.push_back(latest);
    return g;
}

namespace {

bool placeFound(const std::string& path, unsigned seed, Ghost& there, GhostRead& read, std::string* notKept)
{
    if (path.empty()) {
        std::cout << "Ghosts are not kept: neither XDG_DATA_HOME nor HOME names a folder for them" << std::endl;
        if (notKept)
            *notKept = "no folder for ghosts: neither XDG_DATA_HOME nor HOME is set";
        return false;
    }
    std::string refusal;
    // A missing file and a readable ghost both let the write go on, whether or not that ghost is
    // proven; only a refused file stops it.
    read = readGhost(path, there, seed, &refusal);
    if (read == GhostRead::Refused && notKept)
        *notKept = "\"" + path + "\" " + refusal + ", and is not written over";
    return read != GhostRead::Refused;  // it said why
}

}  // namespace

bool keepPlayersGhost(const std::string& path, const Ghost& ghost)
{
    Ghost there;
    GhostRead read = GhostRead::Missing;
    return placeFound(path, ghost.seed, there, read, nullptr) && writeGhost(path, ghost);
}

WinResult keepPlayersWin(const std::string& ghostFile, const std::string& recordsFile, const Ghost& ghost,
                         const std::optional<PlayerKey>& playerKey)
{
    const double seconds = std::strtod(ghost.time.c_str(), nullptr);
    if (ghostFile.empty() || recordsFile.empty()) {
        std::cout << "Best times are not kept: neither XDG_DATA_HOME nor HOME names a folder for them" << std::endl;
        return WinResult{seconds, false, false, false};
    }
    const std::optional<double> best = playersBest(ghostFile, recordsFile, ghost.seed, playerKey);
    // A tie keeps the old best: 42.3 against 42.3 is no new best, and neither file is touched.
    if (best && *best <= seconds)
        return WinResult{*best, false};
    // The ghost first: a line of the records file without it would prove nothing.
    if (!keepPlayersGhost(ghostFile, ghost)) {
        std::cout << "Best time not kept: its ghost could not be" << std::endl;
        return WinResult{seconds, true, true, false};
    }
    // The best is passed on as it was before this win: looked up again now, it would come from the
    // ghost just written and turn the win into a tie.
    return noteWin(recordsFile, ghost.seed, seconds, best);
}

WinResult keepAutopilotsGhost(const std::string& path, const Ghost& ghost, std::string* notKept)
{
    const double seconds = std::strtod(ghost.time.c_str(), nullptr);
    if (path.empty()) {
        std::cout << "Ghosts are not kept: neither XDG_DATA_HOME nor HOME names a folder for them" << std::endl;
        if (notKept)
            *notKept = "no folder for ghosts: neither XDG_DATA_HOME nor HOME is set";
        return WinResult{seconds, false, false};
    }
    std::optional<ProvenGhost> there;
    std::string refusal;
    // Missing and Unproven both leave there empty, so in those cases the new run is written
    // without a comparison.
    const GhostProof proof = proveGhost(path, ghost.seed, GhostOwner::Autopilot, std::nullopt, there, &refusal);
    if (proof == GhostProof::Unreadable) {
        if (notKept)
            *notKept = "\"" + path + "\" " + refusal + ", and is not written over";
        return WinResult{seconds, false, false};
    }
    if (there) {
        const double best = std::strtod(there->run.time.c_str(), nullptr);
        if (best <= seconds)
            return WinResult{best, false};
    }
    std::string why;
    if (!writeGhost(path, ghost, &why) && notKept)
        *notKept = "\"" + path + "\" " + why;
    return WinResult{seconds, true};
}

std::optional<Ghost> autopilotsGhost(unsigned seed, long idle, const SceneryFiles& files)
{
    SimLevel level(seed, files);
    GhostRecorder recorder;
    // Must run after play(): it reads back what the level last took in and where the eye then is.
    const auto record = [&] {
        recorder.record(GhostInputs{level.lastInputs.keys, level.lastInputs.spacePresses, level.lastInputs.motion,
                                    level.lastInputs.walk},
                        level.eye, level.heading);
    };
    for (long i = 0; i < idle; ++i) {
        level.play(StepInputs());
        record();
    }
    Autopilot autopilot(level);
    // 180 * 60 is 10800 steps, three minutes at the 60 steps a second that the time below divides
    // by.
    while (!level.won && level.steps < 180 * 60 && !autopilot.gaveUp()) {
        const PilotStep step = autopilot.step();
        level.play({step.keys, step.jump ? 1 : 0, step.motion, glm::vec2(0.0f)});
        record();
    }
    if (!level.won)
        return std::nullopt;
    char time[32];
    std::snprintf(time, sizeof time, "%.1f", static_cast<double>(level.steps) / 60.0);
    return recorder.ghost(seed, time, level.sensitivity);
}
