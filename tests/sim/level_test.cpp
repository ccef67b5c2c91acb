// SPDX-License-Identifier: GPL-3.0-or-later
// The game core alone, without a display: a level builds from its seed, the
// autopilot wins it in the time it always has, and a run's recorded inputs
// replay to the same positions, on a fresh level and after a restart.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "sim/autopilot.h"
#include "sim/checksum.h"
#include "sim/convert.h"
#include "sim/level.h"

namespace {

SceneryFiles shippedModels()
{
    return {std::string(QUORREL_DATA_DIR) + "/pyramid.obj", std::string(QUORREL_DATA_DIR) + "/tower.obj"};
}

std::string seconds(long steps)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(steps) / 60.0);
    return text;
}

glm::vec3 toGlmOrigin(const btRigidBody* body)
{
    return toGlm(body->getWorldTransform().getOrigin());
}

struct Pose {
    glm::vec3 eye;
    glm::quat heading;
};

// The autopilot's run for at most `steps` steps: what it gave, and where the player went.
void pilotRun(SimLevel& level, long steps, std::vector<StepInputs>& inputs, std::vector<Pose>& poses)
{
    Autopilot pilot(level);
    while (level.steps < steps && !level.won) {
        const PilotStep p = pilot.step();
        level.play({p.keys, p.jump ? 1 : 0, p.motion, glm::vec2(0.0f)});
        inputs.push_back(level.lastInputs);
        poses.push_back({level.eye, level.heading});
    }
}

}  // namespace

// Seeds whose levels the autopilot has always won, and the times it took
// (what the playtest says of them; a ghost recorded on 13 by release 0.1
// still verifies to its 51.9 s).
TEST(SimLevel, TheAutopilotWinsTheseSeedsInTheirTimes)
{
    const struct {
        unsigned seed;
        const char* time;
    } cases[] = {{1, "64.6"}, {4, "58.6"}, {13, "51.9"}, {23, "54.3"}};
    for (const auto& c : cases) {
        const RunSummary run = autopilotRun(c.seed, 180 * 60, shippedModels());
        EXPECT_TRUE(run.won) << "seed " << c.seed;
        EXPECT_EQ(seconds(run.steps), c.time) << "seed " << c.seed;
    }
}

// Every level of the table builds whole: five bodies in their order, six
// tower copies on the terrain, the walls, the box and pyramid where they go;
// the same seed twice gives the same level bit for bit, another seed another.
TEST(SimLevel, BuildsTheSameLevelFromTheSameSeed)
{
    std::vector<uint64_t> sums;
    for (const unsigned seed : {3u, 7u, 13u, 57u}) {
        SimLevel level(seed, shippedModels());
        ASSERT_EQ(level.bodies.all().size(), 5u) << seed;
        EXPECT_EQ(level.bodies.all()[0], level.terrainBody);
        EXPECT_EQ(level.bodies.all()[1], level.box);
        EXPECT_EQ(level.bodies.all()[2], level.player);
        EXPECT_EQ(level.bodies.all()[3], level.pyramid);
        EXPECT_EQ(level.bodies.all()[4], level.towers);
        EXPECT_EQ(level.heights[0], kWallHeight);
        EXPECT_EQ(level.heights[kTerrainSamples - 1], kWallHeight);
        EXPECT_EQ(level.terrainShades.size(), static_cast<size_t>(kDrawnCells * kDrawnCells));
        ASSERT_EQ(level.towerCopies.size(), 6u);
        for (const TowerPlacement& t : level.towerCopies) {
            const float above = t.position.y - level.heightAt(glm::vec2(t.position.x, t.position.z));
            EXPECT_NEAR(above, std::round(above), 1e-3f);
            EXPECT_TRUE(above >= -10 && above <= 50) << above;
            EXPECT_TRUE(t.grey >= 0.7f && t.grey <= 0.8f) << t.grey;
        }
        const float h = level.heightAt(glm::vec2(kStartX, kStartZ));
        EXPECT_EQ(level.playerCentre(), glm::vec3(kStartX, h + 24, kStartZ));
        EXPECT_EQ(level.playerCentre(), level.firstTower.position + glm::vec3(0, 51, 0));
        EXPECT_EQ(toGlmOrigin(level.box), glm::vec3(23, h + 28, -32));
        EXPECT_EQ(toGlmOrigin(level.pyramid), level.pyramidPosition);
        EXPECT_EQ(level.eye, kEyeBeforeStart);

        const uint64_t sum = levelChecksum(level);
        EXPECT_EQ(levelChecksum(SimLevel(seed, shippedModels())), sum) << seed;
        for (const uint64_t other : sums)
            EXPECT_NE(other, sum) << seed;
        sums.push_back(sum);
    }
}

// The autopilot plays with a player's inputs only: what reached each step,
// replayed alone on a fresh level and on the used level restarted, reaches
// the same positions and headings, bit for bit.
TEST(SimLevel, RecordedInputsReplayToTheSamePositions)
{
    int jumps = 0;
    for (const unsigned seed : {3u, 13u}) {
        SimLevel level(seed, shippedModels());
        std::vector<StepInputs> inputs;
        std::vector<Pose> poses;
        pilotRun(level, 120 * 60, inputs, poses);  // to its winning jump
        ASSERT_TRUE(level.won) << seed;
        int turns = 0, walking = 0;
        for (const StepInputs& s : inputs) {
            jumps += s.spacePresses;
            turns += s.motion.x != 0.0f ? 1 : 0;
            walking += s.keys != 0 ? 1 : 0;
        }
        ASSERT_GT(turns, 0) << seed;  // walking and turning to replay
        ASSERT_GT(walking, 0) << seed;

        SimLevel fresh(seed, shippedModels());
        level.restart();
        EXPECT_EQ(level.steps, 0);
        EXPECT_EQ(level.eye, kEyeBeforeStart);
        EXPECT_FALSE(level.won);
        for (SimLevel* replayed : {&fresh, &level})
            for (size_t i = 0; i < inputs.size(); ++i) {
                replayed->play(inputs[i]);
                ASSERT_EQ(replayed->eye, poses[i].eye) << "seed " << seed << " step " << i;
                ASSERT_EQ(replayed->heading, poses[i].heading) << "seed " << seed << " step " << i;
                ASSERT_EQ(replayed->won, i + 1 == inputs.size()) << "seed " << seed << " step " << i;
            }
        EXPECT_EQ(autopilotRun(seed, 600, shippedModels()).checksum,
                  autopilotRun(seed, 600, shippedModels()).checksum);
    }
    EXPECT_GT(jumps, 0);  // and jumps (seed 3's run has them)
}

// One step's inputs as they reached it: keys only as the walking keys' bits,
// presses counted even in the air, motion recorded as fed in.
TEST(SimLevel, AStepRecordsWhatReachedIt)
{
    SimLevel level(7, shippedModels());
    const unsigned walking = 1u << kKeyW | 1u << kKeyD;
    level.play({walking | 1u << 5, 2, glm::vec2(3.5f, -1.0f), glm::vec2(0.0f)});
    EXPECT_EQ(level.lastInputs.keys, walking);
    EXPECT_EQ(level.lastInputs.spacePresses, 2);
    EXPECT_EQ(level.lastInputs.motion, glm::vec2(3.5f, -1.0f));
    EXPECT_EQ(level.lastInputs.walk, glm::vec2(0.0f));
    EXPECT_EQ(level.steps, 1);
    EXPECT_FALSE(level.jumping);  // in the air at the start: no take-off
    level.play({});
    EXPECT_EQ(level.lastInputs.keys, 0u);
    EXPECT_EQ(level.lastInputs.spacePresses, 0);
}
