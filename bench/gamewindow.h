// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's window and context (1000 x 500 and 4x antialiasing unless asked
// otherwise, OpenGL 3.3) with the renderer brought up in it and laid out
// for the window's size, for the benchmarks that draw. Needs the data folder
// as working directory.
#include <GL/glew.h>
#include <SFML/Window.hpp>

#include "core/rendersetup.h"
#include "gui/handler.h"

struct GameWindow {
    explicit GameWindow(unsigned width = 1000, unsigned height = 500, unsigned samples = 4)
        : window(sf::VideoMode(width, height, 32), "Quorrel", 7, sf::ContextSettings(24, 8, samples, 3, 3))
    {
        window.setVerticalSyncEnabled(false);
        glewInit();
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        gHandler.window = &window;
        setUpRenderer();
        // As the game does on a resize (fullscreen is one): the renderer's
        // start-up lays out for the game's own window.
        if (width != 1000 || height != 500)
            gHandler.resize(static_cast<int>(width), static_cast<int>(height));
    }
    sf::Window window;
    GLuint vao = 0;
};
