// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Per-frame work times for smoke tests and benchmarks (QUORREL_FRAMES).
#include <string>
#include <vector>

// Samples are kept only for a run with a frame limit, the one run that reports them.
class FrameStats {
public:
    explicit FrameStats(long frameLimit) : limit(frameLimit) {}
    // Records one frame; true once the limit is reached. Without a limit it keeps nothing.
    // realMs: the real time since the previous frame (0 for the first).
    bool add(double workMs, double realMs = 0.0)
    {
        if (limit <= 0)
            return false;
        samples.push_back(workMs);
        if (samples.size() > 1)
            realSinceFirstMs += realMs;
        return static_cast<long>(samples.size()) >= limit;
    }
    size_t frames() const { return samples.size(); }
    // START to the level's first shown frame, reported with the summary.
    void levelShown(double ms) { levelMs = ms; }
    // "frames N median X ms p99 Y ms peak Z MiB", then " level L ms" once a level was shown
    std::string summary(double peakMiB) const;
    // "speed X %": game time over real time from the first recorded frame to
    // the last (every frame advances the game by one step).
    std::string speedLine() const;

private:
    long limit;
    std::vector<double> samples;
    double levelMs = -1.0;
    double realSinceFirstMs = 0.0;
};

// The value of QUORREL_FRAMES when it is a positive whole number, else 0.
long frameLimitFromEnvironment();
double peakResidentMiB();
