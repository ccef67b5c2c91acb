#pragma once
// A selection box: shows the selected string; a press unfolds the option list
// below the header, a press on an option row picks it, any press folds it.
// Rows are `height` units: the header is row 0, the options rows 1 to n
// downwards, and the box, the captions and the pick rows all follow that.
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

    void addOption(std::string option) { options.push_back(std::move(option)); }
    std::string getSelected() const { return selected; }
    // The row under a y in layer units counted upwards: 0 the header, 1 to n
    // the options, anything else outside.
    int rowAt(float yUp) const;

    bool expanded = false;
    std::string selected;
    std::list<std::string> options;

private:
    void box(GHandler& h);
    float absoluteY() const;
};
