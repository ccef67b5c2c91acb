// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a player gives the level in one step, as it reached the level: the
// walking keys held (bits by the codes of their default keys, W A S D,
// whatever keys they are bound to), jumps (as Space presses), mouse motion
// fed in (pixels, x right, y up), a stick's walk (x right, y back, at most 1
// long). Replaying these alone plays a level again exactly; ghost files keep
// them step by step.
#include <glm/glm.hpp>

// The codes of the walking keys' default keys (the window library's codes,
// as recorded runs hold them).
constexpr int kKeyA = 0, kKeyD = 3, kKeyS = 18, kKeyW = 22;

struct StepInputs {
    unsigned keys = 0;
    int spacePresses = 0;
    glm::vec2 motion{0.0f};
    glm::vec2 walk{0.0f};
};

// Degrees of turn per pixel of mouse motion, unless the player chose another.
constexpr float kDefaultSensitivity = 0.2f;
