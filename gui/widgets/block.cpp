// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/block.h"

#include <cstring>
#include <iostream>

#include "gui/handler.h"

// Claims a texture slot on construction, builds the picture in memory and hands it to the handler
// on upload(). setPixel() needs the buffer that allocatePixels() or a first upload() makes;
// earlier writes are dropped. Without a slot the pixels can still be written, but nothing is sent.
GBlock::GBlock()
{
    texture = gHandler.allocateTextureSlot();
    if (texture < 0)
        std::cout << "No free texture slot: the block draws untextured" << std::endl;
    else
        std::cout << texture << std::endl;
    width = height = 128.0f;
}

GBlock::~GBlock()
{
    if (texture >= 0 && texture < GHandler::kTextureSlots && GHandler::alive())
        gHandler.slotFree[texture] = true;
}

void GBlock::allocatePixels()
{
    // Widened before multiplying, so large sizes do not overflow int; 128 by 128 gives 65536
    // bytes.
    const size_t bytes = static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight) * 4;
    pixels.reset(new uint8_t[bytes]);
    std::memset(pixels.get(), 0, bytes);
    if (texture >= 0)
        gHandler.createTextureArray(texture, pixelWidth, pixelHeight, 1);
    dirty = true;
}

void GBlock::setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (!pixels || x < 0 || y < 0 || x >= pixelWidth || y >= pixelHeight)
        return;
    // Row by row, four bytes a pixel: x 3, y 2 at width 128 starts at byte (3 + 256) * 4 = 1036.
    uint8_t* p = pixels.get() + (static_cast<size_t>(x) + static_cast<size_t>(y) * pixelWidth) * 4;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
    dirty = true;
}

void GBlock::upload()
{
    if (!pixels)
        allocatePixels();
    if (dirty && texture >= 0)
        gHandler.updateTextureArray(texture, glm::vec2(0.0f), glm::vec2(pixelWidth, pixelHeight), 0, pixels.get());
}
