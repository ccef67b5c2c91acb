// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The other players of our round as the level shows them: a capsule each in
// its race colour, a dot on the map, and the sounds of its jumps and landings
// from where it is. They are drawn a little behind the host's pictures, by
// the host's stamps on them (PlayoutClock), and glide along the places those
// pictures tell (StampedPath): the network's jitter and a lost picture do not
// show as stops and leaps. A jump sounds when it is drawn. A capsule that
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

    // A new picture of the others, arrived at `at` (our clock) and taken at
    // `sentAt` (the host's clock, which stamps it): those not in it are no
    // longer shown. A copy of the last is nothing new; one taken before it
    // is of another clock (a host started again), and starts over.
    void take(const std::vector<race::RelayedPlayer>& players, double at, double sentAt);
    // Moves the drawing on to `now` (our clock): once a frame, by show().
    void advance(double now);
    // Places the capsules and dots of the level (its own capsules, made on
    // its first call) and plays the sounds drawn by `now`.
    void show(GamePlaying& level, double now);
    // Nobody shown (a level left or a new one begun).
    void clear();

    struct Heard {
        double stamp;  // when, on the host's clock
        EffectCue cue;
        glm::vec3 where;
    };
    struct Track {
        StampedPath path;
        glm::vec3 last{0.0f};  // the newest place, and its stamp
        double sentAt = 0.0;
        int slot = 0;  // its capsule and its sound sources, 0 to kShown - 1
        MotionSounds sounds;
        std::vector<Heard> heard;  // to play once drawn that far, oldest first
    };
    // Where a player is drawn as the last advance left it.
    glm::vec3 shownPosition(const Track& t) const { return t.path.at(clock.stamp()); }

    std::map<int, Track> tracks;  // by race number
    PlayoutClock clock;

private:
    int freeSlot() const;

    double newestSentAt = 0.0;  // of the newest picture taken
    const GamePlaying* capsuleLevel = nullptr;
    std::chrono::steady_clock::time_point capsuleLevelStart{};
    std::array<GModel*, kShown> capsules{};
    GModel* capsuleTemplate = nullptr;  // holds the one buffer every capsule draws
};
