// SPDX-License-Identifier: GPL-3.0-or-later
// The pad's buttons as the key presses the screens receive.
#include <utility>
#include <vector>

#include <SFML/Window/Keyboard.hpp>
#include <gtest/gtest.h>

#include "game/files/settings.h"
#include "game/input/padkeys.h"

namespace {

struct Sent {
    std::vector<std::pair<int, bool>> keys;
    int starts = 0;
};

PadKeys padKeysInto(Sent& sent)
{
    PadKeys p;
    p.sendKey = [&sent](int key, bool pressed) { sent.keys.push_back({key, pressed}); };
    p.pressStart = [&sent] { ++sent.starts; };
    return p;
}

PadState plugged()
{
    PadState s;
    s.connected = true;
    return s;
}

}  // namespace

// What each button stands for on each screen: the key's press when it goes
// down, its release when it comes up, nothing while it stays down.
TEST(PadKeys, EachButtonPressesItsKeyOnItsScreen)
{
    using K = sf::Keyboard;
    struct Case {
        const char* name;
        bool PadState::*button;
        PadScreen screen;
        int key;  // -1: no key; -2: the title's START
    };
    const Case cases[] = {
        {"face button jumps", &PadState::south, PadScreen::Level, K::Space},
        {"face button presses in a menu", &PadState::south, PadScreen::Menu, K::Return},
        {"face button presses on the title", &PadState::south, PadScreen::Title, K::Return},
        {"Start pauses the level", &PadState::start, PadScreen::Level, K::P},
        {"Start resumes from the pause menu", &PadState::start, PadScreen::Paused, K::P},
        {"face button presses in the pause menu", &PadState::south, PadScreen::Paused, K::Return},
        {"Back is nothing in the pause menu", &PadState::back, PadScreen::Paused, -1},
        {"Start goes back from a menu", &PadState::start, PadScreen::Menu, K::Escape},
        {"Start on the title starts", &PadState::start, PadScreen::Title, -2},
        {"Back shows the map", &PadState::back, PadScreen::Level, K::M},
        {"Back is nothing in a menu", &PadState::back, PadScreen::Menu, -1},
        {"d-pad up", &PadState::up, PadScreen::Menu, K::Up},
        {"d-pad down", &PadState::down, PadScreen::Title, K::Down},
        {"d-pad left", &PadState::left, PadScreen::Menu, K::Left},
        {"d-pad right", &PadState::right, PadScreen::Level, K::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sent sent;
        PadKeys p = padKeysInto(sent);
        PadState s = plugged();
        p.update(s, c.screen);
        s.*c.button = true;
        p.update(s, c.screen);
        p.update(s, c.screen);  // held: no second press
        s.*c.button = false;
        p.update(s, c.screen);
        if (c.key >= 0) {
            EXPECT_EQ(sent.keys, (std::vector<std::pair<int, bool>>{{c.key, true}, {c.key, false}}));
        } else {
            EXPECT_TRUE(sent.keys.empty());
        }
        EXPECT_EQ(sent.starts, c.key == -2 ? 1 : 0);
    }
    EXPECT_EQ(keyOfAction(KeyAction::Jump), K::Space);
    EXPECT_EQ(keyOfAction(KeyAction::Map), K::M);
    EXPECT_EQ(keyOfAction(KeyAction::Pause), K::P);
    // Start stands for PAUSE wherever it is bound.
    const Bindings saved = gSettings.keys;
    bindSwapping(gSettings.keys, Action::Pause, K::Tab);
    EXPECT_EQ(keyOfAction(KeyAction::Pause), K::Tab);
    gSettings.keys = saved;
}

// A pad pulled out with a button down lets it go: no key stays held by a pad
// that is gone. A button held while the screen changes releases the key it
// pressed, not the one it would press now: Space pressed in the level is let
// go as Space on the title it led to, not as Enter.
TEST(PadKeys, KeysHeldByThePadAreLetGo)
{
    using K = sf::Keyboard;
    Sent sent;
    PadKeys p = padKeysInto(sent);
    PadState s = plugged();
    s.south = s.up = true;
    p.update(s, PadScreen::Level);
    s.connected = false;  // as a pulled pad reads, its buttons still marked
    p.update(s, PadScreen::Level);
    EXPECT_EQ(sent.keys, (std::vector<std::pair<int, bool>>{
                             {K::Space, true}, {K::Up, true}, {K::Space, false}, {K::Up, false}}));

    sent.keys.clear();
    s = plugged();
    s.south = true;
    p.update(s, PadScreen::Level);
    p.update(s, PadScreen::Title);
    s.south = false;
    p.update(s, PadScreen::Title);
    EXPECT_EQ(sent.keys, (std::vector<std::pair<int, bool>>{{K::Space, true}, {K::Space, false}}));
}
