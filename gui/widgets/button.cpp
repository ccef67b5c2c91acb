// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/button.h"

#include <algorithm>
#include <cmath>

#include "gui/handler.h"
#include "gui/widgets/text.h"

// Turns a left press into a hook call and builds captioned buttons from a button, a highlight and
// a text. A press reaches the hook through clicked(), and navigated() sends its own press the same
// way. adoptChild() enters a child in both the drawn list and the owned list, and notify() drops
// it from the owned one if it dies first. The makers set the geometry, then assemble() lays out
// the caption and highlight against it.
GButton::GButton()
{
    relWidth = relHeight = relX = relY = -1.0f;
}

GButton::~GButton()
{
    // Each child unlinks itself from children as it goes.
    const std::vector<GElement*> owned = ownedChildren;
    // Emptied before the deletes, so a kNotifyChildDestroyed notice arriving meanwhile finds
    // nothing to erase; the loop walks the copy, which notify() does not touch.
    ownedChildren.clear();
    for (GElement* child : owned)
        delete child;
}

void GButton::adoptChild(GElement* child)
{
    children.push_back(child);
    child->parent = this;
    ownedChildren.push_back(child);
}

void GButton::notify(int code, GElement* sender)
{
    if (code == kNotifyChildDestroyed)  // destroyed elsewhere: no longer ours to delete
        ownedChildren.erase(std::remove(ownedChildren.begin(), ownedChildren.end(), sender),
                            ownedChildren.end());
    GForm::notify(code, sender);
}

void GButton::draw(GHandler& h)
{
    h.setDrawColor(color.r, color.g, color.b, color.a);
    drawQuad(h);  // the plain quad, whatever a subclass's shape
    drawChildren(h);
}

// Sets no colour of its own, unlike draw(), and passes drawShape() on to the children in the
// button's frame. The transforms are undone in reverse order.
void GButton::drawShape(GHandler& h)
{
    drawQuad(h);
    h.translate(position.x, position.y, 0.0f);
    h.rotate(rotation);
    for (size_t i = 0; i < children.size(); ++i)  // a child's draw may add children
        if (children[i]->visible)
            children[i]->drawShape(h);
    h.rotate(-rotation);
    h.translate(-position.x, -position.y, 0.0f);
}

void GButton::clicked(GHandler&, bool right, bool pressed)
{
    if (pressed && !right && hook)
        hook->buttonPressed(id, this);
}

bool GButton::navigated(GHandler& h, GNav nav)
{
    if (nav != GNav::Press)
        return false;
    if (h.clickLanded)
        h.clickLanded(*this);
    clicked(h, false, true);
    return true;
}

void GMouseOver::draw(GHandler& h)
{
    // The pointer in the units this layer draws in.
    glm::vec2 m = h.pointerInLayer();
    h.setDrawColor(color.r, color.g, color.b, 1.0f);
    if (parent)
        m -= glm::vec2(parent->position.x, parent->position.y);
    const float mx = m.x, my = m.y;
    const bool inside = position.x + width > mx && mx > position.x && position.y + height > my &&
                        my > position.y;
    bool showChildren = true;
    if (inside) {
        // With hoverDelay 2, the first two frames inside see 2 and 1 and keep the base colour; the
        // third sees 0 and changes. Leaving resets the count.
        if (hoverFrames <= 0)
            h.setDrawColor(hoverColor.r, hoverColor.g, hoverColor.b, hoverColor.a);
        else if (tooltipMode)
            showChildren = false;
        --hoverFrames;
    } else {
        hoverFrames = hoverDelay;
        if (tooltipMode)
            showChildren = false;
    }
    drawShape(h);
    if (showChildren)
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->draw(h);
}

void GMouseOver::notify(int code, GElement* sender)
{
    if (code == kNotifyLayout && sender && edge > 0.0f) {
        const float ui = gHandler.uiScale;
        // With edge 1, a UI scale of 1.5 gives floor(1.501) = 1 pixel, or 0.667 units, so the
        // highlight ends up 1.333 units smaller than its parent. The 1e-3 keeps a product just
        // under a whole number from losing a pixel.
        const float inset = std::max(1.0f, std::floor(edge * ui + 1e-3f)) / ui;
        relWidth = relHeight = 1.0f;
        // layOut() keeps this position as long as relX and relY stay at kNotLaidOut.
        position.x = position.y = inset;
        offsetWidth = offsetHeight = -2.0f * inset;
    }
    GForm::notify(code, sender);
}

namespace {

GButton* assemble(GButton* button, const std::string& caption, float r, float g, float b,
                  ButtonHook* hook, int id, bool layOutNow)
{
    button->color = glm::vec4(r / 1.5f, g / 1.5f, b / 1.5f, 1.0f);

    auto* highlight = new GMouseOver;
    highlight->edge = 1.0f;  // a frame of the button's colour around it
    highlight->color = glm::vec4(r / 3.0f, g / 3.0f, b / 3.0f, 1.0f);
    highlight->hoverColor = glm::vec4(r / 2.0f, g / 2.0f, b / 2.0f, 1.0f);

    auto* label = new GText(0);
    label->setText(caption);
    label->color = glm::vec4(r, g, b, 1.0f);

    // drawChildren() goes in list order, so the highlight must come first or it would cover the
    // caption.
    button->adoptChild(highlight);
    button->adoptChild(label);
    button->hook = hook;
    button->id = id;
    if (layOutNow)
        button->notify(kNotifyLayout, &gHandler.overlayBox);  // in the overlay layers

    label->relX = 0.5f;
    label->relY = 0.512f;
    label->scale = 2.0f;
    // Four characters give 2 * 4 * 5 = 40 units and an offsetX of -20; in a button 200 wide the
    // caption then starts at 100 - 20 = 80.
    label->width = label->scale * static_cast<float>(label->textLength()) * 5.0f;  // an estimate
    label->offsetX = -label->width / 2.0f;
    label->offsetY = -8.0f;
    // Both need the button's final size, so these notices come after its own layout.
    label->notify(kNotifyLayout, button);
    highlight->notify(kNotifyLayout, button);
    return button;
}

}  // namespace

GButton* makeButton(float relX, float relY, float relWidth, float relHeight, const std::string& caption,
                    float r, float g, float b, ButtonHook* hook, int id)
{
    auto* button = new GButton;
    button->relX = relX;
    button->relY = relY;
    button->relWidth = relWidth;
    button->relHeight = relHeight;
    return assemble(button, caption, r, g, b, hook, id, true);
}

// Replaces the constructor's -1 factors, which a layout against a box 800 wide would turn into a
// width of -800.
GButton* makeButtonAt(float x, float y, float width, float height, const std::string& caption, float r,
                      float g, float b, ButtonHook* hook, int id)
{
    auto* button = new GButton;
    button->position.x = x;
    button->position.y = y;
    button->width = width;
    button->height = height;
    // An absolute button keeps its geometry through layout.
    button->relX = button->relY = button->relWidth = button->relHeight = kNotLaidOut;
    return assemble(button, caption, r, g, b, hook, id, false);
}
