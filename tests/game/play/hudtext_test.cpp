// SPDX-License-Identifier: GPL-3.0-or-later
// The HUD's words: the running time and the splits against the best run.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>

#include "game/files/settings.h"
#include "game/input/bindings.h"
#include "game/play/goalhint.h"
#include "game/play/hudtext.h"

TEST(HudText, TheClockCutsTenthsAndGrowsPastNineMinutes)
{
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {
        {0.0, "0:00.0"},
        {7.34, "0:07.3"},
        {7.3, "0:07.3"},           // 7.2999... as a double: still its own tenth
        {438 / 60.0, "0:07.3"},    // the level's steps as game seconds
        {59.99, "0:59.9"},         // never rounded up to a minute not yet reached
        {60.0, "1:00.0"},
        {125.0, "2:05.0"},
        {605.05, "10:05.0"},
        {3754.29, "62:34.2"},
        {-0.5, "0:00.0"},          // a race before its GO
        {std::nan(""), "0:00.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clockText(c.seconds), c.shown) << c.seconds;
}

TEST(HudText, SplitsCarryTheirSignAndColour)
{
    const glm::vec4 green(0.3f, 1.0f, 0.3f, 1.0f), red(1.0f, 0.3f, 0.3f, 1.0f);
    const struct {
        double difference;
        const char* shown;
        glm::vec4 colour;
    } cases[] = {
        {-1.44, "-1.4", green},
        {0.8, "+0.8", red},
        {0.0, "+0.0", red},
        {-0.04, "-0.0", green},  // ahead by a hair: the sign says so, and the colour agrees
        {12.26, "+12.3", red},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitText(c.difference), c.shown) << c.difference;
        EXPECT_EQ(splitColour(c.difference), c.colour) << c.difference;
    }
}

// The height shown and the win's line: the clock's one format for every time,
// as the timer above it shows them (the win's time as printed, to its tenth).
TEST(HudText, TheHeightAndTheWinsLine)
{
    EXPECT_EQ(heightText(60.01f), "HEIGHT 60 / 60");
    EXPECT_EQ(heightText(59.99f), "HEIGHT 59 / 60");
    EXPECT_EQ(heightText(-3.5f), "HEIGHT 0 / 60");
    const struct {
        double seconds;
        WinResult result;
        const char* line;
    } cases[] = {
        {72.2, {72.2, true, true}, "SEED 9  TIME 1:12.2  NEW BEST"},
        {72.2, {70.0, false, true}, "SEED 9  TIME 1:12.2  BEST 1:10.0"},
        {7.3, {7.3, false, false}, "SEED 9  TIME 0:07.3"},  // no records known
        {605.1, {59.9, false, true}, "SEED 9  TIME 10:05.1  BEST 0:59.9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(winTimeText(9, c.seconds, c.result), c.line) << c.line;
}

// The first level's line names the keys as bound, in capitals.
TEST(HudText, TheGoalLineNamesTheKeysAsBound)
{
    const Settings saved = gSettings;
    gSettings.keys = defaultBindings();
    EXPECT_EQ(goalAndKeysText(), "CLIMB ABOVE 60 \xE2\x80\x94 W A S D, SPACE, M MAP, R RESTART, P PAUSE");
    bindSwapping(gSettings.keys, Action::Forward, sf::Keyboard::Z);
    bindSwapping(gSettings.keys, Action::Jump, sf::Keyboard::LShift);
    bindSwapping(gSettings.keys, Action::Map, sf::Keyboard::Tab);
    bindSwapping(gSettings.keys, Action::Pause, sf::Keyboard::F5);
    EXPECT_EQ(goalAndKeysText(), "CLIMB ABOVE 60 \xE2\x80\x94 Z A S D, LSHIFT, TAB MAP, R RESTART, F5 PAUSE");
    gSettings = saved;
}
