// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view's turn to look along a direction, level: for tests that put the
// player where a ghost or a capsule must be seen.
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "game/files/ghostfile.h"

inline glm::quat facing(const glm::vec3& direction)
{
    const float yaw = std::atan2(direction.x, -direction.z);
    for (const float sign : {1.0f, -1.0f}) {
        const glm::quat q = glm::angleAxis(sign * yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        if (std::fabs(yawOf(q) - yaw) < 1e-4f)
            return q;
    }
    ADD_FAILURE() << "no turn to " << yaw;
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}
