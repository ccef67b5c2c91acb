// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Routes one window event to the game and the handler.
#include <SFML/Window/Event.hpp>

class Game;
class GHandler;

void dispatchEvent(const sf::Event& event, Game& game, GHandler& handler);
