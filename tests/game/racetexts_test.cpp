// What a race round shows in words: the count to GO.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "game/countdown.h"

TEST(RaceTexts, TheCountToGo)
{
    struct Case {
        double secondsToGo;
        const char* text;
    };
    // NaN compares false with every bound, so the range cases alone don't settle what it shows.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Digits round up: 2.0 shows 2 but 2.001 already 3. GO holds from 0 until just before -1.
    const Case cases[] = {
        {10.0, ""},   {3.5, ""},    {3.0, "3"},  {2.001, "3"}, {2.0, "2"},  {1.5, "2"},
        {1.0, "1"},   {1e-9, "1"},  {0.0, "GO"}, {-0.5, "GO"}, {-0.999, "GO"}, {-1.0, ""},
        {-30.0, ""},  {nan, ""},    {inf, ""},   {-inf, ""},
    };
    // The streamed seconds tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(countdownText(c.secondsToGo), c.text) << c.secondsToGo;
}
