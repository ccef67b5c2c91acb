// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/windowicon.h"

#include <iostream>
#include <sstream>

#include <SFML/Graphics/Image.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/Window/Window.hpp>

const char* const kWindowIconFile = "icons/hicolor/64x64/apps/quorrel.png";

bool setWindowIcon(sf::Window& window, const std::string& path)
{
    sf::Image image;
    // SFML's own message names neither the icon nor that the game goes on: ours does.
    std::ostringstream quiet;
    std::streambuf* const previous = sf::err().rdbuf(quiet.rdbuf());
    const bool loaded = image.loadFromFile(path);
    // Put back on success and failure alike, before quiet is destroyed: sf::err() outlives this
    // call.
    sf::err().rdbuf(previous);
    if (!loaded || image.getSize().x == 0 || image.getSize().y == 0) {
        std::cerr << "No window icon: \"" << path << "\" cannot be read as an image" << std::endl;
        return false;
    }
    window.setIcon(image.getSize().x, image.getSize().y, image.getPixelsPtr());
    return true;
}
