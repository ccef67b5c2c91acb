// SPDX-License-Identifier: GPL-3.0-or-later
// A joiner far from its host, behind a path that loses, delays, reorders and
// doubles its datagrams both ways (support/lossy_relay.h): it is admitted,
// races, keeps the host's clock within the path's jitter, and every picture
// of the others it keeps is newer than the one before and tells where they
// were at its stamp.
#include <gtest/gtest.h>

#include <cmath>

#include "loopback.h"
#include "support/lossy_relay.h"

using namespace racetest;

namespace {

constexpr double kStep = 0.01;
constexpr double kWalk = 6.0;  // the host's player, units a second along x

float walkerX(double t) { return kStartX + static_cast<float>(kWalk * t); }

}  // namespace

TEST(RaceOverALossyPath, AFarJoinerRacesWithTheHostsClockAndTrueStampedPictures)
{
    CaptureOut out;
    Hosting hosting;
    const int walker = hosting.host.addLocalPlayer("HOST", 0.0);
    LossyPath path;
    path.loss = 0.05;
    path.delay = 0.15;
    path.jitter = 0.05;
    path.reorder = 0.05;
    path.heldBack = 0.1;
    path.duplicate = 0.02;
    LossyRelay relay(hosting.port(), path, path, 11);
    ASSERT_NE(relay.port(), 0);
    Joiner far("FAR", 0xfa7u);

    double now = 0.0;
    far.client->join(sf::IpAddress::LocalHost, relay.port(), now);
    far.client->start(now);
    hosting.host.localStart(now);
    double newest = -1.0, seenAt = -1.0;
    int pictures = 0, wentBack = 0, misplaced = 0;
    for (int i = 0; i < 2000; ++i, now += kStep) {  // 20 s
        far.client->update(now);
        if (far.client->round()) {
            const uint16_t round = far.client->round()->round;
            far.client->sendState(stateAt(round, static_cast<float>(now), kStartX, 40.0f, kStartZ), now);
        }
        relay.pump(now);
        const uint16_t round = hosting.host.roundInfo(now).round;
        hosting.host.localState(stateAt(round, static_cast<float>(now), walkerX(now), 40.0f, kStartZ), now);
        hosting.host.update(now);
        relay.pump(now);

        if (far.client->othersAt != seenAt) {
            seenAt = far.client->othersAt;
            const double stamp = far.client->othersHostTime();
            wentBack += stamp < newest;
            newest = stamp;
            for (const race::RelayedPlayer& p : far.client->others())
                if (p.number == walker) {
                    ++pictures;
                    // The host relays its own player as it stands at the
                    // stamp: the picture's place and stamp belong together.
                    misplaced += std::abs(p.position.x - walkerX(stamp)) > 1e-3f;
                }
        }
    }
    ASSERT_TRUE(far.client->joined());
    const auto& players = hosting.host.roundInfo(now).players;
    EXPECT_TRUE(std::any_of(players.begin(), players.end(),
                            [&](const race::RoundEntry& e) { return e.number == far.client->number(); }))
        << "in the round: its START crossed";
    // Some 15 s of pictures at 20 a second, less the losses and those
    // overtaken or doubled.
    EXPECT_GT(pictures, 200);
    EXPECT_EQ(wentBack, 0);
    EXPECT_EQ(misplaced, 0);
    // Both clocks are the test's: the offset measured is off by at most half
    // the difference of the two ways' delays.
    EXPECT_NEAR(far.client->hostTime(now), now, path.jitter);
    EXPECT_GT(relay.up.lost + relay.down.lost, 0);
    EXPECT_GT(relay.down.duplicated, 0);
    EXPECT_GT(relay.down.heldBack, 0);
    EXPECT_EQ(relay.unsent, 0);
}
