// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A form whose picture is a pixel buffer in memory, written pixel by pixel and
// copied into its own texture-array slot.
#include <cstdint>
#include <memory>

#include "gui/widgets/form.h"

class GBlock : public GForm {
public:
    GBlock();   // takes a free texture slot (and says which), or none when all are taken
    ~GBlock() override;  // gives the slot back

    void allocatePixels();
    void setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void upload();

    int pixelWidth = 128;
    int pixelHeight = 128;
    std::unique_ptr<uint8_t[]> pixels;  // rows from y = 0 upwards, RGBA
    bool dirty = true;
};
