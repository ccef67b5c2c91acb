// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the autopilot over a list of seeds as fast as the machine allows: the
// game core alone (no display, window, GL or sound), no pacing, each level
// stepped as the game steps it up to a limit of game time.
// Usage: quorrel_playtest 1-20 | quorrel_playtest 3 7 11 [--seconds S] [--keep-ghosts]
//        quorrel_playtest --verify FILE...
// --keep-ghosts keeps the autopilot's best of each seed as its ghost, signed
// by the player's key as the autopilot's; --verify replays ghost files on
// their levels and says what each run really is (its time and splits, as the
// replay gives them) and whose (its player, key and whether it was a person
// or the autopilot, and whether its signature holds). It signs nothing.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/buildid.h"
#include "core/datadir.h"
#include "core/version.h"
#include "game/files/ghostfile.h"
#include "game/files/ghostproof.h"
#include "game/files/ghostrecorder.h"
#include "net/ghostsignature.h"
#include "net/playerkey.h"
#include "sim/autopilot.h"
#include "sim/level.h"

namespace {

constexpr unsigned long kMaxSeed = 0xffffffffUL;
constexpr float kMaxSeconds = 24.0f * 3600.0f;  // a day of game time is already far past any level

// A whole number of at most kMaxSeed, digits only (no sign, no wrap-around).
bool parseSeed(std::istream& in, unsigned long& out)
{
    std::string digits;
    while (std::isdigit(in.peek()))
        digits.push_back(static_cast<char>(in.get()));
    if (digits.empty() || digits.size() > 10)
        return false;
    out = std::stoul(digits);
    return out <= kMaxSeed;
}

// Seeds and the game-time limit from the command line, or the reason they
// cannot be used.
bool parseSeeds(int argc, char** argv, std::vector<unsigned>& seeds, float& seconds, bool& keepGhosts,
                std::string& why)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep-ghosts") {
            keepGhosts = true;
            continue;
        }
        if (arg == "--verify") {
            why = "--verify comes first, and only files follow it";
            return false;
        }
        if (arg == "--seconds") {
            char* end = nullptr;
            const char* text = i + 1 < argc ? argv[++i] : "";
            const double value = std::strtod(text, &end);
            if (!*text || *end || !std::isfinite(value) || value <= 0.0 || value > kMaxSeconds) {
                why = "--seconds takes a number of game seconds above 0 and at most 86400";
                return false;
            }
            seconds = static_cast<float>(value);
            continue;
        }
        unsigned long a = 0, b = 0;
        std::istringstream in(arg);
        bool ok = parseSeed(in, a);
        b = a;
        if (ok && in.peek() == '-') {
            in.get();
            ok = parseSeed(in, b) && b >= a && b - a <= 100000;
        }
        if (!ok || in.peek() != std::char_traits<char>::eof()) {
            why = "\"" + arg + "\" is not a seed (0 to 4294967295) or a range FIRST-LAST of at most 100001 seeds";
            return false;
        }
        for (unsigned long s = a; s <= b; ++s)
            seeds.push_back(static_cast<unsigned>(s));
    }
    if (seeds.empty())
        why = "no seed given";
    return !seeds.empty();
}

// What the replay of a ghost gives, and whose run it is, in one line; empty
// `why` when it replays to its file (and its signature, when it has one,
// holds), else why not.
std::string verdict(const Ghost& ghost, std::string& why)
{
    const std::optional<ProvenRun> run = replayGhost(ghost, why);
    std::string line;
    if (run) {
        line = "seed " + std::to_string(run->seed) + " won after " + run->time + " s; splits";
        char split[32];
        for (size_t h = 0; h < kSplitHeights.size(); ++h) {
            if (!run->splits[h])
                continue;
            std::snprintf(split, sizeof split, " %.0f:%.1f", static_cast<double>(kSplitHeights[h]), *run->splits[h]);
            line += split;
        }
    }
    std::string whose;
    if (ghost.format < 3) {
        whose = "unsigned (format " + std::to_string(ghost.format) + "): nobody's run";
    } else {
        std::string broken;
        const bool holds = ghostSignatureHolds(ghost, broken);
        whose = std::string(ghost.autopilot ? "by the autopilot" : "by a person") + ", player " + ghost.player +
                ", key " + net::fingerprint(*ghost.playerKey) + ", signature " + (holds ? "holds" : "does not hold");
        if (!holds && why.empty())
            why = broken;
    }
    if (ghost.build != buildId())
        whose += "; recorded by build \"" + ghost.build + "\", not this one";
    return line.empty() ? whose : line + "; " + whose;
}

// The autopilot on one seed's level for at most `limit` steps: the line to
// report. With keepGhost, a win is kept as the autopilot's ghost of the seed
// when it beats the one kept; notKept says the file and why when it could not be.
std::string pilot(unsigned seed, long limit, bool keepGhost, const net::Identity& key, bool& won,
                  std::string& notKept)
{
    SimLevel level(seed);
    Autopilot autopilot(level);
    GhostRecorder recorder;
    while (!level.won && level.steps < limit && !autopilot.gaveUp()) {
        const PilotStep step = autopilot.step();
        level.play({step.keys, step.jump ? 1 : 0, step.motion, glm::vec2(0.0f)});
        recorder.record(GhostInputs{level.lastInputs.keys, level.lastInputs.spacePresses, level.lastInputs.motion,
                                    level.lastInputs.walk},
                        level.eye, level.heading);
    }
    won = level.won;
    char line[256];
    if (won) {
        const double seconds = static_cast<double>(level.steps) / 60.0;
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.1f", seconds);
        if (keepGhost && !recorder.full()) {
            Ghost ghost = recorder.ghost(seed, printed, level.sensitivity);
            ghost.player = "AUTOPILOT";
            ghost.autopilot = true;
            signGhost(ghost, key);
            keepAutopilotsGhost(ghostPath(seed, true), ghost, &notKept);
        }
        std::snprintf(line, sizeof line, "seed %u won %.1f s (%s)", seed, seconds, autopilot.target().c_str());
    } else {
        std::string where = autopilot.report();
        if (where.empty()) {
            char at[96];
            std::snprintf(at, sizeof at, "still going to %s at (%.0f, %.0f, %.0f)", autopilot.target().c_str(),
                          static_cast<double>(level.eye.x), static_cast<double>(level.eye.y),
                          static_cast<double>(level.eye.z));
            where = at;
        }
        std::snprintf(line, sizeof line, "seed %u lost: %s", seed, where.c_str());
    }
    return line;
}

// Every file replayed: one line each, on the report.
// The files are read by their paths from where the tool started, taken before
// it moves into the data folder.
int verify(const std::vector<std::string>& files, const std::string& startFolder, std::ostream& report,
           std::ostringstream& chatter)
{
    int failed = 0;
    for (const std::string& file : files) {
        Ghost ghost;
        std::string why, line;
        const std::string path = file.empty() || file[0] == '/' ? file : startFolder + "/" + file;
        if (loadGhost(path, ghost, std::nullopt, why) == GhostRead::Read)
            line = verdict(ghost, why);
        chatter.str("");
        if (why.empty()) {
            report << "verified: " << line << std::endl;
        } else {
            report << "not verified: " << file << ": " << why << (line.empty() ? "" : " (" + line + ")") << std::endl;
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<unsigned> seeds;
    std::vector<std::string> files;
    float seconds = 180.0f;
    bool keepGhosts = false;
    std::string why;
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "--version")) {
        if (std::string(argv[1]) == "--version")
            std::cout << "quorrel_playtest " << programVersion() << "\nbuild " << buildId() << "\n"
                      << licenceText();
        else
            std::cout << "Usage: quorrel_playtest FIRST-LAST | SEED... [--seconds S] [--keep-ghosts]\n"
                         "       quorrel_playtest --verify FILE...\n"
                         "The autopilot plays each seed's level unpaced and undrawn (180 s of game time\n"
                         "unless --seconds S) and says whether it won; --keep-ghosts keeps its best run\n"
                         "of each seed as a ghost. --verify replays ghost files and says what each\n"
                         "run is (its time and splits as the replay gives them) and whose (player, key,\n"
                         "person or autopilot, whether its signature holds). Needs no display.\n"
                         "  QUORREL_DATA=DIR   read the game's data from DIR\n";
        return 0;
    }
    const bool verifying = argc > 1 && std::string(argv[1]) == "--verify";
    if (verifying) {
        files.assign(argv + 2, argv + argc);
        if (files.empty()) {
            std::cerr << "quorrel_playtest: --verify needs the ghost files to replay; usage: quorrel_playtest "
                         "--verify FILE..."
                      << std::endl;
            return 2;
        }
    } else if (!parseSeeds(argc, argv, seeds, seconds, keepGhosts, why)) {
        std::cerr << "quorrel_playtest: " << why
                  << "; usage: quorrel_playtest FIRST-LAST | SEED... [--seconds S] [--keep-ghosts] | --verify FILE..."
                  << std::endl;
        return 2;
    }
    char start[PATH_MAX];
    const std::string startFolder = getcwd(start, sizeof start) ? start : ".";
    if (!enterDataDirectory(defaultDataPlaces()))
        return 1;

    // What the files' side says as it goes (a ghost kept or refused) stays
    // out of the report.
    std::ostringstream chatter;
    std::streambuf* report = std::cout.rdbuf(chatter.rdbuf());
    if (verifying) {
        std::ostream out(report);
        const int status = verify(files, startFolder, out, chatter);
        std::cout.rdbuf(report);
        return status;
    }

    int won = 0;
    bool allKept = true;
    // The autopilot's runs are signed as its own by the player's key, or
    // without one (no folder to keep it in) by a key of this run's alone.
    const net::Identity* playerKey = keepGhosts ? playerIdentity() : nullptr;
    const net::Identity key = playerKey ? *playerKey : net::Identity::generate();
    for (const unsigned seed : seeds) {
        bool wonThis = false;
        std::string notKept;
        const std::string line =
            pilot(seed, static_cast<long>(seconds * 60.0f), keepGhosts, key, wonThis, notKept);
        won += wonThis ? 1 : 0;
        std::cout.rdbuf(report);
        std::cout << line << std::endl;
        if (!notKept.empty()) {
            std::cerr << "quorrel_playtest: the ghost of seed " << seed << " was not kept: " << notKept << std::endl;
            allKept = false;
        }
        std::cout.rdbuf(chatter.rdbuf());
        chatter.str("");
    }
    std::cout.rdbuf(report);
    std::cout << "won " << won << " of " << seeds.size() << std::endl;
    return allKept ? 0 : 1;
}
