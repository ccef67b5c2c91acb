// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pad held the way a test sets it: plugged in with sticks centred and no
// button down, until the test moves them or pulls it out.
#include "game/input/gamepad.h"

class FakeGamepad : public Gamepad {
public:
    FakeGamepad() { state.connected = true; }
    PadState read() override
    {
        ++reads;
        return state;
    }
    PadState state;
    int reads = 0;
};
