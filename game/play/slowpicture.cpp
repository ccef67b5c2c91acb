// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/slowpicture.h"

bool SlowPictureWatch::frame(double realMs, int samples)
{
    if (said)
        return false;
    if (samples <= 1 || realMs <= 0.0 || realMs > kStallMs) {
        restart();
        return false;
    }
    span.add(realMs);
    if (!span.full())
        return false;
    // Nominal time over real time: 600 frames that took 12000 ms give 10000 / 12000 = 0.83, under
    // 0.95, so the notice is due.
    const double share = kStepMs * static_cast<double>(span.times().size()) / span.total();
    if (share >= kShare)
        return false;
    said = true;
    saidShare = share;
    return true;
}
