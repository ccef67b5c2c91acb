// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/elementbox.h"

#include <algorithm>

namespace {

// Walks an element tree depth first and gathers the boxes its elements draw, summing parent
// positions on the way down. A child's box with left 10 under a top at x 100 is reported at 110.
// The union of those boxes gives the area the tree covers.
void walk(const GElement& e, glm::vec2 frame, const std::function<void(const GElement&, const GBox&)>& visit)
{
    if (!e.visible)
        return;
    if (const std::optional<GBox> own = e.drawnBox())
        visit(e, GBox{own->left + frame.x, own->bottom + frame.y, own->right + frame.x, own->top + frame.y});
    // Children are drawn in their parent's frame: it lies at the parent's position.
    const glm::vec2 inner = frame + glm::vec2(e.position.x, e.position.y);
    for (const GElement* child : e.children)
        walk(*child, inner, visit);
}

}  // namespace

void forEachDrawnBox(const GElement& top, const std::function<void(const GElement&, const GBox&)>& visit)
{
    walk(top, glm::vec2(0.0f), visit);
}

GBox unite(const GBox& a, const GBox& b)
{
    return GBox{std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
                std::max(a.top, b.top)};
}

std::optional<GBox> treeBox(const GElement& top)
{
    std::optional<GBox> all;
    // The first box is taken as it is: starting from a zero box would stretch the result to the
    // origin.
    forEachDrawnBox(top, [&all](const GElement&, const GBox& box) { all = all ? unite(*all, box) : box; });
    return all;
}
