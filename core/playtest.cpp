// Runs the autopilot over a list of seeds as fast as the machine allows: a GL
// context for the models, no frame drawn, no pacing, each level stepped with
// the real play update up to a limit of game time.
// Usage: quorrel_playtest 1-20 | quorrel_playtest 3 7 11 [--seconds S]
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SFML/Window.hpp>

#include "core/datadir.h"
#include "core/display.h"
#include "core/game.h"
#include "core/rendersetup.h"
#include "game/autopilot.h"
#include "game/game.h"
#include "gui/handler.h"

namespace {

// Collects seeds in the order given, duplicates included. seconds keeps the caller's default
// unless the option appears.
bool parseSeeds(int argc, char** argv, std::vector<unsigned>& seeds, float& seconds)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A final "--seconds" with no value falls through to the number parser, which rejects it.
        if (arg == "--seconds" && i + 1 < argc) {
            // Text without a number yields 0, which the check at the end refuses.
            seconds = std::strtof(argv[++i], nullptr);
            continue;
        }
        unsigned long a = 0, b = 0;
        char dash = 0;
        std::istringstream in(arg);
        if (!(in >> a))
            return false;
        // A plain "3" stays the range 3 to 3, while "3-7" overwrites b with 7.
        b = a;
        if (in >> dash) {
            // b < a is tested before the unsigned subtraction, which would wrap for "7-3". One
            // range holds at most 100001 seeds.
            if (dash != '-' || !(in >> b) || b < a || b - a > 100000)
                return false;
        }
        std::string rest;
        if (in >> rest)
            return false;
        for (unsigned long s = a; s <= b; ++s)
            seeds.push_back(static_cast<unsigned>(s));
    }
    return !seeds.empty() && seconds > 0.0f;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<unsigned> seeds;
    float seconds = 180.0f;
    if (!parseSeeds(argc, argv, seeds, seconds)) {
        std::cerr << "usage: quorrel_playtest FIRST-LAST | SEED... [--seconds S]" << std::endl;
        return 2;
    }
    if (!displayReachable())
        return 1;
    enterDataDirectory(defaultDataCandidates());
    sf::ContextSettings settings(24, 8, 0, 3, 3);
    sf::Window window(sf::VideoMode(64, 64, 32), "Quorrel playtest", sf::Style::None, settings);
    window.setVisible(false);
    // GLEW loads its function pointers from the current context, so the window comes first and the
    // vertex array calls follow.
    glewInit();
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);

    // The levels' own chatter (shaders, seeds, addresses) stays out of the report.
    std::ostringstream chatter;
    // Keeps the real output buffer, which must be back in place before chatter is destroyed at the
    // end of main.
    std::streambuf* report = std::cout.rdbuf(chatter.rdbuf());
    setUpRenderer();
    // No window events are dispatched here, so the focus flag is set by hand.
    gHandler.windowHasFocus = true;
    setenv("QUORREL_AUTOPILOT", "1", 1);

    int won = 0;
    Game game;
    for (const unsigned seed : seeds) {
        // Set before the level is constructed, replacing the previous seed.
        setenv("QUORREL_SEED", std::to_string(seed).c_str(), 1);
        auto* level = new GamePlaying();
        game.setState(level);
        // Steps are 1/60 s, so the default 180 seconds allow 10800 of them.
        const long limit = static_cast<long>(seconds * 60.0f);
        // Ends on a win, on the step limit or when the autopilot gives up.
        while (!level->won && level->steps < limit && !level->autopilot->gaveUp())
            game.update();
        char line[256];
        if (level->won) {
            ++won;
            std::snprintf(line, sizeof line, "seed %u won %.1f s (%s)", seed,
                          static_cast<double>(level->steps) / 60.0, level->autopilot->target().c_str());
        } else {
            std::string where = level->autopilot->report();
            // With no report from the autopilot, its current target and the eye's position
            // describe where the run stopped.
            if (where.empty()) {
                char at[96];
                std::snprintf(at, sizeof at, "still going to %s at (%.0f, %.0f, %.0f)",
                              level->autopilot->target().c_str(), static_cast<double>(level->eye.x),
                              static_cast<double>(level->eye.y), static_cast<double>(level->eye.z));
                where = at;
            }
            std::snprintf(line, sizeof line, "seed %u lost: %s", seed, where.c_str());
        }
        // The real buffer is restored for this one line, then output is captured again and the
        // collected text dropped, so it does not grow from seed to seed.
        std::cout.rdbuf(report);
        std::cout << line << std::endl;
        std::cout.rdbuf(chatter.rdbuf());
        chatter.str("");
        // Leaving queues the level's hooks for removal, and the update carries that out while the
        // level still exists. Deleting it first would leave a dangling pointer in the queue.
        game.setState(nullptr);
        game.update();
        delete level;
    }
    std::cout.rdbuf(report);
    std::cout << "won " << won << " of " << seeds.size() << std::endl;
    // Lost levels do not change the status: 0 means every seed was run.
    return 0;
}
