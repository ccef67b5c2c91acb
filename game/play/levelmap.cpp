// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/levelmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/model.h"
#include "game/world/entity.h"
#include "game/play/game.h"
#include "gui/handler.h"

namespace {

// The height field's cell of a world position (x, z), from the lower left.
glm::ivec2 cellOf(const glm::vec3& world)
{
    const int c = static_cast<int>(std::floor((world.x + 255.0f) / 2.0f + 0.5f));
    const int r = static_cast<int>(std::floor((world.z + 255.0f) / 2.0f + 0.5f));
    return glm::ivec2(c, GLevelMap::kSize - 1 - r);
}

// The first picture pixel of a cell, in a picture `size` pixels a side.
int pixelOfCell(int cell, int size)
{
    return static_cast<int>(std::floor(static_cast<float>(cell) * static_cast<float>(size) / GLevelMap::kSize));
}

}  // namespace

GLevelMap::GLevelMap(const GamePlaying& level) : level(level), ground(static_cast<size_t>(kSize) * kSize * 4)
{
    width = height = kSide;
    visible = false;  // until M
    relX = relY = 1.0f;
    offsetX = offsetY = -kSide - kMargin;
    legend = std::make_unique<GMapLegend>();
    legend->parent = this;
    children.push_back(legend.get());
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) {
            // Low ground dark, high ground light, in the terrain's yellow.
            const float h = level.heights[r * kSize + c];
            const float t = std::clamp((h + 65.0f) / 150.0f, 0.0f, 1.0f);
            uint8_t* p = &ground[(static_cast<size_t>(kSize - 1 - r) * kSize + c) * 4];
            p[0] = static_cast<uint8_t>(60 + (kHighGroundColour.r - 60) * t);
            p[1] = static_cast<uint8_t>(60 + (kHighGroundColour.g - 60) * t);
            p[2] = static_cast<uint8_t>(20 + (kHighGroundColour.b - 20) * t);
            p[3] = 255;
        }
    fitPicture();
    legend->arrange(width);
}

float GLevelMap::column()
{
    return kMargin + GMapLegend::widthUnder(kSide) + 8.0f;
}

glm::ivec2 GLevelMap::pixelOf(const glm::vec3& world, int size)
{
    const glm::ivec2 cell = cellOf(world);
    return glm::ivec2(pixelOfCell(cell.x, size), pixelOfCell(cell.y, size));
}

void GLevelMap::notify(int code, GElement* sender)
{
    GBlock::notify(code, sender);
    if (code == kNotifyLayout && sender) {
        // Whole units: at a whole UI scale, whole pixels.
        position = glm::floor(position);
        fitPicture();
        legend->arrange(width);
    }
}

void GLevelMap::fitPicture()
{
    const int size = std::max(1, static_cast<int>(std::lround(kSide * gHandler.uiScale)));
    if (size == pixelWidth && shown.size() == static_cast<size_t>(size) * size * 4)
        return;
    pixelWidth = pixelHeight = size;
    shown.assign(static_cast<size_t>(size) * size * 4, 0);
    // Each picture pixel shows the cell under its middle.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int c = std::min(kSize - 1, (2 * x + 1) * kSize / (2 * size));
            const int r = std::min(kSize - 1, (2 * y + 1) * kSize / (2 * size));
            std::memcpy(&shown[(static_cast<size_t>(y) * size + x) * 4], &ground[(static_cast<size_t>(r) * kSize + c) * 4], 4);
        }
    pixels.reset();
    if (visible)
        refresh();
    else
        stepsToRefresh = 0;  // drawn afresh when shown
}

void GLevelMap::mark(const glm::vec3& world, int half, const glm::u8vec4& colour)
{
    // The cells it covers, as picture pixels: at least one, whatever the picture's size.
    const glm::ivec2 cell = cellOf(world);
    const int size = pixelWidth;
    const glm::ivec2 low(pixelOfCell(cell.x - half, size), pixelOfCell(cell.y - half, size));
    const glm::ivec2 high = glm::max(low, glm::ivec2(pixelOfCell(cell.x + half + 1, size) - 1,
                                                     pixelOfCell(cell.y + half + 1, size) - 1));
    for (int y = low.y; y <= high.y; ++y)
        for (int x = low.x; x <= high.x; ++x)
            setPixel(x, y, colour.r, colour.g, colour.b, colour.a);
}

void GLevelMap::step()
{
    if (!visible)
        return;
    if (--stepsToRefresh <= 0) {
        refresh();
        stepsToRefresh = kRefreshSteps;
    }
}

void GLevelMap::refresh()
{
    if (!pixels)
        allocatePixels();
    std::memcpy(pixels.get(), shown.data(), shown.size());
    dirty = true;
    // The towers (the first under the start, then its copies), the pyramid, the box.
    if (level.tower)
        mark(level.tower->position, 3, kTowerColour);
    for (const GModel* copy : level.towerCopies)
        mark(copy->position, 3, kTowerColour);
    if (level.box)
        mark(level.box->position, 2, kBoxColour);
    if (level.pyramid)
        mark(level.pyramid->position, 2, kGoalColour);
    for (const std::vector<Dot>* dots : {&ghosts, &others})
        for (const Dot& d : *dots)
            mark(d.position, 2, d.colour);
    // The player, with a short line towards where it looks.
    mark(level.eye, 1, kPlayerColour);
    const glm::vec3 forward = glm::vec3(0, 0, -1) * level.heading;
    for (int k = 2; k <= 8; ++k)
        mark(level.eye + forward * (2.0f * static_cast<float>(k)), 0, kPlayerColour);
    upload();
}
