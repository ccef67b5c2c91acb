// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame just drawn into the window, read back as it will be shown (for
// F12). Needs the window's context current.
#include <cstdint>
#include <vector>

// The window's back buffer, width x height, RGBA with the bottom row first.
// A multisampled buffer is resolved first, as showing it does: read
// straight, some drivers (llvmpipe) give one sample of each pixel and the
// antialiased edges come back hard. Alpha is 255 everywhere: the window
// shows none, and what blending left there would wash the picture out in
// any viewer that honours it.
std::vector<uint8_t> readShownFrame(int width, int height);
