// SPDX-License-Identifier: GPL-3.0-or-later
// How smoothly another player is seen to walk (tests/support/remote_motion.h):
// for a perfect path, 60 +- 20 ms with 2 % lost and 150 +- 50 ms with 5 %
// lost, drawn as the game draws it and as it drew it before (on arrival).
// First with the host's run of the walker keeping up with its clock, then
// with the walker's steps crossing the same kind of path to the host first
// (the run moves on as they arrive): each place is stamped with its run's
// step, so that path's jitter is drawn away like the other's.
// A simulated clock: the same figures on every run.
//   bench/remote_motion [SEEDS]    (SEEDS paths a link, 5 by default)
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "support/remote_motion.h"

namespace {

struct Link {
    const char* what;
    LossyPath path;
};

const Link kLinks[] = {
    {"perfect", {}},
    {"60+-20ms 2%", {0.02, 0.06, 0.02, 0.0, 0.1, 0.0}},
    {"150+-50ms 5%", {0.05, 0.15, 0.05, 0.0, 0.1, 0.0}},
};

void table(int seeds, bool throughTheHost)
{
    std::printf("%-14s %-10s %8s %8s %8s %8s %8s\n", "link", "drawing", "still%", "max/mean", "guess%", "lag ms",
                "maxlag");
    for (const Link& link : kLinks)
        for (Drawing drawing : {Drawing::OnArrival, Drawing::Stamped}) {
            MotionFigures worst;
            double lagSum = 0.0;
            for (int s = 1; s <= seeds; ++s) {
                const MotionFigures f = watchWalker(link.path, static_cast<uint64_t>(s), drawing, 60.0,
                                                    throughTheHost ? link.path : LossyPath());
                worst.still = std::max(worst.still, f.still);
                worst.largestStep = std::max(worst.largestStep, f.largestStep);
                worst.guessed = std::max(worst.guessed, f.guessed);
                worst.largestLag = std::max(worst.largestLag, f.largestLag);
                lagSum += f.meanLag;
            }
            std::printf("%-14s %-10s %8.1f %8.2f %8.1f %8.0f %8.0f\n", link.what,
                        drawing == Drawing::Stamped ? "stamped" : "arrival", 100.0 * worst.still, worst.largestStep,
                        100.0 * worst.guessed, 1000.0 * lagSum / seeds, 1000.0 * worst.largestLag);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("The worst of %d paths of 60 s a link (the lag: their mean).\n\n", seeds);
    std::printf("The host's run of the walker keeps up with its clock:\n");
    table(seeds, false);
    std::printf("\nThe walker's steps cross the same link to the host first:\n");
    table(seeds, true);
    return 0;
}
