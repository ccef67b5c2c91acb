// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/levelmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/model.h"
#include "game/world/entity.h"
#include "game/play/game.h"

GLevelMap::GLevelMap(const GamePlaying& level) : level(level), ground(static_cast<size_t>(kSize) * kSize * 4)
{
    pixelWidth = pixelHeight = kSize;
    width = height = static_cast<float>(kSize);
    relX = relY = 1.0f;
    offsetX = offsetY = -static_cast<float>(kSize) - 10.0f;
    legend = std::make_unique<GMapLegend>(width);
    legend->parent = this;
    children.push_back(legend.get());
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) {
            // Low ground dark, high ground light, in the terrain's yellow.
            const float h = level.heights[r * kSize + c];
            const float t = std::clamp((h + 65.0f) / 150.0f, 0.0f, 1.0f);
            uint8_t* p = &ground[(static_cast<size_t>(kSize - 1 - r) * kSize + c) * 4];
            p[0] = static_cast<uint8_t>(60 + 170 * t);
            p[1] = static_cast<uint8_t>(60 + 170 * t);
            p[2] = static_cast<uint8_t>(20 + 60 * t);
            p[3] = 255;
        }
}

glm::ivec2 GLevelMap::pixelOf(const glm::vec3& world)
{
    const int c = static_cast<int>(std::floor((world.x + 255.0f) / 2.0f + 0.5f));
    const int r = static_cast<int>(std::floor((world.z + 255.0f) / 2.0f + 0.5f));
    return glm::ivec2(c, kSize - 1 - r);
}

void GLevelMap::mark(const glm::vec3& world, int half, const glm::u8vec4& colour)
{
    const glm::ivec2 p = pixelOf(world);
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx)
            setPixel(p.x + dx, p.y + dy, colour.r, colour.g, colour.b, colour.a);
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
    std::memcpy(pixels.get(), ground.data(), ground.size());
    dirty = true;
    // The towers (the first under the start, then its copies), the pyramid, the box.
    if (level.tower)
        mark(level.tower->position, 3, glm::u8vec4(200, 200, 200, 255));
    for (const GModel* copy : level.towerCopies)
        mark(copy->position, 3, glm::u8vec4(200, 200, 200, 255));
    if (level.box)
        mark(level.box->position, 2, glm::u8vec4(90, 90, 90, 255));
    if (level.pyramid)
        mark(level.pyramid->position, 2, glm::u8vec4(255, 160, 0, 255));
    for (const std::vector<Dot>* dots : {&ghosts, &others})
        for (const Dot& d : *dots)
            mark(d.position, 2, d.colour);
    // The player, with a short line towards where it looks.
    mark(level.eye, 1, glm::u8vec4(255, 0, 0, 255));
    const glm::vec3 forward = glm::vec3(0, 0, -1) * level.heading;
    for (int k = 2; k <= 8; ++k)
        mark(level.eye + forward * (2.0f * static_cast<float>(k)), 0, glm::u8vec4(255, 0, 0, 255));
    upload();
}
