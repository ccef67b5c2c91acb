// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/element.h"

#include <algorithm>

#include "gui/handler.h"

InputHook::~InputHook()
{
    if (GHandler::alive())
        gHandler.unregisterHook(this);
}

void InputHook::keyPressed(int) {}
void InputHook::keyRepeated(int) {}
void InputHook::mouseButton(bool, bool) {}
void InputHook::mouseMoved(int, int) {}
void InputHook::mouseWheel(int, int, int) {}

void ButtonHook::buttonPressed(int, GButton*) {}

GElement::~GElement()
{
    if (GHandler::alive())
        gHandler.unregisterElement(this);
    if (parent)
        parent->notify(kNotifyChildDestroyed, this);
    // Surviving children forget us, so their own destruction never reaches freed memory.
    for (GElement* child : children)
        if (child->parent == this)
            child->parent = nullptr;
}

void GElement::keyPressed(int) {}
void GElement::mouseMoved(int, int) {}

void GElement::draw(GHandler& h)
{
    h.translate(position.x, position.y, position.z);
    // Index walk: a child's draw may add children (and reallocate the vector).
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->draw(h);
    h.translate(-position.x, -position.y, -position.z);
}

void GElement::drawShape(GHandler& h)
{
    h.translate(position.x, position.y, position.z);
    // Index walk: a child's draw may add children (and reallocate the vector).
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->drawShape(h);
    h.translate(-position.x, -position.y, -position.z);
}

void GElement::clicked(GHandler&, bool, bool) {}

bool GElement::navigated(GHandler&, GNav)
{
    return false;
}

void GElement::fold() {}

std::optional<GBox> GElement::drawnBox() const
{
    return std::nullopt;
}

void GElement::focusChanged(GHandler&, bool) {}

void GElement::clickedAt(GHandler& h, bool right, bool pressed, int, int)
{
    clicked(h, right, pressed);
}

void GElement::setColor(float r, float g, float b, float a)
{
    color = glm::vec4(r, g, b, a);
}

void GElement::notify(int code, GElement* sender)
{
    if (code == kNotifyChildDestroyed)
        children.erase(std::remove(children.begin(), children.end(), sender), children.end());
    // Index walk: a child may unlink itself while being notified.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->notify(code, this);
}
