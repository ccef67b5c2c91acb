// SPDX-License-Identifier: GPL-3.0-or-later
// Another player's way between and past the states heard of it.
#include <gtest/gtest.h>

#include "game/racing/stampedpath.h"

namespace {

// Along x: at stamp s, x = 10 s (the states heard at the stamps given).
StampedPath heardAt(std::initializer_list<double> stamps)
{
    // States go in just as listed, unsorted, so a case can deliver them out of order. The fixed y
    // and z show that the other axes come through unchanged.
    StampedPath p;
    for (double s : stamps)
        p.add(s, glm::vec3(static_cast<float>(10.0 * s), 1.0f, 2.0f));
    return p;
}

}  // namespace

TEST(StampedPath, BetweenPastAndBeforeTheStatesHeard)
{
    struct Case {
        const char* what;
        std::initializer_list<double> heard;
        double at;
        float x;
        bool beyond;
    };
    // At 1.075, halfway from 10.5 to 10.75's far neighbour 11.0, x is 10.75. Past the newest, the
    // last two states give the speed: 0.5 in 0.05 s is 10 a second, so 0.1 s beyond 10.5 gives
    // 11.5. The guess stops at 12.5 however late the stamp. Before the first state there is no
    // guess backwards, and beyond() stays false.
    const Case cases[] = {
        {"on a state", {1.0, 1.05, 1.1}, 1.05, 10.5f, false},
        {"between two", {1.0, 1.05, 1.1}, 1.075, 10.75f, false},
        {"across a lost one", {1.0, 1.1}, 1.03, 10.3f, false},
        {"heard out of order", {1.1, 1.0, 1.05}, 1.025, 10.25f, false},
        {"before the first: the first", {1.0, 1.05}, 0.5, 10.0f, false},
        {"past the newest: on along its motion", {1.0, 1.05}, 1.15, 11.5f, true},
        {"as far as the longest guess", {1.0, 1.05}, 1.05 + StampedPath::kLongestGuess, 12.5f, true},
        {"then it stands", {1.0, 1.05}, 3.0, 12.5f, true},
        {"one state: no motion to go on with", {1.0}, 1.1, 10.0f, true},
        {"states too far apart to tell a motion", {1.0, 2.0}, 2.1, 20.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StampedPath p = heardAt(c.heard);
        const glm::vec3 at = p.at(c.at);
        EXPECT_NEAR(at.x, c.x, 1e-4f);
        EXPECT_EQ(at.y, 1.0f);
        EXPECT_EQ(at.z, 2.0f);
        EXPECT_EQ(p.beyond(c.at), c.beyond);
    }
}

TEST(StampedPath, CopiesAreNothingNewAndOldStatesGo)
{
    StampedPath p = heardAt({1.0, 1.05});
    // The first position heard for a stamp wins; had the copy replaced it, x at 1.05 would be 99.
    p.add(1.05, glm::vec3(99.0f));  // a copy, however it differs
    EXPECT_EQ(p.size(), 2u);
    EXPECT_FLOAT_EQ(p.at(1.05).x, 10.5f);

    StampedPath q = heardAt({1.0, 1.05, 1.1, 1.15, 1.2});
    // 1.0 and 1.05 go, but 1.1 stays as the left end for drawing at 1.125: halfway from 11.0 to
    // 11.5 is 11.25.
    q.forgetBefore(1.12);
    EXPECT_EQ(q.size(), 3u) << "the state before the stamp stays, to draw from";
    EXPECT_NEAR(q.at(1.125).x, 11.25f, 1e-4f);
    // Every state is older than 5.0, yet 1.15 and 1.2 remain, so 1.25 still continues from 12.0 to
    // 12.5.
    q.forgetBefore(5.0);
    EXPECT_EQ(q.size(), 2u) << "two stay, for the motion past the newest";
    EXPECT_NEAR(q.at(1.25).x, 12.5f, 1e-4f);

    // No forgetBefore here: add() alone must keep the bound, dropping the oldest and keeping the
    // newest.
    StampedPath flood;
    for (int i = 0; i < 1000; ++i)
        flood.add(i * 0.05, glm::vec3(0.0f));
    EXPECT_EQ(flood.size(), StampedPath::kKept) << "never drawn from: still bounded";
    EXPECT_DOUBLE_EQ(flood.newest(), 999 * 0.05);
}
