// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The input interfaces and the base of everything drawn.
#include <optional>
#include <vector>

#include <glm/glm.hpp>

class GHandler;
class GButton;

// Receiver of keys, mouse buttons and wheel turns while it sits in one of the
// handler's hook lists. Destroying a hook always unregisters it.
class InputHook {
public:
    virtual ~InputHook();
    virtual void keyPressed(int key);
    // The keyboard's auto-repeat of a held key. Ignored unless a hook asks:
    // a held key must not take a screenshot or switch the screen every tick.
    virtual void keyRepeated(int key);
    virtual void mouseButton(bool pressed, bool right);
    virtual void mouseMoved(int x, int y);
    virtual void mouseWheel(int x, int y, int delta);
};

// Told by a GButton about a left-button press.
class ButtonHook {
public:
    virtual void buttonPressed(int id, GButton* sender);

protected:
    ~ButtonHook() = default;
};

// A step of menu navigation without a mouse: from the arrow keys and Enter,
// or from whatever else the game feeds into GHandler::navigate (a d-pad).
enum class GNav { Up, Down, Left, Right, Press };

// Notification codes passed down the element tree.
enum : int {
    kNotifyLayout = 0,        // lay out again against the sender's width and height
    kNotifyFocusChanged = 1,  // the focused text field changed
    kNotifyChildDestroyed = 2 // remove the sender from children
};

// A rectangle in a layer's units, y up.
struct GBox {
    float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
};

// A node of the element tree. Parents neither own nor destroy their children.
class GElement : public virtual InputHook {
public:
    GElement() = default;
    GElement(const GElement&) = delete;
    GElement& operator=(const GElement&) = delete;
    ~GElement() override;

    void keyPressed(int key) override;
    void mouseMoved(int x, int y) override;

    virtual void draw(GHandler& h);
    virtual void drawShape(GHandler& h);
    virtual void clicked(GHandler& h, bool right, bool pressed);
    virtual void clickedAt(GHandler& h, bool right, bool pressed, int x, int y);
    virtual void setColor(float r, float g, float b, float a);
    virtual void notify(int code, GElement* sender);

    // Whether the picking pass draws this element: pickable 1 always,
    // -1 while visible, anything else never.
    bool takesPartInPicking() const { return pickable == 1 || (pickable == -1 && visible); }
    // Whether a click on it does anything (clicked or clickedAt overridden to
    // act): with no such element on screen a click needs no picking pass.
    virtual bool takesClicks() const { return false; }
    // Whether the keyboard focus may rest on it while it is shown.
    virtual bool focusable() const { return false; }
    // A navigation step while it has the focus; false leaves the step to the
    // handler (Up and Down move the focus on) or, for a key, to the key hooks.
    virtual bool navigated(GHandler& h, GNav nav);
    // Told when the keyboard focus comes to it or leaves it.
    virtual void focusChanged(GHandler& h, bool hasFocus);
    // Closes whatever it has unfolded: another element unfolds now.
    virtual void fold();
    // The rectangle it draws itself (its children aside), in the frame its
    // position is given in; none when it draws nothing of its own. As of its
    // last layout or frame.
    virtual std::optional<GBox> drawnBox() const;

    bool visible = true;
    signed char pickable = -1;
    glm::vec3 position{0.0f};
    float originX = 0.0f, originY = 0.0f;
    float width = 50.0f, height = 50.0f;
    float rotation = 0.0f;
    glm::vec4 color{1.0f};
    std::vector<GElement*> children;
    GElement* parent = nullptr;
};
