// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The smallest size a window may be given, told to the window manager (the
// minimum of the window's WM_NORMAL_HINTS): SFML 2 has no call for it. A
// window manager may ignore it; the layout copes with any size
// (gui/uiscale.h).
#include <SFML/Window/Window.hpp>

// The game window's minimum, in pixels.
constexpr unsigned kMinimumWindowWidth = 640, kMinimumWindowHeight = 360;

// False when the display cannot be reached to say it.
bool setMinimumSize(sf::Window& window, unsigned width, unsigned height);
