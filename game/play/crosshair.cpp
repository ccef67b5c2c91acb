// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/crosshair.h"

#include "gui/handler.h"
#include "gui/widgets/text.h"

namespace {

void bar(GHandler& h, float x0, float y0, float x1, float y1)
{
    // Two triangles sharing the diagonal from (x1, y0) to (x0, y1), both wound the same way.
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x0, y1}, {x1, y0}, {x1, y1}};
    for (const auto& c : corners)
        h.addVertex(c[0], c[1], 0.0f);
}

}  // namespace

GCrosshair::GCrosshair() : shadowColor(kDarkBacking)
{
    color = glm::vec4(1.0f, 1.0f, 1.0f, 0.9f);
    pickable = 0;
    // The size stays zero because the arms reach out around position; drawnBox() gives the real
    // extent.
    width = height = 0.0f;
}

void GCrosshair::draw(GHandler& h)
{
    h.translate(position.x, position.y, 0.0f);
    h.setTexCoord(-1.0f, -1.0f);
    // Dark pass first, since the light plus must land on top of it.
    for (int i = 0; i < 2; ++i) {
        const glm::vec4& c = i ? color : shadowColor;
        // Dark: arm 7, half 2. Light: arm 6, half 1, leaving a one-unit rim all round.
        const float arm = kArm + (i ? 0.0f : kShadow), half = kHalf + (i ? 0.0f : kShadow);
        h.setDrawColor(c.r, c.g, c.b, c.a);
        bar(h, -arm, -half, arm, half);
        bar(h, -half, -arm, half, arm);
    }
    h.translate(-position.x, -position.y, 0.0f);
}

std::optional<GBox> GCrosshair::drawnBox() const
{
    // At position (400, 300) the reach of 7 gives a box from (393, 293) to (407, 307).
    const float reach = kArm + kShadow;
    return GBox{position.x - reach, position.y - reach, position.x + reach, position.y + reach};
}
