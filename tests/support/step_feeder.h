// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Steps for a test's stand-in player, at the pace of the round's clock
// whatever the test's frame rate: the level begins when the round is first
// seen, its GO numbered from there as a game numbers it, and every step due
// by now is handed on (the same inputs each, by default none).
#include <cmath>
#include <cstdint>
#include <functional>

#include "race/client.h"
#include "race/protocol.h"

namespace racetest {

struct StepFeeder {
    // Hands on a step: the round, the level's GO step, the step's number.
    using Send = std::function<void(uint32_t round, int32_t go, uint32_t number, const race::WireStep& step)>;

    // `round` as the player knows it (0: none), `hostNow` the host's clock.
    void feed(uint32_t round, double go, double hostNow, const Send& send)
    {
        if (round == 0)
            return;
        if (round != levelRound) {
            levelRound = round;
            goStep = static_cast<int32_t>(std::lround((go - hostNow) * 60.0));
            began = hostNow;
            next = 0;
        }
        const auto due = static_cast<uint32_t>(std::floor((hostNow - began) * 60.0)) + 1;
        for (; next < due; ++next)
            send(levelRound, goStep, next, step);
    }

    // The steps due of the round the client knows, at its clock `now`, sent
    // by it as a game sends its own (with the position its own run has
    // reached left at the origin: the tests judge the host's run).
    void feed(race::Client& client, double now)
    {
        if (const auto& round = client.round())
            feed(round->round, round->go, client.hostTime(now),
                 [&](uint32_t r, int32_t go, uint32_t number, const race::WireStep& s) {
                     client.sendStep(r, go, number, s, glm::vec3(0.0f));
                 });
    }

    race::WireStep step;
    uint32_t levelRound = 0;
    int32_t goStep = 0;
    double began = 0.0;
    uint32_t next = 0;
};

}  // namespace racetest
