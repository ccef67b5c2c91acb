// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/roundfollower.h"

#include "game/racing/countdown.h"

#include <cmath>

// Decides from the host's latest round when a level is to be built, how long remains to GO, and
// when a win or a results board is news. toBuild changes nothing and gives the same seed again
// until built records the round's key, which the countdown and the win then go by. The win and the
// board each remember the key they last reported, so asking every frame reports a round once.
const race::RoundEntry* RoundFollower::entryOf(const race::RoundInfo& r, int me)
{
    if (me == 0)
        return nullptr;
    for (const race::RoundEntry& e : r.players)
        if (e.number == me)
            return &e;
    return nullptr;
}

void RoundFollower::leave()
{
    wanting = false;
    level.reset();
}

void RoundFollower::renew(const std::optional<race::RoundInfo>& known)
{
    renewing = true;
    // With no round known, -1 lets the first one with any other host time through toBuild.
    staleTime = known ? known->hostTime : -1.0;
}

std::optional<uint32_t> RoundFollower::toBuild(const std::optional<race::RoundInfo>& round, int me) const
{
    if (!round || round->round == 0 || round->phase == race::Phase::Results)
        return std::nullopt;
    if (!level && !wanting)
        return std::nullopt;
    // Every ROUND carries the host's clock as sent: the same one again is
    // what was known before the loss, not what the host says now.
    if (renewing && round->hostTime == staleTime)
        return std::nullopt;
    const race::RoundEntry* mine = entryOf(*round, me);
    if (!mine || mine->time == race::kLeftRound)
        return std::nullopt;
    // While renewing, even the round already built is built again.
    if (level && *level == keyOf(*round) && !renewing)
        return std::nullopt;
    return round->seed;
}

void RoundFollower::built(const race::RoundInfo& round)
{
    level = keyOf(round);
    wanting = false;
    renewing = false;
}

double RoundFollower::secondsToGo(double hostTime) const
{
    // With GO at 100 and the host at 97.5 this is 2.5; after GO it is negative.
    return level ? level->go - hostTime : std::nan("");
}

std::string RoundFollower::countdown(double hostTime) const
{
    return countdownText(secondsToGo(hostTime));
}

std::optional<float> RoundFollower::newWin(const std::optional<race::RoundInfo>& round, int me)
{
    if (!level || !round || !(keyOf(*round) == *level) || (winSaid && *winSaid == *level))
        return std::nullopt;
    const race::RoundEntry* mine = entryOf(*round, me);
    if (!mine || mine->time < 0.0f)
        return std::nullopt;
    winSaid = level;
    return mine->time;
}

bool RoundFollower::newBoard(const std::optional<race::RoundInfo>& round, int me)
{
    if (!round || round->phase != race::Phase::Results || !entryOf(*round, me))
        return false;
    if (boardShown && *boardShown == keyOf(*round))
        return false;
    boardShown = keyOf(*round);
    return true;
}
