// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/renderscale.h"

#include <algorithm>
#include <vector>

void RenderScaleController::levelStarted()
{
    restartMeasuring();
    settleFrames = kSettleFrames;
    useless.fill(false);  // another level may draw at other costs
}

void RenderScaleController::restartMeasuring()
{
    window.clear();
    underUpMs = 0.0;
}

double RenderScaleController::median() const
{
    std::vector<double> sorted(window.times().begin(), window.times().end());
    const size_t mid = sorted.size() / 2;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(mid), sorted.end());
    if (sorted.size() % 2)
        return sorted[mid];
    // The lower middle is the largest of the first half.
    const double lower = *std::max_element(sorted.begin(), sorted.begin() + static_cast<long>(mid));
    return (lower + sorted[mid]) / 2.0;
}

void RenderScaleController::change(int to, double measured)
{
    if (static_cast<size_t>(to) > step) {
        costAbove[static_cast<size_t>(to)] = measured;
        costHere[static_cast<size_t>(to)] = 0.0;
    }
    step = static_cast<size_t>(to);
    restartMeasuring();
}

int RenderScaleController::frame(double ms)
{
    if (settleFrames > 0) {
        --settleFrames;
        return scale();
    }
    if (!(ms >= 0.0) || ms > kStallMs) {
        // Such a frame says nothing of the drawing, and the frames before it
        // are not to be joined with those after.
        restartMeasuring();
        return scale();
    }
    window.add(ms);
    if (!window.full())
        return scale();

    const double m = median();
    if (costAbove[step] > 0.0 && costHere[step] == 0.0) {
        costHere[step] = m;
        if (m > costAbove[step] * kUselessShare) {
            useless[step] = true;
            change(static_cast<int>(step) - 1, m);
            return scale();
        }
    }
    if (m > kDownMs && step + 1 < kSteps.size() && !useless[step + 1]) {
        change(static_cast<int>(step) + 1, m);
        return scale();
    }
    underUpMs = m < kUpMs ? underUpMs + ms : 0.0;
    if (underUpMs >= kUpAfterMs && step > 0) {
        // Frames scale with the pixels only in part; the cost measured at
        // the last change says by how much.
        const double ratio = costHere[step] > 0.0 ? costAbove[step] / costHere[step] : 1.0;
        if (m * ratio < kUpExpectedMs)
            change(static_cast<int>(step) - 1, m);
    }
    return scale();
}
