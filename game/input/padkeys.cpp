// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/input/padkeys.h"

#include <SFML/Window/Keyboard.hpp>

#include "game/input/bindings.h"

int keyOfAction(KeyAction action)
{
    switch (action) {
    case KeyAction::Jump:
        return boundKey(Action::Jump);
    case KeyAction::Map:
        return boundKey(Action::Map);
    case KeyAction::Pause:
        return boundKey(Action::Pause);
    }
    return sf::Keyboard::Unknown;
}

namespace {

constexpr int kStartOfTitle = -2;  // no key: the title's START

}  // namespace

void PadKeys::update(const PadState& pad, PadScreen screen)
{
    const bool level = screen == PadScreen::Level;
    // Start pauses the level and resumes it; in the menus it goes back.
    int startKey = sf::Keyboard::Escape;
    if (screen == PadScreen::Title)
        startKey = kStartOfTitle;
    else if (level || screen == PadScreen::Paused)
        startKey = keyOfAction(KeyAction::Pause);
    // The key each button stands for on this screen; a button held across a
    // change of screen keeps the key it pressed until it is let go.
    const struct {
        bool down;
        int key;
    } buttons[kSlots] = {
        {pad.south, level ? keyOfAction(KeyAction::Jump) : sf::Keyboard::Return},
        {pad.start, startKey},
        {pad.back, level ? keyOfAction(KeyAction::Map) : -1},
        {pad.up, sf::Keyboard::Up},
        {pad.down, sf::Keyboard::Down},
        {pad.left, sf::Keyboard::Left},
        {pad.right, sf::Keyboard::Right},
    };
    for (int slot = 0; slot < kSlots; ++slot) {
        const bool down = pad.connected && buttons[slot].down;
        if (down && downKey[slot] == -1)
            press(slot, buttons[slot].key);
        else if (!down && downKey[slot] != -1)
            release(slot);
    }
}

void PadKeys::press(int slot, int key)
{
    if (key == -1)
        return;
    downKey[slot] = key;
    if (key == kStartOfTitle) {
        if (pressStart)
            pressStart();
    } else if (sendKey) {
        sendKey(key, true);
    }
}

void PadKeys::release(int slot)
{
    const int key = downKey[slot];
    downKey[slot] = -1;
    if (key >= 0 && sendKey)
        sendKey(key, false);
}
