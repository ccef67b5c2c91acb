// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/input/sfmlgamepad.h"

#include <SFML/Window/Joystick.hpp>

namespace {

// With the Linux joystick driver an Xbox-style pad numbers its buttons
// A 0, B 1, X 2, Y 3, LB 4, RB 5, Back 6, Start 7; most other pads put their
// bottom face button first too. Its d-pad is the hat (PovX/PovY, up and left
// negative on Linux), its right stick RX/RY, which SFML calls U/V; pads
// without those (older PlayStation drivers) give the right stick as Z/R.
constexpr unsigned kSouth = 0, kBack = 6, kStart = 7;
constexpr float kHatPressed = 50.0f;

float axis(unsigned pad, sf::Joystick::Axis a)
{
    return sf::Joystick::hasAxis(pad, a) ? sf::Joystick::getAxisPosition(pad, a) / 100.0f : 0.0f;
}

bool button(unsigned pad, unsigned b)
{
    return b < sf::Joystick::getButtonCount(pad) && sf::Joystick::isButtonPressed(pad, b);
}

}  // namespace

PadState SfmlGamepad::read()
{
    PadState s;
    for (unsigned pad = 0; pad < sf::Joystick::Count; ++pad) {
        if (!sf::Joystick::isConnected(pad))
            continue;
        s.connected = true;
        s.leftStick = glm::vec2(axis(pad, sf::Joystick::X), axis(pad, sf::Joystick::Y));
        const bool uv = sf::Joystick::hasAxis(pad, sf::Joystick::U) && sf::Joystick::hasAxis(pad, sf::Joystick::V);
        s.rightStick = uv ? glm::vec2(axis(pad, sf::Joystick::U), axis(pad, sf::Joystick::V))
                          : glm::vec2(axis(pad, sf::Joystick::Z), axis(pad, sf::Joystick::R));
        s.south = button(pad, kSouth);
        s.back = button(pad, kBack);
        s.start = button(pad, kStart);
        const float hatX = sf::Joystick::getAxisPosition(pad, sf::Joystick::PovX);
        const float hatY = sf::Joystick::getAxisPosition(pad, sf::Joystick::PovY);
        s.left = hatX < -kHatPressed;
        s.right = hatX > kHatPressed;
        s.up = hatY < -kHatPressed;
        s.down = hatY > kHatPressed;
        break;  // the first connected pad is the player's
    }
    return s;
}
