// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <fstream>
#include <string>

#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include "gui/handler.h"
#include "support/gl_context.h"
#include "support/quad.h"

namespace {

class Renderer : public RendererTest {
protected:
    // A 16 x 8 image of two 8 x 8 tiles: left red, right green, each with a
    // white top row, so order and flip are both visible.
    std::string writeTwoTileImage()
    {
        sf::Image image;
        image.create(16, 8, sf::Color(255, 0, 0));
        for (unsigned x = 8; x < 16; ++x)
            for (unsigned y = 0; y < 8; ++y)
                image.setPixel(x, y, sf::Color(0, 255, 0));
        for (unsigned x = 0; x < 16; ++x)
            image.setPixel(x, 0, sf::Color(255, 255, 255));
        const std::string path = "/tmp/quorrel-two-tiles.png";
        image.saveToFile(path);
        return path;
    }
};

Rgba rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return {r, g, b, 255};
}

}  // namespace

TEST_F(Renderer, FlatQuadLandsInPixelsWithYUpAndLayerScale)
{
    TestQuad quad(100, 50, 40, 20, glm::vec4(1, 0.5f, 0, 1));
    gHandler.layerElements[1].push_back(&quad);
    frame();
    EXPECT_EQ(readPixel(120, 60), rgb(255, 128, 0));
    EXPECT_EQ(readPixel(101, 51), rgb(255, 128, 0));
    EXPECT_EQ(readPixel(99, 60)[0], 0);   // left of it
    EXPECT_EQ(readPixel(120, 71)[0], 0);  // above it (y grows upward)

    gHandler.layers[1].scale = 2.0f;  // two pixels per unit
    frame();
    EXPECT_EQ(readPixel(279, 139), rgb(255, 128, 0));
    EXPECT_EQ(readPixel(120, 60)[0], 0);
}

TEST_F(Renderer, TilesAreOrderedAndEachFlipped)
{
    const int slot = gHandler.allocateTextureSlot();
    ASSERT_GE(slot, 2);  // 0 and 1 are reserved
    gHandler.loadTextureArray(slot, writeTwoTileImage(), 8, 8);
    TestQuad left(0, 0, 80, 80, glm::vec4(1)), right(100, 0, 80, 80, glm::vec4(1));
    left.slot = right.slot = slot;
    right.layer = 1;
    gHandler.layerElements[3].push_back(&left);
    gHandler.layerElements[3].push_back(&right);
    frame();
    EXPECT_EQ(readPixel(40, 5), rgb(255, 0, 0));        // layer 0 is the left tile
    EXPECT_EQ(readPixel(40, 75), rgb(255, 255, 255));   // its top image row is its highest row
    EXPECT_EQ(readPixel(140, 5), rgb(0, 255, 0));       // layer 1 is the right tile
    EXPECT_EQ(readPixel(140, 75), rgb(255, 255, 255));

    // Tile size 0: the whole image as one flipped layer.
    gHandler.loadTextureArray(slot, writeTwoTileImage(), 0, 0);
    right.layer = 0;
    frame();
    EXPECT_EQ(readPixel(170, 5), rgb(0, 255, 0));
    EXPECT_EQ(readPixel(170, 75), rgb(255, 255, 255));
    EXPECT_EQ(readPixel(110, 40), rgb(255, 0, 0));
}

TEST_F(Renderer, FontTileShowsGlyph)
{
    // Tile 33 of the font is "A": its crossbar and its hollow middle.
    TestQuad glyph(0, 0, 80, 80, glm::vec4(1, 1, 0, 1));
    glyph.slot = 0;
    glyph.layer = 'A' - 32;
    gHandler.layerElements[3].push_back(&glyph);
    frame();
    EXPECT_EQ(readPixel(25, 45), rgb(255, 255, 0));  // crossbar, row 3 from the top
    EXPECT_EQ(readPixel(25, 65)[1], 0);              // inside the A's hollow: transparent
    EXPECT_EQ(readPixel(5, 15), rgb(255, 255, 0));   // left stem
    EXPECT_EQ(readPixel(75, 15)[1], 0);              // the tile's empty last column
}

TEST_F(Renderer, BatchFlushesOnTextureChangeOnly)
{
    const int slot = gHandler.allocateTextureSlot();
    gHandler.loadTextureArray(slot, writeTwoTileImage(), 8, 8);
    gHandler.createTextureArray(1, 8, 8, 1);  // opaque white
    glClear(GL_COLOR_BUFFER_BIT);
    // Open the batch the way a frame's layer walk does.
    gHandler.applyLayer(gHandler.layers[3]);
    glUniform1i(gHandler.uniforms.textureMap, 0);
    const glm::mat4 identity(1.0f);
    glUniformMatrix4fv(gHandler.uniforms.viewMatrix, 1, GL_FALSE, &identity[0][0]);
    gHandler.batchOpen = true;
    gHandler.setDrawColor(1, 1, 1, 1);

    gHandler.bindTextureArray(slot);
    TestQuad a(0, 0, 40, 40, glm::vec4(1));
    a.slot = slot;
    a.drawShape(gHandler);
    gHandler.bindTextureArray(slot);
    EXPECT_EQ(gHandler.batch.size(), 2u);  // same slot: nothing flushed

    // Two vertices pending across the flush caused by the new slot.
    gHandler.setTexCoord(0, 0, 0);
    gHandler.addVertex(50, 0, 0);
    gHandler.addVertex(90, 0, 0);
    gHandler.bindTextureArray(1);
    EXPECT_TRUE(gHandler.batch.empty());
    EXPECT_EQ(gHandler.pendingCount, 2);
    gHandler.setTexCoord(0.5f, 0.5f, 0);
    gHandler.addVertex(50, 40, 0);
    EXPECT_EQ(gHandler.batch.size(), 1u);
    gHandler.flush();
    gHandler.batchOpen = false;
    gHandler.currentSlot = -1;
    glUseProgram(0);

    EXPECT_EQ(readPixel(20, 10), rgb(255, 0, 0));  // drawn with the earlier texture
    EXPECT_EQ(readPixel(55, 5), rgb(255, 255, 255));  // the carried-over triangle, in white
}

TEST_F(Renderer, ResizeSetsViewportTexSizeAndLaysOut)
{
    // The off-screen textures follow the window once a post-processed layer used them.
    gHandler.layers[3].postProcess = true;
    frame();
    gHandler.layers[3].postProcess = false;
    struct LayoutProbe : GElement {
        void notify(int code, GElement* sender) override
        {
            if (code == kNotifyLayout)
                seen = glm::vec2(sender->width, sender->height);
        }
        glm::vec2 seen{0.0f};
    } probe;
    gHandler.layerElements[4].push_back(&probe);
    gHandler.resize(800, 600);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    GLint texSize[2] = {0, 0};
    glGetUniformiv(gHandler.postProgram, glGetUniformLocation(gHandler.postProgram, "texSize"), texSize);
    EXPECT_EQ(texSize[0], 3200);
    EXPECT_EQ(texSize[1], 2400);
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, gHandler.colorTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 3200);
    EXPECT_EQ(probe.seen, glm::vec2(800, 600));
    gHandler.resize(1000, 500);
}

TEST_F(Renderer, CompositePathMatchesDirectDrawing)
{
    TestQuad quad(300, 100, 60, 30, glm::vec4(0.2f, 0.4f, 1.0f, 1));
    gHandler.layerElements[3].push_back(&quad);
    frame();
    const Rgba inside = readPixel(330, 115), corner = readPixel(300, 100), outside = readPixel(299, 99);
    gHandler.layers[3].postProcess = true;
    frame();  // gives the off-screen buffer its storage
    glBindFramebuffer(GL_FRAMEBUFFER, gHandler.frameBuffer);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    frame();
    gHandler.layers[3].postProcess = false;
    EXPECT_EQ(readPixel(330, 115), inside);
    EXPECT_EQ(readPixel(300, 100), corner);
    EXPECT_EQ(readPixel(299, 99), outside);
    EXPECT_EQ(inside, rgb(51, 102, 255));

    // The layer really went through the off-screen buffer: it still holds the
    // post-processed frame's quad (drawn with the window's viewport), which a
    // plain frame leaves alone.
    frame();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gHandler.frameBuffer);
    const Rgba offscreen = readPixel(330, 115), offscreenOutside = readPixel(290, 90);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    EXPECT_EQ(offscreen, rgb(51, 102, 255));
    EXPECT_EQ(offscreenOutside[2], 0);
}

TEST_F(Renderer, OffscreenStorageWaitsForTheFirstPostProcessedLayer)
{
    GLint w = 0;
    auto colourWidth = [&w] {
        glBindTexture(GL_TEXTURE_2D, gHandler.colorTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        return w;
    };
    gHandler.offscreenAllocated = false;  // as a fresh game with no post-processed layer
    const GLint before = colourWidth();
    gHandler.resize(640, 480);
    EXPECT_EQ(colourWidth(), before);  // no storage made for a path nobody uses
    frame();
    EXPECT_EQ(colourWidth(), before);
    gHandler.layers[1].postProcess = true;
    frame();
    gHandler.layers[1].postProcess = false;
    EXPECT_EQ(colourWidth(), 2560);
    GLint texSize[2] = {0, 0};
    glGetUniformiv(gHandler.postProgram, glGetUniformLocation(gHandler.postProgram, "texSize"), texSize);
    EXPECT_EQ(texSize[1], 1920);
    gHandler.resize(1000, 500);
    EXPECT_EQ(colourWidth(), 4000);
}

// A layer in alpha-test mode keeps fragments above alpha 0.5 at full strength and
// drops the rest; the blending mode mixes them instead.
TEST_F(Renderer, AlphaTestLayerDropsLowAlphaAndNeverBlends)
{
    TestQuad back(0, 0, 200, 100, glm::vec4(0, 0, 1, 1));
    TestQuad faint(0, 0, 100, 100, glm::vec4(1, 0, 0, 0.5f)), strong(100, 0, 100, 100, glm::vec4(1, 0, 0, 0.6f));
    gHandler.layerElements[1] = {&back};
    gHandler.layerElements[3] = {&faint, &strong};
    gHandler.layers[3].alphaTest = true;
    frame();
    EXPECT_EQ(readPixel(50, 50), rgb(0, 0, 255));   // 0.5 is not above 0.5: dropped
    EXPECT_EQ(readPixel(150, 50), (Rgba{255, 0, 0, 153}));  // kept whole, not mixed with the blue
    gHandler.layers[3].alphaTest = false;
    frame();
    const Rgba mixed = readPixel(150, 50);
    EXPECT_GT(mixed[2], 0);
    EXPECT_LT(mixed[0], 255);
}

// Work left for the layer's end runs after the layer's other elements, later
// ones in the list too, from a fresh state, before the next layer; work it
// leaves in turn runs as well.
TEST_F(Renderer, WorkLeftForTheLayerEndRunsAfterItsElements)
{
    struct Leaver : TestQuad {
        using TestQuad::TestQuad;
        void draw(GHandler& h) override
        {
            h.translate(500, 0, 0);  // left over: the work must not inherit it
            h.atLayerEnd([this, &h] {
                h.setDrawColor(color.r, color.g, color.b, color.a);
                drawShape(h);
                h.atLayerEnd([&h] {
                    h.setDrawColor(0, 1, 0, 1);
                    h.addVertex(40, 0, 0), h.addVertex(50, 0, 0), h.addVertex(40, 10, 0);
                });
            });
            h.translate(-500, 0, 0);
        }
    } leaver(0, 0, 20, 20, glm::vec4(1, 0, 0, 1));
    TestQuad later(10, 0, 20, 20, glm::vec4(0, 0, 1, 1)), next(25, 0, 10, 10, glm::vec4(1, 1, 1, 1));
    gHandler.layerElements[3] = {&leaver, &later};
    gHandler.layerElements[4] = {&next};
    frame();
    EXPECT_EQ(readPixel(15, 5), rgb(255, 0, 0));  // over the element after it
    EXPECT_EQ(readPixel(5, 5), rgb(255, 0, 0));   // where it stands, not moved
    EXPECT_EQ(readPixel(41, 2), rgb(0, 255, 0));  // the work its work left
    EXPECT_EQ(readPixel(27, 5), rgb(255, 255, 255));  // the next layer comes after
    gHandler.layerElements[3].clear();
    gHandler.layerElements[4].clear();
}

TEST_F(Renderer, ElementAddedWhileLayerIsDrawnIsDrawnSameFrameAndDeferredDeletion)
{
    struct Spawner : TestQuad {
        using TestQuad::TestQuad;
        void draw(GHandler& h) override
        {
            TestQuad::draw(h);
            if (!spawned) {
                spawned = new TestQuad(200, 0, 10, 10, glm::vec4(0, 1, 0, 1));
                h.layerElements[3].push_back(spawned);
                h.deleteAfterFrame(spawned);
            }
        }
        TestQuad* spawned = nullptr;
    } spawner(0, 0, 10, 10, glm::vec4(1, 0, 0, 1));
    gHandler.layerElements[3].push_back(&spawner);
    frame();
    EXPECT_EQ(readPixel(205, 5), rgb(0, 255, 0));
    // Destroyed at the end of that frame, and gone from the layer.
    EXPECT_EQ(gHandler.layerElements[3].size(), 1u);
}
