// SPDX-License-Identifier: GPL-3.0-or-later
// The game's play state plays the same level as the game core alone: the
// same fingerprint of the level it built, and, the autopilot playing through
// the play state's own update (the window focused, the pointer still), the
// same player step by step for a minute as the core played alone.
#include <cstdlib>

#include <gtest/gtest.h>

#include "game/files/settings.h"
#include "sim/autopilot.h"
#include "sim/checksum.h"
#include "support/play_fixture.h"

namespace {

class SimLevelInGame : public PlayFixture {};

}  // namespace

TEST_F(SimLevelInGame, PlaysWhatTheCoreAlonePlays)
{
    gSettings.sensitivity = kDefaultSensitivity;
    gSettings.invertY = false;
    constexpr long kSteps = 60 * 60;
    for (const unsigned seed : {3u, 13u}) {
        setenv("QUORREL_SEED", std::to_string(seed).c_str(), 1);
        const uint64_t alone = levelChecksum(SimLevel(seed));
        const RunSummary run = autopilotRun(seed, kSteps);
        ASSERT_GT(run.steps, 30 * 60) << seed;  // a run worth comparing

        start();
        level->keepRecords = false;
        EXPECT_EQ(levelChecksum(level->sim), alone) << "seed " << seed;
        level->autopilot = std::make_unique<Autopilot>(level->sim);
        Checksum played;
        while (level->steps < kSteps && !level->won) {
            step();
            addPlayer(played, level->sim);
        }
        EXPECT_EQ(level->steps, run.steps) << "seed " << seed;
        EXPECT_EQ(played.value(), run.checksum) << "seed " << seed;
        stop();
    }
}
