// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/input/keynames.h"

#include <algorithm>
#include <cctype>

#include <SFML/Window/Keyboard.hpp>

namespace {

using K = sf::Keyboard;

// One row serves both directions: name is the spelling keyName gives out and the one keyFromName
// matches, so a written name reads back as the same key.
struct Named {
    int key;
    const char* name;
};

// The system keys are the window manager's, Escape is the game's.
const Named kNames[] = {
    {K::A, "A"}, {K::B, "B"}, {K::C, "C"}, {K::D, "D"}, {K::E, "E"}, {K::F, "F"}, {K::G, "G"},
    {K::H, "H"}, {K::I, "I"}, {K::J, "J"}, {K::K, "K"}, {K::L, "L"}, {K::M, "M"}, {K::N, "N"},
    {K::O, "O"}, {K::P, "P"}, {K::Q, "Q"}, {K::R, "R"}, {K::S, "S"}, {K::T, "T"}, {K::U, "U"},
    {K::V, "V"}, {K::W, "W"}, {K::X, "X"}, {K::Y, "Y"}, {K::Z, "Z"},
    {K::Num0, "Num0"}, {K::Num1, "Num1"}, {K::Num2, "Num2"}, {K::Num3, "Num3"}, {K::Num4, "Num4"},
    {K::Num5, "Num5"}, {K::Num6, "Num6"}, {K::Num7, "Num7"}, {K::Num8, "Num8"}, {K::Num9, "Num9"},
    {K::LControl, "LControl"}, {K::LShift, "LShift"}, {K::LAlt, "LAlt"},
    {K::RControl, "RControl"}, {K::RShift, "RShift"}, {K::RAlt, "RAlt"}, {K::Menu, "Menu"},
    {K::LBracket, "LBracket"}, {K::RBracket, "RBracket"}, {K::Semicolon, "Semicolon"},
    {K::Comma, "Comma"}, {K::Period, "Period"}, {K::Quote, "Quote"}, {K::Slash, "Slash"},
    {K::Backslash, "Backslash"}, {K::Tilde, "Tilde"}, {K::Equal, "Equal"}, {K::Hyphen, "Hyphen"},
    {K::Space, "Space"}, {K::Enter, "Enter"}, {K::Backspace, "Backspace"}, {K::Tab, "Tab"},
    {K::PageUp, "PageUp"}, {K::PageDown, "PageDown"}, {K::End, "End"}, {K::Home, "Home"},
    {K::Insert, "Insert"}, {K::Delete, "Delete"},
    {K::Add, "Add"}, {K::Subtract, "Subtract"}, {K::Multiply, "Multiply"}, {K::Divide, "Divide"},
    {K::Left, "Left"}, {K::Right, "Right"}, {K::Up, "Up"}, {K::Down, "Down"},
    {K::Numpad0, "Numpad0"}, {K::Numpad1, "Numpad1"}, {K::Numpad2, "Numpad2"}, {K::Numpad3, "Numpad3"},
    {K::Numpad4, "Numpad4"}, {K::Numpad5, "Numpad5"}, {K::Numpad6, "Numpad6"}, {K::Numpad7, "Numpad7"},
    {K::Numpad8, "Numpad8"}, {K::Numpad9, "Numpad9"},
    {K::F1, "F1"}, {K::F2, "F2"}, {K::F3, "F3"}, {K::F4, "F4"}, {K::F5, "F5"}, {K::F6, "F6"},
    {K::F7, "F7"}, {K::F8, "F8"}, {K::F9, "F9"}, {K::F10, "F10"}, {K::F11, "F11"}, {K::F12, "F12"},
    {K::F13, "F13"}, {K::F14, "F14"}, {K::F15, "F15"}, {K::Pause, "Pause"},
};

// Compares without regard to case, and only whole names match: "f1" against "F11" gets through the
// loop, then fails because b still has a letter left.
bool sameLetters(const std::string& a, const char* b)
{
    size_t i = 0;
    // The casts matter: std::tolower is undefined for a negative char, which a non-ASCII byte in
    // the name can be.
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

}  // namespace

// Searches the table by code; a key without a row, such as Escape, gives the empty string that
// bindableKey tests for.
std::string keyName(int key)
{
    for (const Named& n : kNames)
        if (n.key == key)
            return n.name;
    return "";
}

std::optional<int> keyFromName(const std::string& name)
{
    // No row is named by a bare digit, so these are worked out here: "7" gives Num0 + 7, which is
    // Num7, as SFML numbers the row's codes consecutively. The numpad digits need their full
    // names.
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return K::Num0 + (name[0] - '0');
    for (const Named& n : kNames)
        if (sameLetters(name, n.name))
            return n.key;
    // An empty name ends here too, since it matches no row.
    return std::nullopt;
}

// Having a row in kNames is what makes a key bindable, so adding or removing a row changes this
// answer, keyFromName and bindableKeys together.
bool bindableKey(int key)
{
    return !keyName(key).empty();
}

const std::vector<int>& bindableKeys()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<int> keys = [] {
        std::vector<int> all;
        for (const Named& n : kNames)
            all.push_back(n.key);
        // Sorting gives the order of codes whatever the order of the rows, so a new row can go
        // anywhere in the table.
        std::sort(all.begin(), all.end());
        return all;
    }();
    return keys;
}
