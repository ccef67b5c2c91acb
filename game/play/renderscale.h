// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AUTO render scale: picks the 3D layers' scale (100, 75 or 50 %) from the
// time frames take, so that the game keeps to the 60 Hz step. It knows no GL
// and no clock: it is told each frame's time and when a level starts.
//
// - Down a step when the median frame of the last half second is over 15 ms,
//   never below 50 %.
// - Up a step when that median has stayed under 10 ms for a second and the
//   step above is expected to fit: its cost is estimated from what the two
//   steps cost when the scale last came down between them. Without that
//   estimate a level that costs 16 ms at 100 % and 9 ms at 75 % would go up
//   and down for ever.
// - A step down that saved almost nothing (its first median over 90 % of the
//   one that called for it) is taken back, and that step is not tried again
//   in this level: on a renderer whose cost is not in the pixels (a software
//   one, whose multisampling costs by the triangle) a lower scale only blurs.
// - Each change starts the measuring afresh, so changes are at least half a
//   second apart.
// - The first frames of a level (shaders compiling, models loading) and a
//   stalled frame (the window dragged, the machine busy elsewhere) are not
//   measured.
#include <array>
#include <cstddef>

#include "game/play/framespan.h"

class RenderScaleController {
public:
    static constexpr std::array<int, 3> kSteps{100, 75, 50};
    static constexpr double kWindowMs = 500.0;
    static constexpr double kDownMs = 15.0;
    static constexpr double kUpMs = 10.0;
    static constexpr double kUpAfterMs = 1000.0;
    // The step above is taken only when expected to cost under this, leaving
    // room for the frames' noise below kDownMs.
    static constexpr double kUpExpectedMs = 13.5;
    static constexpr int kSettleFrames = 10;
    static constexpr double kStallMs = 250.0;
    // A step down that leaves more than this share of the frame time saved too little.
    static constexpr double kUselessShare = 0.9;

    // A level's first frames are not measured.
    void levelStarted();
    // One frame's time in milliseconds; returns the scale in per cent for the
    // frames that follow.
    int frame(double ms);
    int scale() const { return kSteps[step]; }

private:
    void restartMeasuring();
    void change(int to, double median);
    double median() const;

    std::size_t step = 0;
    FrameSpan window{kWindowMs};  // the frames since the last change
    double underUpMs = 0.0;     // how long the median has stayed under kUpMs
    int settleFrames = kSettleFrames;
    // Per step: the median at the step above when the scale came down from
    // it, and the first full median here after that (0: not yet known).
    std::array<double, kSteps.size()> costAbove{};
    std::array<double, kSteps.size()> costHere{};
    // Steps found to save too little, not tried again until the next level.
    std::array<bool, kSteps.size()> useless{};
};
