// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays a level with a player's inputs only: the W A S D key states, Space
// presses and mouse motion (through the play state's mouse-look). It reads the
// level to plan (heights, towers, pyramid, the player's position), picks a
// target it can climb above the winning height, walks there and climbs; when
// it stops making progress it jumps, steps aside, and at last tries another
// target; with none left, or after a bounded time, it gives up.
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

class GamePlaying;

class Autopilot {
public:
    explicit Autopilot(GamePlaying& level);

    // The inputs for the coming step: called by the play state before it steps.
    void step();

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
    void face(const glm::vec3& point, float maxDegrees);
    float angleTo(const glm::vec3& point) const;
    void press(int key) { held.insert(key); }

    GamePlaying& level;
    std::vector<Route> routes;
    size_t route = 0;
    size_t waypoint = 0;
    std::set<int> held;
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
