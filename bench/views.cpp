// Frames in play at fixed views of one level, with their medians and 99th
// percentiles, each view with the terrain's hidden chunks drawn and skipped,
// in turns (a turn draws its view a few frames before the one it times, as a
// player's view changes little from frame to frame), and the pixels in which
// the two pictures differ; then the game's speed (game time over real time)
// while the autopilot walks towards its target, and over a whole won level,
// its frames alternating between the two. A frame is what the game's loop
// does: update, clear, draw, display. Needs a display (xvfb-run works).
//   bench/views [ROUNDS] [--save DIR] [--no-walk]
// (DIR gets one PNG a view, for picture checks across versions.)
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
#include <sys/resource.h>

#include "assets/mesh.h"
#include "core/game.h"
#include "bench/gamewindow.h"
#include "bench/timing.h"
#include "game/play/autopilot.h"
#include "game/play/game.h"
#include "game/world/terrainmodel.h"
#include "gui/handler.h"

namespace {
// Processor time of the whole process (the renderer's threads included):
// steadier than the clock on a shared machine.
double cpuMs()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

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
    bool walk = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            saveDir = argv[++i];
        else if (std::strcmp(argv[i], "--no-walk") == 0)
            walk = false;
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
    const int settleFrames = 4;  // what the skipping learns of a view takes four frames
    // Each view with hidden chunks drawn (as before) and skipped, in turns.
    GTerrainModel& terrain = *level->terrain;
    std::vector<std::vector<double>> ms[2] = {std::vector<std::vector<double>>(n), std::vector<std::vector<double>>(n)};
    std::vector<int> chunks[2] = {std::vector<int>(n), std::vector<int>(n)};
    std::vector<double> cpu[2] = {std::vector<double>(n), std::vector<double>(n)};
    for (int r = 0; r < rounds; ++r)
        for (size_t v = 0; v < n; ++v)
            for (int skip = 0; skip < 2; ++skip) {
                terrain.hideCovered = skip == 1;
                gHandler.layers[2].view = viewMatrix(views[v]);
                for (int settle = 0; settle < settleFrames; ++settle)
                    frame();
                const double cpuStart = cpuMs();
                const auto start = Clock::now();
                frame();
                ms[skip][v].push_back(msSince(start));
                cpu[skip][v] += (cpuMs() - cpuStart) / rounds;
                chunks[skip][v] = terrain.chunksDrawn();
            }

    // The picture with and without skipping.
    auto picture = [&](size_t v, bool skip) {
        terrain.hideCovered = skip;
        gHandler.layers[2].view = viewMatrix(views[v]);
        for (int settle = 0; settle < settleFrames; ++settle)
            frame();
        glClear(GL_COLOR_BUFFER_BIT);
        gHandler.drawFrame();
        std::vector<sf::Uint8> pixels(1000 * 500 * 4);
        glReadPixels(0, 0, 1000, 500, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        window.display();
        return pixels;
    };
    std::vector<int> differing(n);
    for (size_t v = 0; v < n; ++v) {
        const std::vector<sf::Uint8> all = picture(v, false), shown = picture(v, true);
        for (size_t p = 0; p < all.size(); p += 4)
            differing[v] += !std::equal(&all[p], &all[p] + 3, &shown[p]);
        if (!saveDir.empty()) {
            sf::Image image;
            image.create(1000, 500, shown.data());
            image.flipVertically();
            image.saveToFile(saveDir + "/" + views[v].name + ".png");
        }
    }
    terrain.hideCovered = true;

    std::cout.rdbuf(out);
    std::printf("%-10s %-38s %-38s %s\n", "", "every chunk in view", "hidden chunks skipped", "pixels");
    std::printf("%-10s", "view");
    for (int skip = 0; skip < 2; ++skip)
        std::printf(" %9s %9s %9s %8s", "median", "p99", "cpu", "chunks");
    std::printf(" %s\n", "differing");
    for (size_t v = 0; v < n; ++v) {
        std::printf("%-10s", views[v].name);
        for (int skip = 0; skip < 2; ++skip)
            std::printf(" %6.1f ms %6.1f ms %6.1f ms %4d/%d", percentile(ms[skip][v], 0.5),
                        percentile(ms[skip][v], 0.99), cpu[skip][v], chunks[skip][v], terrain.chunkCount());
        std::printf(" %d\n", differing[v]);
    }
    std::printf("(cpu: processor time a frame, all threads, mean)\n\n");

    auto endLevel = [&] {
        std::cout.rdbuf(nullptr);
        game.setState(nullptr);
        game.update();
        delete level;
        std::cout.rdbuf(out);
    };
    endLevel();
    if (!walk)
        return 0;

    // Walking with the autopilot: every frame of the game's loop, timed.
    std::cout.rdbuf(nullptr);
    level = new GamePlaying();
    level->keepRecords = false;
    level->autopilot = std::make_unique<Autopilot>(*level);
    game.setState(level);
    // Frames alternate between drawing hidden chunks and skipping them.
    std::vector<double> walking[2], whole[2];
    while (!level->won && level->steps < 180 * 60 && !level->autopilot->gaveUp()) {
        const int skip = level->steps % 2;
        level->terrain->hideCovered = skip == 1;
        const auto start = Clock::now();
        game.update();
        frame();
        (level->steps <= 20 * 60 ? walking : whole)[skip].push_back(msSince(start));
    }
    std::cout.rdbuf(out);
    const bool won = level->won;
    const char* label[2] = {"every chunk in view", "hidden chunks skipped"};
    for (int skip = 0; skip < 2; ++skip) {
        whole[skip].insert(whole[skip].end(), walking[skip].begin(), walking[skip].end());
        std::printf("%s:\n", label[skip]);
        std::printf("  walking     %6.1f ms %6.1f ms  game speed %.2f (first 20 s of the autopilot's run)\n",
                    percentile(walking[skip], 0.5), percentile(walking[skip], 0.99), gameSpeed(walking[skip]));
        std::printf("  whole level %6.1f ms %6.1f ms  game speed %.2f (%s after %.1f s of game time)\n",
                    percentile(whole[skip], 0.5), percentile(whole[skip], 0.99), gameSpeed(whole[skip]),
                    won ? "won" : "not won", static_cast<double>(level->steps) / 60.0);
    }
    endLevel();
    return 0;
}
