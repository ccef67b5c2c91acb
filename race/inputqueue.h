// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A joiner's steps on their way to the host: each step's inputs kept from the
// moment the level took them until the host's RUN acknowledges them, so that
// every INPUTS carries all the host may lack and a lost one costs nothing;
// and where our own level had the player after each, to compare with where
// the host's run has it (only another build or lost inputs part them).
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "race/protocol.h"

namespace race {

class InputQueue {
public:
    // How far the host's run may lie from ours before it is said (rounding
    // alone never parts them: the same build steps the same bits).
    static constexpr float kEpsilon = 1e-3f;

    // The next step of our level in round `round`, whose GO is at the
    // level's step `go`: its inputs and where the player was after it. A
    // new round (or level) starts the queue afresh.
    void add(uint32_t round, int32_t go, uint32_t number, const WireStep& step, const glm::vec3& after);
    // The steps not yet acknowledged, oldest first, at most kMaxSteps.
    std::optional<InputRun> pending() const;
    // The host's run: what it took is dropped. A line to say when its run
    // parts from ours (once a level), else empty.
    std::string acknowledge(const RunAck& run);
    void clear();

    uint32_t acked() const { return first; }

private:
    uint32_t round = 0;
    int32_t go = 0;
    uint32_t first = 0;  // the level's number of steps.front(): all before were taken
    std::deque<WireStep> steps;
    std::deque<glm::vec3> positions;  // after each of steps
    bool differenceSaid = false;
};

}  // namespace race
