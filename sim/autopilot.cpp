// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/level.h"

namespace {

constexpr float kWinEye = 60.5f;        // a little above the winning height
constexpr float kCentreAboveFeet = 1.4f;
constexpr float kTowerHeight = 48.0f, kStepRise = 1.5f;
constexpr int kTowerSteps = 31;
constexpr float kPyramidApex = 0.85f * 130.0f;
// A jump lifts the centre about 2.8 above where it stood; the win counts in the air.
constexpr float kJumpGain = 2.4f;

glm::vec2 xz(const glm::vec3& v)
{
    return glm::vec2(v.x, v.z);
}

// The centre of a tower's stair step i, in the tower's own frame: the steps
// spiral around the 10 x 10 core, four 2.5-unit steps a side and a corner step,
// from 4.5 to 8 units out, each 1.5 higher than the last.
glm::vec3 stepCentre(int i)
{
    const int cell = i % 20, turn = cell / 5, k = cell % 5;
    glm::vec2 p(k < 4 ? -5.0f + 2.5f * static_cast<float>(k) + 1.25f : 6.5f, 6.5f);
    for (int t = 0; t < turn; ++t)
        p = glm::vec2(p.y, -p.x);
    return glm::vec3(p.x, kStepRise * static_cast<float>(i + 1), p.y);
}

}  // namespace

Autopilot::Autopilot(const SimLevel& level) : level(level)
{
    planRoutes();
}

std::string Autopilot::target() const
{
    return route < routes.size() ? routes[route].name : "none";
}

Autopilot::Route Autopilot::pyramidRoute() const
{
    Route r;
    r.name = "pyramid";
    if (!level.pyramid)
        return r;
    const glm::vec3 apex = level.pyramidPosition + glm::vec3(0.0f, kPyramidApex, 0.0f);
    if (apex.y + kCentreAboveFeet + kJumpGain < kWinEye + 0.5f)
        return r;
    r.waypoints.push_back(apex);
    r.stairs.push_back(false);
    return r;
}

bool Autopilot::towerRoute(int copy, Route& out) const
{
    if (level.towerTriangles.empty())
        return false;
    const TowerPlacement* tower = &level.towerCopies[static_cast<size_t>(copy)];
    auto world = [tower](const glm::vec3& local) { return tower->orientation * local + tower->position; };
    if (world(glm::vec3(0.0f, kTowerHeight, 0.0f)).y + kCentreAboveFeet + kJumpGain < kWinEye)
        return false;
    // The first step that is not buried and can be jumped onto from the ground.
    int first = -1;
    for (int i = 0; i < kTowerSteps; ++i) {
        const glm::vec3 p = world(stepCentre(i));
        const float ground = level.heightAt(xz(p));
        if (p.y < ground - 0.2f)
            continue;
        if (p.y - ground <= 2.2f)
            first = i;
        break;
    }
    if (first < 0)
        return false;
    out.name = "tower " + std::to_string(copy + 1);
    const glm::vec3 start = world(stepCentre(first));
    const glm::vec3 outward = glm::normalize(glm::vec3(start.x - tower->position.x, 0.0f, start.z - tower->position.z));
    out.waypoints.push_back(start + outward * 3.0f);
    out.stairs.push_back(false);
    for (int i = first; i < kTowerSteps; ++i) {
        out.waypoints.push_back(world(stepCentre(i)));
        out.stairs.push_back(true);
    }
    out.waypoints.push_back(world(glm::vec3(0.0f, kTowerHeight, 0.0f)));
    out.stairs.push_back(true);
    return true;
}

void Autopilot::planRoutes()
{
    // The player drops from its start onto the first tower's platform, 1.6 lower.
    const glm::vec3 standing = level.playerCentre() - glm::vec3(0.0f, 1.6f, 0.0f);
    // Standing high enough that a jump where it stands wins.
    if (standing.y + kJumpGain > kWinEye) {
        Route here;
        here.name = "a jump where it stands";
        here.waypoints.push_back(standing);
        here.stairs.push_back(false);
        routes.push_back(here);
    }
    Route pyramid = pyramidRoute();
    if (!pyramid.waypoints.empty())
        routes.push_back(pyramid);
    std::vector<Route> towers;
    for (int k = 0; k < static_cast<int>(level.towerPositions.size()); ++k) {
        Route r;
        if (towerRoute(k, r))
            towers.push_back(r);
    }
    const glm::vec2 from = xz(standing);
    std::sort(towers.begin(), towers.end(), [from](const Route& a, const Route& b) {
        return glm::distance(from, xz(a.waypoints.front())) < glm::distance(from, xz(b.waypoints.front()));
    });
    routes.insert(routes.end(), towers.begin(), towers.end());
}

void Autopilot::nextRoute(const std::string& reason)
{
    char where[96];
    std::snprintf(where, sizeof where, " at (%.0f, %.0f, %.0f)", static_cast<double>(level.eye.x),
                  static_cast<double>(level.eye.y), static_cast<double>(level.eye.z));
    std::string progress;
    if (route < routes.size())
        progress = " (waypoint " + std::to_string(waypoint + 1) + " of " + std::to_string(routes[route].waypoints.size()) + ")";
    why = reason + " on the way to " + target() + progress + where;
    ++route;
    waypoint = 0;
    bestDistance = 1e9f;
    lastProgressStep = steps;
}

float Autopilot::angleTo(const glm::vec3& point) const
{
    const glm::vec3 forward = glm::vec3(0.0f, 0.0f, -1.0f) * level.heading;
    glm::vec2 d = xz(point) - xz(level.eye);
    if (glm::length(d) < 1e-4f)
        return 0.0f;
    d = glm::normalize(d);
    const glm::vec2 f = glm::normalize(xz(forward));
    // Positive: the point lies to the right.
    return glm::degrees(std::atan2(f.x * d.y - f.y * d.x, glm::dot(f, d)));
}

glm::vec2 Autopilot::face(const glm::vec3& point, float maxDegrees) const
{
    const float angle = glm::clamp(angleTo(point), -maxDegrees, maxDegrees);
    // The mouse moved right turns the view right, by the sensitivity per pixel.
    return glm::vec2(angle / level.sensitivity, 0.0f);
}

PilotStep Autopilot::step()
{
    PilotStep out;
    ++steps;
    if (done || level.won) {
        done = true;
        return out;
    }
    if (route >= routes.size() || static_cast<float>(steps) / 60.0f > kGiveUpSeconds) {
        if (route >= routes.size() && why.empty())
            why = "no target it can climb above 60";
        else if (route < routes.size())
            nextRoute("out of time");
        done = true;
        return out;
    }
    const Route& r = routes[route];
    const glm::vec3 target = r.waypoints[waypoint];
    const bool stair = r.stairs[waypoint];
    const float feet = level.eye.y - kCentreAboveFeet;
    const float distance = glm::distance(xz(level.eye), xz(target));

    // Reached: on the ground near it, or standing on the stair step.
    const bool last = waypoint + 1 == r.waypoints.size();
    if (!last && ((stair && distance < 1.6f && feet > target.y - 0.4f) || (!stair && distance < 2.0f))) {
        ++waypoint;
        bestDistance = 1e9f;
        lastProgressStep = steps;
        return out;
    }
    if (distance < bestDistance - 0.5f || (stair && feet > target.y - 0.4f)) {
        bestDistance = std::min(distance, bestDistance);
        lastProgressStep = steps;
    }
    const long stuck = steps - lastProgressStep;
    // Slow going (uphill terrain drags a walker): hopping keeps the pace.
    if (steps % 30 == 0) {
        slow = approachFrom - distance < 0.6f;
        approachFrom = distance;
    }
    if (stuck > 20 * 60) {
        nextRoute("stuck");
        return out;
    }

    out.motion = face(target, 30.0f);
    if (std::fabs(angleTo(target)) < 45.0f)
        out.keys |= 1u << kKeyW;
    if (jumpCooldown > 0)
        --jumpCooldown;
    // Jump onto the next stair, when stuck, and at the summit (the jump's height counts).
    const bool wantJump = (stair && target.y > feet + 0.3f && distance < 3.5f) || stuck > 90 ||
                          (last && distance < 3.0f) || (slow && !stair && distance > 3.0f);
    if (detour > 0) {
        --detour;
        out.keys |= 1u << detourKey;
    } else if (stuck > 300 && stuck % 300 == 0) {
        detour = 90;  // a sidestep, alternating sides
        detourKey = (stuck / 300) % 2 ? kKeyA : kKeyD;
    }
    if (wantJump && level.grounded && jumpCooldown == 0) {
        out.jump = true;
        jumpCooldown = 20;
    }
    return out;
}

bool Autopilot::gaveUp() const
{
    return done && !level.won;
}

bool Autopilot::keepOnly(const std::string& name)
{
    routes.erase(std::remove_if(routes.begin(), routes.end(), [&name](const Route& r) { return r.name != name; }),
                 routes.end());
    route = waypoint = 0;
    return !routes.empty();
}
