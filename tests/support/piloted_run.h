// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real runs to prove: the autopilot's win of a seed recorded as the playtest
// records it, after `idle` steps of standing still (another real run, a
// little slower). Unsigned and marked a person's, as the recorder makes it:
// the test says whose it is.
#include <optional>
#include <string>

#include "game/files/ghostrecorder.h"
#include "sim/autopilot.h"
#include "sim/level.h"

inline SceneryFiles shippedScenery()
{
    return {std::string(QUORREL_DATA_DIR) + "/pyramid.obj", std::string(QUORREL_DATA_DIR) + "/tower.obj"};
}

inline std::optional<Ghost> pilotedRun(unsigned seed, long idle = 0, const SceneryFiles& files = shippedScenery())
{
    SimLevel level(seed, files);
    GhostRecorder recorder;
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
