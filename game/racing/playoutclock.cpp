// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/playoutclock.h"

#include <algorithm>
#include <cmath>
#include <vector>

void PlayoutClock::arrived(double stamp, double now)
{
    if (count > 0 && stamp == newestStamp)
        return;  // a copy: its transit is another's, already counted
    const double transit = now - stamp;
    if (count > 0 && std::abs(transit - lastTransit) > kNewClock)
        reset();  // another clock (another host, or ours started again): what it measured is of the old one
    if (count > 0) {
        // The interarrival jitter of RTP (RFC 3550): a running mean of how
        // much one transit differs from the one before.
        const double d = std::abs(transit - lastTransit);
        measuredJitter += (d - measuredJitter) / 16.0;
    }
    lastTransit = transit;
    recent[static_cast<size_t>(next)] = {stamp, transit};
    next = (next + 1) % kKept;
    count = std::min(count + 1, kKept);
    newestStamp = std::max(newestStamp, stamp);
}

double PlayoutClock::quickest() const
{
    double q = recent[0].transit;
    for (int i = 1; i < count; ++i)
        q = std::min(q, recent[static_cast<size_t>(i)].transit);
    return q;
}

double PlayoutClock::interval() const
{
    // The median spacing of the stamps kept, so that a few losses (a double
    // spacing) or copies say nothing.
    std::vector<double> stamps;
    for (int i = 0; i < count; ++i)
        stamps.push_back(recent[static_cast<size_t>(i)].stamp);
    std::sort(stamps.begin(), stamps.end());
    std::vector<double> gaps;
    for (size_t i = 1; i < stamps.size(); ++i)
        if (stamps[i] > stamps[i - 1])
            gaps.push_back(stamps[i] - stamps[i - 1]);
    if (gaps.empty())
        return kFirstInterval;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

double PlayoutClock::delay() const
{
    return std::clamp(interval() + kJitters * measuredJitter, kLeastDelay, kMostDelay);
}

double PlayoutClock::advance(double now)
{
    if (count == 0) {
        drawn = now;
        return drawn;
    }
    const double wanted = wantedLag();
    if (!drawing || std::abs(wanted - currentLag) > kNewClock) {
        // The first states, or another clock: drawn at the lag wanted at once.
        drawing = true;
        currentLag = wanted;
        drawn = now - currentLag;
    } else {
        const double step = kSlew * std::max(0.0, now - advancedAt);
        currentLag += std::clamp(wanted - currentLag, -step, step);
        drawn = std::max(drawn, now - currentLag);
    }
    advancedAt = now;
    return drawn;
}
