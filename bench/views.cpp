// Frames in play at fixed views of one level, taken in turns, with their
// medians and 99th percentiles; then the game's speed (game time over real
// time) while the autopilot walks towards its target, and over a whole won
// level. A frame is what the game's loop does: update, clear, draw, display.
// Needs a display (xvfb-run works).
//   bench/views [ROUNDS] [--save DIR]   (DIR gets one PNG a view, for picture checks)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Window.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <unistd.h>

#include "assets/mesh.h"
#include "core/game.h"
#include "bench/gamewindow.h"
#include "bench/timing.h"
#include "game/autopilot.h"
#include "game/game.h"
#include "game/terrainmodel.h"
#include "gui/handler.h"

namespace {

using Clock = BenchClock;

struct View {
    const char* name;
    glm::vec3 eye;
    float yawDegrees;    // 0 looks towards -z, 90 towards +x
    float pitchDegrees;  // negative looks down
};

glm::mat4 viewMatrix(const View& v)
{
    const glm::quat heading = eulerToQuat(glm::vec3(0.0f, glm::radians(v.yawDegrees), 0.0f));
    const glm::quat q = eulerToQuat(glm::vec3(-glm::radians(v.pitchDegrees), 0.0f, 0.0f)) * heading;
    return glm::mat4_cast(q) * glm::translate(glm::mat4(1.0f), -v.eye);
}

// The game's speed when each frame takes these times: the loop advances the
// game one step a frame and never catches up, so a frame slower than the step
// slows the game.
double gameSpeed(const std::vector<double>& frameMs)
{
    const double step = 1000.0 / 60.0;
    double real = 0.0;
    for (double ms : frameMs)
        real += std::max(step, ms);
    return frameMs.empty() ? 1.0 : step * static_cast<double>(frameMs.size()) / real;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 40;
    std::string saveDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            saveDir = argv[++i];
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    if (chdir(QUORREL_DATA_DIR) != 0)
        return 1;
    std::streambuf* out = std::cout.rdbuf(nullptr);
    GameWindow gameWindow;
    sf::Window& window = gameWindow.window;
    gHandler.windowHasFocus = true;

    setenv("QUORREL_SEED", "21", 1);
    Game game;
    auto* level = new GamePlaying();
    level->keyHeld = [](int) { return false; };
    game.setState(level);
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        gHandler.drawFrame();
        window.display();
    };
    game.update();
    frame();  // uploads

    const glm::vec3 spawn = level->eye + glm::vec3(0.0f, 0.5f, 0.0f);
    auto ground = [&](float x, float z) { return level->heightAt(glm::vec2(x, z)); };
    const View views[] = {
        {"spawn", spawn, 0.0f, 0.0f},
        {"ground", spawn, 0.0f, -60.0f},
        {"across", glm::vec3(-240.0f, ground(-240.0f, 0.0f) + 3.0f, 0.0f), 90.0f, 0.0f},
        {"high", glm::vec3(0.0f, 220.0f, 150.0f), 0.0f, -40.0f},
        {"diagonal", glm::vec3(-240.0f, ground(-240.0f, 240.0f) + 3.0f, 240.0f), 45.0f, 0.0f},
    };
    const size_t n = sizeof views / sizeof views[0];
    std::vector<std::vector<double>> ms(n);
    std::vector<int> chunks(n);
    for (int r = 0; r < rounds; ++r)
        for (size_t v = 0; v < n; ++v) {
            gHandler.layers[2].view = viewMatrix(views[v]);
            const auto start = Clock::now();
            frame();
            ms[v].push_back(msSince(start));
            chunks[v] = level->terrain->chunksDrawn();
        }
    std::cout.rdbuf(out);
    std::printf("%-10s %9s %9s %7s\n", "view", "median", "p99", "chunks");
    for (size_t v = 0; v < n; ++v)
        std::printf("%-10s %6.1f ms %6.1f ms %4d/%d\n", views[v].name, percentile(ms[v], 0.5), percentile(ms[v], 0.99),
                    chunks[v], level->terrain->chunkCount());

    if (!saveDir.empty()) {
        for (size_t v = 0; v < n; ++v) {
            gHandler.layers[2].view = viewMatrix(views[v]);
            glClear(GL_COLOR_BUFFER_BIT);
            gHandler.drawFrame();
            std::vector<sf::Uint8> pixels(1000 * 500 * 4);
            glReadPixels(0, 0, 1000, 500, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            window.display();
            sf::Image image;
            image.create(1000, 500, pixels.data());
            image.flipVertically();
            image.saveToFile(saveDir + "/" + views[v].name + ".png");
        }
    }

    // Walking with the autopilot: every frame of the game's loop, timed.
    std::cout.rdbuf(nullptr);
    game.setState(nullptr);
    game.update();
    delete level;
    level = new GamePlaying();
    level->keepRecords = false;
    level->autopilot = std::make_unique<Autopilot>(*level);
    game.setState(level);
    std::vector<double> walking, whole;
    while (!level->won && level->steps < 180 * 60 && !level->autopilot->gaveUp()) {
        const auto start = Clock::now();
        game.update();
        frame();
        (level->steps <= 20 * 60 ? walking : whole).push_back(msSince(start));
    }
    std::cout.rdbuf(out);
    const bool won = level->won;
    whole.insert(whole.end(), walking.begin(), walking.end());
    std::printf("walking     %6.1f ms %6.1f ms  game speed %.2f (first 20 s of the autopilot's run)\n",
                percentile(walking, 0.5), percentile(walking, 0.99), gameSpeed(walking));
    std::printf("whole level %6.1f ms %6.1f ms  game speed %.2f (%s after %.1f s of game time)\n",
                percentile(whole, 0.5), percentile(whole, 0.99), gameSpeed(whole), won ? "won" : "not won",
                static_cast<double>(level->steps) / 60.0);
    std::cout.rdbuf(nullptr);
    game.setState(nullptr);
    game.update();
    delete level;
    std::cout.rdbuf(out);
    return 0;
}
