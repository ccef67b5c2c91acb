// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A caption that tells the player something for a few seconds, over every
// screen: light text on a dark backing, centred near the bottom of the
// window. Showing another replaces the one shown. Hidden, it draws nothing.
#include <functional>
#include <string>

#include "gui/widgets/text.h"

class GNotice : public GText {
public:
    static constexpr float kFromBottom = 48.0f;  // pixels from the window's bottom to the text's

    GNotice();
    void show(const std::string& words, double seconds);
    void draw(GHandler& h) override;

    // Seconds on a steady clock; the real one unless a test sets another.
    std::function<double()> now;

private:
    double until = 0.0;
};

// The notice over every screen (the game's; none in a tool or a test that
// sets none), and four seconds of words in it: what could not be kept, said
// on the screen where it happened (SETTINGS NOT SAVED).
extern GNotice* gScreenNotice;
void sayOnScreen(const std::string& words);
