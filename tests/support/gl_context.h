// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real OpenGL 3.3 compatibility context on the (virtual) X display, with
// gHandler brought up from the shipped shaders as the game does it.
#include <array>
#include <cstdint>
#include <vector>

#include <SFML/Window.hpp>
#include <gtest/gtest.h>

// The shared test window (1000 x 500, the game's context settings); created on first use.
sf::Window& testWindow();

// Programs, init, the font in slot 0 and resize(1000, 500), like start-up;
// layer 2 gets the lighting program. Idempotent; resets the layers each call.
void initRenderer();

// Empties the layer vectors and hook lists, lets go of every key and
// restores the layers' defaults.
void resetHandler();

// RGBA of one pixel of the back buffer, y from the bottom.
std::array<uint8_t, 4> readPixel(int x, int y);

// The window's back buffer resolved into a single-sample framebuffer of its
// own (what it shows, however many samples it has): RGBA, bottom row first.
std::vector<uint8_t> resolvedWindow(int width, int height);

using Rgba = std::array<uint8_t, 4>;

// A test with the renderer up and clean layers; frame() clears and draws one frame.
class RendererTest : public testing::Test {
protected:
    void SetUp() override { initRenderer(); }
    void TearDown() override { resetHandler(); }
    void frame();
};
