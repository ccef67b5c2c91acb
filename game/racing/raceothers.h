// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The other players of our round as the level shows them: a capsule each in
// its race colour, gliding from place to place between the pictures the host
// sends, a dot on the map, and the sounds of its jumps and landings from
// where it is. A capsule that would stand around the camera is not drawn
// (several players start at the same spot).
#include <array>
#include <chrono>
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "game/sound/motionsounds.h"
#include "race/protocol.h"

class GamePlaying;
class GModel;

class RaceOthers {
public:
    static constexpr int kShown = race::kMaxRelayed;
    static constexpr float kHiddenWithin = 1.5f;  // units from the camera

    RaceOthers() = default;
    RaceOthers(const RaceOthers&) = delete;
    RaceOthers& operator=(const RaceOthers&) = delete;
    ~RaceOthers();

    // A new picture of the others, arrived at `at` (our clock) and taken at
    // `sentAt` (the host's clock, which times the motion heard): those not
    // in it are no longer shown.
    void take(const std::vector<race::RelayedPlayer>& players, double at, double sentAt);
    // Places the capsules and dots of the level (its own capsules, made on
    // its first call) and plays the sounds heard since the last call.
    void show(GamePlaying& level, double now);
    // Nobody shown (a level left or a new one begun).
    void clear();

    struct Track {
        glm::vec3 previous{0.0f}, last{0.0f};
        double previousAt = 0.0, lastAt = 0.0;
        double sentAt = 0.0;  // of the last place, on the host's clock
        int slot = 0;  // its capsule and its sound sources, 0 to kShown - 1
        MotionSounds sounds;
        std::optional<EffectCue> heard;  // to play at the next show
    };
    // Where a player is drawn at `now`: one picture behind, from the
    // previous place to the last over the time they arrived apart.
    static glm::vec3 shownPosition(const Track& t, double now);

    std::map<int, Track> tracks;  // by race number

private:
    int freeSlot() const;

    const GamePlaying* capsuleLevel = nullptr;
    std::chrono::steady_clock::time_point capsuleLevelStart{};
    std::array<GModel*, kShown> capsules{};
    GModel* capsuleTemplate = nullptr;  // holds the one buffer every capsule draws
};
