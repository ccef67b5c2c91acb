// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "gui/handler.h"
#include "gui/widgets/form.h"

namespace {

// Checks how a GForm turns its relative sizes, offsets, aspect and anchors into a position, size
// and origin. Sender stands in for the element that sends kNotifyLayout; its width and height are
// what the form's fractions are taken of. The table runs single forms against a 1000 x 500 sender,
// and the second test follows one notification down a chain of children.
struct Sender : GElement {
    Sender(float w, float h)
    {
        width = w;
        height = h;
    }
};

}  // namespace

TEST(FormLayout, Cases)
{
    struct Case {
        const char* name;
        void (*setUp)(GForm&);
        glm::vec4 expected;  // x, y, width, height
        glm::vec2 origin;
    };
    const Case cases[] = {
        {"nothing laid out", [](GForm& f) { f.position = {7, 8, 0}; }, {7, 8, 50, 50}, {0, 0}},
        {"relative with offsets",
         [](GForm& f) {
             // Width is 0.5 * 1000 - 2 = 498 and y is 0.5 * 500 + 3 = 253: the offset is added
             // after scaling.
             f.relWidth = 0.5f;
             f.offsetWidth = -2;
             f.relX = 0.25f;
             f.relHeight = 0.1f;
             f.relY = 0.5f;
             f.offsetY = 3;
         },
         {250, 253, 498, 50}, {0, 0}},
        {"-1 is a factor, only -999 is not",
         [](GForm& f) {
             // -1 * 1000 + 10 = -990, so a negative width is kept, not clamped; relX at -999
             // leaves x at 0.
             f.relWidth = -1;
             f.offsetWidth = 10;
             f.relX = -999;
         },
         {0, 0, -990, 50}, {0, 0}},
        {"aspect from the height",
         [](GForm& f) {
             f.relHeight = 0.2f;
             f.aspect = 2;
         },
         {0, 0, 200, 100}, {0, 0}},
        {"aspect with relWidth overrides the height",
         [](GForm& f) {
             // Width comes first, 0.3 * 1000 = 300, then height is 300 / 2 = 150; relHeight would
             // have given 450.
             f.relWidth = 0.3f;
             f.relHeight = 0.9f;
             f.aspect = 2;
         },
         {0, 0, 300, 150}, {0, 0}},
        {"aspect 0 is ignored",
         [](GForm& f) {
             f.relHeight = 0.2f;
             f.aspect = 0;
         },
         {0, 0, 50, 100}, {0, 0}},
        {"anchors centre the origin",
         [](GForm& f) {
             // The origin is the anchor times the final size, 0.5 * 40 and 0.5 * 20; the position
             // does not move.
             f.anchorX = f.anchorY = 0.5f;
             f.width = 40;
             f.height = 20;
         },
         {0, 0, 40, 20}, {20, 10}},
    };
    Sender screen(1000, 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GForm form;
        c.setUp(form);
        // Set after setUp, since the first case assigns the whole position and would reset z to 0.
        form.position.z = 3;
        form.notify(kNotifyLayout, &screen);
        EXPECT_FLOAT_EQ(form.position.x, c.expected.x);
        EXPECT_FLOAT_EQ(form.position.y, c.expected.y);
        EXPECT_FLOAT_EQ(form.width, c.expected.z);
        EXPECT_FLOAT_EQ(form.height, c.expected.w);
        EXPECT_FLOAT_EQ(form.originX, c.origin.x);
        EXPECT_FLOAT_EQ(form.originY, c.origin.y);
        EXPECT_EQ(form.position.z, 3.0f);  // never touched
    }
}

TEST(FormLayout, ChildrenLayOutTopDownAgainstTheirParent)
{
    Sender screen(1000, 500);
    GForm parent, child, hiddenGrandchild;
    parent.relWidth = 0.5f;
    parent.relHeight = 0.5f;
    child.relWidth = 0.5f;
    child.relX = 1.0f;
    hiddenGrandchild.relWidth = 0.5f;
    hiddenGrandchild.visible = false;  // still laid out
    parent.children = {&child};
    child.parent = &parent;
    child.children = {&hiddenGrandchild};
    hiddenGrandchild.parent = &child;
    // Only the parent is notified. It becomes 500 wide before the child takes half of that, 250,
    // and the grandchild half again, 125; measured against the screen, the child would be 500.
    parent.notify(kNotifyLayout, &screen);
    EXPECT_FLOAT_EQ(child.width, 250);
    EXPECT_FLOAT_EQ(child.position.x, 500);
    EXPECT_FLOAT_EQ(hiddenGrandchild.width, 125);
}
