// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frameloop.h"

#include "core/game.h"

// Paces the game: a pass sleeps or spins, measures the time gone by, hands on the waiting events
// and runs a frame when acc exceeds the step. With a step of 16.666 ms, an acc of 4 ms sleeps
// about 6.3 ms and one of 10 ms about 0.67 ms.
void runFrameLoop(Game& game, LoopDriver& driver)
{
    const sf::Time step = kFrameStep;
    sf::Time acc = sf::Time::Zero;
    while (game.running) {
        if (acc < step * 0.3f)
            driver.sleep((step - acc) * 0.5f);
        else if (acc < step * 0.7f)
            driver.sleep((step - acc) * 0.1f);
        const sf::Time elapsed = driver.restartClock();

        sf::Event event;
        while (driver.pollEvent(event))
            driver.dispatch(event);

        if (acc > step) {
            game.dt = 1.0f / 60.0f;  // every frame advances the game by exactly one step
            acc = sf::Time::Zero;
            driver.frame();
            acc += driver.restartAfterFrame();
        }
        // Added after the frame check, so the reset of acc does not lose this pass's time.
        acc += elapsed;
    }
}
