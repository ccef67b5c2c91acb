// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A game pad as the game reads it: whether one is there, its two sticks and
// the few buttons the game uses. The first connected pad is the player's; one
// plugged in or pulled out is noticed at the next read, without a restart.
#include <glm/glm.hpp>

struct PadState {
    bool connected = false;
    // -1 to 1 each, as the pad reports them: x right, y down (pushed forward
    // is y = -1).
    glm::vec2 leftStick{0.0f};
    glm::vec2 rightStick{0.0f};
    bool south = false;  // the bottom face button (A on an Xbox pad, cross on a PlayStation one)
    bool start = false;
    bool back = false;   // Back, Select, Share: the small one left of centre
    bool up = false, down = false, left = false, right = false;  // the d-pad

    bool operator==(const PadState& o) const
    {
        return connected == o.connected && leftStick == o.leftStick && rightStick == o.rightStick &&
               south == o.south && start == o.start && back == o.back && up == o.up && down == o.down &&
               left == o.left && right == o.right;
    }
};

class Gamepad {
public:
    virtual ~Gamepad() = default;
    // The pad now; a neutral, unconnected state when there is none.
    virtual PadState read() = 0;
};

// The pad the running game reads (set up by the program; none in tools and
// tests, which feed their own).
extern Gamepad* gGamepad;

// A stick past its dead zone: nothing within `deadZone` of the centre (a
// radius, 0 to 1), then rising evenly to length 1 at full tilt, never beyond
// (a square-gated stick reaches 1.41 in its corners). The direction is kept.
glm::vec2 stickPastDeadZone(const glm::vec2& raw, float deadZone);
// The dead zone of both sticks: worn sticks rest a good way off centre.
constexpr float kStickDeadZone = 0.2f;
