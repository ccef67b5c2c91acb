// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/centred.h"

#include <cmath>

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
        // Whole pixels: the bitmap font blurs between them.
        offset = glm::vec2(std::floor((sender->width - width) / 2.0f), std::floor((sender->height - height) / 2.0f));
        for (auto& [e, design] : placed)
            e->position = design + glm::vec3(offset, 0.0f);
    }
    GElement::notify(code, sender);
}
