// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The count to a race round's GO, over the middle of the screen: 3, 2, 1,
// then GO for a second, then nothing. Its scale follows the screen's height.
#include <string>

#include "gui/widgets/text.h"

// The text shown with secondsToGo left (negative once GO has passed): the
// seconds left rounded up while there are at most three, "GO" from GO for
// one second, otherwise nothing (earlier, later, or not a number).
std::string countdownText(double secondsToGo);

class GCountdown : public GText {
public:
    // Digits 96 units high (pixels at a UI scale of 1), smaller when the
    // window is too low for them to keep this far clear of the seed's caption.
    static constexpr float kScale = 12.0f, kClearOfTheCaption = 10.0f;

    GCountdown();

    // Shows what countdownText says for this moment (hidden when nothing).
    void show(double secondsToGo);
    // Keeps it in the middle of a resized screen.
    void notify(int code, GElement* sender) override;

private:
    void centreIn(float screenWidth, float screenHeight);
};
