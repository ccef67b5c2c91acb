// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/gl_context.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <iostream>
#include <unistd.h>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "core/diagnostics.h"
#include "core/rendersetup.h"
#include "gui/handler.h"
#include "gui/widgets/text.h"

namespace {

// Gives the graphics tests one window and OpenGL context for the whole process, and a renderer
// that is set up once and then put back to its starting state around each test. testWindow makes
// the context, initRenderer builds on it and keeps a copy of the layers, and resetHandler restores
// them from that copy. The state shared between tests lives in gHandler, so tests must run one
// after another in a process. main prepares the working folder and the data folder before any test
// runs.
bool rendererReady = false;
RenderLayer defaultLayers[GHandler::kLayerCount];

}  // namespace

sf::Window& testWindow()
{
    static sf::Window* window = [] {
        sf::ContextSettings settings(24, 8, 4, 3, 3);
        auto* w = new sf::Window(sf::VideoMode(1000, 500, 32), "Quorrel tests", 7, settings);
        // GLEW looks up its functions through the current context, so the window must be active
        // before glewInit.
        w->setActive(true);
        glewExperimental = GL_FALSE;
        glewInit();
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        // Takes off errors left by the start-up calls, so that a later glGetError reports only
        // what came after.
        while (glGetError() != GL_NO_ERROR) {
        }
        gHandler.window = w;
        return w;
    }();
    return *window;
}

void resetHandler()
{
    for (auto& l : gHandler.layerElements)
        l.clear();
    gHandler.keyHooks.clear();
    gHandler.mouseHooks.clear();
    gHandler.keyGrab = nullptr;
    gHandler.forgetReleasedKeys([](int) { return false; });  // a test's press is no repeat in the next
    // Until set-up has run, defaultLayers holds only default-constructed layers, and copying them
    // would overwrite the handler's own.
    if (rendererReady)
        for (int i = 0; i < GHandler::kLayerCount; ++i)
            gHandler.layers[i] = defaultLayers[i];
}

void initRenderer()
{
    testWindow();
    if (!rendererReady) {
        setUpRenderer();
        // The copy is taken before any test can alter a layer; taken later, it would carry one
        // test's changes into the next.
        for (int i = 0; i < GHandler::kLayerCount; ++i)
            defaultLayers[i] = gHandler.layers[i];
        rendererReady = true;
    }
    resetHandler();
    gHandler.resize(1000, 500);
}

void RendererTest::frame()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    gHandler.drawFrame();
}

std::array<uint8_t, 4> readPixel(int x, int y)
{
    std::array<uint8_t, 4> rgba{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Runs from the data folder, as the game does; stays quiet about the shader
// sources unless a test fails.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (chdir(QUORREL_DATA_DIR) != 0) {
        std::cerr << "cannot enter " << QUORREL_DATA_DIR << std::endl;
        return 1;
    }
    setDebugChecks(true);
    // Levels won in tests keep their best times here, not in the player's folder.
    const std::string data = "/tmp/quorrel-gl-tests-data-" + std::to_string(getpid());
    // Set before the tests start, so code that looks up the folder during a test finds this one;
    // the process id keeps parallel runs apart.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(data);
    return result;
}

std::vector<uint8_t> resolvedWindow(int width, int height)
{
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    // The bind above set both targets. Only the read side goes back to the window, so the blit
    // copies from the window into the renderbuffer and merges its samples on the way.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}
