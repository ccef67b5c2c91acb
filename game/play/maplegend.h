// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The map's key, under it: a swatch in each mark's colours as the map draws
// it, and what it marks (the player, the goal, the towers, the box, other
// players, the player's ghost, the autopilot's and a records board's), on a dark backing as wide
// as the map or as its widest line.
#include <memory>
#include <vector>

#include "gui/widgets/form.h"

class GText;

class GMapLegend : public GForm {
public:
    GMapLegend();

    // Lays it out hanging below a map of this width, its right edge on the
    // map's, for the font's size now (the UI scale).
    void arrange(float mapWidth);
    // The width it takes under a map of this width, at the UI scale now.
    static float widthUnder(float mapWidth);

    // Its captions, top first; each line's swatch (its stripes, left to
    // right) and the frame behind it.
    const std::vector<GText*>& captions() const { return texts; }
    const std::vector<GForm*>& swatch(size_t line) const { return swatches[line]; }
    const GForm& frame(size_t line) const { return *frames[line]; }

private:
    std::vector<std::unique_ptr<GElement>> owned;  // its swatches and captions
    std::vector<GForm*> frames;                 // one a swatch, behind it
    std::vector<std::vector<GForm*>> swatches;  // a swatch's stripes, left to right
    std::vector<GText*> texts;
};
