// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A line of text that asks, each time it is drawn, what to say: centred on
// its position's x (the screen's middle), on a dark backing; when the answer
// is empty, or there is no one to ask, it draws nothing at all.
#include <functional>
#include <string>

#include "gui/widgets/text.h"

class GStatusLine : public GText {
public:
    GStatusLine();

    void draw(GHandler& h) override;
    std::optional<GBox> drawnBox() const override;

    std::function<std::string()> source;

private:
    float left() const;  // where its text starts
};
