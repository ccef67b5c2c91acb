// SPDX-License-Identifier: GPL-3.0-or-later
// The level's pause menu: PAUSE opens and closes it, its buttons act, and its
// OPTIONS come back to the level as it was left.
#include <iostream>

#include "game/play/game.h"
#include "game/play/pausemenu.h"
#include "game/screens/options.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"

bool GamePlaying::menuOpen() const
{
    return pauseMenu && pauseMenu->shown();
}

void GamePlaying::setMenuOpen(bool open)
{
    if (open == menuOpen())
        return;
    if (!pauseMenu)
        pauseMenu = std::make_unique<PauseMenu>(*this, this, static_cast<bool>(roundClock));
    pauseMenu->show(open);
    gHandler.setCursorVisible(open);
    if (open) {
        dropSeedCaption();  // it would cover the menu's caption
        gHandler.setKeyboardFocus(pauseMenu->button(PauseMenu::kResumeId));
    } else {
        // The pointer went where the player took it: the view takes none of that.
        gHandler.setMousePosition(
            glm::ivec2(static_cast<int>(gHandler.width / 2), static_cast<int>(gHandler.height / 2)));
        pointerAt = gHandler.pointerOnScreen();
        mouseMotion = glm::vec2(0.0f);
        freshView = true;
    }
    if (trace)
        std::cout << "menu " << (open ? "opened" : "closed") << " at step " << steps << std::endl;
}

void GamePlaying::buttonPressed(int id, GButton*)
{
    if (!active || !menuOpen())
        return;
    switch (id) {
    case PauseMenu::kResumeId:
        setMenuOpen(false);
        break;
    case PauseMenu::kRestartId:
        if (mayRestart)
            restart();
        setMenuOpen(false);
        break;
    case PauseMenu::kOptionsId:
        openOptions();
        break;
    case PauseMenu::kTitleId:
        quitRequested = true;  // as Escape: the next update brings the title
        break;
    default:
        break;
    }
}

void GamePlaying::openOptions()
{
    // The level waits under the options, neither retired nor stepped (a
    // race's round steps it on); their BACK brings it back, menu open.
    auto* options = new GameOptions();
    options->returnTo.reset(this);
    gGame->setState(options);
}
