// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The other players of our round as the level shows them: a capsule each in
// its race colour, a dot on the map, and the sounds of its jumps and landings
// from where it is. Each is drawn a little behind its newest place heard, by
// the step of the host's run of it that each place is stamped with (a clock
// of its own: PlayoutClock), and glides along those places (StampedPath).
// The stamps are the run's own time, not when the host sent it: neither the
// jitter of the player's inputs on their way to the host nor that of the
// pictures on their way here shows as stops and leaps, nor does a lost
// picture. A jump sounds when it is drawn. A capsule that
// would stand around the camera is not drawn (several players start at the
// same spot). With the level's trace on, every capsule drawn prints
// `other N T X Y Z` a frame (T our clock).
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "game/racing/playoutclock.h"
#include "game/racing/stampedpath.h"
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

    static constexpr size_t kHeardKept = 4;  // sounds waiting to be drawn, a player

    // A new picture of the others, arrived at `at` (our clock) and sent at
    // `sentAt` (the host's clock): those not in it are no longer shown. A
    // copy of the last is nothing new; one sent before it is of another
    // clock (a host started again), and starts over. Each place in it is
    // stamped by its run's step.
    void take(const std::vector<race::RelayedPlayer>& players, double at, double sentAt);
    // Moves the drawing on to `now` (our clock): once a frame, by show().
    void advance(double now);
    // Places the capsules and dots of the level (its own capsules, made on
    // its first call) and plays the sounds drawn by `now`.
    void show(GamePlaying& level, double now);
    // Nobody shown (a level left or a new one begun).
    void clear();

    struct Heard {
        double stamp;  // when, by its run's steps
        EffectCue cue;
        glm::vec3 where;
    };
    struct Track {
        StampedPath path;
        PlayoutClock clock;    // when its places are drawn
        glm::vec3 last{0.0f};  // the newest place, and its stamp
        double stamp = 0.0;
        int slot = 0;  // its capsule and its sound sources, 0 to kShown - 1
        MotionSounds sounds;
        std::vector<Heard> heard;  // to play once drawn that far, oldest first
    };
    // Where a player is drawn as the last advance left it.
    static glm::vec3 shownPosition(const Track& t) { return t.path.at(t.clock.stamp()); }
    // A place's stamp: its run's steps, in seconds.
    static double stampOf(const race::RelayedPlayer& p);

    std::map<int, Track> tracks;  // by race number

private:
    int freeSlot() const;

    double newestSentAt = -1.0;  // of the newest picture taken
    const GamePlaying* capsuleLevel = nullptr;
    std::chrono::steady_clock::time_point capsuleLevelStart{};
    std::array<GModel*, kShown> capsules{};
    GModel* capsuleTemplate = nullptr;  // holds the one buffer every capsule draws
};
