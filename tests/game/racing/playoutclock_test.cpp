// SPDX-License-Identifier: GPL-3.0-or-later
// When the others are drawn: behind the states heard by a delay that the
// path's jitter sizes, and never with a jerk.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/racing/playoutclock.h"
#include "support/lossy_link.h"

namespace {

constexpr double kEvery = 0.05;      // the stamps' spacing
constexpr double kHostAhead = 500.0;  // the stamps' clock against ours

// States stamped every 50 ms cross `path`; the clock hears of each as it
// arrives and is advanced at 60 frames a second. Returns the stamps drawn.
std::vector<double> played(PlayoutClock& clock, const LossyPath& path, double seconds, uint64_t seed = 9)
{
    LossyLink link(path, seed);
    std::vector<double> drawn;
    double next = 0.003;
    for (long k = 0; k / 60.0 < seconds; ++k) {
        const double now = k / 60.0;
        for (; next <= now; next += kEvery) {
            const double stamp = next + kHostAhead;
            link.send(&stamp, sizeof stamp, next);
        }
        for (const Datagram& d : link.receive(now)) {
            double stamp = 0.0;
            std::copy(d.bytes.begin(), d.bytes.end(), reinterpret_cast<unsigned char*>(&stamp));
            clock.arrived(stamp, now);
        }
        if (clock.started())
            drawn.push_back(clock.advance(now));
    }
    return drawn;
}

}  // namespace

TEST(PlayoutClock, TheDelayFollowsTheJitterWithinItsBounds)
{
    struct Case {
        const char* what;
        LossyPath path;
        double leastDelay, mostDelay;
    };
    const Case cases[] = {
        // One interval: the next state arrives as the last is reached.
        {"perfect", {0.0, 0.03, 0.0, 0.0, 0.1, 0.0}, 0.05, 0.06},
        {"60 +- 20 ms", {0.02, 0.06, 0.02, 0.0, 0.1, 0.0}, 0.07, 0.14},
        // 100 ms of spread above the quickest: covered, and a little more.
        {"150 +- 50 ms", {0.05, 0.15, 0.05, 0.0, 0.1, 0.0}, 0.15, 0.25},
        {"worse than is worth waiting for", {0.05, 0.4, 0.4, 0.0, 0.1, 0.0}, PlayoutClock::kMostDelay,
         PlayoutClock::kMostDelay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayoutClock clock;
        played(clock, c.path, 20.0);
        EXPECT_NEAR(clock.interval(), kEvery, 1e-9);
        EXPECT_GE(clock.delay(), c.leastDelay);
        EXPECT_LE(clock.delay(), c.mostDelay);
        // Behind the stamps by the quickest transit (the path's least delay,
        // and the clocks' difference) and the delay; the quickest of the
        // last few seconds may be a little slower, and our frames add up to
        // one of theirs.
        const double quickest = std::max(0.0, c.path.delay - c.path.jitter) - kHostAhead;
        const double spread = 2.0 * c.path.jitter;
        EXPECT_GE(clock.lag(), quickest + 0.9 * c.leastDelay);
        EXPECT_LE(clock.lag(), quickest + spread / 16.0 + 1.0 / 60.0 + c.mostDelay + 1e-3);
    }
}

TEST(PlayoutClock, NeverBackNorAJerk)
{
    // The path worsens at once: the lag grows, slowly.
    PlayoutClock clock;
    std::vector<double> drawn = played(clock, {0.0, 0.03, 0.0, 0.0, 0.1, 0.0}, 10.0);
    const double calm = clock.lag();
    LossyLink worse({0.0, 0.15, 0.05, 0.0, 0.1, 0.0}, 5);
    double next = 10.0;
    for (long k = 600; k < 1800; ++k) {
        const double now = k / 60.0;
        for (; next <= now; next += kEvery) {
            const double stamp = next + kHostAhead;
            worse.send(&stamp, sizeof stamp, next);
        }
        for (const Datagram& d : worse.receive(now)) {
            double stamp = 0.0;
            std::copy(d.bytes.begin(), d.bytes.end(), reinterpret_cast<unsigned char*>(&stamp));
            clock.arrived(stamp, now);
        }
        drawn.push_back(clock.advance(now));
    }
    EXPECT_GT(clock.lag(), calm + 0.1);
    for (size_t i = 1; i < drawn.size(); ++i) {
        const double step = drawn[i] - drawn[i - 1];
        ASSERT_GE(step, (1.0 - PlayoutClock::kSlew) / 60.0 - 1e-9) << "frame " << i;
        ASSERT_LE(step, (1.0 + PlayoutClock::kSlew) / 60.0 + 1e-9) << "frame " << i;
    }

    // The first state: drawn one interval behind it at once. A copy tells
    // nothing (its transit is its original's, delayed).
    PlayoutClock other;
    other.arrived(100.0, 1.0);
    EXPECT_DOUBLE_EQ(other.advance(1.0), 100.0 - PlayoutClock::kFirstInterval);
    other.arrived(100.0, 1.5);
    EXPECT_EQ(other.jitter(), 0.0);
    EXPECT_DOUBLE_EQ(other.advance(1.5), 100.5 - PlayoutClock::kFirstInterval);
    // A clock far ahead of the one before is taken at once, not slowly.
    other.arrived(200.0, 1.55);
    EXPECT_NEAR(other.advance(1.55), 200.0 - PlayoutClock::kFirstInterval, 1e-9);
    EXPECT_EQ(other.jitter(), 0.0) << "nothing measured of the former clock";
    other.reset();
    EXPECT_FALSE(other.started());
    EXPECT_DOUBLE_EQ(other.advance(2.0), 2.0) << "before any state: our own clock";
}
