// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A built level of seed 7 in a real GL context, played by hand: keys held
// through keyHeld (the `held` set), steps without real time, the player put
// where a test wants it. The level goes with the test.
#include <cstdlib>
#include <set>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "core/game.h"
#include "sim/convert.h"
#include "game/play/game.h"
#include "gui/handler.h"
#include "support/gl_context.h"

class PlayFixture : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        setenv("QUORREL_SEED", "7", 1);
        gHandler.windowHasFocus = true;
    }
    void TearDown() override
    {
        stop();
        unsetenv("QUORREL_SEED");
        gHandler.setCursorVisible(true);
        gHandler.windowHasFocus = true;
        RendererTest::TearDown();
    }

    void start()
    {
        testing::internal::CaptureStdout();
        level = new GamePlaying();
        testing::internal::GetCapturedStdout();
        level->keyHeld = [this](int key) { return held.count(key) > 0; };
        game.setState(level);
    }
    // The level leaves the game and goes.
    void stop()
    {
        if (level && game.currentState() == level) {
            game.setState(nullptr);
            game.update();
            delete level;
        }
        level = nullptr;
    }
    void step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            game.update();
    }
    // Steps until the player stands on something, and stays on it.
    void land()
    {
        for (int i = 0; i < 600 && !level->grounded; ++i)
            step();
        ASSERT_TRUE(level->grounded);
        step(10);
        ASSERT_TRUE(level->grounded);
    }
    // Puts the player at p, at rest.
    void place(const glm::vec3& p)
    {
        btTransform t = level->player->getWorldTransform();
        t.setOrigin(toBullet(p));
        level->player->setWorldTransform(t);
        level->player->setLinearVelocity(btVector3(0, 0, 0));
    }

    Game game;
    GamePlaying* level = nullptr;
    std::set<int> held;
};
