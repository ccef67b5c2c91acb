// SPDX-License-Identifier: GPL-3.0-or-later
// When the game says that ANTIALIASING OFF would help, fed the frames a
// machine would show: their real time apart, and the samples drawn at.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/play/slowpicture.h"

namespace {

struct Stretch {
    double seconds;
    double frameMs;  // real time from one frame to the next
    int samples = 4;
    bool levelStart = false;
};

// The game seconds (of the stretches' real time) at which it spoke, and
// how often (never more than once).
struct Heard {
    int times = 0;
    double atSeconds = -1.0;
    double share = 1.0;
};

Heard play(const std::vector<Stretch>& stretches)
{
    SlowPictureWatch watch;
    watch.levelStarted();
    Heard heard;
    double realMs = 0.0;
    for (const Stretch& s : stretches) {
        if (s.levelStart)
            watch.levelStarted();
        for (double t = 0.0; t < s.seconds * 1000.0; t += s.frameMs) {
            realMs += s.frameMs;
            if (watch.frame(s.frameMs, s.samples)) {
                if (heard.times++ == 0) {
                    heard.atSeconds = realMs / 1000.0;
                    heard.share = watch.share();
                }
            }
        }
    }
    return heard;
}

}  // namespace

TEST(SlowPicture, SaidOnceWhenAntialiasingKeepsTheGameBelowRealTimeForTenSeconds)
{
    const double step = SlowPictureWatch::kStepMs;
    const struct {
        const char* what;
        std::vector<Stretch> stretches;
        double atSeconds;  // when it is said; negative: never
    } cases[] = {
        {"20 ms frames at 4x: 83 % of real time", {{60.0, 20.0}}, 10.0},
        {"the step's own pace", {{60.0, step}}, -1},
        {"just inside 95 %", {{60.0, step / 0.96}}, -1},
        {"just below 95 %", {{60.0, step / 0.94}}, 10.0},
        {"as slow without antialiasing: OFF cannot help", {{60.0, 20.0, 0}}, -1},
        {"one sample reported as 1", {{60.0, 20.0, 1}}, -1},
        {"2x counts as antialiasing", {{60.0, 20.0, 2}}, 10.0},
        // Any ten seconds hold at most 2 s at 20 ms: at least 97 % of real time.
        {"a slow moment now and then", {{2.0, 20.0}, {8.0, step}, {2.0, 20.0}, {8.0, step}, {2.0, 20.0}, {8.0, step}},
         -1},
        // Over 10 s, 8 s at 20 ms and 2 s at the step average 86 %.
        {"a short fast stretch does not hide a slow ten seconds", {{8.0, 20.0}, {2.0, step}, {60.0, 20.0}}, 10.0},
        {"antialiasing turned off after 9 s starts the ten seconds again", {{9.0, 20.0}, {0.1, 20.0, 0}, {9.0, 20.0}},
         -1},
        {"a new level starts the ten seconds again", {{9.0, 20.0}, {9.0, 20.0, 4, true}}, -1},
        {"a stall (the window dragged) is no frame of the picture", {{9.0, 20.0}, {0.5, 500.0}, {9.0, 20.0}}, -1},
        {"and after it, ten more slow seconds are said", {{9.0, 20.0}, {0.5, 500.0}, {11.0, 20.0}}, 19.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Heard heard = play(c.stretches);
        if (c.atSeconds < 0) {
            EXPECT_EQ(heard.times, 0);
            continue;
        }
        EXPECT_EQ(heard.times, 1);
        EXPECT_NEAR(heard.atSeconds, c.atSeconds, 0.05);
        EXPECT_LT(heard.share, SlowPictureWatch::kShare);
    }
    // The share said is the game's over those ten seconds.
    EXPECT_NEAR(play({{60.0, 20.0}}).share, step / 20.0, 0.001);
}
