// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The latest frames' real times over a sliding span: the newest frame and
// as many before it as keep the span at least its length, no more. What
// judges the picture's cost (the render scale, the slow-picture notice)
// looks at whole spans only, so that a single frame never decides.
#include <deque>

class FrameSpan {
public:
    explicit FrameSpan(double lengthMs) : lengthMs(lengthMs) {}

    void clear()
    {
        frames.clear();
        totalMs = 0.0;
    }
    void add(double ms)
    {
        frames.push_back(ms);
        totalMs += ms;
        while (totalMs - frames.front() >= lengthMs) {
            totalMs -= frames.front();
            frames.pop_front();
        }
    }
    // As long as its length: until then it says nothing of the frames.
    bool full() const { return totalMs >= lengthMs; }
    double total() const { return totalMs; }
    const std::deque<double>& times() const { return frames; }

private:
    const double lengthMs;
    std::deque<double> frames;
    double totalMs = 0.0;
};
