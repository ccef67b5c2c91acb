// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour each race number (1 to 32) is known by: its capsule, its dot on
// the map, its line on the results board.
#include <glm/glm.hpp>

constexpr int kRaceColours = 32;

// Opaque; a number beyond 1 to 32 wraps round the table (33 is 1 again), so
// whatever the number, some colour comes back.
glm::vec4 raceColour(int number);
