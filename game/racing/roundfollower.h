// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a racing game makes of the host's round: when to build a level and
// of which seed, the countdown over it and the player held until GO, its own
// win as the host judged it, and when to show the board. Fed the round as
// the host last told it; no level, GL or network here.
#include <cstdint>
#include <optional>
#include <string>

#include "race/protocol.h"

class RoundFollower {
public:

    // START: the player wants to race the round under way (or the next).
    void want() { wanting = true; }
    // The player left its level, or gave up waiting for one.
    void leave();
    // The host was lost and joined again: it no longer knows our level, so
    // the next round it tells of builds one anew, and what was known before
    // the loss (`known`) counts for nothing.
    void renew(const std::optional<race::RoundInfo>& known);

    // The seed of the level to build now, if any: a round that lists us, to
    // race (not its board), that our level is not already of.
    std::optional<uint32_t> toBuild(const std::optional<race::RoundInfo>& round, int me) const;
    // The level of this round was built.
    void built(const race::RoundInfo& round);

    bool waiting() const { return wanting && !level; }
    bool inLevel() const { return level.has_value(); }
    uint32_t levelRound() const { return level ? level->round : 0; }
    // Before GO the player is held; on the host's clock.
    bool held(double hostTime) const { return level && hostTime < level->go; }
    // "3", "2", "1", then "GO" for a second, then nothing.
    std::string countdown(double hostTime) const;
    // Seconds from hostTime to the level's GO (not a number without a level).
    double secondsToGo(double hostTime) const;
    // Our time as the host judged it, the first time it is known for our level's round.
    std::optional<float> newWin(const std::optional<race::RoundInfo>& round, int me);
    // Whether a round we are in has just reached its board.
    bool newBoard(const std::optional<race::RoundInfo>& round, int me);

private:
    // A round as one host runs it: GO is fixed for the round, and another
    // host's round of the same number and seed has another GO.
    struct Key {
        uint32_t round = 0;
        uint32_t seed = 0;
        double go = 0.0;
        bool operator==(const Key& o) const { return round == o.round && seed == o.seed && go == o.go; }
    };
    static Key keyOf(const race::RoundInfo& r) { return {r.round, r.seed, r.go}; }
    static const race::RoundEntry* entryOf(const race::RoundInfo& r, int me);

    std::optional<Key> level;
    std::optional<Key> winSaid, boardShown;
    bool wanting = false;
    bool renewing = false;
    double staleTime = -1.0;  // the host time of the round known before a loss
};
