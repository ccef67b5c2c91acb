// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/statusline.h"

#include <cmath>

#include "gui/handler.h"

GStatusLine::GStatusLine() : GText(0)
{
    scale = 2.0f;
    color = glm::vec4(0.85f, 0.85f, 0.85f, 1.0f);
    backing = kDarkBacking;
    pickable = 0;
}

void GStatusLine::draw(GHandler& h)
{
    const std::string text = source ? source() : std::string();
    if (text.empty())
        return;
    if (text != getText())
        setText(text);
    layoutGlyphs(false);
    // Centred on its ink: the last advance leaves a spare column.
    position.x = std::floor((h.width - (width - scale)) / 2.0f);
    GText::draw(h);
}
