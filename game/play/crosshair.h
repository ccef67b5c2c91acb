// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small plus at its position (the window's centre): a light plus over a
// dark one a unit wider, so that it reads over the sky and the sunlit
// terrain alike.
#include "gui/element.h"

class GCrosshair : public GElement {
public:
    static constexpr float kArm = 6.0f;     // units from the centre
    static constexpr float kHalf = 1.0f;    // half a bar's thickness
    static constexpr float kShadow = 1.0f;  // the dark plus reaches this much further

    GCrosshair();

    void draw(GHandler& h) override;
    void drawShape(GHandler&) override {}
    // The dark plus's square.
    std::optional<GBox> drawnBox() const override;

    glm::vec4 shadowColor;
};
