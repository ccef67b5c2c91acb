// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether to tell the player that ANTIALIASING OFF would help: once a run,
// when a level drawn with antialiasing has kept the game below 95 % of real
// time for 10 s. The game advances one step (1/60 s) a frame and never
// catches up, so a frame slower than the step slows the game itself. It
// knows no clock: it is told each frame's real time and samples.
#include "game/play/framespan.h"

class SlowPictureWatch {
public:
    static constexpr double kStepMs = 1000.0 / 60.0;
    static constexpr double kSpanMs = 10000.0;
    static constexpr double kShare = 0.95;
    // Longer than this is a stall (a level being built, the window dragged),
    // not the picture's cost: the span starts again after it.
    static constexpr double kStallMs = 250.0;

    // A level's first frames are not judged.
    void levelStarted() { restart(); }
    // A frame of a level: the real time since the previous frame, and the
    // samples a pixel it was drawn at (0 or 1: no antialiasing). True once
    // a run: the moment to say it.
    bool frame(double realMs, int samples);
    // The game's share of real time over the span that called for the notice.
    double share() const { return saidShare; }

private:
    void restart() { span.clear(); }

    FrameSpan span{kSpanMs};
    bool said = false;
    double saidShare = 1.0;
};
