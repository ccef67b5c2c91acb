// SPDX-License-Identifier: GPL-3.0-or-later
// How fast a run is proven: seconds of run verified per second of one core.
// Each ghost is verified as the game and a records server verify one (its
// text parsed, its signature checked, its inputs replayed on its level with
// the core and its track and time compared), ROUNDS times, on this thread's
// processor time; the level's build alone is timed apart, as it is a fixed
// cost of every replay whatever the run's length.
// Usage: ghost_replay [ROUNDS] [FILE...]; without files, the autopilot's
// runs of seeds 13, 17 and 44 (made here, signed by a key of its own).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/files/ghostproof.h"
#include "game/files/ghostrecorder.h"
#include "net/ghostsignature.h"
#include "sim/autopilot.h"
#include "sim/level.h"

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string pilotsRun(unsigned seed, const net::Identity& key)
{
    std::optional<Ghost> ghost = autopilotsGhost(seed);
    if (!ghost)
        return "";
    ghost->player = "BENCH";
    ghost->autopilot = true;
    signGhost(*ghost, key);
    return ghostText(*ghost);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<std::pair<std::string, std::string>> ghosts;  // name, text
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ghosts.emplace_back(argv[i], text.str());
    }
    if (chdir(QUORREL_DATA_DIR) != 0) {
        std::cerr << "ghost_replay: cannot enter " << QUORREL_DATA_DIR << std::endl;
        return 1;
    }
    if (ghosts.empty()) {
        const net::Identity key = net::Identity::generate();
        for (const unsigned seed : {13u, 17u, 44u})
            ghosts.emplace_back("seed " + std::to_string(seed), pilotsRun(seed, key));
    }
    double allRun = 0.0, allCpu = 0.0;
    for (const auto& [name, text] : ghosts) {
        Ghost ghost;
        std::string why;
        if (!parseGhost(text, ghost, why) || !replayGhost(ghost, why)) {
            std::cerr << "ghost_replay: " << name << " is not verified: " << why << std::endl;
            return 1;
        }
        std::vector<double> verify, build;
        for (int r = 0; r < rounds; ++r) {
            const double t0 = cpuSeconds();
            Ghost g;
            const bool ok = parseGhost(text, g, why) && (g.format < 3 || ghostSignatureHolds(g, why)) &&
                            replayGhost(g, why).has_value();
            const double t1 = cpuSeconds();
            { SimLevel level(g.seed); }
            const double t2 = cpuSeconds();
            if (!ok) {
                std::cerr << "ghost_replay: " << name << " failed in round " << r << ": " << why << std::endl;
                return 1;
            }
            verify.push_back(t1 - t0);
            build.push_back(t2 - t1);
        }
        const double seconds = static_cast<double>(ghost.steps.size()) / 60.0;
        const double cpu = median(verify);
        allRun += seconds;
        allCpu += cpu;
        std::printf("%s: %.1f s of run verified in %.1f ms of one core (level build %.1f ms): %.0fx real time\n",
                    name.c_str(), seconds, cpu * 1e3, median(build) * 1e3, seconds / cpu);
    }
    std::printf("all: %.1f s of run in %.1f ms: %.0fx real time, %.1f runs of a minute a second\n", allRun,
                allCpu * 1e3, allRun / allCpu, allRun / allCpu / 60.0);
    return 0;
}
