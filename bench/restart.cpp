// SPDX-License-Identifier: GPL-3.0-or-later
// R against START, each to the level's first frame drawn and finished, in
// turns on seed 21: START builds the level (noise, erosion, meshes, world),
// R makes the world afresh in place. Needs a display (xvfb-run works).
//   bench/restart [ROUNDS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <GL/glew.h>
#include <unistd.h>

#include "bench/gamewindow.h"
#include "bench/timing.h"
#include "core/game.h"
#include "game/play/game.h"
#include "gui/handler.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (chdir(QUORREL_DATA_DIR) != 0)
        return 1;
    std::streambuf* out = std::cout.rdbuf(nullptr);
    GameWindow gameWindow;
    gHandler.windowHasFocus = true;
    setenv("QUORREL_SEED", "21", 1);
    constexpr int kKeyR = 17, kKeyW = 22;

    Game game;
    auto frame = [&] {
        game.update();
        glClear(GL_COLOR_BUFFER_BIT);
        gHandler.drawFrame();
        gameWindow.window.display();
        glFinish();
    };
    std::vector<double> starts, restarts;
    for (int r = 0; r < rounds; ++r) {
        auto begin = BenchClock::now();
        auto* level = new GamePlaying();
        game.setState(level);
        frame();
        starts.push_back(msSince(begin));
        // Some play first, so that R has a used world to replace.
        level->keyHeld = [](int key) { return key == kKeyW; };
        for (int i = 0; i < 120; ++i)
            frame();
        begin = BenchClock::now();
        level->keyPressed(kKeyR);
        frame();
        restarts.push_back(msSince(begin));
        game.setState(nullptr);
        game.update();
        delete level;
    }
    std::cout.rdbuf(out);
    std::printf("%-22s %9s %9s\n", "to the first frame", "median", "max");
    std::printf("%-22s %6.1f ms %6.1f ms\n", "START", percentile(starts, 0.5), percentile(starts, 1.0));
    std::printf("%-22s %6.1f ms %6.1f ms\n", "R", percentile(restarts, 0.5), percentile(restarts, 1.0));
    std::printf("R / START: %.3f\n", percentile(restarts, 0.5) / percentile(starts, 0.5));
    return 0;
}
