// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/framestats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// Turns recorded frame times into the report lines, and reads the frame limit and the peak memory
// from the environment and the system. percentile sorts its own copy, so the samples keep their
// order.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    // Adding 0.5 rounds to the nearest rank: 100 samples at 0.99 give 98.51, so index 98, the
    // second largest.
    size_t index = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(index, v.size() - 1)];
}

}  // namespace

std::string FrameStats::summary(double peakMiB) const
{
    char line[200];
    int n = std::snprintf(line, sizeof line, "frames %zu median %.3f ms p99 %.3f ms peak %.1f MiB",
                          samples.size(), percentile(samples, 0.5), percentile(samples, 0.99), peakMiB);
    if (levelMs >= 0.0 && n > 0 && static_cast<size_t>(n) < sizeof line)
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " level %.1f ms", levelMs);
    return line;
}

std::string FrameStats::speedLine() const
{
    // N frames span N - 1 steps: 61 frames are 1000 ms of game time, and 1250 ms of real time then
    // reads as 80 %.
    const double gameMs = static_cast<double>(samples.size() > 1 ? samples.size() - 1 : 0) * 1000.0 / 60.0;
    char line[48];
    std::snprintf(line, sizeof line, "speed %.0f %%", realSinceFirstMs > 0.0 ? 100.0 * gameMs / realSinceFirstMs : 100.0);
    return line;
}

long frameLimitFromEnvironment()
{
    const char* text = std::getenv("QUORREL_FRAMES");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // The number must end the text: "300" gives 300, while "300x", "0" and "-5" give 0.
    return (*end == '\0' && n > 0) ? n : 0;
}

double peakResidentMiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}
