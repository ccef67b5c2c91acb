// SPDX-License-Identifier: GPL-3.0-or-later
// What a race round shows in words: the count to GO, the results.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "game/racing/countdown.h"
#include "game/racing/resultsboard.h"

TEST(RaceTexts, TheCountToGo)
{
    struct Case {
        double secondsToGo;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // A number stands for the second that ends on it, so the count rounds up: 2.001 still reads
    // "3", 2.0 already "2", and 1e-9 is still "1". At 3.5 rounding up would give 4, which is not
    // shown. GO holds from 0 down to, but not including, -1.
    const Case cases[] = {
        {10.0, ""},   {3.5, ""},    {3.0, "3"},  {2.001, "3"}, {2.0, "2"},  {1.5, "2"},
        {1.0, "1"},   {1e-9, "1"},  {0.0, "GO"}, {-0.5, "GO"}, {-0.999, "GO"}, {-1.0, ""},
        {-30.0, ""},  {nan, ""},    {inf, ""},   {-inf, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countdownText(c.secondsToGo), c.text) << c.secondsToGo;
}

TEST(RaceTexts, AResultsLine)
{
    struct Case {
        int place;
        const char* name;
        double seconds;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Zero is a finishing time, while a negative or non-finite one reads DNF. Times keep one
    // decimal and stay in seconds past the hour: 12.34 gives 12.3, and 3600.04 gives 3600.0.
    const Case cases[] = {
        {1, "ANN", 12.34, "1. ANN 12.3 s"},
        {2, "BOB", 0.0, "2. BOB 0.0 s"},
        {32, "ABCDEFGHIJKL", 3600.04, "32. ABCDEFGHIJKL 3600.0 s"},
        {3, "CAT", -1.0, "3. CAT DNF"},
        {4, "DAN", nan, "4. DAN DNF"},
        {5, "EVE", inf, "5. EVE DNF"},
        {6, "FAY", -inf, "6. FAY DNF"},
    };
    for (const Case& c : cases) {
        RaceResult r;
        r.place = c.place;
        r.name = c.name;
        r.seconds = c.seconds;
        EXPECT_EQ(resultText(r), c.text);
    }
}
