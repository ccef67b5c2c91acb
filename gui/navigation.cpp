// SPDX-License-Identifier: GPL-3.0-or-later
// Menus without a mouse: the keyboard focus among the focusable elements
// shown, the steps that move or act on it, its outline, and the one unfolded
// element that draws over everything else in its layer.
#include <algorithm>

#include <SFML/Window/Keyboard.hpp>

#include "gui/handler.h"

namespace {

struct Placed {
    GElement* element;
    float x, y;  // window pixels, y up
};

const GElement* topOf(const GElement* e)
{
    while (e->parent)
        e = e->parent;
    return e;
}

// The lower left corner in layer units: positions add up from the top ancestor.
glm::vec2 cornerOf(const GElement* e)
{
    glm::vec2 at(0.0f);
    for (; e; e = e->parent)
        at += glm::vec2(e->position.x, e->position.y);
    return at;
}

void collect(GElement* e, float scale, std::vector<Placed>& out)
{
    if (!e->visible)
        return;
    if (e->focusable()) {
        const glm::vec2 at = cornerOf(e);
        out.push_back({e, at.x * scale, (at.y + e->height) * scale});
    }
    for (GElement* child : e->children)
        collect(child, scale, out);
}

}  // namespace

std::vector<GElement*> GHandler::focusOrder() const
{
    std::vector<Placed> placed;
    for (int i = 0; i < kLayerCount; ++i)
        for (GElement* e : layerElements[i])
            collect(e, layers[i].scale, placed);
    // Stable: widgets on one row keep their list order after the left-to-right rule.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.y != b.y)
            return a.y > b.y;
        return a.x < b.x;
    });
    std::vector<GElement*> order;
    for (const Placed& p : placed)
        order.push_back(p.element);
    return order;
}

GElement* GHandler::keyboardFocus() const
{
    const std::vector<GElement*> order = focusOrder();
    if (order.empty())
        return nullptr;
    // Compared, never followed: a pointer left by a cleared list may be stale.
    return std::find(order.begin(), order.end(), focused) != order.end() ? focused : order.front();
}

void GHandler::setKeyboardFocus(GElement* e)
{
    if (focused == e)
        return;
    GElement* before = focused;
    focused = e;
    if (before)
        before->focusChanged(*this, false);
    if (e)
        e->focusChanged(*this, true);
}

bool GHandler::navFromKey(int key, GNav& nav)
{
    switch (key) {
    case sf::Keyboard::Up:
        nav = GNav::Up;
        return true;
    case sf::Keyboard::Down:
        nav = GNav::Down;
        return true;
    case sf::Keyboard::Left:
        nav = GNav::Left;
        return true;
    case sf::Keyboard::Right:
        nav = GNav::Right;
        return true;
    case sf::Keyboard::Enter:
        nav = GNav::Press;
        return true;
    default:
        return false;
    }
}

bool GHandler::navigate(GNav nav)
{
    const std::vector<GElement*> order = focusOrder();
    if (order.empty())
        return false;
    auto at = std::find(order.begin(), order.end(), focused);
    if (at == order.end()) {
        at = order.begin();
        focused = *at;  // not through setKeyboardFocus: a first step is no move
    }
    // The element may switch the screen here: nothing of it is touched after.
    if ((*at)->navigated(*this, nav))
        return true;
    if (nav != GNav::Up && nav != GNav::Down)
        return false;
    const size_t n = order.size();
    const size_t k = static_cast<size_t>(at - order.begin());
    setKeyboardFocus(order[nav == GNav::Down ? (k + 1) % n : (k + n - 1) % n]);
    return true;
}

void GHandler::setUnfolded(GElement* e)
{
    if (unfolded == e)
        return;
    GElement* before = unfolded;
    unfolded = e;
    if (before)
        before->fold();
}

const GElement* GHandler::unfoldedTop() const
{
    return unfolded ? topOf(unfolded) : nullptr;
}

int GHandler::unfoldedIndex(int layer) const
{
    if (!unfolded)
        return -1;
    const GElement* top = topOf(unfolded);
    const auto& list = layerElements[layer];
    const auto it = std::find(list.begin(), list.end(), top);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void GHandler::drawFocus(int layer)
{
    const std::vector<GElement*> order = focusOrder();
    if (order.empty())
        return;
    GElement* e = keyboardFocus();
    const auto& list = layerElements[layer];
    if (std::find(list.begin(), list.end(), topOf(e)) == list.end())
        return;
    // Two pixels wide, two clear of the widget: its own edge stays as it is.
    const float px = 1.0f / layers[layer].scale, gap = 2.0f * px, line = 2.0f * px;
    const glm::vec2 at = cornerOf(e);
    const float x0 = at.x - gap - line, y0 = at.y - gap - line;
    const float x1 = at.x + e->width + gap + line, y1 = at.y + e->height + gap + line;
    const float bars[4][4] = {{x0, y0, x1, y0 + line},
                              {x0, y1 - line, x1, y1},
                              {x0, y0, x0 + line, y1},
                              {x1 - line, y0, x1, y1}};
    resetElementState();
    setDrawColor(focusColor.r, focusColor.g, focusColor.b, focusColor.a);
    setTexCoord(-1.0f, -1.0f);
    for (const auto& b : bars) {
        const float corners[6][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[0], b[3]},
                                     {b[0], b[3]}, {b[2], b[1]}, {b[2], b[3]}};
        for (const auto& c : corners)
            addVertex(c[0], c[1], 0.0f);
    }
}
