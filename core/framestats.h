#pragma once
// Per-frame work times for smoke tests and benchmarks (QUORREL_FRAMES).
#include <string>
#include <vector>

class FrameStats {
public:
    void add(double workMs) { samples.push_back(workMs); }
    size_t frames() const { return samples.size(); }
    // "frames N median X ms p99 Y ms peak Z MiB"
    std::string summary(double peakMiB) const;

private:
    std::vector<double> samples;
};

// The value of QUORREL_FRAMES when it is a positive whole number, else 0.
long frameLimitFromEnvironment();
double peakResidentMiB();
