// SPDX-License-Identifier: GPL-3.0-or-later
// A level's own generator draws what the process's rand() and GLM's
// linearRand on it drew after srand(seed), every kind of draw a level makes,
// mixed as a level mixes them and long past the generator's 31 words.
#include <climits>
#include <cstdlib>

#include <glm/gtc/random.hpp>
#include <gtest/gtest.h>

#include "sim/levelrandom.h"

TEST(LevelRandom, DrawsWhatRandAndLinearRandDrewFromTheSameSeed)
{
    // 0 draws as 1 does; seeds past 2^31 start the generator from a negative word.
    for (const unsigned seed : {0u, 1u, 13u, 0x80000005u, UINT_MAX}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        LevelRandom random(seed);
        const glm::vec2 lo2(-220.0f, 10.0f), hi2(220.0f, 220.0f);
        const glm::vec3 lo3(glm::radians(-5.0f), glm::radians(-45.0f), glm::radians(-5.0f)), hi3 = -lo3;
        for (int i = 0; i < 500; ++i) {
            ASSERT_EQ(random.next(), std::rand()) << i;
            ASSERT_EQ(random.uniform(lo2, hi2), glm::linearRand(lo2, hi2)) << i;
            ASSERT_EQ(random.uniform(-10, 50), glm::linearRand(-10, 50)) << i;
            ASSERT_EQ(random.uniform(0.95f, 1.0f), glm::linearRand(0.95f, 1.0f)) << i;
            ASSERT_EQ(random.uniform(lo3, hi3), glm::linearRand(lo3, hi3)) << i;
        }
    }
}
