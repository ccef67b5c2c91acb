// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/form.h"

#include "gui/handler.h"

// Computes a rectangle from the size of the layout notice's sender, then draws it and its
// children. notify() feeds layOut(), which sets the size, position and origin that drawing and
// drawnBox() read later. Each drawing step undoes its own translation and rotation, so whatever is
// drawn next starts from the same frame.
void GForm::layOut(const GElement& s)
{
    if (relWidth != kNotLaidOut)
        width = relWidth * s.width + offsetWidth;
    if (relHeight != kNotLaidOut)
        height = relHeight * s.height + offsetHeight;
    // Overrides relHeight when the width is relative: width 200 at aspect 2 gives height 100.
    // Otherwise the width follows the height.
    if (aspect > 0.0f) {
        if (relWidth != kNotLaidOut)
            height = width / aspect;
        else
            width = aspect * height;
    }
    if (relX != kNotLaidOut)
        position.x = relX * s.width + offsetX;
    if (relY != kNotLaidOut)
        position.y = relY * s.height + offsetY;
    // Taken from the final size, so this must follow the aspect step; anchorX 0.5 on width 200
    // gives 100.
    originX = width * anchorX;
    originY = height * anchorY;
}

void GForm::notify(int code, GElement* sender)
{
    if (code == kNotifyLayout && sender)
        layOut(*sender);
    GElement::notify(code, sender);
}

std::optional<GBox> GForm::drawnBox() const
{
    // Written as a negation so that a NaN size also yields no box.
    if (!(width > 0.0f && height > 0.0f))
        return std::nullopt;
    const float x = position.x - originX, y = position.y - originY;
    return GBox{x, y, x + width, y + height};
}

void GForm::drawQuad(GHandler& h)
{
    const glm::vec3 corner(position.x - originX, position.y - originY, position.z);
    h.translate(corner.x, corner.y, corner.z);
    h.rotate(rotation);
    h.setRotationCenter(originX, originY);
    const bool textured = texture >= 0;
    if (textured)
        h.bindTextureArray(texture);
    else
        h.setTexCoord(-1.0f, -1.0f);
    const float corners[6][4] = {
        {0, 0, texMin.x, texMin.y},           {width, 0, texMax.x, texMin.y},
        {0, height, texMin.x, texMax.y},      {0, height, texMin.x, texMax.y},
        {width, 0, texMax.x, texMin.y},       {width, height, texMax.x, texMax.y},
    };
    for (const auto& c : corners) {
        if (textured)
            h.setTexCoord(c[2], c[3], static_cast<float>(layer));
        h.addVertex(c[0], c[1], -1.0f);
    }
    h.rotate(-rotation);
    h.translate(-corner.x, -corner.y, -corner.z);
}

void GForm::drawShape(GHandler& h)
{
    drawQuad(h);
}

void GForm::draw(GHandler& h)
{
    h.setDrawColor(color.r, color.g, color.b, color.a);
    drawShape(h);
    drawChildren(h);
}

void GForm::drawChildren(GHandler& h)
{
    // Uses position without the origin: an anchor shifts the quad but not the children.
    h.translate(position.x, position.y, position.z);
    h.rotate(rotation);
    for (size_t i = 0; i < children.size(); ++i)  // a child's draw may add children
        if (children[i]->visible)
            children[i]->draw(h);
    h.rotate(-rotation);
    h.translate(-position.x, -position.y, -position.z);
}
