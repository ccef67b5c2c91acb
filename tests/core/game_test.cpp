// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/game.h"
#include "gui/handler.h"

namespace {

std::vector<std::string> gLog;

struct Tracked : GElement {
    explicit Tracked(std::string name) : name(std::move(name)) {}
    ~Tracked() override { gLog.push_back("~" + name); }
    std::string name;
};

// A screen that logs keys and, on a chosen key, switches to a successor.
struct Screen : GameState {
    explicit Screen(std::string name) : name(std::move(name)) {}
    ~Screen() override { gLog.push_back("~" + name); }
    void keyPressed(int key) override
    {
        gLog.push_back(name + ":" + std::to_string(key));
        if (key == switchKey && next) {
            gGame->setState(next);
            // The screen is still inside its own method here, so it is queued for deletion by the
            // next update instead of being freed on the spot.
            gGame->retired.push_back(this);
        }
    }
    void update(Game&) override { gLog.push_back(name + ":update"); }
    std::string name;
    // Matches no key the tests send, so a screen switches only when a test sets this.
    int switchKey = -1;
    // Not owned: nothing in Screen deletes it.
    GameState* next = nullptr;
};

class GameStates : public testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        gHandler.forgetReleasedKeys([](int) { return false; });  // another test's press is no repeat here
    }
    void TearDown() override
    {
        // Leaves whatever screen a test left current; the checks below then hold only if its
        // elements and hooks were all taken out.
        game.setState(nullptr);
        game.update();
        for (auto& l : gHandler.layerElements)
            EXPECT_TRUE(l.empty());
        EXPECT_TRUE(gHandler.keyHooks.empty());
        EXPECT_TRUE(gHandler.mouseHooks.empty());
    }
    Game game;
};

}  // namespace

TEST_F(GameStates, SwitchInsideKeyWalkIsDeferred)
{
    auto* title = new Screen("title");
    auto* play = new Screen("play");
    title->switchKey = 36;
    title->next = play;
    auto* button = new Tracked("button");
    title->addElement(button, 3, true);
    game.setState(title);
    EXPECT_EQ(gHandler.layerElements[3], std::vector<GElement*>{button});

    gHandler.keyEvent(36, true);
    // The new screen joined the end of the walked list and saw the same key.
    EXPECT_EQ(gLog, (std::vector<std::string>{"title:36", "play:36"}));
    EXPECT_TRUE(gHandler.layerElements[3].empty());
    EXPECT_FALSE(title->active);

    // Until the next update the old screen still hears the rest of the batch.
    gHandler.keyEvent(5, true);
    EXPECT_EQ(gLog.back(), "play:5");
    EXPECT_EQ(gLog[gLog.size() - 2], "title:5");

    gLog.clear();
    game.update();
    // The current screen updates before the retired one is freed, and the button, owned through
    // addElement, follows its screen.
    EXPECT_EQ(gLog, (std::vector<std::string>{"play:update", "~title", "~button"}));
    gLog.clear();
    gHandler.keyEvent(7, true);
    EXPECT_EQ(gLog, std::vector<std::string>{"play:7"});
    game.setState(nullptr);
    game.update();
    delete play;  // at shutdown nobody retires the last screen
}

TEST_F(GameStates, TwoSwitchesInOneFrame)
{
    auto* a = new Screen("a");
    auto* b = new Screen("b");
    auto* c = new Screen("c");
    a->switchKey = 1;
    a->next = b;
    b->switchKey = 1;
    b->next = c;
    game.setState(a);
    gHandler.keyEvent(1, true);  // a switches to b, b (appended) switches to c
    EXPECT_EQ(game.currentState(), c);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:1", "b:1", "c:1"}));
    gLog.clear();
    game.update();
    // a retired first, then b, so they are freed in that order; b gets no update, because c is
    // current by then.
    EXPECT_EQ(gLog, (std::vector<std::string>{"c:update", "~a", "~b"}));
    EXPECT_EQ(gHandler.keyHooks.size(), 1u);
    game.setState(nullptr);
    game.update();
    delete c;
}

// A screen left for another and back before the next update (a paused
// level, its options closed at once) keeps hearing keys, once each.
TEST_F(GameStates, AScreenBackBeforeTheUpdateKeepsItsHooks)
{
    auto* level = new Screen("level");
    auto* options = new Screen("options");
    game.setState(level);
    game.setState(options);
    game.setState(level);
    game.update();
    gLog.clear();
    gHandler.keyEvent(9, true);
    EXPECT_EQ(gLog, std::vector<std::string>{"level:9"});
    EXPECT_EQ(gHandler.keyHooks.size(), 1u);
    game.setState(nullptr);
    game.update();
    delete level;
    delete options;
}

TEST_F(GameStates, ElementsOwnershipAndVisibility)
{
    auto* s = new Screen("s");
    auto* shown = new Tracked("shown");
    auto* hidden = new Tracked("hidden");
    auto* rejected = new Tracked("rejected");
    game.setState(s);
    s->addElement(shown, 1, true);
    s->addElement(hidden, 1, false);
    s->addElement(rejected, 5, true);  // no such layer: stays the caller's
    EXPECT_EQ(gHandler.layerElements[1], std::vector<GElement*>{shown});
    s->removeElement(shown);
    EXPECT_EQ(gHandler.layerElements[1], std::vector<GElement*>{shown});  // still drawn
    game.setState(nullptr);
    game.retired.push_back(s);
    game.retired.push_back(nullptr);  // skipped
    game.update();
    EXPECT_EQ(gLog, (std::vector<std::string>{"~s", "~hidden"}));
    // removeElement gave shown back to the test and layer 5 refused rejected, so neither died with
    // the screen.
    delete shown;
    delete rejected;
}

TEST_F(GameStates, EnterOfEmptyScreenRegistersAndLaysOut)
{
    struct Counter : GElement {
        void notify(int code, GElement* sender) override
        {
            if (code == kNotifyLayout && sender == &gHandler)
                ++layouts;
        }
        int layouts = 0;
    };
    Screen first("first");
    Counter counter;
    gHandler.layerElements[0].push_back(&counter);  // broadcast reaches all drawn elements
    game.setState(&first);
    EXPECT_EQ(counter.layouts, 1);
    EXPECT_EQ(gHandler.keyHooks.size(), 1u);
    EXPECT_EQ(gHandler.mouseHooks.size(), 1u);
    gHandler.unregisterElement(&counter);
    game.setState(nullptr);
    // first lives on the stack, so the update that ends its key handling has to run before it goes
    // out of scope.
    game.update();
}
