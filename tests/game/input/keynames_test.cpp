// SPDX-License-Identifier: GPL-3.0-or-later
// Key names: each bindable key's name reads back as that key in any case;
// what no action may have has no name.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include <SFML/Window/Keyboard.hpp>
#include <gtest/gtest.h>

#include "game/input/bindings.h"
#include "game/input/keynames.h"

namespace {

// Folds case so that names differing only in case compare equal. The cast to unsigned char matters
// because std::tolower is undefined for negative values other than EOF.
std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST(KeyNames, EveryNameReadsBackInAnyCase)
{
    std::set<std::string> names;
    for (int key : bindableKeys()) {
        const std::string name = keyName(key);
        SCOPED_TRACE(name);
        // The set holds lowered names, so "Num7" and "num7" on two keys would collide here; a
        // lookup that ignores case could return only one of them.
        EXPECT_TRUE(names.insert(lower(name)).second);  // no two keys alike but for case
        // An empty optional equals no int, so a name that isn't found fails here too.
        EXPECT_EQ(keyFromName(name), key);
        EXPECT_EQ(keyFromName(lower(name)), key);
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        EXPECT_EQ(keyFromName(upper), key);
    }
    // A floor on the count, since the loop above would pass without checking anything if the list
    // were empty.
    EXPECT_GE(bindableKeys().size(), 90u);
    for (Action a : kActions)
        EXPECT_TRUE(bindableKey(defaultKey(a))) << actionSetting(a);
}

TEST(KeyNames, WhatNamesNoBindableKey)
{
    struct Case {
        std::string name;
        std::optional<int> key;
    };
    // Matching is whole: a missing letter or a trailing space finds nothing. A lone digit means
    // the top-row key, not the numpad's, and "10" is no such digit.
    const Case cases[] = {
        {"Escape", std::nullopt},  // it cancels, everywhere
        {"LSystem", std::nullopt},
        {"", std::nullopt},
        {"Spac", std::nullopt},
        {"Space ", std::nullopt},
        {"F16", std::nullopt},
        {"7", sf::Keyboard::Num7},
        {"num7", sf::Keyboard::Num7},
        {"NUMPAD7", sf::Keyboard::Numpad7},
        {"10", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyFromName(c.name), c.key) << '"' << c.name << '"';
    // Unknown is -1 and KeyCount is one past the last key, so both ends of the range are tried.
    for (int key : {static_cast<int>(sf::Keyboard::Escape), static_cast<int>(sf::Keyboard::Unknown),
                    static_cast<int>(sf::Keyboard::LSystem), static_cast<int>(sf::Keyboard::KeyCount)})
        EXPECT_FALSE(bindableKey(key)) << key;
}
