// SPDX-License-Identifier: GPL-3.0-or-later
// The pause menu over a built level, driven through the handler's key and
// click routing as the window's events come: alone the level stands still
// under it; its buttons; its OPTIONS come back to the level as it was; a
// race round goes on under it with none of the player's inputs.
#include <memory>
#include <string>
#include <vector>

#include <SFML/Window/Keyboard.hpp>
#include <gtest/gtest.h>

#include "game/play/hud.h"
#include "game/play/levelmap.h"
#include "game/play/pausemenu.h"
#include "game/screens/controls.h"
#include "game/screens/options.h"
#include "game/screens/title.h"
#include "gui/widgets/button.h"
#include "support/play_fixture.h"

namespace {

using K = sf::Keyboard;

class Pause : public PlayFixture {
protected:
    void key(int k)
    {
        gHandler.keyEvent(k, true);
        gHandler.keyEvent(k, false);
    }
    glm::vec2 walkVelocity() const
    {
        const btVector3 v = level->player->getLinearVelocity();
        return glm::vec2(v.x(), v.z());
    }
    // The screen now, and the level left waiting under it (see stop()).
    template <typename Screen>
    Screen* shown()
    {
        return dynamic_cast<Screen*>(game.currentState());
    }
    // Ends whatever screen is shown, as the game does at its end.
    void endShown()
    {
        GameState* last = game.currentState();
        game.setState(nullptr);
        game.update();
        delete last;
        level = nullptr;
    }
};

// RESUME's left edge, in the button's own colour (y from the bottom of the
// 1000 x 500 window), and the sky at the top, dimmed by the menu's veil.
constexpr int kResumeX = 250, kResumeY = 312;
const Rgba kResumeEdge{0, 170, 0, 255};

}  // namespace

// P opens the menu over the level, which stands still for as long as it is
// open: no step, no time, no motion; the level's own keys wait, and the
// mouse moved meanwhile turns nothing. P again, and the player walks on.
TEST_F(Pause, AloneTheLevelStandsStillUnderTheMenu)
{
    start();
    land();
    held = {K::W};
    step(30);
    ASSERT_GT(glm::length(walkVelocity()), 1.0f);
    const long steps = level->steps;
    const glm::vec3 at = level->eye;
    const std::string time = level->hud->timer().getText();

    key(K::P);
    ASSERT_TRUE(level->menuOpen());
    EXPECT_FALSE(gHandler.cursorHidden);
    EXPECT_EQ(level->pauseMenu->caption(), std::string("PAUSED"));
    key(K::Space);
    key(K::M);
    level->moveMouse(glm::vec2(300, 100));
    gHandler.setMousePosition(glm::ivec2(100, 100));
    step(300);
    EXPECT_EQ(level->steps, steps);
    EXPECT_EQ(level->eye, at);
    EXPECT_EQ(level->hud->timer().getText(), time);
    EXPECT_FALSE(level->hud->paused().visible);  // the menu says PAUSED itself
    EXPECT_FALSE(level->map->visible);
    EXPECT_EQ(gHandler.getMousePosition(), glm::ivec2(100, 100));  // the pointer is the menu's
    frame();
    EXPECT_EQ(readPixel(kResumeX, kResumeY), kResumeEdge);

    key(K::P);
    EXPECT_FALSE(level->menuOpen());
    EXPECT_TRUE(gHandler.cursorHidden);
    step();
    EXPECT_EQ(level->steps, steps + 1);
    EXPECT_EQ(level->heading, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(level->lastInputs.spacePresses, 0);
    step(29);
    EXPECT_GT(glm::length(glm::vec2(level->eye.x - at.x, level->eye.z - at.z)), 1.5f);
    frame();
    EXPECT_NE(readPixel(kResumeX, kResumeY), kResumeEdge);
}

// The keyboard works the menu as every menu: the focus starts on RESUME,
// Down walks to RESTART, OPTIONS and TITLE, Enter presses. RESTART starts the
// level again and plays; TITLE leaves, and so does Escape with the menu open.
// A click presses too.
TEST_F(Pause, ItsButtonsByKeysAndByTheMouse)
{
    start();
    step(90);
    key(K::P);
    EXPECT_EQ(gHandler.keyboardFocus(), level->pauseMenu->button(PauseMenu::kResumeId));
    key(K::Down);
    EXPECT_EQ(gHandler.keyboardFocus(), level->pauseMenu->button(PauseMenu::kRestartId));
    key(K::Enter);
    EXPECT_FALSE(level->menuOpen());
    EXPECT_EQ(level->steps, 0);
    step();
    EXPECT_EQ(level->steps, 1);

    // Opened again, the focus is back on RESUME; a click on it resumes.
    key(K::P);
    EXPECT_EQ(gHandler.keyboardFocus(), level->pauseMenu->button(PauseMenu::kResumeId));
    frame();
    gHandler.mouseButtonEvent(500, 499 - kResumeY, false, true);
    gHandler.mouseButtonEvent(500, 499 - kResumeY, false, false);
    EXPECT_FALSE(level->menuOpen());

    key(K::P);
    for (int i = 0; i < 3; ++i)
        key(K::Down);
    EXPECT_EQ(gHandler.keyboardFocus(), level->pauseMenu->button(PauseMenu::kTitleId));
    key(K::Enter);
    step();
    ASSERT_NE(shown<GameTitle>(), nullptr);
    endShown();

    start();
    step();
    key(K::P);
    key(K::Escape);  // Escape keeps its meaning in play, menu or not
    step();
    ASSERT_NE(shown<GameTitle>(), nullptr);
    endShown();
}

// OPTIONS, and CONTROLS under them, come back to the level as it was left:
// not stepped meanwhile, the menu open with the focus on OPTIONS, and still
// hearing its keys. Should the game end in the options, the level goes with
// them.
TEST_F(Pause, OptionsComeBackToThePausedLevel)
{
    start();
    step(60);
    const long steps = level->steps;
    key(K::P);
    key(K::Down);
    key(K::Down);
    key(K::Enter);
    ASSERT_NE(shown<GameOptions>(), nullptr);
    EXPECT_EQ(gPlayState, level);  // waiting, not retired
    EXPECT_FALSE(level->active);
    key(K::P);  // the options' key now, though the level's hooks are still there this frame
    EXPECT_TRUE(level->menuOpen());
    step(60);
    EXPECT_EQ(level->steps, steps);

    key(K::Escape);
    step();
    ASSERT_EQ(game.currentState(), level);
    EXPECT_TRUE(level->menuOpen());
    EXPECT_EQ(gHandler.keyboardFocus(), level->pauseMenu->button(PauseMenu::kOptionsId));
    EXPECT_EQ(level->steps, steps);

    // Through CONTROLS, BACK and BACK, the same; in one frame, too.
    key(K::Enter);
    shown<GameOptions>()->buttonPressed(GameOptions::kControlsId, nullptr);
    shown<GameControls>()->buttonPressed(GameControls::kBackId, nullptr);
    shown<GameOptions>()->buttonPressed(GameOptions::kBackId, nullptr);
    ASSERT_EQ(game.currentState(), level);
    step();
    EXPECT_EQ(level->steps, steps);
    key(K::P);
    EXPECT_FALSE(level->menuOpen());
    step();
    EXPECT_EQ(level->steps, steps + 1);

    key(K::P);
    key(K::Down);
    key(K::Down);
    key(K::Enter);
    ASSERT_NE(shown<GameOptions>(), nullptr);
    endShown();
    EXPECT_EQ(gPlayState, nullptr);
}

// A race round runs on its host's clock: under the menu, which says so and
// has no RESTART, the level steps on, and every step it hands on holds none
// of the player's inputs, whatever is held, pressed or moved.
TEST_F(Pause, ARaceRoundGoesOnUnderItWithoutThePlayersInputs)
{
    start();
    land();
    level->roundClock = [] { return 12.0; };
    level->mayRestart = false;
    std::vector<StepInputs> handedOn;
    level->stepped = [&] { handedOn.push_back(level->lastInputs); };
    held = {K::W};
    key(K::P);
    ASSERT_TRUE(level->menuOpen());
    EXPECT_EQ(level->pauseMenu->caption(), std::string("THE RACE GOES ON"));
    EXPECT_EQ(level->pauseMenu->button(PauseMenu::kRestartId), nullptr);
    EXPECT_EQ(gHandler.keyboardFocus(), level->pauseMenu->button(PauseMenu::kResumeId));
    key(K::Down);
    EXPECT_EQ(gHandler.keyboardFocus(), level->pauseMenu->button(PauseMenu::kOptionsId));
    const long steps = level->steps;
    for (int i = 0; i < 30; ++i) {
        if (i == 10)
            key(K::Space);
        level->moveMouse(glm::vec2(50, 20));
        step();
    }
    EXPECT_EQ(level->steps, steps + 30);
    ASSERT_EQ(handedOn.size(), 30u);
    for (const StepInputs& in : handedOn) {
        EXPECT_EQ(in.keys, 0u);
        EXPECT_EQ(in.spacePresses, 0);
        EXPECT_EQ(in.motion, glm::vec2(0.0f));
        EXPECT_EQ(in.walk, glm::vec2(0.0f));
    }
    EXPECT_EQ(walkVelocity(), glm::vec2(0.0f));
    EXPECT_EQ(level->heading, glm::quat(1, 0, 0, 0));

    key(K::P);
    step(10);
    EXPECT_NE(handedOn.back().keys, 0u);  // W walks again
    EXPECT_GT(glm::length(walkVelocity()), 1.0f);
}
