// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fingerprints of a level and of a run, to show that two programs (the game
// and the playtest, a player's machine and a server) built and played the
// same thing bit for bit: any float that differs in its last bit changes them.
#include <cstddef>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "sim/scenery.h"

class SimLevel;

// 64-bit FNV-1a over bytes, fed in order.
class Checksum {
public:
    void add(const void* bytes, size_t count);
    void add(float f) { add(&f, sizeof f); }
    void add(const glm::vec3& v);
    void add(const glm::quat& q);
    uint64_t value() const { return hash; }

private:
    uint64_t hash = 1469598103934665603ull;
};

// The level as built: its heights and shades, the towers' placements, the
// pyramid's and the box's places, and every body in the world's order (its
// shape's kind, its mass, its pose, its bounds, and the vertices and
// triangles of its mesh or hull).
uint64_t levelChecksum(const SimLevel& level);

// The player after a step: where it is, its heading and pitch, standing or not.
void addPlayer(Checksum& sum, const SimLevel& level);

// A fresh level of the seed played by the autopilot alone for `steps` steps
// (or until it wins): the player after every step. Also says how many steps
// ran and whether it won.
struct RunSummary {
    uint64_t checksum = 0;
    long steps = 0;
    bool won = false;
};
RunSummary autopilotRun(unsigned seed, long steps, const SceneryFiles& files = {});
