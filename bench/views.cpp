// SPDX-License-Identifier: GPL-3.0-or-later
// Frames in play at fixed views of one level (seed 21, hidden chunks skipped
// as the game does) at each quality of the 3D layer: 4x, 2x and no
// antialiasing at full scale, 4x at 75 % and 50 %, and AUTO (one render scale
// controller a view, fed with that view's frames, so each settles at the
// scale its view calls for). Settings and views are taken in turns, round
// after round, so that the machine's load falls on all of them alike; a turn
// draws its view a few frames before the one it times, as a player's view
// changes little from frame to frame. A frame is what the game's loop does
// with the level standing still: the handler clears the window, draws,
// display. Printed: each view's median and 99th percentile a setting, the
// processor time a frame, AUTO's scale, and each setting's picture against
// 4x at 100 % (pixels differing, mean difference a channel). Then the game's
// speed (game time over real time) while the autopilot walks towards its
// target (its first 20 s) and over the whole won level, its frames alternating
// between 4x at 100 % and AUTO, with the share of AUTO's frames at each scale.
// Needs a display (xvfb-run works; for 1280x1024 the screen must be as big).
// --window-samples 0 opens the window without multisampling, as the game
// does when antialiasing is off at its start; the walk then alternates OFF at
// 100 % with AUTO.
//   bench/views [ROUNDS] [--size WxH] [--window-samples N] [--save DIR] [--no-walk]
// (DIR gets one PNG a view and setting: VIEW.png at 4x 100 %, comparable with
// the pictures of earlier versions, and VIEW-SETTING.png for the others.)
#include <algorithm>
#include <array>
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
#include "game/files/settings.h"
#include "sim/autopilot.h"
#include "game/play/game.h"
#include "game/play/scenequality.h"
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

struct Setting {
    const char* name;
    const char* fileName;  // for the saved pictures
    int samples;
    int scale;  // per cent, or kAutoRenderScale
};

const Setting kSettings[] = {
    {"4x 100%", "", 4, 100},       {"2x 100%", "2x-100", 2, 100}, {"OFF 100%", "off-100", 0, 100},
    {"4x 75%", "4x-75", 4, 75},    {"4x 50%", "4x-50", 4, 50},    {"AUTO", "auto", 4, kAutoRenderScale},
};
const size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];
const size_t kAuto = kSettingCount - 1;

// The settings the game reads its quality from.
void choose(const Setting& s)
{
    gSettings.antialiasing = s.samples;
    gSettings.renderScale = s.scale;
}

// Frames at each of AUTO's scales (100, 75, 50 %).
struct ScaleShares {
    std::array<int, 3> frames{};
    void add(int scalePercent)
    {
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] += RenderScaleController::kSteps[i] == scalePercent;
    }
    std::string text() const
    {
        int all = 0;
        for (int f : frames)
            all += f;
        std::string s;
        char part[32];
        for (size_t i = 0; i < frames.size(); ++i) {
            std::snprintf(part, sizeof part, "%s%d %% %3.0f%%", i ? ", " : "", RenderScaleController::kSteps[i],
                          all ? 100.0 * frames[i] / all : 0.0);
            s += part;
        }
        return s;
    }
};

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
    int rounds = 20;
    unsigned width = 1000, height = 500, windowSamples = 4;
    std::string saveDir;
    bool walk = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
            saveDir = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2 || width == 0 || height == 0) {
                std::fprintf(stderr, "--size wants WIDTHxHEIGHT, as 1280x1024\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--window-samples") == 0 && i + 1 < argc) {
            windowSamples = static_cast<unsigned>(std::max(0, std::atoi(argv[++i])));
        } else if (std::strcmp(argv[i], "--no-walk") == 0) {
            walk = false;
        } else {
            rounds = std::max(1, std::atoi(argv[i]));
        }
    }
    if (chdir(QUORREL_DATA_DIR) != 0)
        return 1;
    std::streambuf* out = std::cout.rdbuf(nullptr);
    GameWindow gameWindow(width, height, windowSamples);
    sf::Window& window = gameWindow.window;
    gHandler.windowHasFocus = true;
    gHandler.clearsWindow = true;
    const int w = static_cast<int>(width), h = static_cast<int>(height);

    setenv("QUORREL_SEED", "21", 1);
    Game game;
    auto* level = new GamePlaying();
    level->keyHeld = [](int) { return false; };
    game.setState(level);
    auto frame = [&](const Setting& s, const SceneQuality& quality) {
        choose(s);
        quality.apply(gHandler);
        gHandler.drawFrame();
        window.display();
    };
    game.update();
    frame(kSettings[0], SceneQuality());  // uploads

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
    GTerrainModel& terrain = *level->terrain;
    terrain.hideCovered = true;

    // AUTO keeps one controller a view across the rounds, as a player
    // standing at that view would have it; before the rounds each gets the
    // frames a player's first second and a half there would give it.
    std::vector<SceneQuality> autoQuality(n);
    const SceneQuality fixedQuality;
    for (size_t v = 0; v < n; ++v) {
        gHandler.layers[2].view = viewMatrix(views[v]);
        autoQuality[v].levelStarted();
        for (int f = 0; f < 90; ++f) {
            const auto start = Clock::now();
            frame(kSettings[kAuto], autoQuality[v]);
            autoQuality[v].levelFrame(msSince(start));
        }
    }

    std::vector<std::vector<std::vector<double>>> ms(kSettingCount, std::vector<std::vector<double>>(n));
    std::vector<std::vector<double>> cpu(kSettingCount, std::vector<double>(n));
    std::vector<int> chunks(n);
    std::vector<ScaleShares> autoTimed(n);
    std::vector<SceneQualityInUse> inUse(kSettingCount);
    for (int r = 0; r < rounds; ++r)
        for (size_t v = 0; v < n; ++v)
            for (size_t s = 0; s < kSettingCount; ++s) {
                const bool isAuto = s == kAuto;
                const SceneQuality& quality = isAuto ? autoQuality[v] : fixedQuality;
                gHandler.layers[2].view = viewMatrix(views[v]);
                for (int settle = 0; settle <= settleFrames; ++settle) {
                    const double cpuStart = cpuMs();
                    const auto start = Clock::now();
                    frame(kSettings[s], quality);
                    const double frameMs = msSince(start);
                    if (isAuto)
                        autoQuality[v].levelFrame(frameMs);
                    if (settle < settleFrames)
                        continue;
                    ms[s][v].push_back(frameMs);
                    cpu[s][v] += (cpuMs() - cpuStart) / rounds;
                }
                chunks[v] = terrain.chunksDrawn();
                inUse[s] = gHandler.sceneInUse();
                if (isAuto)
                    autoTimed[v].add(inUse[s].scalePercent);
            }

    // Each setting's picture, against 4x at 100 %.
    auto picture = [&](size_t v, size_t s) {
        gHandler.layers[2].view = viewMatrix(views[v]);
        for (int settle = 0; settle < settleFrames; ++settle)
            frame(kSettings[s], s == kAuto ? autoQuality[v] : fixedQuality);
        choose(kSettings[s]);
        (s == kAuto ? autoQuality[v] : fixedQuality).apply(gHandler);
        gHandler.drawFrame();
        std::vector<sf::Uint8> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        window.display();
        if (!saveDir.empty()) {
            sf::Image image;
            image.create(width, height, pixels.data());
            image.flipVertically();
            const std::string suffix = *kSettings[s].fileName ? std::string("-") + kSettings[s].fileName : "";
            image.saveToFile(saveDir + "/" + views[v].name + suffix + ".png");
        }
        return pixels;
    };
    // Per setting and view: pixels differing in any of red, green and blue
    // (the window's alpha is never shown), and the mean absolute difference
    // of a channel over all pixels.
    std::vector<std::vector<long>> differing(kSettingCount, std::vector<long>(n));
    std::vector<std::vector<double>> meanDifference(kSettingCount, std::vector<double>(n));
    std::vector<int> autoPictureScale(n);
    for (size_t v = 0; v < n; ++v) {
        const std::vector<sf::Uint8> reference = picture(v, 0);
        for (size_t s = 1; s < kSettingCount; ++s) {
            const std::vector<sf::Uint8> shown = picture(v, s);
            if (s == kAuto)
                autoPictureScale[v] = gHandler.sceneInUse().scalePercent;
            long sum = 0;
            for (size_t p = 0; p < shown.size(); p += 4) {
                bool differs = false;
                for (size_t c = 0; c < 3; ++c) {
                    const int d = std::abs(static_cast<int>(shown[p + c]) - static_cast<int>(reference[p + c]));
                    sum += d;
                    differs = differs || d != 0;
                }
                differing[s][v] += differs;
            }
            meanDifference[s][v] = static_cast<double>(sum) / (static_cast<double>(shown.size()) / 4.0 * 3.0);
        }
    }

    std::cout.rdbuf(out);
    std::printf("window %ux%u with %d samples a pixel, seed 21, hidden chunks skipped, %d rounds\n\n", width, height,
                gHandler.windowSamples, rounds);
    std::printf("frame, median / 99th percentile (ms)\n%-10s", "view");
    for (const Setting& s : kSettings)
        std::printf(" %15s", s.name);
    std::printf("  chunks\n");
    for (size_t v = 0; v < n; ++v) {
        std::printf("%-10s", views[v].name);
        for (size_t s = 0; s < kSettingCount; ++s)
            std::printf("     %5.1f /%5.1f", percentile(ms[s][v], 0.5), percentile(ms[s][v], 0.99));
        std::printf("  %d/%d\n", chunks[v], terrain.chunkCount());
    }
    std::printf("\nprocessor time a frame, all threads, mean (ms)\n%-10s", "view");
    for (const Setting& s : kSettings)
        std::printf(" %9s", s.name);
    std::printf("\n");
    for (size_t v = 0; v < n; ++v) {
        std::printf("%-10s", views[v].name);
        for (size_t s = 0; s < kSettingCount; ++s)
            std::printf(" %9.1f", cpu[s][v]);
        std::printf("\n");
    }
    std::printf("\nAUTO's scale at each view (its timed frames' share at each scale)\n");
    for (size_t v = 0; v < n; ++v)
        std::printf("%-10s %3d %%  (%s)\n", views[v].name, autoQuality[v].autoScale(), autoTimed[v].text().c_str());
    std::printf("\ndrawn at (samples the driver gave, scale):");
    for (size_t s = 0; s + 1 < kSettingCount; ++s)
        std::printf("  %s: %d, %d %%", kSettings[s].name, inUse[s].samples, inUse[s].scalePercent);
    std::printf("\n\npicture against 4x 100%%: pixels differing (of %d) / mean difference a channel (0-255)\n%-10s",
                w * h, "view");
    for (size_t s = 1; s < kSettingCount; ++s)
        std::printf(" %16s", kSettings[s].name);
    std::printf("\n");
    for (size_t v = 0; v < n; ++v) {
        std::printf("%-10s", views[v].name);
        for (size_t s = 1; s < kSettingCount; ++s)
            std::printf(" %8ld /%5.2f", differing[s][v], meanDifference[s][v]);
        std::printf("  (AUTO at %d %%)\n", autoPictureScale[v]);
    }
    std::printf("\n");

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

    // Walking with the autopilot: every frame of the game's loop, timed, the
    // frames alternating between 4x at 100 % and AUTO; AUTO's controller
    // hears of its own frames only.
    std::cout.rdbuf(nullptr);
    level = new GamePlaying();
    level->keepRecords = false;
    level->autopilot = std::make_unique<Autopilot>(level->sim);
    game.setState(level);
    const size_t walked[2] = {gHandler.windowSamples == 0 ? size_t{2} : size_t{0}, kAuto};
    SceneQuality walkQuality;
    walkQuality.levelStarted();
    std::vector<double> walking[2], whole[2];
    ScaleShares walkingScales, wholeScales;
    while (!level->won && level->steps < 180 * 60 && !level->autopilot->gaveUp()) {
        const int k = level->steps % 2;
        const auto start = Clock::now();
        game.update();
        frame(kSettings[walked[k]], k == 1 ? walkQuality : fixedQuality);
        const double frameMs = msSince(start);
        const bool first20s = level->steps <= 20 * 60;
        (first20s ? walking : whole)[k].push_back(frameMs);
        if (k == 1) {
            walkQuality.levelFrame(frameMs);
            (first20s ? walkingScales : wholeScales).add(gHandler.sceneInUse().scalePercent);
        }
    }
    std::cout.rdbuf(out);
    const bool won = level->won;
    for (size_t i = 0; i < wholeScales.frames.size(); ++i)
        wholeScales.frames[i] += walkingScales.frames[i];
    for (int k = 0; k < 2; ++k) {
        whole[k].insert(whole[k].end(), walking[k].begin(), walking[k].end());
        std::printf("%s (frames alternating with %s):\n", kSettings[walked[k]].name, kSettings[walked[1 - k]].name);
        std::printf("  walking     %6.1f ms %6.1f ms  game speed %.2f (first 20 s of the autopilot's run)\n",
                    percentile(walking[k], 0.5), percentile(walking[k], 0.99), gameSpeed(walking[k]));
        std::printf("  whole level %6.1f ms %6.1f ms  game speed %.2f (%s after %.1f s of game time)\n",
                    percentile(whole[k], 0.5), percentile(whole[k], 0.99), gameSpeed(whole[k]),
                    won ? "won" : "not won", static_cast<double>(level->steps) / 60.0);
        if (k == 1)
            std::printf("  scale in use: walking %s; whole level %s\n", walkingScales.text().c_str(),
                        wholeScales.text().c_str());
    }
    endLevel();
    return 0;
}
