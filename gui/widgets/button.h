// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Buttons: a form that reports a left-button press to its hook, a hover
// highlight, and the helpers that assemble a captioned button.
#include <string>
#include <vector>

#include "gui/widgets/form.h"

class GButton : public GForm {
public:
    GButton();  // relative factors at -1: laid out as factors unless the maker says otherwise
    ~GButton() override;

    void draw(GHandler& h) override;
    void drawShape(GHandler& h) override;
    // Fires hook->buttonPressed(id, this) on a left-button press only.
    void clicked(GHandler& h, bool right, bool pressed) override;
    bool takesClicks() const override { return true; }
    bool focusable() const override { return true; }
    // Press is a left click; the rest is left to the handler.
    bool navigated(GHandler& h, GNav nav) override;
    void notify(int code, GElement* sender) override;

    // Takes ownership of a child it lists: destroyed with the button.
    void adoptChild(GElement* child);

    ButtonHook* hook = nullptr;
    int id = 0;

private:
    std::vector<GElement*> ownedChildren;
};

// Changes colour while the pointer is strictly inside it, after hoverDelay
// drawn frames; in tooltip mode it shows its children only then.
class GMouseOver : public GForm {
public:
    void draw(GHandler& h) override;
    // With an edge set, laid out over its whole parent but for a frame
    // about that many units wide, cut to whole window pixels (at least one):
    // the same on every side at any UI scale.
    void notify(int code, GElement* sender) override;

    float edge = 0.0f;

    int hoverFrames = 0;
    int hoverDelay = 0;
    bool tooltipMode = false;
    glm::vec4 hoverColor{1.0f};
};

// A captioned button laid out relative to the screen: colour (r, g, b) / 1.5,
// a highlight of / 3 turning / 2 under the pointer, and a caption in (r, g, b)
// at scale 2. The button owns its highlight and caption.
GButton* makeButton(float relX, float relY, float relWidth, float relHeight, const std::string& caption,
                    float r, float g, float b, ButtonHook* hook, int id);

// The same at an absolute position and size, which layout then leaves alone.
GButton* makeButtonAt(float x, float y, float width, float height, const std::string& caption, float r,
                      float g, float b, ButtonHook* hook, int id);
