// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/slowpicture.h"

void SlowPictureWatch::restart()
{
    span.clear();
    spanMs = 0.0;
}

bool SlowPictureWatch::frame(double realMs, int samples)
{
    if (said)
        return false;
    if (samples <= 1 || realMs <= 0.0 || realMs > kStallMs) {
        restart();
        return false;
    }
    span.push_back(realMs);
    spanMs += realMs;
    while (spanMs - span.front() >= kSpanMs) {
        spanMs -= span.front();
        span.pop_front();
    }
    if (spanMs < kSpanMs)
        return false;
    const double share = kStepMs * static_cast<double>(span.size()) / spanMs;
    if (share >= kShare)
        return false;
    said = true;
    saidShare = share;
    return true;
}
