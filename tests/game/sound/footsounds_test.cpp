// SPDX-License-Identifier: GPL-3.0-or-later
// Footsteps keep pace with the walking speed; a landing is as loud as the fall was fast.
#include <gtest/gtest.h>

#include "game/sound/soundeffects.h"

namespace {

// Steps sounded over `seconds` of walking at `speed` on the ground.
int stepsOver(float seconds, float speed, bool grounded = true)
{
    FootSounds feet;
    int steps = 0;
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
        if (auto cue = feet.step(grounded, 0.0f, speed, 1.0f / 60.0f)) {
            EXPECT_EQ(cue->effect, Effect::Step);
            ++steps;
        }
    return steps;
}

// The cue of a landing after a fall at `speed`.
std::optional<EffectCue> landingAt(float speed)
{
    FootSounds feet;
    feet.step(false, 0.0f, 0.0f, 1.0f / 60.0f);
    return feet.step(true, speed, 0.0f, 1.0f / 60.0f);
}

}  // namespace

TEST(FootSounds, StepsFollowTheWalkingSpeed)
{
    EXPECT_EQ(stepsOver(10, 4.0f), 25);  // a stride of 1.6: 2.5 steps a second
    EXPECT_EQ(stepsOver(9, 2.0f), 11);   // half the speed, half the pace
    EXPECT_EQ(stepsOver(10, 0.1f), 0);   // standing, or pushed a hair by a slope
    EXPECT_EQ(stepsOver(10, 4.0f, false), 0);  // in the air
    EXPECT_EQ(stepsOver(0.25f, 4.0f), 1);      // the first step comes soon after setting off
}

TEST(FootSounds, LandingsGrowLouderWithTheFall)
{
    EXPECT_FALSE(landingAt(1.0f));  // a stair, a bump
    EXPECT_FALSE(landingAt(-3.0f));  // rising onto a ledge
    float last = 0.0f;
    for (float speed : {3.0f, 6.0f, 10.0f, 15.0f}) {
        const auto cue = landingAt(speed);
        ASSERT_TRUE(cue) << speed;
        EXPECT_EQ(cue->effect, Effect::Land);
        EXPECT_GT(cue->gain, last) << speed;
        last = cue->gain;
    }
    EXPECT_FLOAT_EQ(last, 1.0f);
    EXPECT_FLOAT_EQ(landingAt(200.0f)->gain, 1.0f);
    // Standing on: one landing, not one a step.
    FootSounds feet;
    feet.step(false, 0.0f, 0.0f, 1.0f / 60.0f);
    EXPECT_TRUE(feet.step(true, 8.0f, 0.0f, 1.0f / 60.0f));
    EXPECT_FALSE(feet.step(true, 8.0f, 0.0f, 1.0f / 60.0f));
}
