// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/banner.h"

#include <cmath>

GBanner::GBanner(float full) : GText(0), fullScale(full)
{
    scale = full;
}

void GBanner::notify(int code, GElement* sender)
{
    if (code == kNotifyLayout && sender)
        place(*sender);
    GElement::notify(code, sender);
}

// Places the banner it hangs under as well, so a chain of these must never loop back.
void GBanner::place(float screenWidth, float screenHeight)
{
    const float allowed = room ? room(screenWidth) : 0.9f * screenWidth;
    const auto boxWidth = [this] {
        layoutGlyphs(false);
        const std::optional<GBox> box = drawnBox();
        return box ? box->right - box->left : 0.0f;
    };
    // Starting from full size each time lets the text grow back when the screen widens. A
    // fullScale of 4 tries 4, 3 and 2, then takes 1 without measuring.
    scale = fullScale;
    while (scale > 1.0f && boxWidth() > allowed)
        scale -= 1.0f;
    layoutGlyphs(false);
    const float ink = width > 0.0f ? width - drawnScale() : 0.0f;
    float baseline = anchor.y * screenHeight + shift.y;
    if (under) {
        under->place(screenWidth, screenHeight);
        const float margin = backing.a > 0.0f ? backingMargin * drawnScale() : 0.0f;
        const std::optional<GBox> above = under->drawnBox();
        const float top = above ? above->bottom : under->position.y;
        // Y grows upwards: with the upper box's bottom at 100, gap 4, no backing and a drawn scale
        // of 2, the baseline is 100 - 4 - 16 = 80.
        baseline = top - gap - margin - 8.0f * drawnScale();
    }
    // Whole units: at a whole UI scale, whole pixels, in which the bitmap font stays sharp.
    position = glm::vec3(std::floor(anchor.x * screenWidth + shift.x - ink / 2.0f), std::floor(baseline), 0.0f);
}
