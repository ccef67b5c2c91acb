// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The first screen: START, OPTIONS and EXIT, centred; EXIT and Escape end the
// game. SERVERS under them finds races to join, RECORDS under it shows the
// records server's boards. Under the buttons, a line of the race's state
// when there is one.
#include <functional>
#include <string>

#include "core/game.h"

class GameTitle : public GameState {
public:
    static constexpr int kStartId = 1;
    static constexpr int kExitId = 0;
    static constexpr int kOptionsId = 2;
    static constexpr int kServersId = 3;
    static constexpr int kRecordsId = 4;
    static constexpr int kEscapeKey = 36;  // sf::Keyboard::Escape

    GameTitle();

    // Asked every frame what to say under the buttons (a race's state, say);
    // empty, or not set, the title shows nothing more than its buttons.
    static std::function<std::string()> raceStatus;

    void keyPressed(int key) override;
    void buttonPressed(int id, GButton* sender) override;

private:
    void quit();
    void start();
    void openOptions();
};
