// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pad's buttons reach the screens as the keys they stand for, pressed and
// released through the same path as the keyboard's, so every screen (and what
// the keys are bound to) treats them alike.
#include <functional>

#include "game/input/gamepad.h"

// The game's actions a pad button stands for.
enum class KeyAction { Jump, Map, Pause };
// The key that does an action now.
int keyOfAction(KeyAction action);

// Where the pad is used: a level (whose pause menu the pad's Start opens:
// the pad has no Escape there, the menu's TITLE leaves), the level's open
// pause menu (Start closes it again), the title (whose START the pad's Start
// presses: Escape there would end the game), or another menu.
enum class PadScreen { Level, Paused, Title, Menu };

class PadKeys {
public:
    // Delivers a key press or release as the window would.
    std::function<void(int key, bool pressed)> sendKey;
    // The title's START, pressed.
    std::function<void()> pressStart;

    // After each read of the pad: the buttons pressed since the last send
    // their keys' presses, those let go their releases. A pad gone (or a
    // window without the focus) lets go of everything.
    void update(const PadState& pad, PadScreen screen);

private:
    void press(int slot, int key);
    void release(int slot);

    static constexpr int kSlots = 7;
    int downKey[kSlots] = {-1, -1, -1, -1, -1, -1, -1};  // per button, the key it holds down
};
