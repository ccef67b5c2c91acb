// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The paced fixed-step loop. Time and events come through a driver, so the
// pacing can be run against a scripted clock and event queue.
#include <SFML/System/Time.hpp>
#include <SFML/Window/Event.hpp>

class Game;

class LoopDriver {
public:
    virtual ~LoopDriver() = default;
    virtual sf::Time restartClock() = 0;  // time since the previous restart
    virtual void sleep(sf::Time t) = 0;
    virtual bool pollEvent(sf::Event& event) = 0;
    virtual void dispatch(const sf::Event& event) = 0;
    virtual void frame() = 0;  // update, draw and display one frame
    // The time the frame just took (restarts the clock).
    virtual sf::Time restartAfterFrame() { return restartClock(); }
};

// The fixed step: the float 1/60 s, as whole microseconds.
const sf::Time kFrameStep = sf::seconds(1.0f / 60.0f);

// Runs while game.running. Sleeps half the remaining step below 30 % of it, a
// tenth below 70 %, else spins; a frame runs only once more than one step has
// accumulated, and the accumulator then restarts from zero (no catch-up frames)
// with the frame's own time in it, so the pacing never sleeps through time the
// frame already used: a frame that fits the step keeps the game at real time.
void runFrameLoop(Game& game, LoopDriver& driver);
