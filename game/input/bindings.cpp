// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/input/bindings.h"

#include <SFML/Window/Keyboard.hpp>

#include "game/files/settings.h"

// Keeps the fixed facts of the actions in one table and answers key lookups in both directions.
// The default-key functions read only that table; actionOf and bindSwapping work on the Bindings
// they are handed; boundKey and boundAction apply the same indexing to gSettings.keys, so a
// changed setting counts from the next call. Searches walk kActions and stop at the first match,
// which is the sole one while keys stay distinct.
const std::array<Action, kActionCount> kActions = {
    Action::Forward, Action::Back,    Action::Left,       Action::Right,        Action::Jump,
    Action::Map,     Action::Restart, Action::Screenshot, Action::FrameFigures, Action::Fullscreen,
    Action::Pause,
};

namespace {

struct ActionInfo {
    int key;
    const char* setting;
    const char* caption;
};

// Rows are found by position, so they must follow the order of the Action enumerators: Jump is 4
// and takes the fifth row.
const ActionInfo kInfo[kActionCount] = {
    {sf::Keyboard::W, "key_forward", "FORWARD"},
    {sf::Keyboard::S, "key_back", "BACK"},
    {sf::Keyboard::A, "key_left", "LEFT"},
    {sf::Keyboard::D, "key_right", "RIGHT"},
    {sf::Keyboard::Space, "key_jump", "JUMP"},
    {sf::Keyboard::M, "key_map", "MAP"},
    {sf::Keyboard::R, "key_restart", "RESTART"},
    {sf::Keyboard::F12, "key_screenshot", "SCREENSHOT"},
    {sf::Keyboard::F3, "key_frame_figures", "FRAME FIGURES"},
    {sf::Keyboard::F11, "key_fullscreen", "FULLSCREEN"},
    {sf::Keyboard::P, "key_pause", "PAUSE"},
};

const ActionInfo& info(Action a)
{
    return kInfo[static_cast<int>(a)];
}

}  // namespace

int defaultKey(Action a)
{
    return info(a).key;
}

Bindings defaultBindings()
{
    Bindings b;
    for (Action a : kActions)
        b[static_cast<size_t>(a)] = defaultKey(a);
    return b;
}

const char* actionSetting(Action a)
{
    return info(a).setting;
}

const char* actionCaption(Action a)
{
    return info(a).caption;
}

std::optional<Action> actionWithDefaultKey(int key)
{
    for (Action a : kActions)
        if (defaultKey(a) == key)
            return a;
    return std::nullopt;
}

std::optional<Action> actionOf(const Bindings& b, int key)
{
    for (Action a : kActions)
        if (b[static_cast<size_t>(a)] == key)
            return a;
    return std::nullopt;
}

// With the defaults, binding Jump to W leaves Forward on Space. A key nobody holds just replaces
// the old one, and rebinding an action to its own key changes nothing.
void bindSwapping(Bindings& b, Action a, int key)
{
    int& own = b[static_cast<size_t>(a)];
    // The holder is looked up and given the old key before own is overwritten; afterwards that old
    // key would be lost.
    if (const auto holder = actionOf(b, key))
        b[static_cast<size_t>(*holder)] = own;
    own = key;
}

int boundKey(Action a)
{
    return gSettings.keys[static_cast<size_t>(a)];
}

std::optional<Action> boundAction(int key)
{
    return actionOf(gSettings.keys, key);
}
