// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pads SFML sees (the Linux joystick devices). Its state is refreshed by
// the window's event polling, which the frame loop does every frame.
#include "game/input/gamepad.h"

class SfmlGamepad : public Gamepad {
public:
    PadState read() override;
};
