// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The round's levels, built ahead of need on a thread of their own: a build
// takes 30 to 40 ms, and the host's update, which steps every player's run
// and answers every packet, never waits for one. The host says how many
// levels of which round's seed it wants ready; the builder keeps that many,
// and takes apart those of a round gone, or more than wanted, on its thread
// too.
//
// A build shares nothing with the thread that plays: a level draws from a
// generator of its own (sim/levelrandom.h), its physics world is its own,
// and it reads only its models' files. The finished level crosses to the
// host under the mutex, and is never touched here again.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/level.h"

namespace race {

class LevelBuilder {
public:
    LevelBuilder();
    ~LevelBuilder();  // once the build under way, if any, is done
    LevelBuilder(const LevelBuilder&) = delete;
    LevelBuilder& operator=(const LevelBuilder&) = delete;

    // `count` levels of `seed` wanted ready for round `round`, their models
    // read from `files`; round 0: none.
    void want(uint32_t round, unsigned seed, size_t count, const SceneryFiles& files);
    // A level of round `round`, never stepped, or null when none is ready.
    std::unique_ptr<SimLevel> take(uint32_t round);
    // Levels built and not taken (those of a round gone until they are taken apart).
    size_t ready() const;

    // Waits until nothing wanted is left to build or take apart: for tests
    // and benchmarks whose clock runs ahead of any build.
    void settle();
    // While paused nothing new is built (a build under way finishes): for
    // tests of a level that comes late.
    void pause(bool paused);

private:
    struct Order {
        uint32_t round = 0;
        unsigned seed = 0;
        size_t count = 0;
        SceneryFiles files;
    };

    void work();
    bool idle() const;  // with the mutex held

    mutable std::mutex mutex;
    std::condition_variable wake;  // the worker: work, or stop
    std::condition_variable done;  // settle: the worker is idle
    Order order;
    std::vector<std::unique_ptr<SimLevel>> built;  // of round builtRound
    uint32_t builtRound = 0;
    bool building = false, paused = false, stopping = false;
    std::thread worker;  // last: it starts once everything above is made
};

}  // namespace race
