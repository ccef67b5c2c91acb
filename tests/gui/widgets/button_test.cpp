// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons in a real frame: hover highlight, tooltip mode, and presses on the
// caption and the highlight reaching the button through picking.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/text.h"
#include "support/gl_context.h"

namespace {

class Buttons : public RendererTest {
protected:
    // Puts the pointer at (x, y) (y up) and draws one frame.
    void frameWithPointer(int x, int y)
    {
        gHandler.setMousePosition(glm::ivec2(x, y));
        sf::Mouse::setPosition(sf::Vector2i(x, 500 - y), testWindow());
        glClear(GL_COLOR_BUFFER_BIT);
        gHandler.drawFrame();
    }
};

struct Listener : ButtonHook {
    void buttonPressed(int id, GButton*) override { ids.push_back(id); }
    std::vector<int> ids;
};

}  // namespace

TEST_F(Buttons, HoverColourStrictlyInsideFromTheFirstFrame)
{
    GMouseOver over;
    over.position = glm::vec3(100, 100, 0);
    over.width = 50;
    over.height = 50;
    over.setColor(0, 0, 1, 0.3f);  // alpha ignored: drawn opaque
    over.hoverColor = glm::vec4(1, 0, 0, 1);
    gHandler.layerElements[3].push_back(&over);
    frameWithPointer(100, 120);  // on the edge
    EXPECT_EQ(readPixel(125, 125), (Rgba{0, 0, 255, 255}));
    frameWithPointer(101, 120);
    EXPECT_EQ(readPixel(125, 125), (Rgba{255, 0, 0, 255}));
}

TEST_F(Buttons, TooltipShowsChildrenAfterTheDelay)
{
    GMouseOver tip;
    tip.position = glm::vec3(0, 0, 0);
    tip.width = tip.height = 100;
    tip.tooltipMode = true;
    tip.hoverDelay = 3;
    tip.hoverColor = glm::vec4(0, 1, 0, 1);
    GForm child;
    child.position = glm::vec3(200, 0, 0);
    child.width = child.height = 20;
    child.visible = false;  // drawn by the tooltip all the same
    tip.children.push_back(&child);
    child.parent = &tip;
    gHandler.layerElements[3].push_back(&tip);
    frameWithPointer(300, 300);  // outside: counter reset to the delay
    std::vector<bool> shown;
    for (int frame = 0; frame < 5; ++frame) {
        frameWithPointer(50, 50);
        shown.push_back(readPixel(210, 10)[0] == 255);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false, true, true}));
    EXPECT_EQ(readPixel(50, 50), (Rgba{0, 255, 0, 255}));
    frameWithPointer(300, 300);
    EXPECT_EQ(readPixel(210, 10)[0], 0);
    tip.children.clear();
    child.parent = nullptr;
}

TEST_F(Buttons, PressesOnCaptionAndHighlightFireTheButton)
{
    Listener listener;
    GButton* button = makeButton(0.25f, kNotLaidOut, 0.5f, kNotLaidOut, "START", 1, 0, 0, &listener, 1);
    button->height = 25;
    button->position.y = 350;
    gHandler.layerElements[3].push_back(button);
    gHandler.broadcast(kNotifyLayout);
    frameWithPointer(0, 0);
    // The red caption lands inside the button, in its exact colour.
    int captionPixels = 0;
    for (int x = 470; x < 540; ++x)
        for (int y = 355; y < 370; ++y)
            captionPixels += readPixel(x, y) == Rgba{255, 0, 0, 255};
    EXPECT_GT(captionPixels, 50);
    EXPECT_EQ(readPixel(260, 352), (Rgba{85, 0, 0, 255}));  // highlight (1/3 red)
    EXPECT_EQ(readPixel(250, 350), (Rgba{170, 0, 0, 255}));  // the button's 1-unit frame

    gHandler.mouseButtonEvent(260, 499 - 352, false, true);  // on the highlight
    EXPECT_EQ(listener.ids.size(), 1u);
    gHandler.mouseButtonEvent(250, 499 - 350, false, true);  // on the frame
    EXPECT_EQ(listener.ids.size(), 2u);
    // On a lit caption pixel outside both the button and its highlight: the caption
    // is moved below the button, so only the caption's own id pixels can be hit.
    GElement* caption = button->children.at(1);
    caption->position.y -= 40;
    frameWithPointer(0, 0);
    int lit = 0;
    for (int x = 470; x < 540 && !lit; ++x)
        for (int y = 315; y < 335 && !lit; ++y)
            if (readPixel(x, y) == Rgba{255, 0, 0, 255})
                lit = x * 1000 + y;
    ASSERT_NE(lit, 0);
    ASSERT_LT(lit % 1000, 350);
    gHandler.mouseButtonEvent(lit / 1000, 499 - lit % 1000, false, true);
    caption->position.y += 40;
    gHandler.mouseButtonEvent(260, 499 - 352, false, false);  // release: nothing
    gHandler.mouseButtonEvent(260, 499 - 352, true, true);    // right: nothing
    EXPECT_EQ(listener.ids, (std::vector<int>{1, 1, 1}));
    delete button;
}
