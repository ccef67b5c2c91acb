#include "core/events.h"

#include <SFML/Window/Window.hpp>

#include "core/game.h"
#include "gui/handler.h"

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
        handler.keyEvent(event.key.code, true);
        break;
    case sf::Event::GainedFocus:
        handler.windowHasFocus = true;
        if (handler.window)
            handler.window->setMouseCursorVisible(!handler.cursorHidden);
        break;
    case sf::Event::LostFocus:
        handler.windowHasFocus = false;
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
