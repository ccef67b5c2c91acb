// SPDX-License-Identifier: GPL-3.0-or-later
// A frame in play against the floor the software renderer sets: one plain draw
// of the level's terrain triangles (its own buffer, the lighting program, one
// call) and a display. Also a picking click in play against that plain redraw.
// Needs a display (xvfb-run works): bench/play_frame [FRAMES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <vector>

#include <GL/glew.h>
#include <SFML/Window.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unistd.h>

#include "assets/model.h"
#include "core/game.h"
#include "bench/gamewindow.h"
#include "game/play/game.h"
#include "game/world/terrainmodel.h"
#include "gui/handler.h"
#include "gui/widgets/text.h"

namespace {

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    if (chdir(QUORREL_DATA_DIR) != 0)
        return 1;
    std::streambuf* quiet = std::cout.rdbuf(nullptr);
    GameWindow gameWindow;
    sf::Window& window = gameWindow.window;
    RenderLayer& scene = gHandler.layers[2];

    setenv("QUORREL_SEED", "7", 1);
    Game game;
    auto* level = new GamePlaying();
    level->keyHeld = [](int) { return false; };
    game.setState(level);
    std::cout.rdbuf(quiet);
    auto playFrame = [&] {
        game.update();
        glClear(GL_COLOR_BUFFER_BIT);
        gHandler.drawFrame();
        window.display();
    };
    // The plain draw's own copy of the terrain's triangles (the level keeps
    // its terrain as an indexed grid and drops the list once uploaded).
    GLuint plainBuffer = 0;
    glGenBuffers(1, &plainBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, plainBuffer);
    const GLsizei plainTriangles = static_cast<GLsizei>(level->terrain->triangles.size());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(level->terrain->triangles.size() * sizeof(Triangle)),
                 level->terrain->triangles.data(), GL_STATIC_DRAW);
    playFrame();  // uploads

    auto plainDraw = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glUseProgram(scene.program);
        const glm::mat4 projection = glm::perspectiveFov(glm::radians(45.0f), 1000.0f, 500.0f, 0.01f, 90000.0f);
        const glm::mat4 identity(1.0f);
        glUniformMatrix4fv(scene.uniforms.projMatrix, 1, GL_FALSE, glm::value_ptr(projection));
        glUniformMatrix4fv(scene.uniforms.viewMatrix, 1, GL_FALSE, glm::value_ptr(scene.view));
        glUniformMatrix4fv(scene.uniforms.transMatrix, 1, GL_FALSE, glm::value_ptr(identity));
        glUniformMatrix4fv(scene.uniforms.rotMatrix, 1, GL_FALSE, glm::value_ptr(identity));
        glUniform4f(scene.uniforms.mulCol, 0.9f, 0.9f, 0.3f, 1.0f);
        glBindBuffer(GL_ARRAY_BUFFER, plainBuffer);
        gHandler.attribs = scene.attribs;
        gHandler.pointAttributes();
        glDrawArrays(GL_TRIANGLES, 0, 3 * plainTriangles);
        window.display();
    };
    auto click = [&] {
        gHandler.mouseButtonEvent(500, 250, false, true);
        glFinish();
    };

    // The floor for START to the first level frame: building a level, then one
    // plain upload of its terrain triangles and one plain draw and display.
    double build = 0.0, upload = 0.0;
    {
        const auto start = std::chrono::steady_clock::now();
        std::streambuf* out = std::cout.rdbuf(nullptr);
        auto* another = new GamePlaying();
        std::cout.rdbuf(out);
        build = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        GModel* fresh = another->terrain;
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        const auto uploadStart = std::chrono::steady_clock::now();
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fresh->triangles.size() * sizeof(Triangle)),
                     fresh->triangles.data(), GL_STATIC_DRAW);
        glFinish();
        upload = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - uploadStart).count();
        glDeleteBuffers(1, &buffer);
        delete another;
        gPlayState = level;
    }
    // Taken in turns, so that whatever else the machine does weighs on all three alike.
    std::vector<double> plainMs, playMs, pickMs;
    for (int i = 0; i < runs; ++i) {
        plainMs.push_back(medianMs(1, plainDraw));
        playMs.push_back(medianMs(1, playFrame));
        pickMs.push_back(medianMs(1, click));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double plain = median(plainMs), play = median(playMs), pick = median(pickMs);
    std::printf("level construction %.1f ms + plain upload %.1f ms + plain draw %.1f ms = %.1f ms "
                "(compare the game's \"level X ms\": bench/level.sh)\n",
                build, upload, plain, build + upload + plain);
    std::printf("plain terrain draw and display: %.2f ms\n", plain);
    std::printf("play frame (update, draw, display): %.2f ms = %.2fx\n", play, play / plain);
    std::printf("picking click in play: %.2f ms = %.2fx of the plain draw\n", pick, pick / plain);
    glDeleteBuffers(1, &plainBuffer);
    game.setState(nullptr);
    game.update();
    delete level;
    return 0;
}
