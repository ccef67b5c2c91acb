// SPDX-License-Identifier: GPL-3.0-or-later
// The sticks' dead zone and scale.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "game/input/gamepad.h"

TEST(StickDeadZone, NothingInsideThenEvenlyToOneAtFullTilt)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        glm::vec2 raw;
        float length;  // of what comes out
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, 0.0f},
        {{0.19f, 0.0f}, 0.0f},
        {{0.0f, -0.2f}, 0.0f},                      // the zone's edge itself is still rest
        {{0.21f, 0.0f}, 0.0125f},                   // just past it: barely moving
        {{0.15f, 0.15f}, 0.015165f},                // radial: past the zone diagonally, though neither axis is
        {{0.6f, 0.0f}, 0.5f},                       // halfway out of the zone
        {{0.0f, -1.0f}, 1.0f},                      // full tilt
        {{1.0f, 1.0f}, 1.0f},                       // a square gate's corner is no faster
        {{-1.3f, 0.0f}, 1.0f},                      // an axis reported beyond its range
        {{kNaN, 0.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.raw.x) + ", " + std::to_string(c.raw.y));
        const glm::vec2 out = stickPastDeadZone(c.raw, 0.2f);
        EXPECT_NEAR(glm::length(out), c.length, 1e-6f);
        EXPECT_LE(glm::length(out), 1.0f);
        if (c.length > 0.0f) {  // the direction is kept
            EXPECT_NEAR(out.x * c.raw.y - out.y * c.raw.x, 0.0f, 1e-6f);
            EXPECT_GT(glm::dot(out, c.raw), 0.0f);
        }
    }
}
