// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays a level with a player's inputs only: the W A S D key states, Space
// presses and mouse motion, which whoever steps the level hands on as a
// player's (the game through its play state, the playtest to the level
// itself). It reads the level to plan (heights, towers, pyramid, the player's position), picks a
// target it can climb above the winning height, walks there and climbs; when
// it stops making progress it jumps, steps aside, and at last tries another
// target; with none left, or after a bounded time, it gives up.
#include <string>
#include <vector>

#include <glm/glm.hpp>

class SimLevel;

// What the autopilot does before a step: the walking keys it holds (bits of
// kKeyW ...), whether it presses Space, and the mouse motion it feeds in.
struct PilotStep {
    unsigned keys = 0;
    bool jump = false;
    glm::vec2 motion{0.0f};
};

class Autopilot {
public:
    explicit Autopilot(const SimLevel& level);

    // The inputs for the coming step, asked for once before each step.
    PilotStep step();

    bool gaveUp() const;
    // Where and why it stopped, once it gave up.
    std::string report() const { return why; }
    // The target being tried ("pyramid", "tower N"), for diagnostics.
    std::string target() const;

    static constexpr float kGiveUpSeconds = 175.0f;

    // Tries only the named target (for tests and diagnostics); false if there is none.
    bool keepOnly(const std::string& name);

private:
    struct Route {
        std::string name;
        std::vector<glm::vec3> waypoints;  // walked in order; the last is the summit
        std::vector<bool> stairs;          // a waypoint on a stair: jump onto it
    };

    void planRoutes();
    Route pyramidRoute() const;
    bool towerRoute(int copy, Route& out) const;
    void nextRoute(const std::string& reason);
    glm::vec2 face(const glm::vec3& point, float maxDegrees) const;
    float angleTo(const glm::vec3& point) const;

    const SimLevel& level;
    std::vector<Route> routes;
    size_t route = 0;
    size_t waypoint = 0;
    long steps = 0;
    long lastProgressStep = 0;
    float bestDistance = 1e9f;
    int detour = 0;  // steps left of the current sidestep
    int detourKey = 0;
    int jumpCooldown = 0;
    float approachFrom = 1e9f;  // the distance half a second ago
    bool slow = false;
    bool done = false;
    std::string why;
};
