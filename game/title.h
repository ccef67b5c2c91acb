#pragma once
// The first screen: START, OPTIONS and EXIT, centred; EXIT and Escape end the game.
#include "core/game.h"

class GameTitle : public GameState {
public:
    static constexpr int kStartId = 1;
    static constexpr int kExitId = 0;
    static constexpr int kOptionsId = 2;
    static constexpr int kEscapeKey = 36;  // sf::Keyboard::Escape

    GameTitle();

    void keyPressed(int key) override;
    void buttonPressed(int id, GButton* sender) override;

private:
    void quit();
    void start();
    void openOptions();
};
