// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include <gtest/gtest.h>

#include "gui/handler.h"

namespace {

// Exercises the links of the element tree and their ties to the global handler: how a notification
// travels down, what a destructor unhooks, and how clicks and picking flags are resolved. Trees
// are wired by hand through adopt, and Recorder logs each notification before the base class
// passes it on to its children. The handler is shared by these tests, so entries put into its
// lists must be gone again when a test ends.
struct Recorder : GElement {
    void notify(int code, GElement* sender) override
    {
        seen.push_back({code, sender});
        GElement::notify(code, sender);
    }
    std::vector<std::pair<int, GElement*>> seen;
};

// Sets both directions of the link, since destruction relies on each. Nothing checks for
// duplicates, so adopting twice lists the child twice.
void adopt(GElement& parent, GElement& child)
{
    parent.children.push_back(&child);
    child.parent = &parent;
}

}  // namespace

TEST(ElementTree, NotificationReachesThreeGenerationsOnce)
{
    Recorder root, a, b, a1, a1x;
    adopt(root, a);
    adopt(root, b);
    adopt(a, a1);
    adopt(a1, a1x);
    root.notify(kNotifyLayout, &gHandler);
    for (Recorder* r : {&a, &b, &a1, &a1x})
        ASSERT_EQ(r->seen.size(), 1u);
    EXPECT_EQ(root.seen[0].second, &gHandler);
    // The sender is rewritten at each generation: an element sees its direct parent, not the
    // handler that started the walk.
    EXPECT_EQ(a.seen[0].second, &root);
    EXPECT_EQ(b.seen[0].second, &root);
    EXPECT_EQ(a1.seen[0].second, &a);
    EXPECT_EQ(a1x.seen[0].second, &a1);
}

TEST(ElementTree, DestroyingChildUnlinksEverywhere)
{
    GElement parent, sibling;
    auto* child = new GElement;
    adopt(parent, *child);
    adopt(parent, sibling);
    adopt(parent, *child);  // listed twice: every occurrence goes
    for (auto& layer : gHandler.layerElements)
        layer.push_back(child);
    // Layer 2 now holds the child twice, so removing just the first match would leave a dangling
    // pointer.
    gHandler.layerElements[2].push_back(child);
    gHandler.keyHooks.push_back(child);
    gHandler.mouseHooks.push_back(child);
    delete child;
    EXPECT_EQ(parent.children, std::vector<GElement*>{&sibling});
    for (auto& layer : gHandler.layerElements)
        EXPECT_TRUE(layer.empty());
    EXPECT_TRUE(gHandler.keyHooks.empty());
    EXPECT_TRUE(gHandler.mouseHooks.empty());
}

TEST(ElementTree, DestroyingParentLeavesChildrenAlive)
{
    auto* parent = new GElement;
    auto* child = new GElement;
    auto* grandchild = new GElement;
    adopt(*parent, *child);
    adopt(*child, *grandchild);
    delete parent;
    // The child survives and forgets its parent, so its own end is safe.
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(child->children, std::vector<GElement*>{grandchild});
    delete child;
    EXPECT_EQ(grandchild->parent, nullptr);
    delete grandchild;
}

TEST(ElementTree, DefaultsAndClickedAt)
{
    struct Clickable : GElement {
        void clicked(GHandler& h, bool right, bool pressed) override
        {
            handler = &h;
            wasRight = right;
            wasPressed = pressed;
        }
        GHandler* handler = nullptr;
        bool wasRight = false, wasPressed = false;
    } e;
    EXPECT_TRUE(e.visible);
    EXPECT_EQ(e.pickable, -1);
    EXPECT_EQ(e.width, 50.0f);
    // The base clickedAt forwards the two button flags to clicked but not the position 3, 4.
    e.clickedAt(gHandler, true, false, 3, 4);
    EXPECT_EQ(e.handler, &gHandler);
    EXPECT_TRUE(e.wasRight);
    EXPECT_FALSE(e.wasPressed);

    struct PickCase {
        bool visible;
        signed char pickable;
        bool picked;
    };
    // -1 follows visible, 1 is picked even when hidden, and 0 or 2 is not picked even when
    // visible.
    for (PickCase c : {PickCase{true, -1, true}, PickCase{false, -1, false}, PickCase{false, 1, true},
                       PickCase{true, 0, false}, PickCase{true, 2, false}}) {
        e.visible = c.visible;
        e.pickable = c.pickable;
        EXPECT_EQ(e.takesPartInPicking(), c.picked) << c.visible << " " << int(c.pickable);
    }
    e.setColor(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(e.color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(ElementTree, HandlerNeverUnregistersItselfAndIgnoresAbsentEntries)
{
    InputHook hook;
    gHandler.keyHooks.push_back(&gHandler);
    gHandler.unregisterHook(&gHandler);
    gHandler.unregisterHook(&hook);
    gHandler.unregisterElement(nullptr);
    EXPECT_EQ(gHandler.keyHooks.size(), 1u);
    // The handler refuses to remove itself, so its entry has to be cleared by hand.
    gHandler.keyHooks.clear();
}
