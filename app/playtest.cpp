// Runs the autopilot over a list of seeds as fast as the machine allows: a GL
// context for the models, no frame drawn, no pacing, each level stepped with
// the real play update up to a limit of game time.
// Usage: quorrel_playtest 1-20 | quorrel_playtest 3 7 11 [--seconds S]
#include <cctype>
#include <cmath>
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

constexpr unsigned long kMaxSeed = 0xffffffffUL;
constexpr float kMaxSeconds = 24.0f * 3600.0f;  // a day of game time is already far past any level

// A whole number of at most kMaxSeed, digits only (no sign, no wrap-around).
bool parseSeed(std::istream& in, unsigned long& out)
{
    std::string digits;
    while (std::isdigit(in.peek()))
        digits.push_back(static_cast<char>(in.get()));
    if (digits.empty() || digits.size() > 10)
        return false;
    out = std::stoul(digits);
    return out <= kMaxSeed;
}

// Seeds and the game-time limit from the command line, or the reason they
// cannot be used.
bool parseSeeds(int argc, char** argv, std::vector<unsigned>& seeds, float& seconds, std::string& why)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds") {
            char* end = nullptr;
            const char* text = i + 1 < argc ? argv[++i] : "";
            const double value = std::strtod(text, &end);
            if (!*text || *end || !std::isfinite(value) || value <= 0.0 || value > kMaxSeconds) {
                why = "--seconds takes a number of game seconds above 0 and at most 86400";
                return false;
            }
            seconds = static_cast<float>(value);
            continue;
        }
        unsigned long a = 0, b = 0;
        std::istringstream in(arg);
        bool ok = parseSeed(in, a);
        b = a;
        if (ok && in.peek() == '-') {
            in.get();
            ok = parseSeed(in, b) && b >= a && b - a <= 100000;
        }
        if (!ok || in.peek() != std::char_traits<char>::eof()) {
            why = "\"" + arg + "\" is not a seed (0 to 4294967295) or a range FIRST-LAST of at most 100001 seeds";
            return false;
        }
        for (unsigned long s = a; s <= b; ++s)
            seeds.push_back(static_cast<unsigned>(s));
    }
    if (seeds.empty())
        why = "no seed given";
    return !seeds.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<unsigned> seeds;
    float seconds = 180.0f;
    std::string why;
    if (!parseSeeds(argc, argv, seeds, seconds, why)) {
        std::cerr << "quorrel_playtest: " << why << "; usage: quorrel_playtest FIRST-LAST | SEED... [--seconds S]"
                  << std::endl;
        return 2;
    }
    if (!displayReachable())
        return 1;
    enterDataDirectory(defaultDataCandidates());
    sf::ContextSettings settings(24, 8, 0, 3, 3);
    sf::Window window(sf::VideoMode(64, 64, 32), "Quorrel playtest", sf::Style::None, settings);
    window.setVisible(false);
    glewInit();
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);

    // The levels' own chatter (shaders, seeds, addresses) stays out of the report.
    std::ostringstream chatter;
    std::streambuf* report = std::cout.rdbuf(chatter.rdbuf());
    setUpRenderer();
    gHandler.windowHasFocus = true;
    setenv("QUORREL_AUTOPILOT", "1", 1);

    int won = 0;
    Game game;
    for (const unsigned seed : seeds) {
        setenv("QUORREL_SEED", std::to_string(seed).c_str(), 1);
        auto* level = new GamePlaying();
        level->keepRecords = false;  // the player's best times are the player's
        game.setState(level);
        const long limit = static_cast<long>(seconds * 60.0f);
        while (!level->won && level->steps < limit && !level->autopilot->gaveUp())
            game.update();
        char line[256];
        if (level->won) {
            ++won;
            std::snprintf(line, sizeof line, "seed %u won %.1f s (%s)", seed,
                          static_cast<double>(level->steps) / 60.0, level->autopilot->target().c_str());
        } else {
            std::string where = level->autopilot->report();
            if (where.empty()) {
                char at[96];
                std::snprintf(at, sizeof at, "still going to %s at (%.0f, %.0f, %.0f)",
                              level->autopilot->target().c_str(), static_cast<double>(level->eye.x),
                              static_cast<double>(level->eye.y), static_cast<double>(level->eye.z));
                where = at;
            }
            std::snprintf(line, sizeof line, "seed %u lost: %s", seed, where.c_str());
        }
        std::cout.rdbuf(report);
        std::cout << line << std::endl;
        std::cout.rdbuf(chatter.rdbuf());
        chatter.str("");
        game.setState(nullptr);
        game.update();
        delete level;
    }
    std::cout.rdbuf(report);
    std::cout << "won " << won << " of " << seeds.size() << std::endl;
    return 0;
}
