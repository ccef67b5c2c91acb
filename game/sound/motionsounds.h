// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What another player's motion sounds like, heard from the places we are
// told it is at: a take-off (from standing or walking to rising fast) is a
// jump, and the end of a fast fall a landing as loud as the player's own. At
// most four sounds a second, so that a player bobbing on a stair, or a
// stream of places that jitter, cannot make a din.
#include <optional>

#include <glm/glm.hpp>

#include "game/sound/soundeffects.h"

class MotionSounds {
public:
    static constexpr double kLeastApart = 0.25;  // seconds between two sounds
    static constexpr float kTakeOff = 4.0f;      // rising this fast: a jump
    static constexpr float kStill = 0.5f;        // falling slower than this: landed

    // The player moved from `from` (at time `fromAt`) to `to` (at `toAt`),
    // on our clock: the sound that makes, if any.
    std::optional<EffectCue> moved(const glm::vec3& from, double fromAt, const glm::vec3& to, double toAt);

private:
    float climb = 0.0f;  // the vertical speed last heard
    double soundAt = -1e9;
};
