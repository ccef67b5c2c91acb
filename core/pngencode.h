// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PNG in memory, so that a file is written, checked and named by its caller:
// the image library writes files itself and does not say when a write failed.
#include <cstdint>
#include <vector>

// An 8-bit RGB PNG (colour type 2) of width x height pixels from RGBA ones,
// top row first. Alpha is left out: what it encodes is a picture as shown,
// which is opaque. Empty when the size does not match the pixels.
std::vector<uint8_t> encodePngRgb(int width, int height, const std::vector<uint8_t>& rgbaTopDown);
