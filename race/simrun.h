// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One player's run of a round as the host plays it: a level of its own built
// from the round's seed (players never meet, so each has a world to itself),
// stepped only by the player's inputs, in order, never ahead of the round's
// clock. Its steps from GO are the player's time, whatever its latency.
#include <cstdint>
#include <memory>

#include "race/protocol.h"
#include "sim/autopilot.h"
#include "sim/level.h"

namespace race {

constexpr int kStepsPerSecond = 60;

// A run's time from GO after that many steps, as the board keeps it (a
// float). The host's judging and a game's own count of the same steps both
// take it, so that they print alike: in double, 2901 steps are 48.35 s and
// print as 48.4, in float a hair under and 48.3.
inline float runSeconds(long steps)
{
    return static_cast<float>(steps) / kStepsPerSecond;
}

// The core's inputs to and from the wire's (keys as bits 1 W, 2 A, 4 S, 8 D).
StepInputs fromWire(const WireStep& step);
WireStep toWire(const StepInputs& inputs);

class SimRun {
public:
    // The level of `seed`, its GO at its own step `goStep` (the steps before
    // are held, as in the player's game).
    SimRun(uint32_t round, unsigned seed, long goStep, const SceneryFiles& files);
    // The same of a level built already (and never stepped).
    SimRun(uint32_t round, std::unique_ptr<SimLevel> built, long goStep);

    // The round's step the run has reached (steps from GO; negative before).
    long roundStep() const { return level.steps - level.goStep; }
    // Plays the stretch's steps that follow on from those played, none past
    // the round's step `lastStep`; how many it played.
    int take(const InputRun& inputs, long lastStep);
    // A bot's run: the autopilot plays it up to the round's step `upTo`
    // (held before GO, it waits there).
    void pilotTo(long upTo);

    const uint32_t round;

private:
    std::unique_ptr<SimLevel> owned;

public:
    SimLevel& level;
    long wonAt = -1;      // the round's step of the win, -1 before
    bool wonSaid = false;  // told to the rounds

private:
    void play(const StepInputs& inputs);
    std::unique_ptr<Autopilot> pilot;  // a bot's, made at its first step
};

}  // namespace race
