// SPDX-License-Identifier: GPL-3.0-or-later
// Another player walking steadily is seen walking steadily: over a perfect
// path and over bad ones, it neither stops nor leaps, and is not drawn far
// behind. Measured on a simulated clock (support/remote_motion.h), so every
// figure here is the same on every run and machine.
#include <gtest/gtest.h>

#include <string>

#include "support/remote_motion.h"

namespace {

struct Link {
    const char* what;
    LossyPath path;
    double largestLag;  // seconds the walker may be drawn behind
};

const Link kLinks[] = {
    {"perfect", {}, 0.1},
    {"60 +- 20 ms, 2 % lost", {0.02, 0.06, 0.02, 0.0, 0.1, 0.0}, 0.25},
    {"150 +- 50 ms, 5 % lost", {0.05, 0.15, 0.05, 0.0, 0.1, 0.0}, 0.45},
    {"150 +- 50 ms, 5 % lost, 2 % doubled, 2 % held back", {0.05, 0.15, 0.05, 0.02, 0.1, 0.02}, 0.45},
};

}  // namespace

TEST(RemoteMotion, AWalkerIsSeenWalkingSteadily)
{
    for (const Link& link : kLinks)
        for (uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(link.what) + ", seed " + std::to_string(seed));
            const MotionFigures f = watchWalker(link.path, seed, Drawing::Stamped);
            ASSERT_GT(f.frames, 3000);
            EXPECT_LE(f.still, 0.02);
            EXPECT_LE(f.largestStep, 2.0);
            EXPECT_LE(f.largestLag, link.largestLag);
            EXPECT_GT(f.meanLag, 0.0) << "drawn behind, never ahead of the walker";
            // Mostly drawn between states heard: the delay holds the jitter,
            // and only losses are bridged by going on along the motion.
            EXPECT_LE(f.guessed, 2.0 * link.path.loss + 0.02);
        }
}

// The walker's own steps cross a bad path to the host as well, so its run
// there moves on unevenly: drawn by the run's steps, that does not show
// either. Both paths' jitter is more than the delay holds, so more frames
// are bridged along the motion than above.
TEST(RemoteMotion, TheWalkersOwnPathToTheHostDoesNotShow)
{
    for (const Link& link : kLinks)
        for (uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(link.what) + ", seed " + std::to_string(seed));
            const MotionFigures f = watchWalker(link.path, seed, Drawing::Stamped, 60.0, link.path);
            ASSERT_GT(f.frames, 3000);
            EXPECT_LE(f.still, 0.02);
            EXPECT_LE(f.largestStep, 2.0);
            EXPECT_LE(f.largestLag, 2.0 * link.largestLag);
            EXPECT_GT(f.meanLag, 0.0);
        }
}

// The harness sees what players saw before: drawn as the pictures arrived,
// the walker stood in many frames and leapt in others.
TEST(RemoteMotion, DrawnOnArrivalItStoodAndLeapt)
{
    const MotionFigures perfect = watchWalker(kLinks[0].path, 1, Drawing::OnArrival);
    EXPECT_LE(perfect.still, 0.02) << "a perfect path was smooth already";
    EXPECT_LE(perfect.largestStep, 2.0);
    const MotionFigures bad = watchWalker(kLinks[2].path, 1, Drawing::OnArrival);
    EXPECT_GT(bad.still, 0.2);
    EXPECT_GT(bad.largestStep, 4.0);
}
