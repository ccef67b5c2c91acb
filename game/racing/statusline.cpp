// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/statusline.h"

#include <cmath>

#include "gui/handler.h"

// Asks source for its text at each draw and moves position.x from the centre to the left edge only
// while the base class draws, so that it still means the centre afterwards.
GStatusLine::GStatusLine() : GText(0)
{
    scale = 2.0f;
    color = glm::vec4(0.85f, 0.85f, 0.85f, 1.0f);
    backing = kDarkBacking;
    pickable = 0;
}

float GStatusLine::left() const
{
    // Centred on its ink: the last advance leaves a spare column.
    return std::floor(position.x - (width - drawnScale()) / 2.0f);
}

void GStatusLine::draw(GHandler& h)
{
    const std::string text = source ? source() : std::string();
    if (text != getText())
        setText(text);
    if (text.empty())
        return;
    // left() reads the width, so the new text must be laid out first.
    layoutGlyphs(false);
    const float centre = position.x;
    position.x = left();
    GText::draw(h);
    position.x = centre;
}

std::optional<GBox> GStatusLine::drawnBox() const
{
    std::optional<GBox> box = GText::drawnBox();
    if (box) {
        const float shift = left() - position.x;
        box->left += shift;
        box->right += shift;
    }
    return box;
}
