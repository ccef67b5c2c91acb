// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A line of text centred across the screen at a height of its own, laid out
// again whenever the screen is: at its full scale, or at the largest whole
// scale below it at which its box (backing included) fits the room it is
// given (never below 1), so that a long line on a small window still reads
// whole.
#include <functional>

#include "gui/widgets/text.h"

class GBanner : public GText {
public:
    explicit GBanner(float fullScale);

    void notify(int code, GElement* sender) override;
    // Lays it out on a screen of this size (the sender of a layout notice,
    // in its units): to be called after its text changed.
    void place(float screenWidth, float screenHeight);
    void place(const GElement& screen) { place(screen.width, screen.height); }

    float fullScale;
    // Where its first line's baseline is centred: this share of the screen's
    // width and height, plus shift units.
    glm::vec2 anchor{0.5f, 0.5f};
    glm::vec2 shift{0.0f};
    // The width it may take on a screen this wide; unset, 0.9 of it.
    std::function<float(float screenWidth)> room;
    // When set, it lies this far under that banner's box instead (which is
    // placed first), centred the same.
    GBanner* under = nullptr;
    float gap = 4.0f;
};
