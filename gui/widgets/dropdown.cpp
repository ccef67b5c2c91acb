#include "gui/widgets/dropdown.h"

#include <cmath>

#include "gui/handler.h"
#include "gui/widgets/text.h"

void GDropDown::box(GHandler& h)
{
    // From the header's top down to the last option row.
    const float rows = expanded ? static_cast<float>(options.size()) : 0.0f;
    const float bottom = -rows * height, top = height;
    h.setTexCoord(-1.0f, -1.0f);
    const float corners[6][2] = {{0, bottom}, {width, bottom}, {0, top}, {0, top}, {width, bottom}, {width, top}};
    for (const auto& c : corners)
        h.addVertex(c[0], c[1], 0.0f);
}

void GDropDown::drawShape(GHandler& h)
{
    h.translate(position.x, position.y, position.z);
    box(h);
    h.translate(-position.x, -position.y, -position.z);
}

void GDropDown::draw(GHandler& h)
{
    h.translate(position.x, position.y, position.z);
    h.setDrawColor(color.r, color.g, color.b, color.a);
    box(h);
    GText caption(0);
    caption.setText(selected);
    caption.draw(h);
    if (expanded) {
        float y = 0.0f;
        for (const std::string& option : options) {
            y -= height;
            caption.position.y = y;
            caption.setText(option);
            caption.draw(h);
        }
    }
    h.translate(-position.x, -position.y, -position.z);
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
    const float fromTop = absoluteY() + height - yUp;
    if (fromTop < 0.0f)
        return -1;
    return static_cast<int>(std::floor(fromTop / height));
}

void GDropDown::clickedAt(GHandler& h, bool, bool pressed, int, int y)
{
    if (!pressed)
        return;  // either button counts; releases do nothing
    if (expanded) {
        // y arrives in layer units counted down from the top of the window.
        float scale = 1.0f;
        const GElement* top = this;
        while (top->parent)
            top = top->parent;
        for (int i = 0; i < GHandler::kLayerCount; ++i)
            for (const GElement* e : h.layerElements[i])
                if (e == top)
                    scale = h.layers[i].scale;
        const int row = rowAt(h.height / scale - static_cast<float>(y) - 0.5f);
        if (row >= 1 && row <= static_cast<int>(options.size())) {
            auto it = options.begin();
            std::advance(it, row - 1);
            selected = *it;
        }
    }
    expanded = !expanded;
}
