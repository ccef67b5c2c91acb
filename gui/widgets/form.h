// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rectangular widget base: a relative layout rule, a quad (flat or showing
// a rectangle of a texture-array layer) rotated about its origin, and visible
// children drawn in its own translated and rotated frame.
#include "gui/element.h"

// A relative layout value that layout leaves alone.
constexpr float kNotLaidOut = -999.0f;

class GForm : public GElement {
public:
    GForm() = default;

    void draw(GHandler& h) override;
    void drawShape(GHandler& h) override;
    void notify(int code, GElement* sender) override;
    // Its quad (unrotated); none when it has no area.
    std::optional<GBox> drawnBox() const override;

    // Code 0's layout against the sender's size (exposed for the button, which
    // draws the plain quad whatever its own shape).
    void layOut(const GElement& sender);
    void drawQuad(GHandler& h);
    // The visible children, in this form's translated and rotated frame.
    void drawChildren(GHandler& h);

    float offsetX = 0.0f, offsetY = 0.0f, offsetWidth = 0.0f, offsetHeight = 0.0f;
    float anchorX = 0.0f, anchorY = 0.0f;
    float relWidth = kNotLaidOut, relHeight = kNotLaidOut, relX = kNotLaidOut, relY = kNotLaidOut;
    float aspect = kNotLaidOut;  // width / height, enforced when greater than 0
    int texture = -1;            // texture-array slot; negative: flat quad
    int layer = -1;              // layer of that array
    glm::vec2 texMin{0.0f, 0.0f};
    glm::vec2 texMax{1.0f, 1.0f};
};
