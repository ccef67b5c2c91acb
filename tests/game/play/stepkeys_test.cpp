// SPDX-License-Identifier: GPL-3.0-or-later
// Recorded runs hold the walking keys by the codes of their default keys: the
// game core walks by the same codes the bindings start from.
#include <gtest/gtest.h>

#include "game/input/bindings.h"
#include "sim/stepinputs.h"

TEST(StepKeys, TheCoresWalkingKeysAreTheDefaultBindings)
{
    EXPECT_EQ(defaultKey(Action::Forward), kKeyW);
    EXPECT_EQ(defaultKey(Action::Back), kKeyS);
    EXPECT_EQ(defaultKey(Action::Left), kKeyA);
    EXPECT_EQ(defaultKey(Action::Right), kKeyD);
}
