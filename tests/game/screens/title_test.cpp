// SPDX-License-Identifier: GPL-3.0-or-later
// The title screen's wiring without a window: buttons, keys and the quit path.
#include <gtest/gtest.h>

#include "core/game.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/text.h"

namespace {

// The index-th button, top first (the name and the layout keeper are no buttons).
GButton* buttonAt(GameTitle& title, int index)
{
    for (GElement* e : title.elements[3])
        if (auto* b = dynamic_cast<GButton*>(e); b && index-- == 0)
            return b;
    return nullptr;
}

}  // namespace

TEST(Title, ButtonsSpanTheMiddleHalfAtTheirHeights)
{
    gHandler.width = 1000;
    gHandler.height = 500;
    Game game;
    auto* title = new GameTitle;
    game.setState(title);
    ASSERT_EQ(buttonAt(*title, 5), nullptr);  // five buttons
    // Over them the game's name, centred.
    auto* name = dynamic_cast<GText*>(title->elements[3].front());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getText(), "QUORREL");
    for (int i : {0, 2}) {
        GButton* b = buttonAt(*title, i);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->position.x, 250);
        EXPECT_FLOAT_EQ(b->width, 500);
        EXPECT_FLOAT_EQ(b->height, 25);
        EXPECT_FLOAT_EQ(b->position.y, i == 0 ? 350 : 250);
        ASSERT_EQ(b->children.size(), 2u);
        GElement* highlight = b->children[0];
        EXPECT_FLOAT_EQ(highlight->width, 498);
        EXPECT_FLOAT_EQ(highlight->height, 23);
        auto* caption = dynamic_cast<GText*>(b->children[1]);
        ASSERT_NE(caption, nullptr);
        EXPECT_FLOAT_EQ(caption->position.x, i == 0 ? 225 : 230);
        EXPECT_NEAR(caption->position.y, 4.8f, 1e-4f);
        EXPECT_EQ(b->hook, static_cast<ButtonHook*>(title));
        EXPECT_EQ(b->id, i == 0 ? 1 : 0);
    }
    EXPECT_EQ(buttonAt(*title, 0)->color, glm::vec4(1 / 1.5f, 0, 0, 1));
    EXPECT_EQ(buttonAt(*title, 2)->color, glm::vec4(0, 1 / 1.5f, 0, 1));
    // OPTIONS between them, y 300 to 325, the same width, its own colour.
    GButton* options = buttonAt(*title, 1);
    EXPECT_FLOAT_EQ(options->position.y, 300);
    EXPECT_FLOAT_EQ(options->height, 25);
    EXPECT_FLOAT_EQ(options->width, 500);
    EXPECT_EQ(options->id, GameTitle::kOptionsId);
    EXPECT_EQ(options->color, glm::vec4(0, 0.5f / 1.5f, 1 / 1.5f, 1));
    // SERVERS under EXIT, y 200 to 225, the same width.
    GButton* servers = buttonAt(*title, 3);
    EXPECT_FLOAT_EQ(servers->position.y, 200);
    EXPECT_FLOAT_EQ(servers->width, 500);
    EXPECT_EQ(servers->id, GameTitle::kServersId);
    // RECORDS under SERVERS, y 150 to 175.
    GButton* records = buttonAt(*title, 4);
    EXPECT_FLOAT_EQ(records->position.y, 150);
    EXPECT_FLOAT_EQ(records->width, 500);
    EXPECT_EQ(records->id, GameTitle::kRecordsId);

    // A larger window keeps the screen's 1000x500 box centred in it: every
    // element moves by the same offset and keeps its size.
    const glm::vec3 nameAt = name->position;
    gHandler.width = 1600;
    gHandler.height = 901;
    gHandler.broadcast(kNotifyLayout);
    EXPECT_FLOAT_EQ(buttonAt(*title, 0)->width, 500);
    EXPECT_FLOAT_EQ(buttonAt(*title, 2)->position.x, 550);
    EXPECT_FLOAT_EQ(buttonAt(*title, 2)->position.y, 450);  // whole pixels: 401 / 2 rounds down
    EXPECT_EQ(name->position, nameAt + glm::vec3(300, 200, 0));
    // And back.
    gHandler.width = 1000;
    gHandler.height = 500;
    gHandler.broadcast(kNotifyLayout);
    EXPECT_FLOAT_EQ(buttonAt(*title, 2)->position.x, 250);
    EXPECT_EQ(name->position, nameAt);

    // A right press or a release does nothing; a left press on EXIT quits.
    buttonAt(*title, 2)->clicked(gHandler, true, true);
    buttonAt(*title, 2)->clicked(gHandler, false, false);
    EXPECT_TRUE(game.running);
    buttonAt(*title, 2)->clicked(gHandler, false, true);
    EXPECT_FALSE(game.running);
    EXPECT_EQ(game.currentState(), nullptr);
    game.update();  // destroys the title with its buttons
    EXPECT_TRUE(gHandler.layerElements[3].empty());
}

TEST(Title, EscapeQuitsOnceEvenWhenRepeatedBeforeTheUpdate)
{
    gHandler.forgetReleasedKeys([](int) { return false; });  // another test's press is no repeat here
    Game game;
    auto* title = new GameTitle;
    game.setState(title);
    gHandler.keyEvent(0, true);  // other keys: nothing
    EXPECT_TRUE(game.running);
    gHandler.keyEvent(GameTitle::kEscapeKey, true);
    gHandler.keyEvent(GameTitle::kEscapeKey, false);
    gHandler.keyEvent(GameTitle::kEscapeKey, true);  // pressed anew: the left title still hears it, and ignores it
    EXPECT_FALSE(game.running);
    EXPECT_EQ(game.retired.size(), 1u);
    game.update();
    EXPECT_TRUE(gHandler.keyHooks.empty());
}

// Titles made and destroyed over and over leak nothing (LeakSanitizer checks the
// sanitizer build): each button deletes the highlight and caption it made.
TEST(Title, RepeatedTitlesLeaveNothingBehind)
{
    Game game;
    for (int i = 0; i < 50; ++i) {
        auto* title = new GameTitle;
        game.setState(title);
        game.setState(nullptr);
        game.retired.push_back(title);
        game.update();
    }
    for (auto& layer : gHandler.layerElements)
        EXPECT_TRUE(layer.empty());
}

TEST(Buttons, PressFiresOnceWithIdAndSender)
{
    struct Listener : ButtonHook {
        void buttonPressed(int id, GButton* sender) override
        {
            ids.push_back(id);
            senders.push_back(sender);
        }
        std::vector<int> ids;
        std::vector<GButton*> senders;
    } listener;
    GButton* button = makeButtonAt(10, 20, 100, 30, "OK", 1, 1, 1, &listener, 7);
    button->clicked(gHandler, false, true);
    button->clicked(gHandler, false, false);  // release
    button->clicked(gHandler, true, true);    // right or middle
    EXPECT_EQ(listener.ids, std::vector<int>{7});
    EXPECT_EQ(listener.senders, std::vector<GButton*>{button});
    // An absolute button keeps its geometry through layout.
    GElement screen;
    screen.width = 800;
    button->notify(kNotifyLayout, &screen);
    EXPECT_FLOAT_EQ(button->position.x, 10);
    EXPECT_FLOAT_EQ(button->width, 100);
    EXPECT_FLOAT_EQ(button->children[0]->width, 98);

    GButton silent;
    silent.clicked(gHandler, false, true);  // no hook: nothing to call
    delete button;
}

TEST(Buttons, CaptionEstimateAndChildDestroyedElsewhere)
{
    gHandler.overlayBox.width = 1000;  // what a button relative to the screen lays out against
    GButton* button = makeButton(0.25f, kNotLaidOut, 0.5f, kNotLaidOut, "HELLO", 0, 0, 1, nullptr, 0);
    auto* caption = dynamic_cast<GText*>(button->children[1]);
    EXPECT_FLOAT_EQ(caption->offsetX, -25);
    EXPECT_FLOAT_EQ(caption->position.x, 225);
    EXPECT_FLOAT_EQ(button->children[0]->width, 498);
    EXPECT_FLOAT_EQ(button->children[0]->height, 48);
    delete caption;  // leaves the button's list and its ownership
    EXPECT_EQ(button->children.size(), 1u);
    delete button;

    GButton* empty = makeButton(0, 0, 1, 1, "", 0, 0, 0, nullptr, 0);
    auto* none = dynamic_cast<GText*>(empty->children[1]);
    EXPECT_FLOAT_EQ(none->width, 0);  // the estimate, until the caption is measured
    EXPECT_FLOAT_EQ(none->offsetX, 0);
    delete empty;
}
