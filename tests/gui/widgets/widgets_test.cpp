// SPDX-License-Identifier: GPL-3.0-or-later
// The drop-down, the pixel block, the fade and the moving element in real frames.
#include <cstring>
#include <memory>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "gui/handler.h"
#include "gui/widgets/block.h"
#include "gui/widgets/dropdown.h"
#include "gui/widgets/effects.h"
#include "support/gl_context.h"
#include "support/quad.h"

namespace {

class Widgets : public RendererTest {};

// A press at (x, yUp) through colour picking, as a window click would come.
void press(int x, int yUp, bool right = false, bool pressed = true)
{
    gHandler.mouseButtonEvent(x, 499 - yUp, right, pressed);
}

}  // namespace

TEST_F(Widgets, DropDownUnfoldsDownwardsAndPicksTheRowUnderThePress)
{
    GDropDown box;
    box.position = glm::vec3(300, 300, 0);
    box.width = 200;
    box.height = 20;
    box.color = glm::vec4(0, 0, 1, 1);
    gHandler.layerElements[3] = {&box};
    frame();
    EXPECT_EQ(readPixel(400, 310), (Rgba{0, 0, 255, 255}));  // one row: the header
    EXPECT_EQ(readPixel(400, 290)[2], 0);
    EXPECT_EQ(box.getSelected(), "");

    for (const char* o : {"one", "two", "three", "two"})
        box.addOption(o);
    press(400, 310);  // unfolds, selects nothing
    EXPECT_TRUE(box.expanded);
    EXPECT_EQ(box.getSelected(), "");
    frame();
    // Five rows of 20 from y 320 down to y 220, and nothing below.
    EXPECT_EQ(readPixel(400, 225)[2], 255);
    EXPECT_EQ(readPixel(400, 215)[2], 0);

    struct Press {
        int yUp;
        bool right, pressed;
        const char* selected;
        bool expandedAfter;
    };
    const Press presses[] = {
        {270, false, true, "two", false},    // row 2
        {270, false, false, "two", false},   // a release: nothing
        {310, true, true, "two", true},      // right button unfolds as well
        {310, false, true, "two", false},    // header row: folds, keeps the selection
        {305, false, true, "two", true},
        {230, false, true, "two", false},    // the second "two" (row 4)
        {305, false, true, "two", true},
        {250, true, true, "three", false},   // row 3 with the right button
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.yUp);
        frame();
        press(400, p.yUp, p.right, p.pressed);
        EXPECT_EQ(box.getSelected(), p.selected);
        EXPECT_EQ(box.expanded, p.expandedAfter);
    }
    // The pick area is the drawn box: each drawn row's middle picks its option.
    const char* expected[] = {"one", "two", "three", "two"};
    for (int row = 1; row <= 4; ++row) {
        box.expanded = true;
        frame();
        const int y = 320 - 20 * row - 10;
        ASSERT_GE(readPixel(400, y)[2], 100) << row;  // drawn: the list's blue, or the marked row's darker one
        press(400, y);
        EXPECT_EQ(box.getSelected(), expected[row - 1]) << row;
    }
}

TEST_F(Widgets, BlockPixelsReachTheScreen)
{
    auto block = std::make_unique<GBlock>();
    ASSERT_GE(block->texture, 0);
    block->setPixel(0, 0, 255, 0, 0, 255);  // no buffer yet: lost
    EXPECT_EQ(block->pixels, nullptr);
    block->upload();  // creates a zeroed buffer and texture
    ASSERT_NE(block->pixels, nullptr);
    for (int i = 0; i < 128 * 128 * 4; ++i)
        ASSERT_EQ(block->pixels[i], 0);
    block->setPixel(127, 127, 1, 2, 3, 4);
    EXPECT_EQ(std::memcmp(block->pixels.get() + 128 * 128 * 4 - 4, "\x01\x02\x03\x04", 4), 0);
    block->setPixel(128, 0, 9, 9, 9, 9);
    block->setPixel(0, 128, 9, 9, 9, 9);
    block->setPixel(-1, 0, 9, 9, 9, 9);
    for (int i = 0; i < 128 * 128 * 4 - 4; ++i)
        ASSERT_EQ(block->pixels[i], 0) << i;

    // Left half red, right half green, bottom row white: drawn at 2 pixels a texel.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            block->setPixel(x, y, y == 0 ? 255 : (x < 64 ? 255 : 0), y == 0 ? 255 : (x < 64 ? 0 : 255),
                            y == 0 ? 255 : 0, 255);
    block->upload();
    block->position = glm::vec3(100, 100, 0);
    block->width = block->height = 256;
    gHandler.layerElements[3] = {block.get()};
    frame();
    EXPECT_EQ(readPixel(150, 250), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(300, 250), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(300, 100), (Rgba{255, 255, 255, 255}));
    gHandler.layerElements[3].clear();
}

TEST_F(Widgets, BlocksGiveTheirSlotsBack)
{
    testing::internal::CaptureStdout();
    for (int i = 0; i < 100; ++i) {
        GBlock block;
        ASSERT_GE(block.texture, 0) << i;
    }
    // All slots taken: a block without a slot draws untextured, says so, writes nothing out of range.
    std::vector<std::unique_ptr<GBlock>> blocks;
    while (true) {
        blocks.push_back(std::make_unique<GBlock>());
        if (blocks.back()->texture < 0)
            break;
        ASSERT_LT(blocks.size(), 70u);
    }
    blocks.back()->upload();
    blocks.back()->setPixel(1, 1, 1, 1, 1, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No free texture slot"), std::string::npos);
    blocks.clear();
    GBlock again;
    EXPECT_GE(again.texture, 0);
}

TEST_F(Widgets, FadeLivesItsFramesAndVelocityMovesPerFrame)
{
    struct Watched : GFade {
        explicit Watched(bool* gone) : gone(gone) {}
        ~Watched() override { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    auto* fade = new Watched(&gone);
    fade->framesLeft = 2;
    TestQuad child(0, 0, 10, 10, glm::vec4(1, 0, 0, 1));
    fade->children.push_back(&child);
    child.parent = fade;
    gHandler.layerElements[3] = {fade};
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(gone) << i;
        frame();
        EXPECT_EQ(readPixel(5, 5), (Rgba{255, 0, 0, 255})) << i;
    }
    EXPECT_TRUE(gone);  // destroyed at the end of its third frame
    EXPECT_TRUE(gHandler.layerElements[3].empty());
    EXPECT_EQ(child.parent, nullptr);  // its child is not destroyed with it

    // A count already below zero: drawn once, destroyed once.
    for (const int count : {-1, -5}) {
        gone = false;
        fade = new Watched(&gone);
        fade->framesLeft = count;
        gHandler.layerElements[3] = {fade};
        frame();
        EXPECT_TRUE(gone) << count;
        EXPECT_TRUE(gHandler.layerElements[3].empty()) << count;
    }

    GVelocity mover;
    mover.velocity = glm::vec3(1, 0, 0);
    TestQuad passenger(0, 0, 4, 4, glm::vec4(0, 1, 0, 1));
    mover.children.push_back(&passenger);
    gHandler.layerElements[3] = {&mover};
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_EQ(mover.position, glm::vec3(60, 0, 0));
    EXPECT_EQ(readPixel(61, 1), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(58, 1)[1], 0);
    mover.children.clear();
}
