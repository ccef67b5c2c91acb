#pragma once
// The game's window and context (1000 x 500, 4x antialiasing, OpenGL 3.3)
// with the renderer brought up in it, for the benchmarks that draw. Needs the
// data folder as working directory.
#include <GL/glew.h>
#include <SFML/Window.hpp>

#include "core/rendersetup.h"
#include "gui/handler.h"

struct GameWindow {
    GameWindow() : window(sf::VideoMode(1000, 500, 32), "Quorrel", 7, sf::ContextSettings(24, 8, 4, 3, 3))
    {
        window.setVerticalSyncEnabled(false);
        glewInit();
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        gHandler.window = &window;
        setUpRenderer();
    }
    sf::Window window;
    GLuint vao = 0;
};
