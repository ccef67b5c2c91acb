// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two plain elements: GFade lives for a number of drawn frames and then has
// the handler destroy it (so no screen may own it too); GVelocity moves by a
// fixed vector every drawn frame, carrying its children.
#include "gui/element.h"

class GFade : public GElement {
public:
    void draw(GHandler& h) override;
    int framesLeft = 0;  // drawn framesLeft + 1 times (once when negative)

private:
    bool deleteQueued = false;
};

class GVelocity : public GElement {
public:
    void draw(GHandler& h) override;
    glm::vec3 velocity{0.0f};
};
