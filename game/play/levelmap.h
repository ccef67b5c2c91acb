// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The level seen from above, in the overlay: the height field shaded by
// height, the towers, the pyramid, the box, other players as dots in their colours, and the player as a dot
// with a line for its heading. North (-z) is up. A legend under it says
// which mark is which.
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/play/maplegend.h"
#include "gui/widgets/block.h"

class GamePlaying;

class GLevelMap : public GBlock {
public:
    static constexpr int kSize = 256;
    static constexpr int kRefreshSteps = 15;  // four pictures a second

    explicit GLevelMap(const GamePlaying& level);
    // Redraws the picture every kRefreshSteps calls while visible.
    void step();
    void refresh();

    // Other players, drawn as dots in their colours.
    struct Dot {
        glm::vec3 position;
        glm::u8vec4 colour;
    };
    std::vector<Dot> others;
    // The best runs' ghosts, drawn the same way.
    std::vector<Dot> ghosts;

    // The pixel of a world position (x, z); outside the field when off the map.
    static glm::ivec2 pixelOf(const glm::vec3& world);

private:
    void mark(const glm::vec3& world, int half, const glm::u8vec4& colour);

    const GamePlaying& level;
    std::unique_ptr<GMapLegend> legend;  // a child drawn under the picture
    std::vector<uint8_t> ground;  // the shaded height field, drawn once
    int stepsToRefresh = 0;
};
