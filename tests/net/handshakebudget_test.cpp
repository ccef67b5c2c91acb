// SPDX-License-Identifier: GPL-3.0-or-later
// The handshakes an address may have a host make: a burst, then so many a
// second; other addresses apart; and a flood from more addresses than are
// kept refuses none of them.
#include <gtest/gtest.h>

#include "net/handshakebudget.h"

using net::HandshakeBudget;

TEST(HandshakeBudget, ABurstThenSoManyASecondEachAddressOnItsOwn)
{
    HandshakeBudget b;
    b.burst = 3;
    b.perSecond = 2;
    const struct {
        uint32_t address;
        double now;
        bool may;
    } steps[] = {
        {1, 0.0, true},  {1, 0.0, true},  {1, 0.0, true},
        {1, 0.0, false},                   // the burst is spent
        {2, 0.0, true},                    // another address has its own
        {1, 0.25, false},                  // half a handshake refilled
        {1, 0.5, true},  {1, 0.5, false},  // one a half second
        {1, 100.0, true}, {1, 100.0, true}, {1, 100.0, true},
        {1, 100.0, false},                 // refilled to the burst, no more
    };
    for (const auto& s : steps)
        EXPECT_EQ(b.take(s.address, s.now), s.may) << "address " << s.address << " at " << s.now;
}

TEST(HandshakeBudget, MoreAddressesThanAreKeptAreLetThroughAndRefilledOnesForgotten)
{
    HandshakeBudget b;
    b.burst = 1;
    b.perSecond = 1;
    for (uint32_t a = 0; a < HandshakeBudget::kMaxAddresses; ++a)
        ASSERT_TRUE(b.take(a, 0.0));
    EXPECT_EQ(b.kept(), HandshakeBudget::kMaxAddresses);
    EXPECT_FALSE(b.take(0, 0.0)) << "a kept address is held to its budget";
    EXPECT_TRUE(b.take(HandshakeBudget::kMaxAddresses, 0.0)) << "one more is let through, not kept";
    EXPECT_TRUE(b.take(HandshakeBudget::kMaxAddresses, 0.0));
    EXPECT_EQ(b.kept(), HandshakeBudget::kMaxAddresses);
    // A second on, every bucket is full again: forgotten to make room.
    EXPECT_TRUE(b.take(HandshakeBudget::kMaxAddresses, 1.0));
    EXPECT_EQ(b.kept(), 1u);
    EXPECT_FALSE(b.take(HandshakeBudget::kMaxAddresses, 1.0)) << "kept now, and held to its budget";
}
