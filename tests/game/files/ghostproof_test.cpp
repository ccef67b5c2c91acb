// SPDX-License-Identifier: GPL-3.0-or-later
// Ghosts proven by replaying their inputs, on real runs of the autopilot:
// the run's track, time and splits are what the inputs give; every forgery a
// player could make of a file (its track, time or splits, who ran it, whose
// it is, its seed, its build) is refused in one line; a best is only ever a
// proven run's, so no claimed time keeps a real run from being kept.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "game/files/ghostproof.h"
#include "game/files/ghostrecorder.h"
#include "game/files/provenghosts.h"
#include "net/ghostsignature.h"
#include "support/capture_out.h"
#include "support/files.h"
#include "support/piloted_run.h"

namespace {

const net::Identity& myKey()
{
    static const net::Identity key = net::Identity::fromSeed({7});
    return key;
}

const net::Identity& othersKey()
{
    static const net::Identity key = net::Identity::fromSeed({9});
    return key;
}

// Seed 13's autopilot run after `idle` still steps (0: 51.9 s, 60: 52.3 s,
// 120: 53.3 s), signed by `key` as `by`.
Ghost run13(long idle, bool autopilot, const net::Identity& key = myKey(), const std::string& name = "ME")
{
    static std::map<long, Ghost> made;
    if (!made.count(idle)) {
        const std::optional<Ghost> run = pilotedRun(13, idle);
        EXPECT_TRUE(run) << "the autopilot does not win seed 13";
        made[idle] = run.value_or(Ghost());
    }
    Ghost ghost = made[idle];
    ghost.player = name;
    ghost.autopilot = autopilot;
    signGhost(ghost, key);
    return ghost;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Replays read the models from the working folder, as in the game.
class ProvenGhosts : public testing::Test {
protected:
    void SetUp() override
    {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        before = here;
        ASSERT_EQ(chdir(QUORREL_DATA_DIR), 0);
        dir = std::filesystem::temp_directory_path() / ("quorrel-proof-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "ghosts");
        ghostFile = (dir / "ghosts" / "13.ghost").string();
        recordsFile = (dir / "records.ini").string();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        EXPECT_EQ(chdir(before.c_str()), 0);
    }
    void put(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    std::string before;
    std::filesystem::path dir;
    std::string ghostFile, recordsFile;
};

}  // namespace

TEST_F(ProvenGhosts, TheReplayGivesTheRunsTrackTimeAndSplits)
{
    const Ghost ghost = run13(0, false);
    std::string why;
    const std::optional<ProvenRun> run = replayGhost(ghost, why);
    ASSERT_TRUE(run) << why;
    EXPECT_EQ(run->time, "51.9");
    EXPECT_EQ(run->winStep, static_cast<long>(ghost.steps.size()));
    ASSERT_EQ(run->track.size(), ghost.track.size());
    for (size_t k = 0; k < run->track.size(); ++k)
        ASSERT_EQ(std::memcmp(&run->track[k], &ghost.track[k], sizeof(GhostPoint)), 0) << "point " << k;
    // 10 and 20 lie below the start; each height above it is a step's time,
    // later than the one before; 60 is the win itself.
    EXPECT_FALSE(run->splits[0] || run->splits[1]);
    for (size_t h = 2; h < kSplitHeights.size(); ++h) {
        ASSERT_TRUE(run->splits[h]) << kSplitHeights[h];
        EXPECT_GT(*run->splits[h], run->splits[h - 1].value_or(0.0)) << kSplitHeights[h];
        EXPECT_DOUBLE_EQ(*run->splits[h] * 60.0, std::round(*run->splits[h] * 60.0));
    }
    EXPECT_DOUBLE_EQ(*run->splits[5], static_cast<double>(run->winStep) / 60.0);

    // Inputs that never win, or win before their end, prove nothing.
    const size_t n = ghost.steps.size();
    Ghost cut = ghost;
    cut.steps.resize(n / 2);
    EXPECT_FALSE(replayGhost(cut, why));
    EXPECT_EQ(why.find("the replay never wins: its " + std::to_string(n / 2) + " steps end at ("), 0u) << why;
    Ghost longer = ghost;
    longer.steps.push_back(GhostInputs{});
    longer.track.push_back(longer.track.back());
    EXPECT_FALSE(replayGhost(longer, why));
    EXPECT_EQ(why, "its inputs win after " + std::to_string(n) + " of its " + std::to_string(n + 1) + " steps");
}

// What a player could do to a file to pass off another run as theirs, or a
// better one: each is seen as the player's ghost of seed 13 on this machine.
TEST_F(ProvenGhosts, ForgeriesAreRefusedInOneLine)
{
    const Ghost mine = run13(0, false);
    const std::string text = ghostText(mine);
    const auto resigned = [](Ghost g, const net::Identity& key = myKey()) {
        signGhost(g, key);
        return ghostText(g);
    };
    const auto withTrack = [&](const std::function<void(std::vector<GhostPoint>&)>& edit) {
        Ghost g = mine;
        edit(g.track);
        return resigned(g);
    };
    // The first point at or above a height.
    const auto reaching = [&](float height) {
        size_t k = 0;
        while (mine.track[k].position.y < height)
            ++k;
        return k;
    };
    struct Case {
        const char* name;
        std::string file;
        unsigned seed;
        GhostProof proof;
        std::string says;
    };
    const size_t at40 = reaching(40.0f);
    const Case cases[] = {
        {"each track point moved to point 3i's place",
         withTrack([](std::vector<GhostPoint>& t) {
             for (size_t i = 0; i < t.size(); ++i)
                 t[i] = t[std::min(3 * i, t.size() - 1)];
         }),
         13, GhostProof::Unproven, "is refused: its track point 1 is at ("},
        {"every height 30 higher",
         withTrack([](std::vector<GhostPoint>& t) {
             for (GhostPoint& p : t)
                 p.position.y += 30.0f;
         }),
         13, GhostProof::Unproven, "is refused: its track point 0 is at ("},
        {"height 40 reached five points earlier",
         withTrack([at40](std::vector<GhostPoint>& t) {
             for (size_t k = at40 - 5; k < at40; ++k)
                 t[k].position.y = 40.5f;
         }),
         13, GhostProof::Unproven, "is refused: its track point " + std::to_string(at40 - 5) + " is at ("},
        {"a time of 10.0, signed again",
         [&] {
             Ghost g = mine;
             g.time = "10.0";
             return resigned(g);
         }(),
         13, GhostProof::Unproven, "is refused: the replay won after 51.9 s, the file claims 10.0 s"},
        {"a time of 10.0, not signed again", replaced(text, "\ntime 51.9\n", "\ntime 10.0\n"), 13,
         GhostProof::Unproven, "is not the player's: its signature does not hold"},
        {"the autopilot's run, signed as its own", ghostText(run13(0, true)), 13, GhostProof::Unproven,
         "is not the player's: it is the autopilot's run"},
        {"the autopilot's run, \"by autopilot\" made \"by person\"",
         replaced(ghostText(run13(0, true)), "\nby autopilot\n", "\nby person\n"), 13, GhostProof::Unproven,
         "is not the player's: its signature does not hold"},
        {"another player's run signed again under a new name by its own key",
         ghostText(run13(0, false, othersKey(), "ME")), 13, GhostProof::Unproven,
         "is not the player's: it is signed by another key than this player's (as \"ME\")"},
        {"the player's name changed, not signed again", replaced(text, "\nplayer ME\n", "\nplayer YOU\n"), 13,
         GhostProof::Unproven, "is not the player's: its signature does not hold"},
        {"an older, unsigned run",
         [&] {
             Ghost g = mine;
             g.format = 2;
             return ghostText(g);
         }(),
         13, GhostProof::Unproven, "is not the player's: it is unsigned (format 2) and names nobody"},
        {"a valid ghost of another seed", text, 14, GhostProof::Unreadable, "is of seed 13, not 14"},
        {"seed 13's inputs claimed for seed 14",
         [&] {
             Ghost g = mine;
             g.seed = 14;
             return resigned(g);
         }(),
         14, GhostProof::Unproven, "is refused: "},
        {"another build's line, not signed again",
         replaced(text, "\nbuild " + mine.build + "\n", "\nbuild quorrel-0.1 other\n"), 13, GhostProof::Unproven,
         "is not the player's: its signature does not hold"},
        // Another build's run is its player's word; whether it is the run it
        // says, the replay here decides (the records server takes only its own build's).
        {"another build's run, signed by it",
         [&] {
             Ghost g = mine;
             g.build = "quorrel-0.1 other";
             return resigned(g);
         }(),
         13, GhostProof::Proven, ""},
        {"the player's own run", text, 13, GhostProof::Proven, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "ghosts" / (std::to_string(c.seed) + ".ghost")).string();
        put(path, c.file);
        std::optional<ProvenGhost> proven;
        std::string why;
        CaptureOut out;
        EXPECT_EQ(proveGhost(path, c.seed, GhostOwner::Player, myKey().publicKey(), proven, &why), c.proof);
        const std::string said = out.str();
        EXPECT_EQ(proven.has_value(), c.proof == GhostProof::Proven);
        if (c.proof == GhostProof::Proven) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(proven->run.time, "51.9");
            continue;
        }
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.find("Ghost file \"" + path + "\""), 0u) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        std::filesystem::remove(path);
    }
}

// The autopilot's ghost gives way only to a faster run than the proven one
// there: an older unsigned run counts when it replays, a claimed time none.
TEST_F(ProvenGhosts, TheAutopilotsGhostGivesWayOnlyToAFasterProvenRun)
{
    const std::string path = (dir / "ghosts" / "13-autopilot.ghost").string();
    CaptureOut out;
    Ghost older = run13(60, true);
    older.format = 2;
    put(path, ghostText(older));
    WinResult r = keepAutopilotsGhost(path, run13(120, true));
    EXPECT_FALSE(r.newBest);
    EXPECT_DOUBLE_EQ(r.best, 52.3);
    r = keepAutopilotsGhost(path, run13(0, true));
    EXPECT_TRUE(r.known && r.newBest);
    EXPECT_DOUBLE_EQ(r.best, 51.9);
    EXPECT_EQ(readWholeFile(path), ghostText(run13(0, true)));
    EXPECT_EQ(out.str(), "");

    // Its time edited to 10.0: the slower real run takes its place.
    put(path, replaced(ghostText(run13(0, true)), "\ntime 51.9\n", "\ntime 10.0\n"));
    r = keepAutopilotsGhost(path, run13(120, true));
    EXPECT_TRUE(r.newBest);
    EXPECT_DOUBLE_EQ(r.best, 53.3);
    EXPECT_EQ(readWholeFile(path), ghostText(run13(120, true)));
    // A person's run is not the autopilot's, nor a best of its.
    put(path, ghostText(run13(0, false)));
    EXPECT_TRUE(keepAutopilotsGhost(path, run13(60, true)).newBest);
}

// The best shown and compared with is the player's proven ghost's: a records
// line alone is ignored, said in one line naming the seed and why, and never
// keeps a real run, slower or faster, from being kept.
TEST_F(ProvenGhosts, ThePlayersBestIsAProvenRunNeverALineOfTheRecords)
{
    const PlayerKey me = myKey().publicKey();
    const auto best = [&](std::string& said) {
        CaptureOut out;
        const std::optional<double> b = playersBest(ghostFile, recordsFile, 13, me);
        said = out.str();
        return b;
    };
    std::string said;
    put(recordsFile, "13 = 0.1\n");
    EXPECT_FALSE(best(said));
    const std::string ignored = "Records file \"" + recordsFile +
                                "\": seed 13's 0.1 s is ignored: no ghost of the player's replays to it (\"" +
                                ghostFile + "\" does not exist)\n";
    EXPECT_EQ(said, ignored);
    {
        CaptureOut out;
        WinResult r = keepPlayersWin(ghostFile, recordsFile, run13(120, false), me);
        EXPECT_TRUE(r.known && r.newBest && r.saved);
        EXPECT_EQ(readWholeFile(recordsFile), "13 = 53.3\n");
        r = keepPlayersWin(ghostFile, recordsFile, run13(60, false), me);
        EXPECT_TRUE(r.newBest);
        r = keepPlayersWin(ghostFile, recordsFile, run13(120, false), me);
        EXPECT_FALSE(r.newBest);
        EXPECT_DOUBLE_EQ(r.best, 52.3);
        EXPECT_EQ(readWholeFile(recordsFile), "13 = 52.3\n");
        EXPECT_EQ(readWholeFile(ghostFile), ghostText(run13(60, false)));
        EXPECT_EQ(out.str(), ignored);  // by the first win, after it no more
    }
    put(recordsFile, "13 = 10.0\n");
    EXPECT_EQ(best(said), 52.3);
    EXPECT_EQ(said, "Records file \"" + recordsFile +
                        "\": seed 13's 10.0 s is ignored: the player's ghost of the seed replays to 52.3 s\n");

    // The autopilot's run copied in as the player's: no best, and the
    // player's slower run is kept over it.
    put(ghostFile, ghostText(run13(0, true)));
    put(recordsFile, "13 = 51.9\n");
    EXPECT_FALSE(best(said));
    EXPECT_NE(said.find("seed 13's 51.9 s is ignored: no ghost of the player's replays to it (\"" + ghostFile +
                        "\" is not the player's: it is the autopilot's run)"),
              std::string::npos)
        << said;
    CaptureOut out;
    EXPECT_TRUE(keepPlayersWin(ghostFile, recordsFile, run13(120, false), me).newBest);
    EXPECT_EQ(readWholeFile(recordsFile), "13 = 53.3\n");
    // Without a player key, no run is the player's.
    EXPECT_FALSE(playersBest(ghostFile, recordsFile, 13, std::nullopt));
}
