// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A selection box: shows the selected string; a press unfolds the option list
// below the header, a press on an option row picks it, any press folds it.
// Rows are `height` units: the header is row 0, the options rows 1 to n
// downwards, and the box, the captions and the pick rows all follow that.
// Only one list is open at a time (the handler's unfolded element), drawn over
// and picked before whatever lies under it. With the keyboard focus, Left and
// Right step the selection; Press unfolds, and on an open list Up and Down
// move the marked row and Press picks it.
#include <functional>
#include <list>
#include <string>

#include "gui/widgets/form.h"

class GDropDown : public GForm {
public:
    GDropDown() = default;

    void draw(GHandler& h) override;
    void drawShape(GHandler& h) override;
    void clickedAt(GHandler& h, bool right, bool pressed, int x, int y) override;
    bool takesClicks() const override { return true; }
    bool focusable() const override { return true; }
    bool navigated(GHandler& h, GNav nav) override;
    void fold() override { expanded = false; }
    // The header, and the open list under it.
    std::optional<GBox> drawnBox() const override;

    void addOption(std::string option) { options.push_back(std::move(option)); }
    std::string getSelected() const { return selected; }
    // The row under a y in layer units counted upwards: 0 the header, 1 to n
    // the options, anything else outside.
    int rowAt(float yUp) const;
    // Unfolds (folding any other open list) or folds.
    void setExpanded(bool open);

    bool expanded = false;
    std::string selected;
    std::list<std::string> options;
    // The row the keyboard marks on the open list (1 to n).
    int markedRow = 1;
    // The captions' size: the options screen's labels are drawn at 2.
    float textScale = 2.0f;
    // The open list's backing; alpha 0: the header's colour, lightened.
    glm::vec4 listColor{0.0f};
    glm::vec4 borderColor{0.9f, 0.9f, 0.9f, 1.0f};
    // Told after the player picked another choice (a click on a row, Enter,
    // Left or Right); empty by default.
    std::function<void(GDropDown&)> changed;

private:
    void box(GHandler& h, float bottom, float top);
    void caption(GHandler& h, const std::string& text, int row);
    void drawList(GHandler& h);
    float absoluteY() const;
    int selectedRow() const;  // 1 to n, 0 when the selection is no option
    void select(int row);
};
