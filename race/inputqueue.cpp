// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/inputqueue.h"

#include <cstdio>

namespace race {

namespace {

// Steps kept at most: far more than the 2 s the host waits before a player
// lags out, so a queue never grows without end.
constexpr size_t kKept = 600;

}  // namespace

void InputQueue::add(uint32_t inRound, int32_t inGo, uint32_t number, const WireStep& step, const glm::vec3& after)
{
    // A number already in the queue passes this test and is dropped as a repeat below; a gap, or a
    // number before first, starts the queue again at that number. With first 10 and five steps
    // held, 10 to 14 are repeats, 15 is appended, and 16 restarts.
    if (inRound != round || inGo != go || number < first || number > first + steps.size()) {
        clear();
        round = inRound;
        go = inGo;
        first = number;
    }
    if (number < first + steps.size())
        return;  // had it
    steps.push_back(step);
    positions.push_back(after);
    // first moves with each drop, so it stays the number of steps.front(), and positions stays in
    // step with steps.
    while (steps.size() > kKept) {
        steps.pop_front();
        positions.pop_front();
        ++first;
    }
}

// Copies and removes nothing, so the same steps go out again until acknowledge() drops them.
std::optional<InputRun> InputQueue::pending() const
{
    if (round == 0 || steps.empty())
        return std::nullopt;
    InputRun run;
    run.round = round;
    run.go = go;
    run.first = first;
    const size_t count = std::min(steps.size(), static_cast<size_t>(kMaxSteps));
    run.steps.assign(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(count));
    return run;
}

std::string InputQueue::acknowledge(const RunAck& run)
{
    // run.steps is a count, so the last step taken is run.steps - 1. With first 10 and five steps
    // held, a count of 13 compares positions[2], drops steps 10 to 12 and leaves first at 13.
    if (run.round != round || run.steps <= first || run.steps > first + steps.size())
        return "";
    std::string line;
    const glm::vec3 ours = positions[run.steps - 1 - first];
    const float apart = glm::distance(ours, run.position);
    if (apart > kEpsilon && !differenceSaid) {
        differenceSaid = true;
        char text[160];
        std::snprintf(text, sizeof text, "the host's run is %.3f m from ours after step %u: the host's counts",
                      static_cast<double>(apart), run.steps);
        line = text;
    }
    while (first < run.steps) {
        steps.pop_front();
        positions.pop_front();
        ++first;
    }
    return line;
}

void InputQueue::clear()
{
    round = 0;
    go = 0;
    first = 0;
    steps.clear();
    positions.clear();
    differenceSaid = false;
}

}  // namespace race
