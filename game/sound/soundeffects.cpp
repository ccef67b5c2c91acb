// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/sound/soundeffects.h"

#include <algorithm>
#include <iostream>

#include "assets/audio.h"
#include "game/files/settings.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/dropdown.h"

// Turns game events into volume and play calls on the audio bank. SoundEffects::load must come
// first: it fills ids, and loadPositioned gives up unless the jump sound has loaded. A negative id
// means silence throughout. The effects setting is read at each play and playAt, so a change
// counts from the next sound. FootSounds keeps the walker's state between steps and returns cues,
// leaving the playing to its caller.
SoundEffects gEffects;

const char* SoundEffects::fileName(Effect effect)
{
    // The order must follow the Effect enum, whose values index this table and ids alike.
    static const char* const names[kEffectCount] = {"jump.wav", "land.wav", "step.wav", "win.wav", "click.wav"};
    return names[static_cast<int>(effect)];
}

void SoundEffects::load()
{
    if (!audioDeviceAvailable())
        return;  // said once already; every effect stays silent
    for (int i = 0; i < kEffectCount; ++i) {
        const char* name = fileName(static_cast<Effect>(i));
        ids[i] = gAudio.loadSound(name);
        if (ids[i] < 0) {
            std::cout << "Sound effect \"" << name << "\" cannot be used: the game plays on without it" << std::endl;
            continue;
        }
        // At the listener, wherever it is.
        gAudio.setRelative(ids[i], true);
        gAudio.setPosition(ids[i], glm::vec3(0.0f));
    }
}

void SoundEffects::play(Effect effect, float gain)
{
    const int id = ids[static_cast<int>(effect)];
    if (id < 0)
        return;
    // With the effects setting at 50, a gain of 0.6 gives volume 30.
    const float volume = static_cast<float>(gSettings.effects) * std::clamp(gain, 0.0f, 1.0f);
    if (volume <= 0.0f)
        return;
    gAudio.setVolume(id, volume);
    gAudio.play(id);
}

void SoundEffects::sample(Effect effect, int volume)
{
    const int id = ids[static_cast<int>(effect)];
    if (id < 0 || volume <= 0)
        return;
    gAudio.setVolume(id, static_cast<float>(std::min(volume, 100)));
    gAudio.play(id);
}

void SoundEffects::loadPositioned(int players)
{
    if (!audioDeviceAvailable() || ids[static_cast<int>(Effect::Jump)] < 0)
        return;  // without the files, said at start-up
    for (int k = 0; k < players && k < kMaxPositioned; ++k) {
        // Filled slots are kept, so a later call with more players loads just the new ones.
        if (jumpAt[k] < 0)
            jumpAt[k] = gAudio.loadSound(fileName(Effect::Jump));
        if (landAt[k] < 0)
            landAt[k] = gAudio.loadSound(fileName(Effect::Land));
    }
}

void SoundEffects::playAt(int player, Effect effect, const glm::vec3& where, float gain)
{
    if (player < 0 || player >= kMaxPositioned)
        return;
    // Effects other than jumps and landings have no source per player and end up as -1, which is
    // silent.
    const int id = effect == Effect::Jump ? jumpAt[player] : effect == Effect::Land ? landAt[player] : -1;
    const float volume = static_cast<float>(gSettings.effects) * std::clamp(gain, 0.0f, 1.0f);
    if (id < 0 || volume <= 0.0f)
        return;
    gAudio.setPosition(id, where);
    gAudio.setVolume(id, volume);
    gAudio.play(id);
}

void SoundEffects::clickOnButtons()
{
    // The callback holds this object's address, so the object must outlive it.
    gHandler.clickLanded = [this](GElement& e) {
        if (dynamic_cast<GButton*>(&e) || dynamic_cast<GDropDown*>(&e))
            play(Effect::Click);
    };
}

float FootSounds::landingLoudness(float fallSpeed)
{
    // A fall at 8.75 is halfway between quiet and loud: 0.3 + 0.7 * 0.5 = 0.65.
    return std::clamp(0.3f + 0.7f * (fallSpeed - kQuietFall) / (kLoudFall - kQuietFall), 0.3f, 1.0f);
}

std::optional<EffectCue> FootSounds::step(bool grounded, float fallSpeed, float walkSpeed, float dt)
{
    const bool landed = grounded && !wasGrounded;
    wasGrounded = grounded;
    if (landed && fallSpeed > kQuietFall) {
        walked = 0.0f;  // the landing is the first step
        return EffectCue{Effect::Land, landingLoudness(fallSpeed)};
    }
    if (!grounded || walkSpeed < 0.5f) {
        // Half a stride is credited in advance: setting off at 4 units/s, the first step sounds
        // after 0.8 units, or 0.2 s.
        walked = kStride / 2;
        return std::nullopt;
    }
    walked += walkSpeed * dt;
    if (walked < kStride)
        return std::nullopt;
    // The overshoot carries over, so the pace does not depend on the length of dt.
    walked -= kStride;
    return EffectCue{Effect::Step, 0.6f};
}
