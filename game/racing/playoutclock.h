// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When the others are drawn. Their states come stamped by their sender (in
// seconds on the sender's clock: the host's, today), at a steady pace, and
// the network delays each by its own amount. Drawn as they arrive they would
// stop whenever one came late and leap when two came close; so they are
// drawn a little behind, at a stamp that lags our clock by the quickest
// transit seen plus a delay, one sending interval and a few times the jitter
// measured on the arrivals: by the time a state is drawn, all but the
// latest of states have arrived. The delay follows the path as it changes,
// but only slowly (the drawn stamp runs at most a tenth fast or slow), so
// that a change is never seen as a jerk. Nothing here needs the two clocks
// to agree: only the differences of transits are measured.
#include <array>

class PlayoutClock {
public:
    static constexpr double kJitters = 3.0;      // the delay above an interval, in measured jitters
    static constexpr double kLeastDelay = 0.02;  // seconds, above the quickest transit
    static constexpr double kMostDelay = 0.4;    // a worse path had better stutter than lag
    static constexpr double kSlew = 0.1;         // how fast the lag may change, seconds a second
    // Transits this far apart are of another clock, taken at once: further
    // than a path that stalls but still holds (the peer link's timeout).
    static constexpr double kNewClock = 5.0;
    static constexpr double kFirstInterval = 0.05;  // assumed until two states have arrived
    static constexpr int kKept = 64;                // the arrivals measured (some 3 s of them)

    // A state stamped `stamp` arrived at `now` (our clock). One already
    // heard of, or older than every one kept, says nothing new.
    void arrived(double stamp, double now);
    // The stamp to draw at `now`, moved on from the frame before: once a frame.
    // It never goes back; before any arrival it is `now`.
    double advance(double now);
    double stamp() const { return drawn; }

    bool started() const { return count > 0; }
    // The delay wanted now above the quickest transit, and what it is made of.
    double delay() const;
    double jitter() const { return measuredJitter; }
    double interval() const;
    // Our clock less the stamp drawn: the quickest transit plus the delay, as
    // far as the slow changes have gone.
    double lag() const { return currentLag; }
    void reset() { *this = PlayoutClock(); }

private:
    struct Arrival {
        double stamp = 0.0, transit = 0.0;
    };
    double quickest() const;
    double wantedLag() const { return quickest() + delay(); }

    std::array<Arrival, kKept> recent{};  // a ring, the newest at `next - 1`
    int next = 0, count = 0;
    double newestStamp = 0.0, lastTransit = 0.0;
    double measuredJitter = 0.0;
    double currentLag = 0.0, drawn = 0.0, advancedAt = 0.0;
    bool drawing = false;  // advanced since the first arrival
};
