// SPDX-License-Identifier: GPL-3.0-or-later
// The 3D layer at each quality, as allocated and as seen in the window.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "gui/handler.h"
#include "gui/scenetarget.h"
#include "gui/widgets/text.h"
#include "support/gl_context.h"
#include "support/quad.h"

namespace {

const glm::vec4 kSky(0.0f, 0.6f, 1.0f, 1.0f);
const Rgba kSkyPixel{0, 153, 255, 255};
// Channels of whole 255ths: exact on any driver, whatever its rounding.
const glm::vec4 kGround(0.8f, 0.8f, 0.2f, 1.0f);
const Rgba kGroundPixel{204, 204, 51, 255};

struct Quality {
    int samples, percent;
};

std::string describe(Quality q)
{
    return std::to_string(q.samples) + " samples at " + std::to_string(q.percent) + " %";
}

// The window as it will be shown, rows from the bottom. Read through a
// resolving blit: reading a multisampled window straight gives one sample
// of each pixel on some drivers (llvmpipe), hiding its antialiasing.
struct Picture {
    static constexpr int kWidth = 1000, kHeight = 500;
    std::vector<Rgba> pixels;

    static Picture ofWindow()
    {
        const std::vector<uint8_t> bytes = resolvedWindow(kWidth, kHeight);
        Picture p;
        p.pixels.resize(static_cast<size_t>(kWidth * kHeight));
        std::memcpy(p.pixels.data(), bytes.data(), bytes.size());
        return p;
    }

    Rgba at(int x, int y) const { return pixels[static_cast<size_t>(y * kWidth + x)]; }

    std::vector<Rgba> box(int x, int y, int w, int h) const
    {
        std::vector<Rgba> out;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                out.push_back(at(i, j));
        return out;
    }
};

bool groundSide(const Rgba& p)
{
    return p[0] > 102;  // the sky has no red, the ground 204
}

// Where the ground starts along a row or a column, scanning from 0.
int firstGround(const std::vector<Rgba>& line)
{
    for (size_t i = 0; i < line.size(); ++i)
        if (groundSide(line[i]))
            return static_cast<int>(i);
    return -1;
}

// Pixels that are neither exact sky nor exact ground.
int blends(const std::vector<Rgba>& pixels)
{
    int n = 0;
    for (const Rgba& p : pixels)
        n += p != kSkyPixel && p != kGroundPixel;
    return n;
}

GLint textureSize(GLuint texture, GLenum which)
{
    GLint size = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &size);
    glBindTexture(GL_TEXTURE_2D, 0);
    return size;
}

// A flat "ground" quad 10 units ahead in a perspective 3D layer, over a sky
// backdrop: its lower-left corner lies left of and below the window's centre,
// at no whole pixel, and it reaches past the top-right corner. A picture
// flipped or shifted on its way through a target puts its edges elsewhere.
class SceneTargets : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // The plain program: flat colours come out exact, unlit.
        RenderLayer scene = gHandler.layers[3];
        scene.perspective = true;
        scene.depthTest = true;
        scene.blend = false;
        scene.scalable = true;
        scene.view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -10.0f));
        gHandler.layers[2] = scene;
        gHandler.layerElements[2].push_back(&ground);
        gHandler.backdrop = kSky;
    }

    void TearDown() override
    {
        gHandler.sceneSamples = 4;
        gHandler.sceneScalePercent = 100;
        gHandler.backdrop = glm::vec4(0.0f);
        RendererTest::TearDown();
    }

    Picture drawAt(Quality q)
    {
        gHandler.sceneSamples = q.samples;
        gHandler.sceneScalePercent = q.percent;
        frame();
        return Picture::ofWindow();
    }

    // Where the ground's left edge crosses row 300, and its bottom edge column 700.
    static glm::ivec2 groundCorner(const Picture& p)
    {
        return {firstGround(p.box(0, 300, 1000, 1)), firstGround(p.box(700, 0, 1, 500))};
    }

    TestQuad ground{-2.0f, -3.0f, 30.0f, 30.0f, kGround};
};

}  // namespace

TEST_F(SceneTargets, EachQualityIsAllocatedAtItsSizeAndSamples)
{
    ASSERT_EQ(gHandler.windowSamples, 4) << "the test window is made with 4 samples, as the game's";
    // What the driver gives for 2 (a software renderer offers 4 alone).
    const int two = SceneTarget::samplesFor(2);
    ASSERT_TRUE(two == 2 || two == 4) << two;
    struct Case {
        Quality quality;
        bool offscreen;
        int samplesGot, width, height;
    };
    // In an order that changes one thing at a time and then several: each
    // frame must give the target what that frame asks.
    const std::vector<Case> cases = {
        {{4, 100}, false, 4, 1000, 500}, {{4, 75}, true, 4, 750, 375}, {{4, 50}, true, 4, 500, 250},
        {{2, 50}, true, two, 500, 250},  {{2, 75}, true, two, 750, 375}, {{2, 100}, two != 4, two, 1000, 500},
        {{0, 100}, false, 0, 1000, 500}, {{0, 75}, true, 0, 750, 375},   {{0, 50}, true, 0, 500, 250},
        {{4, 50}, true, 4, 500, 250},    {{0, 75}, true, 0, 750, 375},   {{4, 100}, false, 4, 1000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.quality));
        drawAt(c.quality);
        const SceneQualityInUse used = gHandler.sceneInUse();
        EXPECT_EQ(used.samples, c.samplesGot);
        EXPECT_EQ(used.scalePercent, c.offscreen ? c.quality.percent : 100);
        if (!c.offscreen)
            continue;
        const SceneTarget& target = gHandler.sceneTargetUsed();
        EXPECT_EQ(target.samplesGot(), c.samplesGot);
        EXPECT_EQ(target.width(), c.width);
        EXPECT_EQ(target.height(), c.height);
        // What the window is composited from really has that size.
        EXPECT_EQ(textureSize(target.texture(), GL_TEXTURE_WIDTH), c.width);
        EXPECT_EQ(textureSize(target.texture(), GL_TEXTURE_HEIGHT), c.height);
    }
}

TEST_F(SceneTargets, AScaledSceneFillsTheWindowWhereTheFullOneDoes)
{
    const glm::ivec2 full = groundCorner(drawAt({4, 100}));
    // The quad's corner lies near (379.3, 68.9).
    ASSERT_NEAR(full.x, 380, 2);
    ASSERT_NEAR(full.y, 69, 2);
    for (Quality q : {Quality{4, 75}, Quality{4, 50}, Quality{2, 50}, Quality{0, 75}, Quality{0, 50}}) {
        SCOPED_TRACE(describe(q));
        const Picture p = drawAt(q);
        const glm::ivec2 scaled = groundCorner(p);
        EXPECT_NEAR(scaled.x, full.x, 2);
        EXPECT_NEAR(scaled.y, full.y, 2);
        // The whole window is covered, to the last row and column, in exact colours away from the edges.
        EXPECT_EQ(p.at(0, 0), kSkyPixel);
        EXPECT_EQ(p.at(0, 499), kSkyPixel);
        EXPECT_EQ(p.at(999, 0), kSkyPixel);
        EXPECT_EQ(p.at(999, 499), kGroundPixel);
        EXPECT_EQ(p.at(370, 300), kSkyPixel);
        EXPECT_EQ(p.at(700, 250), kGroundPixel);
    }
}

TEST_F(SceneTargets, TheLayerAboveIsDrawnAtFullResolutionOverAnyScale)
{
    // An opaque panel across the ground's edge, and text over the ground.
    TestQuad panel(350.0f, 200.0f, 70.0f, 60.0f, glm::vec4(0.6f, 0.2f, 0.2f, 1.0f));
    GText caption(0);
    caption.setText("SEED 17");
    caption.scale = 2.0f;
    caption.color = glm::vec4(1.0f);
    caption.position = glm::vec3(600.0f, 300.0f, 0.0f);
    caption.layoutGlyphs(false);
    ASSERT_GT(caption.width, 50.0f);
    gHandler.layerElements[3] = {&panel, &caption};
    const auto twoD = [&](const Picture& p) {
        return std::make_pair(p.box(350, 200, 70, 60), p.box(600, 300, static_cast<int>(caption.width), 16));
    };
    const auto full = twoD(drawAt({4, 100}));
    int white = 0;
    for (const Rgba& p : full.second)
        white += p == Rgba{255, 255, 255, 255};
    ASSERT_GT(white, 100) << "the caption's glyphs are drawn";
    for (Quality q : {Quality{4, 50}, Quality{0, 75}, Quality{2, 100}}) {
        SCOPED_TRACE(describe(q));
        const auto scaled = twoD(drawAt(q));
        EXPECT_TRUE(scaled.first == full.first) << "the panel";
        EXPECT_TRUE(scaled.second == full.second) << "the caption";
    }
}

TEST_F(SceneTargets, SkyIsExactAndWhatIsBelowTheSceneShowsThrough)
{
    for (Quality q : {Quality{4, 50}, Quality{2, 75}, Quality{0, 50}}) {
        SCOPED_TRACE(describe(q));
        const Picture p = drawAt(q);
        EXPECT_EQ(p.at(0, 0), kSkyPixel);
        EXPECT_EQ(p.at(200, 400), kSkyPixel);
        EXPECT_EQ(p.at(370, 100), kSkyPixel);
    }
    // Something drawn under the scene: the target starts transparent, and the
    // sky still comes from the window's own clear.
    TestQuad below(0.0f, 0.0f, 100.0f, 50.0f, glm::vec4(0.6f, 0.2f, 0.2f, 1.0f));
    gHandler.layerElements[1].push_back(&below);
    for (Quality q : {Quality{4, 50}, Quality{0, 75}}) {
        SCOPED_TRACE(describe(q) + " over a layer below");
        const Picture p = drawAt(q);
        EXPECT_EQ(p.at(50, 25), (Rgba{153, 51, 51, 255}));
        EXPECT_EQ(p.at(200, 25), kSkyPixel);
        EXPECT_EQ(p.at(200, 400), kSkyPixel);
        EXPECT_EQ(p.at(700, 250), kGroundPixel);
    }
}

TEST_F(SceneTargets, AResizeReallocatesTheTarget)
{
    const glm::ivec2 before = groundCorner(drawAt({0, 50}));
    gHandler.resize(800, 600);
    frame();
    const SceneTarget& target = gHandler.sceneTargetUsed();
    EXPECT_EQ(target.width(), 400);
    EXPECT_EQ(target.height(), 300);
    EXPECT_EQ(textureSize(target.texture(), GL_TEXTURE_WIDTH), 400);
    EXPECT_EQ(textureSize(target.texture(), GL_TEXTURE_HEIGHT), 300);
    gHandler.resize(1000, 500);
    const glm::ivec2 after = groundCorner(drawAt({0, 50}));
    EXPECT_EQ(textureSize(target.texture(), GL_TEXTURE_WIDTH), 500);
    EXPECT_EQ(textureSize(target.texture(), GL_TEXTURE_HEIGHT), 250);
    EXPECT_EQ(after, before);
}

TEST_F(SceneTargets, OneSampleLeavesNoBlendAtEdgesAndFourDoes)
{
    // Turned a little: slanted edges cross pixels at every fraction, so any
    // sample pattern covers some pixels in part.
    gHandler.layers[2].view = glm::rotate(gHandler.layers[2].view, 0.1f, glm::vec3(0.0f, 0.0f, 1.0f));
    struct Case {
        Quality quality;
        bool blended;
    };
    for (const Case& c : {Case{{4, 100}, true}, Case{{0, 100}, false}, Case{{4, 50}, true}, Case{{0, 50}, false},
                          Case{{4, 75}, true}, Case{{0, 75}, false}}) {
        SCOPED_TRACE(describe(c.quality));
        const Picture p = drawAt(c.quality);
        // The sky and the ground both fill much of the window; only edges can blend.
        EXPECT_GT(std::count(p.pixels.begin(), p.pixels.end(), kSkyPixel), 50000);
        EXPECT_GT(std::count(p.pixels.begin(), p.pixels.end(), kGroundPixel), 50000);
        const int blended = blends(p.pixels);
        if (c.blended)
            EXPECT_GT(blended, 200);
        else
            EXPECT_EQ(blended, 0);
    }
}
