// SPDX-License-Identifier: GPL-3.0-or-later
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/frameloop.h"
#include "core/framestats.h"
#include "core/game.h"

namespace {

// A scripted clock and event queue: each pass of the loop takes the next
// elapsed time and the next batch of events.
struct Pass {
    int elapsedUs;
    std::vector<sf::Event::EventType> events;
};

class ScriptedDriver : public LoopDriver {
public:
    ScriptedDriver(Game& game, std::deque<Pass> passes) : game(game), passes(std::move(passes)) {}

    sf::Time restartClock() override
    {
        if (passes.empty()) {  // script exhausted: stop the loop
            game.running = false;
            return sf::Time::Zero;
        }
        current = passes.front();
        passes.pop_front();
        ++pass;
        return sf::microseconds(current.elapsedUs);
    }
    void sleep(sf::Time t) override { sleeps.push_back(t.asMicroseconds()); }
    bool pollEvent(sf::Event& event) override
    {
        if (current.events.empty())
            return false;
        event.type = current.events.front();
        current.events.erase(current.events.begin());
        return true;
    }
    void dispatch(const sf::Event& event) override
    {
        log.push_back("event" + std::to_string(pass));
        if (event.type == sf::Event::Closed)
            game.running = false;
    }
    void frame() override
    {
        log.push_back("frame" + std::to_string(pass));
        EXPECT_FLOAT_EQ(game.dt, 1.0f / 60.0f);
    }
    sf::Time restartAfterFrame() override { return sf::microseconds(frameUs); }

    Game& game;
    std::deque<Pass> passes;
    Pass current{0, {}};
    int pass = 0;
    std::vector<std::string> log;
    std::vector<sf::Int64> sleeps;
    int frameUs = 0;  // what each frame takes
};

std::vector<std::string> framesOf(const std::vector<std::string>& log)
{
    std::vector<std::string> frames;
    for (const std::string& entry : log)
        if (entry.rfind("frame", 0) == 0)
            frames.push_back(entry);
    return frames;
}

}  // namespace

TEST(FrameLoop, NoFrameUntilMoreThanOneStepAccumulated)
{
    Game game;
    // 16666 us is exactly one step: not more than it, so no frame yet.
    ScriptedDriver driver(game, {{16666, {}}, {0, {}}, {1, {}}, {0, {}}});
    runFrameLoop(game, driver);
    EXPECT_EQ(framesOf(driver.log), std::vector<std::string>{"frame4"});
}

TEST(FrameLoop, SlowFrameCausesNoCatchUp)
{
    Game game;
    // One pass takes ten steps; the next pass runs one frame and starts again from zero.
    ScriptedDriver driver(game, {{166660, {}}, {1000, {}}, {1000, {}}, {1000, {}}, {17000, {}}, {0, {}}});
    runFrameLoop(game, driver);
    EXPECT_EQ(framesOf(driver.log), (std::vector<std::string>{"frame2", "frame6"}));
}

TEST(FrameLoop, PacingSleepsByAccumulatedShare)
{
    Game game;
    ScriptedDriver driver(game, {{2000, {}}, {8000, {}}, {3000, {}}, {10000, {}}});
    runFrameLoop(game, driver);
    // acc 0 -> sleep half the step; 2000 (<30 %) -> half the rest;
    // 10000 (<70 %) -> a tenth of the rest; 13000 -> spin.
    ASSERT_GE(driver.sleeps.size(), 3u);
    EXPECT_EQ(driver.sleeps[0], 16666 / 2);
    EXPECT_EQ(driver.sleeps[1], (16666 - 2000) / 2);
    EXPECT_EQ(driver.sleeps[2], (16666 - 10000) / 10);
    EXPECT_EQ(driver.sleeps.size(), 3u);  // from 70 % on the loop spins
}

// A frame's own time counts at once: after a 14 ms frame the loop sleeps no
// more (84 % of the step is gone) and the next frame comes as soon as the step
// is full, so frames that fit the step keep the game at real time.
TEST(FrameLoop, AFramesOwnTimeIsNotSleptThrough)
{
    Game game;
    ScriptedDriver driver(game, {{17000, {}}, {0, {}}, {1000, {}}, {1000, {}}, {1000, {}}, {0, {}}});
    driver.frameUs = 14000;
    runFrameLoop(game, driver);
    EXPECT_EQ(framesOf(driver.log), (std::vector<std::string>{"frame2", "frame6"}));
    // Only the first pass, before any frame, sleeps.
    EXPECT_EQ(driver.sleeps.size(), 1u);
}

TEST(FrameLoop, CloseMidQueueFinishesQueueAndDueFrame)
{
    Game game;
    using E = sf::Event;
    ScriptedDriver driver(game, {{20000, {}}, {0, {E::KeyPressed, E::Closed, E::KeyPressed, E::Resized}}});
    runFrameLoop(game, driver);
    EXPECT_EQ(driver.log, (std::vector<std::string>{"event2", "event2", "event2", "event2", "frame2"}));
    EXPECT_FALSE(game.running);
}

// Statistics are kept only for a run that will report them; a normal session
// must not grow by one sample per frame.
TEST(FrameStatistics, KeptOnlyUnderAFrameLimit)
{
    FrameStats unlimited(0);
    for (int i = 0; i < 100000; ++i)
        EXPECT_FALSE(unlimited.add(1.0));
    EXPECT_EQ(unlimited.frames(), 0u);

    FrameStats limited(3);
    EXPECT_FALSE(limited.add(1.0));
    EXPECT_FALSE(limited.add(3.0));
    EXPECT_TRUE(limited.add(2.0));
    EXPECT_EQ(limited.summary(12.5), "frames 3 median 2.000 ms p99 3.000 ms peak 12.5 MiB");
}
