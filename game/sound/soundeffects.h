// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's sound effects, held in the audio bank: each plays at the
// listener, as loud as the effects volume (and the event) says. A sound whose
// file could not be used stays silent; the game plays on.
#include <optional>

#include <glm/glm.hpp>
#include <string>

enum class Effect { Jump, Land, Step, Win, Click };
constexpr int kEffectCount = 5;

// An effect to play, and how loud (0 to 1 of the effects volume).
struct EffectCue {
    Effect effect;
    float gain;
};

class SoundEffects {
public:
    // Loads every effect's file from the data folder into the bank; each that
    // cannot be used is said in one line.
    void load();
    // Plays an effect at `gain` (0 to 1) of the effects volume.
    void play(Effect effect, float gain = 1.0f);
    void play(const std::optional<EffectCue>& cue)
    {
        if (cue)
            play(cue->effect, cue->gain);
    }
    // Plays the click for every press on a button or a drop-down.
    void clickOnButtons();
    // Plays an effect at a volume of its own (per cent), whatever the
    // effects volume: how a volume being chosen sounds.
    void sample(Effect effect, int volume);

    // Other players' jumps and landings sound from where they are: a source
    // of each for every player shown, so that they can all land at once.
    void loadPositioned(int players);
    void playAt(int player, Effect effect, const glm::vec3& where, float gain);

    static const char* fileName(Effect effect);
    int ids[kEffectCount] = {-1, -1, -1, -1, -1};
    static constexpr int kMaxPositioned = 7;
    int jumpAt[kMaxPositioned] = {-1, -1, -1, -1, -1, -1, -1};
    int landAt[kMaxPositioned] = {-1, -1, -1, -1, -1, -1, -1};
};

extern SoundEffects gEffects;

// The walking player's sounds: footsteps at a pace that follows the walking
// speed, and a landing as loud as the fall was fast. Fed once per step, it
// says which sound (if any) the step makes.
class FootSounds {
public:
    // grounded: standing on something after this step; fallSpeed: the downward
    // speed before this step; walkSpeed: horizontal speed over the step.
    std::optional<EffectCue> step(bool grounded, float fallSpeed, float walkSpeed, float dt);

    // A stride's length: walking at 4 units/s gives 2.5 steps a second.
    static constexpr float kStride = 1.6f;
    // Slower falls (a stair, a bump) make no landing sound.
    static constexpr float kQuietFall = 2.5f;
    // A landing at this speed or more plays at full loudness.
    static constexpr float kLoudFall = 15.0f;
    // How loud a landing at this downward speed sounds (0.3 to 1).
    static float landingLoudness(float fallSpeed);

private:
    bool wasGrounded = true;
    float walked = kStride / 2;  // the first step sounds soon after setting off
};
