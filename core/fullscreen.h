// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fullscreen without a new window (a new window would mean a new GL context,
// and the level's vertex array and frame buffers with it): the window manager
// is asked to show the window over the whole screen (the EWMH fullscreen
// state); with no window manager that offers it, the window itself is moved
// and sized to cover the screen. Either way the window reports the new size
// as an ordinary resize, and everything lays out for it.
#include <SFML/Window/Window.hpp>

class FullscreenSwitch {
public:
    explicit FullscreenSwitch(sf::Window& window) : window(window) {}
    void set(bool on);
    bool isOn() const { return on; }

private:
    sf::Window& window;
    bool on = false;
    // Where the window was before, for the way back without a window manager.
    sf::Vector2u windowedSize;
    sf::Vector2i windowedPosition;
    bool movedByUs = false;
};
