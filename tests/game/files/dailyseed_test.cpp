// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/files/dailyseed.h"

#include <gtest/gtest.h>

// The published formula, worked by hand with sha256sum: printf 'quorrel daily
// 2027-01-03' | sha256sum gives b709353a..., so the seed is 0xb709353a.
TEST(DailySeed, IsThePublishedHashOfTheUtcDate)
{
    EXPECT_EQ(dailySeedOf("2027-01-03"), 0xb709353au);
    EXPECT_EQ(dailySeedOf("2027-01-04"), 0xb5e29856u);
    // 2027-01-03 00:00:00 UTC, and the last second of that day.
    const std::time_t midnight = 1798934400;
    EXPECT_EQ(utcDate(midnight), "2027-01-03");
    EXPECT_EQ(utcDate(midnight + 86399), "2027-01-03");
    EXPECT_EQ(utcDate(midnight + 86400), "2027-01-04");
    EXPECT_EQ(dailySeed(midnight + 86399), 0xb709353au);
    EXPECT_NE(dailySeed(midnight + 86400), dailySeed(midnight));
}
