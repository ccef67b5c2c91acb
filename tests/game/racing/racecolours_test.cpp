// SPDX-License-Identifier: GPL-3.0-or-later
// The race numbers' colours: told apart from each other and from what the
// level and its map already show in colour.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "game/racing/racecolours.h"

namespace {

// In bytes, as the screen shows them.
float distance(const glm::vec4& a, const glm::vec3& b)
{
    return glm::length(glm::vec3(a) * 255.0f - b);
}

}  // namespace

TEST(RaceColours, DistinctSaturatedAndClearOfTheLevelsOwnColours)
{
    for (int i = 1; i <= kRaceColours; ++i) {
        SCOPED_TRACE(i);
        const glm::vec4 c = raceColour(i);
        EXPECT_EQ(c.a, 1.0f);
        for (int j = 1; j < i; ++j)
            EXPECT_GE(distance(c, glm::vec3(raceColour(j)) * 255.0f), 60.0f) << "against " << j;
        // White, the third of the first races, is kept; every other is a colour.
        const float high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
        if (i != 3) {
            EXPECT_GE((high - low) / high, 0.5f);
        }
        EXPECT_GE(high, 0.75f);  // bright enough over the board's dark backing
        EXPECT_GE(distance(c, glm::vec3(0, 153, 255)), 75.0f) << "the sky";
        EXPECT_GE(distance(c, glm::vec3(255, 160, 0)), 80.0f) << "the map's pyramid";
        EXPECT_GE(distance(c, glm::vec3(255, 0, 0)), 80.0f) << "the map's own player";
        // The terrain and the pyramid (0.9, 0.9, 0.3), lit from full down to 40 %.
        for (int percent = 40; percent <= 100; percent += 5)
            EXPECT_GE(distance(c, glm::vec3(0.9f, 0.9f, 0.3f) * 2.55f * static_cast<float>(percent)), 100.0f)
                << "terrain lit " << percent << " %";
    }
}

TEST(RaceColours, TheFirstAreTheRacesOldColoursAndNumbersWrap)
{
    const glm::vec4 first[] = {{1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {0.55f, 0, 1, 1},
                               {0, 0.8f, 0, 1}, {0, 0, 1, 1}, {1, 0.47f, 0.7f, 1}};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(raceColour(i + 1), first[i]) << i + 1;
    EXPECT_EQ(raceColour(kRaceColours + 1), raceColour(1));
    EXPECT_EQ(raceColour(0), raceColour(kRaceColours));
    EXPECT_EQ(raceColour(-kRaceColours), raceColour(kRaceColours));
}
