// SPDX-License-Identifier: GPL-3.0-or-later
// AUTO render scale, fed the frame times a machine would show: a part of
// each frame that no scale changes, and a part that follows the pixels drawn.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/files/settings.h"
#include "game/play/renderscale.h"
#include "game/play/scenequality.h"
#include "gui/handler.h"

namespace {

// A stretch of play: frames cost fixedMs + pixelMs x (scale / 100)^2.
struct Load {
    double seconds;
    double fixedMs;
    double pixelMs;
    bool levelStart = false;  // the stretch opens a new level
    std::vector<double> firstFrames = {};  // the level's first frames, as measured
};

struct Change {
    double atMs;
    int to;
};

struct Played {
    std::vector<Change> changes;
    int scale = 100;
};

Played play(const std::vector<Load>& loads)
{
    RenderScaleController auto_;
    Played run;
    double now = 0.0;
    const auto feed = [&](double ms) {
        now += ms;
        const int s = auto_.frame(ms);
        if (s != run.scale)
            run.changes.push_back({now, s});
        run.scale = s;
    };
    for (const Load& load : loads) {
        const double end = now + load.seconds * 1000.0;
        if (load.levelStart)
            auto_.levelStarted();
        for (double ms : load.firstFrames)
            feed(ms);
        while (now < end) {
            const double s = run.scale / 100.0;
            feed(load.fixedMs + load.pixelMs * s * s);
        }
    }
    return run;
}

std::string describe(const Played& run)
{
    std::string text;
    for (const Change& c : run.changes)
        text += std::to_string(static_cast<int>(c.atMs)) + " ms: " + std::to_string(c.to) + " %; ";
    return text.empty() ? "no change" : text;
}

}  // namespace

TEST(RenderScale, HoldsTheStepWithoutFlickering)
{
    const struct {
        const char* name;
        std::vector<Load> loads;
        std::vector<int> steps;  // the scales it goes through, in order
    } cases[] = {
        {"light: stays at 100 %", {{10, 2, 6}}, {}},
        {"between the limits: stays", {{10, 2, 11}}, {}},
        {"16 ms at 100 %: one step down", {{10, 2, 14}}, {75}},
        // 9.9 ms at 75 % is under the limit to go up, but 100 % cost 16 ms.
        {"never back to a step that was too slow", {{30, 2, 14}}, {75}},
        {"heavy: down to 50 % and no lower", {{10, 2, 40}}, {75, 50}},
        {"slow whatever the scale: the floor", {{10, 20, 10}}, {75, 50}},
        {"recovers when the view gets lighter", {{5, 2, 40}, {10, 2, 6}}, {75, 50, 75, 100}},
        {"a partial recovery stops where it fits", {{5, 2, 40}, {10, 2, 16}}, {75, 50, 75}},
        {"slower again after recovering", {{5, 2, 14}, {5, 2, 5}, {5, 2, 40}}, {75, 100, 75, 50}},
        // Shaders compile in the first frames: a quarter second each, then
        // the level is light.
        {"a level's first frames are not held against it",
         {{10, 2, 6, true, {240, 240, 240, 120, 60, 30, 30, 20, 20, 16}}}, {}},
        {"nor a second level's", {{5, 2, 6}, {5, 2, 6, true, std::vector<double>(10, 200.0)}}, {}},
        {"a stalled frame is no reason to drop", {{2, 2, 6, false, {}}, {5, 2, 6, false, {5000}}}, {}},
        // The cost is not in the pixels: 75 % saves 1 %, and only blurs.
        {"a step that saves nothing is taken back, not retried", {{10, 20, 0.5}}, {75, 100}},
        {"saving enough, it goes on down", {{10, 20, 10}}, {75, 50}},
        {"a new level tries the step again", {{5, 20, 0.5}, {5, 20, 0.5, true}}, {75, 100, 75, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Played run = play(c.loads);
        std::vector<int> steps;
        for (const Change& change : run.changes)
            steps.push_back(change.to);
        EXPECT_EQ(steps, c.steps) << describe(run);
        for (size_t i = 1; i < run.changes.size(); ++i)
            EXPECT_GE(run.changes[i].atMs - run.changes[i - 1].atMs, RenderScaleController::kWindowMs)
                << describe(run);
    }
}

TEST(RenderScale, JudgesTheMedianNotTheWorstFrame)
{
    RenderScaleController auto_;
    auto_.levelStarted();
    // A 100 ms hitch every fourth frame: the median is still 8 ms.
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(auto_.frame(i % 4 == 3 ? 100.0 : 8.0), 100) << "frame " << i;
    for (int i = 0; i < 100; ++i)
        auto_.frame(8.0);
    // Then every frame is slow: down once they are most of the last half
    // second's (over 18 of them against 8 ms frames), and not before.
    double slow = 0.0;
    while (auto_.frame(20.0) == 100 && slow < 2000.0)
        slow += 20.0;
    EXPECT_EQ(auto_.scale(), 75);
    EXPECT_GE(slow, 18 * 20.0);
    EXPECT_LE(slow, RenderScaleController::kWindowMs);
}

TEST(RenderScale, ALevelStartDoesNotForgetTheScale)
{
    RenderScaleController auto_;
    for (int i = 0; i < 100; ++i)
        auto_.frame(2.0 + 40.0 * (auto_.scale() / 100.0) * (auto_.scale() / 100.0));
    const int reached = auto_.scale();
    ASSERT_LT(reached, 100);
    auto_.levelStarted();
    for (int i = 0; i < RenderScaleController::kSettleFrames; ++i)
        EXPECT_EQ(auto_.frame(500.0), reached);
}

TEST(SceneQuality, TheSettingsChooseAndAutoFollowsTheFrames)
{
    const Settings kept = gSettings;
    const int keptSamples = gHandler.sceneSamples, keptScale = gHandler.sceneScalePercent;
    SceneQuality quality;
    quality.levelStarted();
    // Far too slow, most of it in the pixels: AUTO goes to its floor.
    for (int i = 0; i < 200; ++i)
        quality.levelFrame(2.0 + 60.0 * (quality.autoScale() / 100.0) * (quality.autoScale() / 100.0));
    ASSERT_EQ(quality.autoScale(), 50);
    const struct {
        int antialiasing, renderScale;
        int samples, scale;  // what the next frame is drawn at
    } cases[] = {
        {4, kAutoRenderScale, 4, 50}, {0, kAutoRenderScale, 0, 50}, {2, 100, 2, 100},
        {4, 75, 4, 75},  // a fixed scale is kept however slow the frames
        {0, 50, 0, 50},
    };
    for (const auto& c : cases) {
        gSettings.antialiasing = c.antialiasing;
        gSettings.renderScale = c.renderScale;
        quality.apply(gHandler);
        EXPECT_EQ(gHandler.sceneSamples, c.samples) << c.antialiasing << " " << c.renderScale;
        EXPECT_EQ(gHandler.sceneScalePercent, c.scale) << c.antialiasing << " " << c.renderScale;
    }
    gSettings = kept;
    gHandler.sceneSamples = keptSamples;
    gHandler.sceneScalePercent = keptScale;
}

// A first start (no antialiasing in the settings) takes OFF on a software
// renderer and 4X on another, and keeps it as chosen; one the settings name
// is never changed, whatever the renderer.
TEST(SceneQuality, AFirstStartChoosesByTheRendererAndAChosenOneIsKept)
{
    const struct {
        const char* renderer;
        bool chosen;
        int antialiasing;  // in the settings before
        int after;
        const char* said;  // a part of the line said; empty: none
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false, 4, 0, "draws in software: ANTIALIASING starts OFF"},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false, 4, 4, "ANTIALIASING starts at 4X"},
        {"", false, 4, 4, "The renderer unknown is not a software one"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true, 4, 4, ""},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true, 2, 2, ""},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", true, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.renderer) + (c.chosen ? ", chosen" : ""));
        Settings s;
        s.antialiasing = c.antialiasing;
        s.antialiasingChosen = c.chosen;
        const std::string line = chooseAntialiasingByRenderer(s, c.renderer);
        EXPECT_EQ(s.antialiasing, c.after);
        EXPECT_TRUE(s.antialiasingChosen);
        if (*c.said) {
            EXPECT_NE(line.find(c.said), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
        } else {
            EXPECT_EQ(line, "");
        }
    }
}

TEST(SceneQuality, OnlyTheCountsTheDriverGivesAreOffered)
{
    const struct {
        const char* driver;
        int (*given)(int);
        std::vector<int> offered;
    } cases[] = {
        {"every count", [](int n) { return n; }, {4, 2, 0}},
        {"a software renderer: 4 for 2", [](int n) { return n > 1 ? 4 : 0; }, {4, 0}},
        {"8 at least", [](int n) { return n > 1 ? 8 : 0; }, {0}},
        {"none", [](int) { return 0; }, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offeredAntialiasing(c.given), c.offered) << c.driver;
}
