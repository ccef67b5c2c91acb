// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/notice.h"

#include <chrono>
#include <cmath>

#include "gui/handler.h"

GNotice* gScreenNotice = nullptr;

void sayOnScreen(const std::string& words)
{
    if (gScreenNotice)
        gScreenNotice->show(words, 4.0);
}

GNotice::GNotice() : GText(0)
{
    visible = false;
    pickable = 0;
    scale = 2.0f;
    color = glm::vec4(1.0f);
    backing = kDarkBacking;
    now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
}

void GNotice::show(const std::string& words, double seconds)
{
    setText(words);
    until = now() + seconds;
    visible = true;
}

void GNotice::draw(GHandler& h)
{
    if (now() >= until) {
        visible = false;
        return;
    }
    // Laid out each frame: the window may have changed its size. Whole
    // pixels keep the font's pixels sharp.
    layoutGlyphs(false);
    const float ink = width > 0.0f ? width - scale : 0.0f;
    position = glm::vec3(std::floor((h.overlayBox.width - ink) / 2.0f), kFromBottom, 0.0f);  // in the overlay's units
    GText::draw(h);
}
