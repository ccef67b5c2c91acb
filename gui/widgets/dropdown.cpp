// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/dropdown.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "gui/handler.h"
#include "gui/widgets/text.h"

namespace {

constexpr float kTextMargin = 6.0f;
constexpr float kBorder = 2.0f;

}  // namespace

void GDropDown::box(GHandler& h, float bottom, float top)
{
    h.setTexCoord(-1.0f, -1.0f);
    const float corners[6][2] = {{0, bottom}, {width, bottom}, {0, top}, {0, top}, {width, bottom}, {width, top}};
    for (const auto& c : corners)
        h.addVertex(c[0], c[1], 0.0f);
}

// The shape grows with the open list: with 3 options and height 20 it runs from -60 to 20.
void GDropDown::drawShape(GHandler& h)
{
    // From the header's top down to the last option row.
    const float rows = expanded ? static_cast<float>(options.size()) : 0.0f;
    h.translate(position.x, position.y, position.z);
    box(h, -rows * height, height);
    h.translate(-position.x, -position.y, -position.z);
}

std::optional<GBox> GDropDown::drawnBox() const
{
    const float rows = expanded ? static_cast<float>(options.size()) : 0.0f;
    return GBox{position.x, position.y - rows * height, position.x + width, position.y + height};
}

void GDropDown::caption(GHandler& h, const std::string& text, int row)
{
    GText label(0);
    label.scale = textScale;
    label.setText(text);
    // Centres the 8-unit glyphs in the row. Height 24, scale 2 and row 2 give 4 - 48 = -44, inside
    // that row's span of -48 to -24.
    label.position = glm::vec3(kTextMargin, (height - 8.0f * textScale) / 2.0f - static_cast<float>(row) * height, 0.0f);
    label.draw(h);
}

void GDropDown::draw(GHandler& h)
{
    if (expanded && h.getUnfolded() != this)
        h.setUnfolded(this);  // opened by setting the flag: still the only open list
    h.translate(position.x, position.y, position.z);
    h.setDrawColor(color.r, color.g, color.b, color.a);
    box(h, 0.0f, height);
    caption(h, selected, 0);
    if (expanded)
        drawList(h);
    h.translate(-position.x, -position.y, -position.z);
}

void GDropDown::drawList(GHandler& h)
{
    const float n = static_cast<float>(options.size());
    if (n <= 0.0f)
        return;
    // Lighter than every closed box, so the open list never reads as the box
    // beneath; the marked row darker than the box, so that its white caption
    // stands out the most (a lighter one washed the caption out).
    const glm::vec4 back = listColor.a > 0.0f ? listColor : glm::vec4(glm::mix(glm::vec3(color), glm::vec3(1.0f), 0.3f), 1.0f);
    const glm::vec3 marked = glm::vec3(color) * 0.5f;
    h.setDrawColor(back.r, back.g, back.b, back.a);
    box(h, -n * height, 0.0f);
    h.setDrawColor(marked.r, marked.g, marked.b, back.a);
    box(h, -static_cast<float>(markedRow) * height, -static_cast<float>(markedRow - 1) * height);
    // The outline lies inside the rows: the pick area stays the drawn box.
    h.setDrawColor(borderColor.r, borderColor.g, borderColor.b, borderColor.a);
    const float bottom = -n * height;
    box(h, bottom, bottom + kBorder);
    box(h, -kBorder, 0.0f);
    const float w = width;
    for (const float x : {0.0f, w - kBorder}) {
        const float corners[6][2] = {{x, bottom}, {x + kBorder, bottom}, {x, 0}, {x, 0}, {x + kBorder, bottom}, {x + kBorder, 0}};
        for (const auto& c : corners)
            h.addVertex(c[0], c[1], 0.0f);
    }
    int row = 0;
    for (const std::string& option : options)
        caption(h, option, ++row);
}

float GDropDown::absoluteY() const
{
    float y = 0.0f;
    for (const GElement* e = this; e; e = e->parent)
        y += e->position.y;
    return y;
}

int GDropDown::rowAt(float yUp) const
{
    if (height <= 0.0f)
        return -1;
    // Measured down from the header's top edge: with the box at 100 and height 20, a y of 110
    // gives 10 and row 0, while 95 gives 25 and row 1.
    const float fromTop = absoluteY() + height - yUp;
    if (fromTop < 0.0f)
        return -1;
    return static_cast<int>(std::floor(fromTop / height));
}

int GDropDown::selectedRow() const
{
    const auto it = std::find(options.begin(), options.end(), selected);
    return it == options.end() ? 0 : static_cast<int>(std::distance(options.begin(), it)) + 1;
}

void GDropDown::select(int row)
{
    if (row < 1 || row > static_cast<int>(options.size()))
        return;
    auto it = options.begin();
    std::advance(it, row - 1);
    if (*it == selected)
        return;
    selected = *it;
    if (changed)
        changed(*this);
}

void GDropDown::setExpanded(bool open)
{
    if (open) {
        // Marking starts on the current selection, or on row 1 when selectedRow finds no match and
        // gives 0.
        markedRow = std::max(1, selectedRow());
        expanded = true;
        gHandler.setUnfolded(this);
    } else {
        expanded = false;
        // Another list may hold the slot by now; clearing it then would lose that one.
        if (gHandler.getUnfolded() == this)
            gHandler.setUnfolded(nullptr);
    }
}

void GDropDown::clickedAt(GHandler& h, bool, bool pressed, int, int y)
{
    if (!pressed)
        return;  // either button counts; releases do nothing
    if (expanded) {
        // y arrives in layer units counted down from the top of the window.
        float scale = 1.0f, originY = 0.0f;
        const GElement* top = this;
        while (top->parent)
            top = top->parent;
        for (int i = 0; i < GHandler::kLayerCount; ++i)
            for (const GElement* e : h.layerElements[i])
                if (e == top) {
                    scale = h.layers[i].scale;
                    originY = h.layers[i].origin.y;
                }
        select(rowAt(originY + h.height / scale - static_cast<float>(y) - 0.5f));
    }
    setExpanded(!expanded);
}

bool GDropDown::navigated(GHandler& h, GNav nav)
{
    const int n = static_cast<int>(options.size());
    switch (nav) {
    case GNav::Press:
        if (h.clickLanded)
            h.clickLanded(*this);
        if (expanded)
            select(markedRow);
        setExpanded(!expanded);
        return true;
    case GNav::Up:
    case GNav::Down:
        if (!expanded)
            return false;  // the focus moves on
        // The inner max keeps the clamp's bounds in order when there are no options.
        markedRow = std::clamp(markedRow + (nav == GNav::Down ? 1 : -1), 1, std::max(1, n));
        return true;
    case GNav::Left:
    case GNav::Right: {
        const int step = nav == GNav::Right ? 1 : -1;
        if (expanded) {
            markedRow = std::clamp(markedRow + step, 1, std::max(1, n));
            return true;
        }
        // A nonzero row means at least one option exists, so the clamp's bounds hold; on an empty
        // list select rejects both 1 and 0.
        const int from = selectedRow();
        // A selection that is no option steps onto the first or the last.
        select(from == 0 ? (step > 0 ? 1 : n) : std::clamp(from + step, 1, n));
        return true;
    }
    }
    return false;
}
