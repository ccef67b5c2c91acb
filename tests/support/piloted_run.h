// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real runs to prove: the autopilot's win of a seed recorded as the playtest
// records it, after `idle` steps of standing still (another real run, a
// little slower). Unsigned and marked a person's, as the recorder makes it:
// the test says whose it is.
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "game/files/ghostrecorder.h"
#include "net/ghostsignature.h"
#include "net/playerkey.h"

inline SceneryFiles shippedScenery()
{
    return {std::string(QUORREL_DATA_DIR) + "/pyramid.obj", std::string(QUORREL_DATA_DIR) + "/tower.obj"};
}

inline std::optional<Ghost> pilotedRun(unsigned seed, long idle = 0, const SceneryFiles& files = shippedScenery())
{
    return autopilotsGhost(seed, idle, files);
}

// The run signed as the game signs its own: by the player's key (the data
// folder's), as a person's or as the autopilot's.
inline Ghost signedByThePlayer(Ghost ghost, bool autopilot)
{
    ghost.player = "TESTER";
    ghost.autopilot = autopilot;
    const net::Identity* key = playerIdentity();
    EXPECT_NE(key, nullptr);
    if (key)
        signGhost(ghost, *key);
    return ghost;
}

// Seed 7's real runs (the level the play tests build), made once: the
// autopilot's after 0, 120 and 240 still steps (61.9, 63.5 and 65.5 s).
inline const Ghost& runOfSeven(long idle)
{
    static std::map<long, Ghost> made;
    if (!made.count(idle)) {
        const std::optional<Ghost> run = pilotedRun(7, idle);
        EXPECT_TRUE(run) << "the autopilot does not win seed 7";
        made[idle] = run.value_or(Ghost());
    }
    return made[idle];
}
