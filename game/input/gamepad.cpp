// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/input/gamepad.h"

#include <algorithm>

Gamepad* gGamepad = nullptr;

glm::vec2 stickPastDeadZone(const glm::vec2& raw, float deadZone)
{
    const float tilt = glm::length(raw);
    if (!(tilt > deadZone))  // NaN too: a pad gone strange walks nowhere
        return glm::vec2(0.0f);
    const float scaled = std::min(1.0f, (tilt - deadZone) / (1.0f - deadZone));
    return raw * (scaled / tilt);
}
