// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The map's key, under it: a swatch in each mark's colour and what it marks
// (the player, the goal, the towers, the box, other players and ghosts).
#include <memory>
#include <vector>

#include "gui/widgets/form.h"

class GMapLegend : public GForm {
public:
    // Laid out for a map of this width, hanging below the map's frame.
    explicit GMapLegend(float mapWidth);

private:
    std::vector<std::unique_ptr<GElement>> owned;  // its swatches and captions
};
