// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/clipboard.h"

#include <iostream>

#include <SFML/Window/Clipboard.hpp>
#include <SFML/Window/Keyboard.hpp>

// Converts between SFML's 32-bit strings and one byte per character, and polls the keyboard for
// the editing shortcuts. The object holds no state, so the text lives in the system clipboard
// alone.
SClipboard gClipboard;

std::string SClipboard::getClipboardText()
{
    const sf::String text = sf::Clipboard::getString();
    std::string bytes;
    bytes.reserve(text.getSize());
    // An e with an acute accent (233) becomes one byte; a euro sign (8364) is skipped.
    for (const sf::Uint32 c : text)
        if (c > 0 && c < 256)  // 8-bit text: the rest has no byte
            bytes.push_back(static_cast<char>(c));
    return bytes;
}

void SClipboard::setClipboardText(std::string text)
{
    std::basic_string<sf::Uint32> wide;
    // Goes through unsigned char, since a signed char holding 0xE9 is -23 and would widen to a
    // huge code instead of 233.
    for (const char c : text)
        if (c != '\0')
            wide.push_back(static_cast<unsigned char>(c));
    sf::Clipboard::setString(sf::String(wide));
    std::cout << "Setting clipboard to: " << text << std::endl;
    std::cout << text << std::endl;
}

namespace {

bool withLeftControl(sf::Keyboard::Key key)
{
    return sf::Keyboard::isKeyPressed(sf::Keyboard::LControl) && sf::Keyboard::isKeyPressed(key);
}

}  // namespace

bool isCutShortcut()
{
    return withLeftControl(sf::Keyboard::X);
}

bool isCopyShortcut()
{
    return withLeftControl(sf::Keyboard::C);
}

bool isPasteShortcut()
{
    return withLeftControl(sf::Keyboard::V);
}
