// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The icon a window manager shows for the game's window (title bar, task
// switcher). Desktops that read the installed desktop entry find it by name;
// this one is for everything else, and for a game run from its build tree.
#include <string>

namespace sf {
class Window;
}

// The icon's file, relative to the data directory.
extern const char* const kWindowIconFile;

// Gives the window the PNG at path. A missing or unreadable file is no reason
// to stop the game: it says so in one line on standard error, returns false,
// and the window keeps the desktop's default icon.
bool setWindowIcon(sf::Window& window, const std::string& path);
