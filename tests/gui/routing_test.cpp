// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "gui/handler.h"
#include "support/gl_context.h"
#include "support/quad.h"

namespace {

class Routing : public RendererTest {};

// Window coordinates have y from the top; the 500-pixel-high window flips them.
void click(int x, int yUp, bool right = false, bool pressed = true)
{
    gHandler.mouseButtonEvent(x, 499 - yUp, right, pressed);
}

}  // namespace

TEST_F(Routing, LaterOverlappingElementWins)
{
    TestQuad under(100, 100, 100, 100, glm::vec4(1)), over(150, 150, 100, 100, glm::vec4(1));
    gHandler.layerElements[3] = {&under, &over};
    click(175, 175);
    EXPECT_EQ(over.clicks.size(), 1u);
    EXPECT_TRUE(under.clicks.empty());
    click(110, 110);
    EXPECT_EQ(under.clicks.size(), 1u);
}

TEST_F(Routing, InvisibleElementsKeepTheirIds)
{
    TestQuad hidden(0, 0, 500, 500, glm::vec4(1)), visible(100, 100, 50, 50, glm::vec4(1)),
        ghost(300, 300, 50, 50, glm::vec4(1)), unpickable(400, 0, 50, 50, glm::vec4(1));
    hidden.visible = false;  // skipped, yet consumes an id
    ghost.visible = false;
    ghost.pickable = 1;      // hit although not drawn
    unpickable.pickable = 0;
    gHandler.layerElements[0] = {&hidden};
    gHandler.layerElements[3] = {&visible, &ghost, &unpickable};
    click(120, 120);
    click(320, 320);
    click(420, 20);
    click(50, 50);  // over nothing but the hidden element
    EXPECT_TRUE(hidden.clicks.empty());
    EXPECT_EQ(visible.clicks.size(), 1u);
    EXPECT_EQ(ghost.clicks.size(), 1u);
    EXPECT_TRUE(unpickable.clicks.empty());
}

TEST_F(Routing, EmptySpaceHitsNothingEvenAfterAFrame)
{
    TestQuad quad(0, 0, 100, 100, glm::vec4(1, 1, 1, 1));
    gHandler.layerElements[3] = {&quad};
    // A frame leaves a white back buffer everywhere the quad is not.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    click(600, 300);
    EXPECT_TRUE(quad.clicks.empty());
}

TEST_F(Routing, PressAndReleaseBothArriveWithScaledCoordinates)
{
    TestQuad quad(0, 0, 200, 200, glm::vec4(1));
    gHandler.layers[3].scale = 2.0f;
    gHandler.layerElements[3] = {&quad};
    gHandler.mouseButtonEvent(101, 399, true, true);
    gHandler.mouseButtonEvent(101, 399, false, false);
    ASSERT_EQ(quad.clicks.size(), 2u);
    EXPECT_TRUE(quad.clicks[0].right);
    EXPECT_TRUE(quad.clicks[0].pressed);
    EXPECT_FALSE(quad.clicks[1].pressed);
    EXPECT_EQ(quad.clicks[0].x, 50);   // window pixels / scale
    EXPECT_EQ(quad.clicks[0].y, 199);  // still measured from the top
    EXPECT_EQ(gHandler.getMousePosition(), glm::ivec2(101, 101));
}

TEST_F(Routing, SharedEdgeHitsOneOfTheTwoNeverAThird)
{
    // Many elements, so that a blend of two ids would decode to a third.
    std::vector<std::unique_ptr<TestQuad>> quads;
    for (int i = 0; i < 300; ++i) {
        quads.push_back(std::make_unique<TestQuad>(static_cast<float>(i % 30) * 10.0f,
                                                   static_cast<float>(i / 30) * 10.0f, 10, 10, glm::vec4(1)));
        gHandler.layerElements[3].push_back(quads.back().get());
    }
    // Click exactly on the corners and edges between neighbours.
    for (int x = 10; x < 300; x += 37)
        for (int y = 10; y < 100; y += 23) {
            click(x, y);
            int hits = 0;
            for (auto& quad : quads) {
                TestQuad& q = *quad;
                if (!q.clicks.empty()) {
                    ++hits;
                    const bool near = std::abs(q.position.x + 5 - x) <= 6 && std::abs(q.position.y + 5 - y) <= 6;
                    EXPECT_TRUE(near) << "click (" << x << "," << y << ") hit quad at " << q.position.x
                                      << "," << q.position.y;
                    q.clicks.clear();
                }
            }
            EXPECT_EQ(hits, 1);
        }
}

TEST_F(Routing, MouseHooksRunBeforePickingAndSeeTheSwitch)
{
    struct Switcher : InputHook {
        void mouseButton(bool pressed, bool right) override
        {
            log.push_back(std::string(pressed ? "press" : "release") + (right ? "R" : "L"));
            gHandler.layerElements[3] = {target};
        }
        TestQuad* target = nullptr;
        std::vector<std::string> log;
    } hook;
    TestQuad old(0, 0, 100, 100, glm::vec4(1)), fresh(0, 0, 100, 100, glm::vec4(1));
    hook.target = &fresh;
    gHandler.layerElements[3] = {&old};
    gHandler.mouseHooks.push_back(&hook);
    click(50, 50);
    EXPECT_EQ(hook.log, std::vector<std::string>{"pressL"});
    EXPECT_TRUE(old.clicks.empty());
    EXPECT_EQ(fresh.clicks.size(), 1u);
}

TEST_F(Routing, KeysAndWheel)
{
    struct Recorder : InputHook {
        void keyPressed(int key) override
        {
            keys.push_back(key);
            if (late) {
                gHandler.keyHooks.push_back(late);
                late = nullptr;
            }
        }
        void mouseWheel(int x, int y, int delta) override { wheel.push_back({x, y, delta}); }
        std::vector<int> keys;
        std::vector<std::array<int, 3>> wheel;
        InputHook* late = nullptr;
    } first, added;
    first.late = &added;
    gHandler.keyHooks.push_back(&first);
    gHandler.mouseHooks.push_back(&first);
    gHandler.keyEvent(22, false);  // releases reach nobody
    EXPECT_TRUE(first.keys.empty());
    gHandler.keyEvent(22, true);
    EXPECT_EQ(first.keys, std::vector<int>{22});
    EXPECT_EQ(added.keys, std::vector<int>{22});  // joined during the walk, got the same key
    gHandler.mouseWheel(1, 2, 3);
    ASSERT_EQ(first.wheel.size(), 1u);
    EXPECT_EQ(first.wheel[0], (std::array<int, 3>{1, 2, 3}));
}

// A focus change forgets only the keys let go meanwhile: F11 held through it
// (the window manager may move the focus as the window goes fullscreen) keeps
// repeating, M released elsewhere is pressed afresh.
TEST_F(Routing, AFocusChangeForgetsOnlyTheKeysLetGo)
{
    constexpr int kM = 12, kF11 = 95;
    struct Recorder : InputHook {
        void keyPressed(int key) override { log.push_back("press " + std::to_string(key)); }
        void keyRepeated(int key) override { log.push_back("repeat " + std::to_string(key)); }
        std::vector<std::string> log;
    } hook;
    gHandler.keyHooks.push_back(&hook);
    gHandler.keyEvent(kF11, true);
    gHandler.keyEvent(kM, true);
    gHandler.forgetReleasedKeys([](int key) { return key == kF11; });
    gHandler.keyEvent(kF11, true);
    gHandler.keyEvent(kM, true);
    EXPECT_EQ(hook.log, (std::vector<std::string>{"press 95", "press 12", "repeat 95", "press 12"}));
}

// A hook holding the keyboard hears every press and repeat alone; releases
// still count meanwhile, so a key let go under the grab is fresh after it.
// The grab ends with the hook.
TEST_F(Routing, AKeyGrabHearsAlone)
{
    constexpr int kM = 12, kF11 = 95;
    struct Recorder : InputHook {
        void keyPressed(int key) override { log.push_back("press " + std::to_string(key)); }
        void keyRepeated(int key) override { log.push_back("repeat " + std::to_string(key)); }
        std::vector<std::string> log;
    } listener;
    auto grab = std::make_unique<Recorder>();
    gHandler.keyHooks.push_back(&listener);
    gHandler.keyGrab = grab.get();
    gHandler.keyEvent(kF11, true);
    gHandler.keyEvent(kF11, true);
    gHandler.keyEvent(kF11, false);
    gHandler.keyEvent(kM, true);
    EXPECT_EQ(grab->log, (std::vector<std::string>{"press 95", "repeat 95", "press 12"}));
    grab.reset();
    EXPECT_EQ(gHandler.keyGrab, nullptr);
    gHandler.keyEvent(kM, true);  // held through the grab: a repeat
    gHandler.keyEvent(kF11, true);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"repeat 12", "press 95"}));
}

// A hook that leaves the lists from inside its own callback (as a screen does
// when a key switches screens), or removes the hook after it, ends nothing badly:
// the rest of the walk goes on. The sanitizer run checks the memory.
TEST_F(Routing, HooksMayRemoveThemselvesAndOthersDuringTheWalk)
{
    struct Leaver : InputHook {
        void keyPressed(int key) override
        {
            keys.push_back(key);
            gHandler.unregisterHook(this);
            if (alsoRemove)
                gHandler.unregisterHook(alsoRemove);
        }
        void mouseButton(bool, bool) override
        {
            ++buttons;
            gHandler.unregisterHook(this);
        }
        std::vector<int> keys;
        int buttons = 0;
        InputHook* alsoRemove = nullptr;
    };
    auto second = std::make_unique<Leaver>();
    Leaver first, third, mouseFirst, mouseSecond;
    first.alsoRemove = second.get();
    gHandler.keyHooks = {&first, second.get(), &third};
    gHandler.mouseHooks = {&mouseFirst, &mouseSecond};
    gHandler.keyEvent(57, true);
    second.reset();  // destroyed after leaving: nothing may still point at it
    EXPECT_EQ(first.keys, std::vector<int>{57});
    EXPECT_EQ(third.keys, std::vector<int>{57});
    EXPECT_TRUE(gHandler.keyHooks.empty());
    gHandler.mouseButtonEvent(5, 5, false, true);
    EXPECT_EQ(mouseFirst.buttons + mouseSecond.buttons, 2);
    EXPECT_TRUE(gHandler.mouseHooks.empty());
}

TEST_F(Routing, PickingLeavesTheClearColourAsItWas)
{
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    click(10, 10);
    GLfloat c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_FLOAT_EQ(c[0], 0.1f);
    EXPECT_FLOAT_EQ(c[3], 0.4f);
    glClearColor(0, 0, 0, 0);
}

TEST_F(Routing, MousePositionFollowsFocus)
{
    gHandler.windowHasFocus = false;
    const glm::ivec2 before = gHandler.getMousePosition();
    gHandler.setMousePosition(glm::ivec2(300, 200));
    EXPECT_EQ(gHandler.getMousePosition(), before);
    gHandler.windowHasFocus = true;
    gHandler.setMousePosition(glm::ivec2(300, 200));
    EXPECT_EQ(gHandler.getMousePosition(), glm::ivec2(300, 200));
    gHandler.setCursorVisible(false);
    EXPECT_TRUE(gHandler.cursorHidden);
    gHandler.setCursorVisible(true);
    EXPECT_FALSE(gHandler.cursorHidden);
}
