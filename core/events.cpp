// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/events.h"

#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Window.hpp>

#include "core/game.h"
#include "gui/handler.h"

namespace {

// Releases made while the window is not focused reach another window: the
// keyboard itself says which keys are still held.
void forgetReleasedKeys(GHandler& handler)
{
    // Turns a window event into a change on the game or a call on the handler. Closing only clears
    // game.running, so the loop that reads it can end in its own time. Both focus changes hand the
    // handler a test of the keyboard's present state, through which it can drop keys no longer
    // held.
    handler.forgetReleasedKeys([](int key) {
        // The range is checked first because a key event can carry SFML's Unknown, which is -1 and
        // no key to ask about; such a code counts as not held.
        return key >= 0 && key < sf::Keyboard::KeyCount &&
               sf::Keyboard::isKeyPressed(static_cast<sf::Keyboard::Key>(key));
    });
}

}  // namespace

void dispatchEvent(const sf::Event& event, Game& game, GHandler& handler)
{
    switch (event.type) {
    case sf::Event::Closed:
        game.running = false;
        break;
    case sf::Event::Resized:
        handler.resize(static_cast<int>(event.size.width), static_cast<int>(event.size.height));
        break;
    case sf::Event::MouseButtonPressed:
    case sf::Event::MouseButtonReleased:
        // Every button but the left one counts as the right button.
        handler.mouseButtonEvent(event.mouseButton.x, event.mouseButton.y,
                                 event.mouseButton.button != sf::Mouse::Left,
                                 event.type == sf::Event::MouseButtonPressed);
        break;
    case sf::Event::KeyPressed:
    case sf::Event::KeyReleased:
        handler.keyEvent(event.key.code, event.type == sf::Event::KeyPressed);
        break;
    case sf::Event::GainedFocus:
        handler.windowHasFocus = true;
        forgetReleasedKeys(handler);
        // The cursor goes back to what the handler last wanted: still hidden if cursorHidden is
        // set.
        if (handler.window)
            handler.window->setMouseCursorVisible(!handler.cursorHidden);
        break;
    case sf::Event::LostFocus:
        handler.windowHasFocus = false;
        forgetReleasedKeys(handler);
        // Only the window's cursor changes here. cursorHidden keeps its value, which is what lets
        // GainedFocus restore it.
        if (handler.window)
            handler.window->setMouseCursorVisible(true);
        break;
    case sf::Event::MouseWheelMoved:
        handler.mouseWheel(event.mouseWheel.x, event.mouseWheel.y, event.mouseWheel.delta);
        break;
    case sf::Event::MouseMoved:
        handler.updateMousePosition();
        break;
    default:
        break;
    }
}
