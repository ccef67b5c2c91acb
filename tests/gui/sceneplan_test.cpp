// SPDX-License-Identifier: GPL-3.0-or-later
// Where the 3D layer goes for each quality, decided without a GL context.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/scenetarget.h"

namespace {

struct PlanCase {
    int windowSamples, samples, percent;
    bool offscreen, multisampleOff;
    int width, height;  // for a 1000 x 500 window
};

std::string describe(const PlanCase& c)
{
    return "window " + std::to_string(c.windowSamples) + " samples, asked " + std::to_string(c.samples) + " at " +
           std::to_string(c.percent) + " %";
}

}  // namespace

TEST(ScenePlan, EachQualityOnAFourSampleAndAOneSampleWindow)
{
    const std::vector<PlanCase> cases = {
        // A window of 4 samples serves 4 at 100 % itself, and one sample
        // with multisampling off; any other ask is off screen.
        {4, 4, 100, false, false, 1000, 500},
        {4, 4, 75, true, false, 750, 375},
        {4, 4, 50, true, false, 500, 250},
        {4, 2, 100, true, false, 1000, 500},
        {4, 2, 75, true, false, 750, 375},
        {4, 2, 50, true, false, 500, 250},
        {4, 0, 100, false, true, 1000, 500},
        {4, 0, 75, true, false, 750, 375},
        {4, 0, 50, true, false, 500, 250},
        // A window of one sample (reported as 0 or 1): only one sample at
        // 100 % is its own, and it has no multisampling to turn off.
        {0, 4, 100, true, false, 1000, 500},
        {0, 4, 75, true, false, 750, 375},
        {0, 4, 50, true, false, 500, 250},
        {0, 2, 100, true, false, 1000, 500},
        {0, 2, 75, true, false, 750, 375},
        {0, 2, 50, true, false, 500, 250},
        {0, 0, 100, false, false, 1000, 500},
        {1, 0, 100, false, false, 1000, 500},
        {0, 0, 75, true, false, 750, 375},
        {0, 0, 50, true, false, 500, 250},
        // Asked for one sample as 1: the same as 0.
        {4, 1, 100, false, true, 1000, 500},
        {1, 1, 100, false, false, 1000, 500},
    };
    for (const PlanCase& c : cases) {
        const SceneTargetPlan plan = planSceneTarget(1000, 500, c.windowSamples, c.samples, c.percent);
        SCOPED_TRACE(describe(c));
        EXPECT_EQ(plan.offscreen, c.offscreen);
        EXPECT_EQ(plan.multisampleOff, c.multisampleOff);
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
        if (plan.offscreen) {
            EXPECT_EQ(plan.samples > 1 ? plan.samples : 0, c.samples > 1 ? c.samples : 0);
        }
    }
}

TEST(ScenePlan, ScaledSizesRoundAndNeverReachZero)
{
    struct SizeCase {
        int width, height, percent, wantWidth, wantHeight;
    };
    const std::vector<SizeCase> cases = {
        {1001, 501, 75, 751, 376},  // 750.75 x 375.75: rounded, not cut
        {1001, 501, 50, 501, 251},  // halves round up
        {999, 333, 75, 749, 250},   // 749.25 x 249.75
        {1280, 1024, 75, 960, 768},
        {1, 1, 50, 1, 1},  // half a pixel: one, never an empty target
        {1, 1, 75, 1, 1},
        {3, 1, 50, 2, 1},
        {0, 0, 50, 1, 1},  // a window with no area yet still gets a usable target
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.percent));
        const SceneTargetPlan plan = planSceneTarget(c.width, c.height, 4, 4, c.percent);
        EXPECT_TRUE(plan.offscreen);
        EXPECT_EQ(plan.width, c.wantWidth);
        EXPECT_EQ(plan.height, c.wantHeight);
    }
}

TEST(ScenePlan, PlansDifferWhenAnythingTheTargetIsMadeOfDiffers)
{
    // prepare() reallocates only on a different plan: a resize must count.
    const SceneTargetPlan base = planSceneTarget(1000, 500, 4, 0, 50);
    EXPECT_EQ(base, planSceneTarget(1000, 500, 4, 0, 50));
    EXPECT_NE(base, planSceneTarget(1002, 500, 4, 0, 50));
    EXPECT_NE(base, planSceneTarget(1000, 498, 4, 0, 50));
    EXPECT_NE(base, planSceneTarget(1000, 500, 4, 4, 50));
    EXPECT_NE(base, planSceneTarget(1000, 500, 4, 0, 75));
}

TEST(OfferedSamples, TheSmallestOfferedAtOrAboveTheAskElseTheLargest)
{
    const int llvmpipe[] = {4};
    // Drivers list their counts largest first.
    const int several[] = {8, 4, 2};
    struct OfferCase {
        const int* offered;
        int count;
        int asked, want;
        const char* what;
    };
    const std::vector<OfferCase> cases = {
        {llvmpipe, 1, 0, 0, "one sample needs no multisampling"},
        {llvmpipe, 1, 1, 0, "1 is one sample too"},
        {llvmpipe, 1, 2, 4, "2 rounds up to the only count offered"},
        {llvmpipe, 1, 4, 4, "offered as asked"},
        {llvmpipe, 1, 8, 4, "above every count: the largest"},
        {several, 3, 0, 0, "one sample"},
        {several, 3, 2, 2, "offered as asked, though listed last"},
        {several, 3, 3, 4, "the nearest above, not the first listed above"},
        {several, 3, 4, 4, "offered as asked"},
        {several, 3, 8, 8, "the largest as asked"},
        {several, 3, 16, 8, "above every count: the largest"},
        {nullptr, 0, 0, 0, "none known: one sample"},
        {nullptr, 0, 2, 2, "none known: taken as offered"},
        {nullptr, 0, 4, 4, "none known: taken as offered"},
    };
    for (const OfferCase& c : cases)
        EXPECT_EQ(offeredSamples(c.asked, c.offered, c.count), c.want) << c.what << " (asked " << c.asked << ")";
}
