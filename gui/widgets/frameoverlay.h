// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// F3 shows and hides a line of frame figures in the bottom-left corner, on a
// dark backing: the frame time (median of the last second), frames per
// second, the game's speed (game time over real time) and the triangles drawn
// in the last frame; under it, the scale and antialiasing the 3D layer was
// last drawn at. While hidden it draws nothing and only notes each frame's
// time.
#include <deque>
#include <functional>

#include "gui/widgets/text.h"

class GFrameOverlay : public GText {
public:
    // Its backing's lower left corner, in units from the window's.
    static constexpr float kLeft = 12.0f, kBottom = 8.0f;

    GFrameOverlay();  // a key hook from now on, hidden
    ~GFrameOverlay() override;

    void keyPressed(int key) override;
    void draw(GHandler& h) override;
    // One frame of the game's loop: its work time, the real time since the
    // last frame, and whether it advanced the game by one step.
    void recordFrame(double workMs, double realMs, bool stepped);

    // The key that shows and hides it, asked at each press (the player may
    // bind another).
    std::function<int()> toggleKey;
    // Whether the 3D scale is chosen by the frame times (shown as AUTO).
    std::function<bool()> scaleIsAuto;

private:
    struct Sample {
        double workMs, realMs;
        bool stepped;
    };
    std::deque<Sample> lastSecond;
    double realInWindow = 0.0;
};
