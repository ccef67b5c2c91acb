// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The map's key, under it: a swatch in each mark's colour and what it marks
// (the player, the goal, the towers, the box, other players and ghosts), on a
// dark backing as wide as the map or as its widest line.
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

    // Its captions, top first.
    const std::vector<GText*>& captions() const { return texts; }

private:
    std::vector<std::unique_ptr<GElement>> owned;  // its swatches and captions
    std::vector<GForm*> swatches;
    std::vector<GText*> texts;
};
