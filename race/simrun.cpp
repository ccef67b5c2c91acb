// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/simrun.h"

#include <algorithm>

namespace race {

namespace {

// Advances one simulated level step by step, from a player's inputs off the wire or from an
// autopilot. Both paths end in play(), which notes the step of the first win. The two converters
// translate between wire steps and the game's inputs, and share this table: its index is the wire
// bit, so its order must be the same at both ends.
constexpr int kWireKeys[4] = {kKeyW, kKeyA, kKeyS, kKeyD};

}  // namespace

StepInputs fromWire(const WireStep& step)
{
    StepInputs in;
    for (int bit = 0; bit < 4; ++bit)
        if ((step.keys >> bit & 1) != 0)
            in.keys |= 1u << kWireKeys[bit];
    in.spacePresses = step.jumps;
    in.motion = step.motion;
    in.walk = step.walk;
    return in;
}

WireStep toWire(const StepInputs& inputs)
{
    WireStep step;
    for (int bit = 0; bit < 4; ++bit)
        if ((inputs.keys >> kWireKeys[bit] & 1u) != 0)
            step.keys |= 1 << bit;
    // Presses beyond kMaxJumps are dropped, so converting back may give fewer.
    step.jumps = std::min(inputs.spacePresses, kMaxJumps);
    step.motion = inputs.motion;
    step.walk = inputs.walk;
    return step;
}

SimRun::SimRun(uint32_t round, unsigned seed, long goStep, const SceneryFiles& files)
    : SimRun(round, std::make_unique<SimLevel>(seed, files), goStep)
{
}

SimRun::SimRun(uint32_t round, std::unique_ptr<SimLevel> built, long goStep)
    : round(round), owned(std::move(built)), level(*owned)
{
    level.goStep = goStep;
}

void SimRun::play(const StepInputs& inputs)
{
    level.play(inputs);
    // Set once, after the winning step has been played; a negative wonAt means no win yet.
    if (level.won && wonAt < 0)
        wonAt = roundStep();
}

// Returns how many steps it played. With level.steps at 10, a run of five starting at 8 skips 8
// and 9 and plays 10 to 12, if lastStep allows; one starting at 12 plays none.
int SimRun::take(const InputRun& inputs, long lastStep)
{
    int played = 0;
    for (size_t i = 0; i < inputs.steps.size(); ++i) {
        const long number = static_cast<long>(inputs.first) + static_cast<long>(i);
        if (number < level.steps)
            continue;  // played already: a copy sent again against loss
        if (number > level.steps || roundStep() >= lastStep)
            break;  // a gap (the steps between come again), or ahead of the clock
        play(fromWire(inputs.steps[i]));
        ++played;
    }
    return played;
}

void SimRun::pilotTo(long upTo)
{
    while (roundStep() < upTo) {
        // While the level is held, empty steps move its clock on without the pilot.
        if (level.held()) {
            play(StepInputs());
            continue;
        }
        if (!pilot)
            pilot = std::make_unique<Autopilot>(level);  // from GO, where the race begins
        const PilotStep step = pilot->step();
        StepInputs in;
        in.keys = step.keys;
        in.spacePresses = step.jump ? 1 : 0;
        in.motion = step.motion;
        play(in);
    }
}

}  // namespace race
