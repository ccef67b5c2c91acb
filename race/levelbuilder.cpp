// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/levelbuilder.h"

#include <utility>

namespace race {

// With the default order of round 0 idle() holds, so the worker sleeps until want() asks for
// something.
LevelBuilder::LevelBuilder() : worker(&LevelBuilder::work, this) {}

LevelBuilder::~LevelBuilder()
{
    {
        // Set under the mutex, so that the worker cannot test its condition, miss the change and
        // then sleep through the notify.
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

void LevelBuilder::want(uint32_t round, unsigned seed, size_t count, const SceneryFiles& files)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (round == 0)
            count = 0;
        // The newest order replaces the last one; nothing queues up.
        order.round = round;
        order.seed = seed;
        order.count = count;
        if (order.files.pyramid != files.pyramid || order.files.tower != files.tower)
            order.files = files;
        if (idle())
            return;
    }
    wake.notify_one();
}

std::unique_ptr<SimLevel> LevelBuilder::take(uint32_t round)
{
    std::unique_ptr<SimLevel> level;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Both rounds are tested: after want() changes the order, built still holds the old
        // round's levels until the worker has woken and cleared them.
        if (round == 0 || builtRound != round || order.round != round || built.empty())
            return nullptr;
        level = std::move(built.back());
        built.pop_back();
        if (idle())
            return level;
    }
    wake.notify_one();  // one fewer than wanted: another is built
    return level;
}

size_t LevelBuilder::ready() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return built.size();
}

void LevelBuilder::settle()
{
    std::unique_lock<std::mutex> lock(mutex);
    // idle() alone is not enough: a pause during a build makes it true while a level is still to
    // be added.
    done.wait(lock, [this] { return idle() && !building; });
}

void LevelBuilder::pause(bool pausing)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        paused = pausing;
    }
    wake.notify_one();
    // Pausing can itself make the builder idle, with no pass of the worker to tell settle().
    done.notify_all();
}

bool LevelBuilder::idle() const
{
    const bool stale = builtRound != order.round || built.size() > order.count;
    const bool wanting = !paused && order.round != 0 && built.size() < order.count;
    return !stale && !wanting;
}

void LevelBuilder::work()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Each pass builds one level at most, so a changed order or a stop is noticed between
        // levels.
        wake.wait(lock, [this] { return stopping || !idle(); });
        if (stopping)
            return;
        // Those of a round gone, or more than wanted, are taken apart here
        // (a level's world takes a while too), unlocked.
        std::vector<std::unique_ptr<SimLevel>> gone;
        if (builtRound != order.round) {
            gone = std::move(built);
            built.clear();
            builtRound = order.round;
        }
        while (built.size() > order.count) {
            gone.push_back(std::move(built.back()));
            built.pop_back();
        }
        const bool wanted = !paused && order.round != 0 && built.size() < order.count;
        // Copied because want() may change the order while the mutex is released for the build.
        const Order job = order;
        building = wanted;
        lock.unlock();
        gone.clear();
        std::unique_ptr<SimLevel> level = wanted ? std::make_unique<SimLevel>(job.seed, job.files) : nullptr;
        lock.lock();
        building = false;
        // A level finished after count was lowered is still added here; the next pass finds one
        // too many and takes it apart.
        if (level && order.round == job.round && order.seed == job.seed && builtRound == job.round) {
            built.push_back(std::move(level));
        } else if (level) {
            lock.unlock();
            level.reset();  // its round went while it was built
            lock.lock();
        }
        if (idle())
            done.notify_all();
    }
}

}  // namespace race
