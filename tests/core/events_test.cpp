// SPDX-License-Identifier: GPL-3.0-or-later
// Window events reach the game and the handler: one table of events with what
// each must change, against the real test window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/events.h"
#include "core/game.h"
#include "gui/handler.h"
#include "gui/widgets/frameoverlay.h"
#include "gui/widgets/textfield.h"
#include "support/gl_context.h"

namespace {

struct Recorder : InputHook {
    void keyPressed(int key) override { log.push_back("key " + std::to_string(key)); }
    void keyRepeated(int key) override { log.push_back("repeat " + std::to_string(key)); }
    void mouseButton(bool pressed, bool right) override
    {
        log.push_back(std::string(pressed ? "press " : "release ") + (right ? "right" : "left"));
    }
    void mouseWheel(int x, int y, int delta) override
    {
        log.push_back("wheel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(delta));
    }
    std::vector<std::string> log;
};

sf::Event button(sf::Event::EventType type, sf::Mouse::Button b)
{
    sf::Event e;
    e.type = type;
    e.mouseButton = {b, 10, 10};
    return e;
}

sf::Event key(sf::Event::EventType type, sf::Keyboard::Key code)
{
    sf::Event e;
    e.type = type;
    e.key = {code, false, false, false, false};
    return e;
}

sf::Event plain(sf::Event::EventType type)
{
    sf::Event e;
    e.type = type;
    return e;
}

}  // namespace

class Events : public RendererTest {};

TEST_F(Events, EachEventReachesItsReceiver)
{
    Recorder hook;
    gHandler.keyHooks.push_back(&hook);
    gHandler.mouseHooks.push_back(&hook);
    Game game;
    game.running = true;

    sf::Event wheel;
    wheel.type = sf::Event::MouseWheelMoved;
    wheel.mouseWheel = {-2, 30, 40};
    sf::Event resized;
    resized.type = sf::Event::Resized;
    resized.size = {640, 480};

    struct Case {
        const char* name;
        sf::Event event;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"key press", key(sf::Event::KeyPressed, sf::Keyboard::W), {"key 22"}},
        {"pressed again while held: a repeat", key(sf::Event::KeyPressed, sf::Keyboard::W), {"repeat 22"}},
        {"another key while it is held: a press", key(sf::Event::KeyPressed, sf::Keyboard::A), {"key 0"}},
        {"key release reaches no hook", key(sf::Event::KeyReleased, sf::Keyboard::W), {}},
        {"pressed after its release: a press", key(sf::Event::KeyPressed, sf::Keyboard::W), {"key 22"}},
        {"left press", button(sf::Event::MouseButtonPressed, sf::Mouse::Left), {"press left"}},
        {"middle press counts as right", button(sf::Event::MouseButtonPressed, sf::Mouse::Middle), {"press right"}},
        {"right release", button(sf::Event::MouseButtonReleased, sf::Mouse::Right), {"release right"}},
        {"wheel", wheel, {"wheel 30 40 -2"}},
        {"resize", resized, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hook.log.clear();
        dispatchEvent(c.event, game, gHandler);
        EXPECT_EQ(hook.log, c.log);
    }
    EXPECT_EQ(gHandler.width, 640);
    EXPECT_EQ(gHandler.height, 480);
    gHandler.resize(1000, 500);

    // Moving the pointer updates the handler's position (y upward).
    sf::Mouse::setPosition(sf::Vector2i(123, 100), testWindow());
    dispatchEvent(plain(sf::Event::MouseMoved), game, gHandler);
    EXPECT_EQ(gHandler.getMousePosition(), glm::ivec2(123, 400));

    // Focus: lost, the handler stops moving the pointer; regained, the chosen
    // cursor visibility is kept.
    gHandler.setCursorVisible(false);
    dispatchEvent(plain(sf::Event::LostFocus), game, gHandler);
    EXPECT_FALSE(gHandler.windowHasFocus);
    EXPECT_TRUE(gHandler.cursorHidden);
    dispatchEvent(plain(sf::Event::GainedFocus), game, gHandler);
    EXPECT_TRUE(gHandler.windowHasFocus);
    EXPECT_TRUE(gHandler.cursorHidden);
    gHandler.setCursorVisible(true);

    EXPECT_TRUE(game.running);
    dispatchEvent(plain(sf::Event::Closed), game, gHandler);
    EXPECT_FALSE(game.running);
}

// The window sends a held key's auto-repeat as more presses with no release
// between them. F3 (as every key acting on a press) acts once however long it
// is held; a text field keeps typing and deleting; a key let go while another
// window had the focus is pressed afresh (the test display holds no key down).
TEST_F(Events, HeldKeysActOncePerPressButTextFieldsKeepTyping)
{
    Game game;
    GFrameOverlay overlay;
    GTextField field;
    field.modifierHeld = [](int) { return false; };
    field.clicked(gHandler, false, true);

    const sf::Event f3 = key(sf::Event::KeyPressed, sf::Keyboard::F3);
    const sf::Event f3Up = key(sf::Event::KeyReleased, sf::Keyboard::F3);
    const sf::Event a = key(sf::Event::KeyPressed, sf::Keyboard::A);
    const sf::Event aUp = key(sf::Event::KeyReleased, sf::Keyboard::A);
    const sf::Event back = key(sf::Event::KeyPressed, sf::Keyboard::Backspace);
    struct Case {
        const char* name;
        std::vector<sf::Event> events;
        bool overlayShown;
        const char* text;
    };
    const Case cases[] = {
        {"F3 held: shown once", {f3, f3, f3, f3}, true, ""},
        {"F3 let go and held again: hidden once", {f3Up, f3, f3, f3}, false, ""},
        {"a letter held types at every repeat", {a, a, a}, false, "aaa"},
        {"Backspace held deletes at every repeat", {aUp, back, back}, false, "a"},
        {"F3, still down, let go while away", {plain(sf::Event::LostFocus), plain(sf::Event::GainedFocus), f3, f3},
         true, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const sf::Event& e : c.events)
            dispatchEvent(e, game, gHandler);
        EXPECT_EQ(overlay.visible, c.overlayShown);
        EXPECT_EQ(field.label.getText(), c.text);
    }
    gHandler.setFocusedTextField(nullptr);
}
