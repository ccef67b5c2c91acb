// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/centred.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "gui/elementbox.h"

namespace {

// Moves [low, high] (offset by shift) into [0, room], kMargin clear where it
// fits; the low end wins when it does not.
float keepInside(float low, float high, float shift, float room)
{
    // Whole units: at a whole UI scale, whole pixels, in which the bitmap font stays sharp.
    const float margin = std::floor(std::clamp((room - (high - low)) / 2.0f, 0.0f, GCentred::kMargin));
    shift = std::floor(shift);
    if (high + shift > room - margin)
        shift = std::floor(room - margin - high);
    if (low + shift < margin)
        shift = std::ceil(margin - low);
    return shift;
}

}  // namespace

GCentred::GCentred(float designWidth, float designHeight)
{
    width = designWidth;
    height = designHeight;
    pickable = 0;
}

void GCentred::add(GElement* e)
{
    placed.emplace_back(e, e->position);
}

void GCentred::notify(int code, GElement* sender)
{
    if (code == kNotifyLayout && sender) {
        // What the elements draw, at their design positions.
        std::optional<GBox> drawn;
        for (auto& [e, design] : placed)
            if (const std::optional<GBox> box = treeBox(*e)) {
                const glm::vec3 back = design - e->position;
                const GBox at{box->left + back.x, box->bottom + back.y, box->right + back.x, box->top + back.y};
                drawn = drawn ? unite(*drawn, at) : at;
            }
        const float w = sender->width, h = sender->height;
        offset = glm::floor(glm::vec2((w - width) / 2.0f, (h - height) / 2.0f));
        if (drawn) {
            offset.x = keepInside(drawn->left, drawn->right, offset.x, w);
            // Counted down from the top, so that the top is the end that wins.
            offset.y = -keepInside(h - drawn->top, h - drawn->bottom, -offset.y, h);
        }
        for (auto& [e, design] : placed)
            e->position = design + glm::vec3(offset, 0.0f);
    }
    GElement::notify(code, sender);
}
