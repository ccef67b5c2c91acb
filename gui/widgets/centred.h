// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps a screen laid out for a box of a fixed design size centred in the
// window: on every layout notice each element it was given moves to its
// design position plus the box's offset. A window too small for the whole box
// moves it less, so that what the elements draw stays inside the window (the
// top and left win when even that does not fit). It draws nothing; the
// elements stay where their owner put them in the layer lists.
#include <utility>
#include <vector>

#include "gui/element.h"

class GCentred : public GElement {
public:
    static constexpr float kMargin = 10.0f;  // kept clear around the elements, room allowing

    GCentred(float designWidth, float designHeight);

    // Remembers e's position now as its design position.
    void add(GElement* e);
    void notify(int code, GElement* sender) override;
    void draw(GHandler&) override {}
    void drawShape(GHandler&) override {}

    // Where the design box's lower left corner lies in the window.
    glm::vec2 offset{0.0f};

private:
    std::vector<std::pair<GElement*, glm::vec3>> placed;
};
