// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/handler.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <SFML/Window.hpp>

namespace {
// Takes key, mouse and wheel events and passes them to the hook lists or to one element, and keeps
// the pointer position and the registry of elements. A key goes to the grabbing hook, else to an
// open list or menu navigation, and last to the key hooks. A click reaches the mouse hooks first,
// then the element found by a picking pass. Window positions arrive with y down and are stored
// with y up.
bool handlerGone = false;  // constant-initialised, so valid before gHandler is built
}

GHandler gHandler;

GHandler::GHandler()
{
    std::fill(std::begin(slotFree), std::end(slotFree), true);
}

GHandler::~GHandler()
{
    // The handler's own base and overlayBox are elements too, destroyed after this body: the flag
    // keeps their destructors from unregistering in lists already gone.
    handlerGone = true;
}

bool GHandler::alive()
{
    return !handlerGone;
}

template <typename Call>
void GHandler::walkHooks(std::list<InputHook*>& list, Call call)
{
    // Runs to the current end: a hook registered during the walk is called too.
    // unregisterHook moves the walk past a hook it removes, so a callback may
    // remove itself or any other hook.
    HookWalk walk{&list, list.begin(), false};
    // Registered by address so that unregisterHook can reach every walk under way, nested ones
    // included; it must be taken out again before this local goes.
    hookWalks.push_back(&walk);
    while (walk.at != list.end()) {
        walk.movedOn = false;
        call(*walk.at);
        if (!walk.movedOn)
            ++walk.at;
    }
    hookWalks.erase(std::find(hookWalks.begin(), hookWalks.end(), &walk));
}

void GHandler::keyEvent(int key, bool pressed)
{
    if (!pressed) {
        keysDown.erase(key);
        return;
    }
    // Recorded before the grab is looked at, so a grabbed key still counts as down and its next
    // press event is a repeat.
    const bool fresh = keysDown.insert(key).second;
    if (keyGrab) {
        if (fresh)
            keyGrab->keyPressed(key);
        else
            keyGrab->keyRepeated(key);
        return;
    }
    // Escape first closes what is open: only the next one reaches the screen.
    if (key == sf::Keyboard::Escape && unfolded) {
        if (fresh)
            setUnfolded(nullptr);
        return;
    }
    // A held arrow keeps stepping; a held Enter presses once.
    GNav nav = GNav::Press;
    // The order matters: navFromKey fills nav before it is compared, and navigate, which acts,
    // runs only once the other conditions hold.
    if (keyNavigation && navFromKey(key, nav) && (fresh || nav != GNav::Press) && navigate(nav))
        return;
    if (fresh)
        walkHooks(keyHooks, [key](InputHook* h) { h->keyPressed(key); });
    else
        walkHooks(keyHooks, [key](InputHook* h) { h->keyRepeated(key); });
}

void GHandler::forgetReleasedKeys(const std::function<bool(int key)>& stillDown)
{
    for (auto it = keysDown.begin(); it != keysDown.end();)
        it = stillDown(*it) ? std::next(it) : keysDown.erase(it);
}

void GHandler::mouseButtonEvent(int x, int y, bool right, bool pressed)
{
    mousePosition = glm::ivec2(x, static_cast<int>(height - static_cast<float>(y)));
    walkHooks(mouseHooks, [pressed, right](InputHook* h) { h->mouseButton(pressed, right); });

    // The pass redraws the whole scene: not worth it when no click could land.
    if (!anythingClickable())
        return;
    // Ids count from 1 through the layer lists in turn, 0 being no element. With 3 elements in the
    // first layer and 2 in the second, id 5 gives k = 4, then 1: the second layer's second
    // element.
    pickingPass();
    int id = readPickedId(x, y);
    GElement* hit = nullptr;
    for (int i = 0, k = id - 1; id > 0 && !hit && i < kLayerCount; ++i) {
        const int n = static_cast<int>(layerElements[i].size());
        if (k < n)
            hit = layerElements[i][static_cast<size_t>(k)];
        k -= n;
    }
    // A press on nothing leaves hit null, which also differs from the unfolded top, so it folds
    // the list as well.
    if (pressed && unfolded && hit != unfoldedTop())
        setUnfolded(nullptr);  // a press anywhere else folds it
    if (!hit)
        return;
    size_t k = static_cast<size_t>(id - 1);
    for (int i = 0; i < kLayerCount; ++i) {
        if (k < layerElements[i].size()) {
            const float scale = layers[i].scale;
            GElement* e = layerElements[i][k];
            if (pressed && clickLanded && e->takesClicks())
                clickLanded(*e);
            if (pressed && e->focusable() && e->takesClicks())
                setKeyboardFocus(e);
            // The element gets layer units with y still down: at scale 1.5, x 300 becomes 200.
            e->clickedAt(*this, right, pressed, static_cast<int>(x / scale), static_cast<int>(y / scale));
            return;
        }
        k -= layerElements[i].size();
    }
}

bool GHandler::anythingClickable() const
{
    for (const auto& layer : layerElements)
        for (const GElement* e : layer)
            if (e->takesClicks() && e->takesPartInPicking())
                return true;
    return false;
}

void GHandler::mouseWheel(int x, int y, int delta)
{
    walkHooks(mouseHooks, [x, y, delta](InputHook* h) { h->mouseWheel(x, y, delta); });
}

void GHandler::updateMousePosition()
{
    if (!window)
        return;
    const sf::Vector2i p = sf::Mouse::getPosition(*window);
    mousePosition = glm::ivec2(p.x, static_cast<int>(height - static_cast<float>(p.y)));
}

void GHandler::setMousePosition(glm::ivec2 p)
{
    if (!windowHasFocus)
        return;
    if (window)
        sf::Mouse::setPosition(sf::Vector2i(p.x, static_cast<int>(height - static_cast<float>(p.y))),
                               *window);
    mousePosition = p;
}

glm::ivec2 GHandler::pointerOnScreen() const
{
    // mousePosition has y up, so it is flipped back: at height 600, 450 becomes 150.
    if (!window)
        return glm::ivec2(mousePosition.x, static_cast<int>(height) - mousePosition.y);
    const sf::Vector2i p = sf::Mouse::getPosition();
    return glm::ivec2(p.x, p.y);
}

glm::ivec2 GHandler::pointerInWindow() const
{
    if (!window)
        return mousePosition;
    const sf::Vector2i p = sf::Mouse::getPosition(*window);
    return glm::ivec2(p.x, static_cast<int>(height - static_cast<float>(p.y)));
}

void GHandler::setCursorVisible(bool visible)
{
    if (window)
        window->setMouseCursorVisible(visible);
    cursorHidden = !visible;
}

void GHandler::setFocusedTextField(GTextField* f)
{
    focusedTextField = f;
    broadcast(kNotifyFocusChanged);
}

void GHandler::broadcast(int code)
{
    for (int layer = 0; layer < kLayerCount; ++layer) {
        auto& elements = layerElements[layer];
        GElement* sender = code == kNotifyLayout && layers[layer].followsUiScale ? &overlayBox : this;
        // Index walk from the back: tolerates an element leaving during its notification.
        for (size_t i = elements.size(); i-- > 0;) {
            // Checked again because one notification may remove several elements, leaving i past
            // the end.
            if (i < elements.size())
                elements[i]->notify(code, sender);
        }
    }
}

glm::vec2 GHandler::pointerInLayer() const
{
    const glm::vec2 p(mousePosition);
    if (drawingLayer < 0 || drawingLayer >= kLayerCount)
        return p;
    const RenderLayer& layer = layers[drawingLayer];
    // At scale 1.5 and origin (0, 20), the pixel (300, 150) becomes (200, 120).
    return p / layer.scale + layer.origin;
}

void GHandler::unregisterElement(GElement* e)
{
    // Cleared directly, since setKeyboardFocus would notify an element that may be in its
    // destructor.
    if (focused == e)
        focused = nullptr;
    if (unfolded == e)
        unfolded = nullptr;
    for (auto& elements : layerElements)
        elements.erase(std::remove(elements.begin(), elements.end(), e), elements.end());
    unregisterHook(e);
}

void GHandler::unregisterHook(InputHook* h)
{
    if (h == static_cast<InputHook*>(this))
        return;
    if (h == keyGrab)
        keyGrab = nullptr;
    // Must come before the removals below, which invalidate iterators at h. The loop also passes
    // adjacent duplicates, and movedOn stops walkHooks from stepping once more and missing a hook.
    for (HookWalk* walk : hookWalks)
        while (walk->at != walk->list->end() && *walk->at == h) {
            ++walk->at;
            walk->movedOn = true;
        }
    keyHooks.remove(h);
    mouseHooks.remove(h);
}
