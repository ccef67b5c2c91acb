// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/sound/motionsounds.h"

// Turns two successive places into a vertical speed and compares it with the previous one to
// detect a take-off or a landing.
std::optional<EffectCue> MotionSounds::moved(const glm::vec3& from, double fromAt, const glm::vec3& to, double toAt)
{
    const double apart = toAt - fromAt;
    if (apart <= 0.0)
        return std::nullopt;  // the first place of a player: no motion yet
    const float speed = (to.y - from.y) / static_cast<float>(apart);
    std::optional<EffectCue> cue;
    if (climb < 1.0f && speed > kTakeOff)
        cue = EffectCue{Effect::Jump, 1.0f};
    else if (climb < -FootSounds::kQuietFall && speed > -kStill)
        cue = EffectCue{Effect::Land, FootSounds::landingLoudness(-climb)};
    // Kept even when the cue is dropped below, so a muted jump or landing is not reported late.
    climb = speed;
    if (!cue || toAt - soundAt < kLeastApart)
        return std::nullopt;
    soundAt = toAt;
    return cue;
}
