// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The level seen from above, in the overlay's top right corner: the height
// field shaded by height, the towers, the pyramid, the box, other players as
// dots in their colours, and the player as a dot with a line for its heading.
// North (-z) is up. A legend under it says which mark is which. The picture
// is drawn at the size the map takes in the window, a window pixel a picture
// pixel, whatever the UI scale.
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/play/maplegend.h"
#include "gui/widgets/block.h"

class GamePlaying;

class GLevelMap : public GBlock {
public:
    static constexpr int kSize = 256;  // the height field's cells a side
    static constexpr int kRefreshSteps = 15;  // four pictures a second
    // Its side and its distance from the window's top and right edges, in
    // overlay units.
    static constexpr float kSide = 192.0f, kMargin = 10.0f;
    // The width the map and its legend take at the window's right edge, a
    // gap included, at the UI scale now: the lines centred over the level
    // keep at least this far from either edge, so that they never reach
    // the map when it is shown.
    static float column();

    explicit GLevelMap(const GamePlaying& level);
    // Redraws the picture every kRefreshSteps calls while visible.
    void step();
    void refresh();
    // Takes its place and its picture's size for the window.
    void notify(int code, GElement* sender) override;

    // Other players, drawn as dots in their colours.
    struct Dot {
        glm::vec3 position;
        glm::u8vec4 colour;
    };
    std::vector<Dot> others;
    // The best runs' ghosts, drawn the same way.
    std::vector<Dot> ghosts;

    // The picture's pixel (from its lower left corner) of a world position
    // (x, z), in a picture this many pixels a side; outside it when off the map.
    static glm::ivec2 pixelOf(const glm::vec3& world, int pictureSize);
    // The picture's size now, in pixels a side.
    int pictureSize() const { return pixelWidth; }
    const GMapLegend& key() const { return *legend; }

    // The colours it marks with (the legend shows the same).
    static constexpr glm::u8vec4 kPlayerColour{255, 0, 0, 255};
    static constexpr glm::u8vec4 kGoalColour{255, 160, 0, 255};
    static constexpr glm::u8vec4 kTowerColour{200, 200, 200, 255};
    static constexpr glm::u8vec4 kBoxColour{90, 90, 90, 255};
    static constexpr glm::u8vec4 kHighGroundColour{230, 230, 80, 255};  // the highest ground's shade
    // A dot for something drawn in that colour (a player's capsule, a
    // ghost's see-through tint): the colour, opaque.
    static glm::u8vec4 dotColour(const glm::vec4& colour)
    {
        return glm::u8vec4(glm::vec4(glm::vec3(colour), 1.0f) * 255.0f);
    }

private:
    void mark(const glm::vec3& world, int half, const glm::u8vec4& colour);
    void fitPicture();

    const GamePlaying& level;
    std::unique_ptr<GMapLegend> legend;  // a child drawn under the picture
    std::vector<uint8_t> ground;  // the shaded height field, a pixel a cell
    std::vector<uint8_t> shown;   // the same at the picture's size
    int stepsToRefresh = 0;
};
