// SPDX-License-Identifier: GPL-3.0-or-later
// Ghost files: a recorded run reads back bit for bit, whose it is and its
// signature with it; anything else at the path is no ghost, said in one line,
// and never written over; older unsigned formats still read; the track gives
// split times and positions between its points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/files/ghostfile.h"
#include "game/files/ghostrecorder.h"
#include "net/ghostsignature.h"
#include "support/capture_out.h"
#include "support/files.h"

namespace {

// Runs are made with a GhostRecorder, turned into text by ghostText or written by writeGhost, and
// read back by readGhost, which must return the same run or refuse the file with one printed line.
// The fixture's tests share one path in a temporary folder that is wiped before and after each
// test, and many refusal cases are a good text with one spot altered. The track tests at the end
// need no file: they fill a Ghost by hand and check ghostSplits and ghostAt.
constexpr unsigned kW = 1u << 22, kD = 1u << 3;

// Floats are compared as bit patterns because == takes -0.0 and 0.0 as equal and would let a lost
// sign pass. memcpy reads the pattern without breaking the aliasing rules.
uint32_t bits(float f)
{
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

const net::Identity& testKey()
{
    static const net::Identity key = net::Identity::fromSeed({1, 2, 3});
    return key;
}

// A run of n steps whose floats need every bit: tiny, negative zero, thirds;
// signed as a person's.
Ghost recordedRun(int n, unsigned seed = 44, const std::string& time = "0.2")
{
    GhostRecorder recorder;
    for (int i = 0; i < n; ++i) {
        const float f = static_cast<float>(i);
        const GhostInputs in{i % 2 ? kW : kW | kD, i % 5 == 0 ? 1 : 0,
                             glm::vec2(f / 3.0f + 1e-7f, i == 1 ? -0.0f : -f * 1e-30f),
                             glm::vec2(i % 4 == 0 ? 0.0f : std::sin(f) * 0.6f, i == 2 ? -0.0f : -1.0f / 3.0f)};
        const glm::quat heading = glm::angleAxis(f / 7.0f, glm::vec3(0.0f, 1.0f, 0.0f));
        recorder.record(in, glm::vec3(20.0f + f / 3.0f, 30.0f + f / 9.0f, -30.0f), heading);
    }
    Ghost ghost = recorder.ghost(seed, time, 0.3f);
    ghost.player = "ALICE B";
    signGhost(ghost, testKey());
    return ghost;
}

// The same run in the unsigned format before players had keys.
std::string unsignedText(const Ghost& run)
{
    Ghost old = run;
    old.format = 2;
    return ghostText(old);
}

// path lies in a "ghosts" folder that SetUp does not make, so writeGhost has to create it, and put
// does so itself. The process id in dir's name keeps test processes that run at the same time
// apart.
class GhostFile : public testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("quorrel-ghosts-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        path = (dir / "ghosts" / "44.ghost").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void put(const std::string& text)
    {
        std::filesystem::create_directories(dir / "ghosts");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    std::filesystem::path dir;
    std::string path;
};

}  // namespace

TEST_F(GhostFile, ARecordedRunReadsBackBitForBit)
{
    const Ghost run = recordedRun(11);
    // Points after steps 1, 4, 7, 10 and the last, 11.
    ASSERT_EQ(run.track.size(), 5u);
    EXPECT_EQ(run.track.back().position, glm::vec3(20.0f + 10.0f / 3.0f, 30.0f + 10.0f / 9.0f, -30.0f));
    ASSERT_TRUE(writeGhost(path, run));  // the ghosts folder made on the way
    Ghost back;
    CaptureOut out;
    ASSERT_EQ(readGhost(path, back, 44u), GhostRead::Read);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(back.seed, 44u);
    EXPECT_EQ(back.time, "0.2");
    EXPECT_EQ(back.build, run.build);
    EXPECT_EQ(back.format, 3);
    EXPECT_EQ(back.player, "ALICE B");
    EXPECT_EQ(back.playerKey, testKey().publicKey());
    EXPECT_FALSE(back.autopilot);
    EXPECT_EQ(back.signature, run.signature);
    std::string why;
    EXPECT_TRUE(ghostSignatureHolds(back, why)) << why;
    // The text is the file, byte for byte: what the signature covers.
    EXPECT_EQ(ghostText(back), readWholeFile(path));
    EXPECT_EQ(bits(back.sensitivity), bits(0.3f));
    ASSERT_EQ(back.steps.size(), run.steps.size());
    for (size_t i = 0; i < run.steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.steps[i].keys, run.steps[i].keys);
        EXPECT_EQ(back.steps[i].spacePresses, run.steps[i].spacePresses);
        EXPECT_EQ(bits(back.steps[i].motion.x), bits(run.steps[i].motion.x));
        EXPECT_EQ(bits(back.steps[i].motion.y), bits(run.steps[i].motion.y));
        EXPECT_EQ(bits(back.steps[i].walk.x), bits(run.steps[i].walk.x));
        EXPECT_EQ(bits(back.steps[i].walk.y), bits(run.steps[i].walk.y));
    }
    ASSERT_EQ(back.track.size(), run.track.size());
    for (size_t k = 0; k < run.track.size(); ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(bits(back.track[k].position[c]), bits(run.track[k].position[c])) << k;
    EXPECT_EQ(bits(back.track[3].yaw), bits(run.track[3].yaw));

    // A restart forgets the run.
    GhostRecorder recorder;
    recorder.record(GhostInputs{}, glm::vec3(1.0f), glm::quat(1, 0, 0, 0));
    recorder.clear();
    EXPECT_EQ(recorder.steps(), 0u);
    EXPECT_TRUE(recorder.ghost(1, "1.0", 0.2f).track.empty());
}

// Everything that is no ghost: one line naming the file and the reason, and
// the ghost asked for stays empty. The pipe is never opened (that would block).
TEST_F(GhostFile, WhatIsNoGhostIsSaidInOneLine)
{
    const std::string good = ghostText(recordedRun(11));
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string pointLine = good.substr(good.find("track 5\n") + 8, 36);
    const std::string signatureLine = good.substr(good.find("\nsignature ") + 1);
    // The first step's line with one of its words replaced.
    const auto firstStepWith = [&good](size_t word, const std::string& to) {
        const size_t line = good.find("steps 11\n") + 9;
        size_t at = line;
        for (size_t k = 0; k < word; ++k)
            at = good.find(' ', at) + 1;
        std::string text = good;
        return text.replace(at, good.find_first_of(" \n", at) - at, to);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;
    };
    const Case cases[] = {
        {"empty", [&] { put(""); }, "is empty"},
        {"a folder", [&] { std::filesystem::create_directories(path); }, "is not a regular file"},
        {"a pipe",
         [&] {
             std::filesystem::create_directories(dir / "ghosts");
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         "is not a regular file"},
        {"beyond the cap",
         [&] {
             put("");
             std::filesystem::resize_file(path, kMaxGhostBytes + 1);
         },
         "is larger than"},
        {"garbage", [&] { put("\x7f\x45LF garbage\n"); }, "is not a ghost file"},
        {"another format", [&] { put(replaced("quorrel ghost 3", "quorrel ghost 4")); }, "format 4"},
        {"a walk longer than full tilt", [&] { put(firstStepWith(4, "40000000" /* 2 */)); }, "line 10: not a step"},
        {"a NaN in the walk", [&] { put(firstStepWith(5, "7fc00000")); }, "line 10: not a step"},
        {"a step without its walk", [&] { put(firstStepWith(4, "0")); }, "line 10: not a step"},
        {"format 1 with walks",
         [&] {
             const std::string old = unsignedText(recordedRun(11));
             put("quorrel ghost 1" + old.substr(old.find('\n')));
         },
         "line 7: not a step \"KEYS SPACE MX MY\""},
        {"cut in a step", [&] { put(good.substr(0, good.find("track") - 20)); }, "steps"},
        {"cut in the track", [&] { put(good.substr(0, good.size() - signatureLine.size() - 40)); }, "track points"},
        {"no signature", [&] { put(good.substr(0, good.size() - signatureLine.size())); }, "\"signature\" line"},
        {"last line cut short", [&] { put(good.substr(0, good.size() - 1)); }, "\"signature\" line"},
        {"absurd step count", [&] { put(replaced("steps 11", "steps 99999999")); }, "line 9: not a step count"},
        {"steps and track disagree", [&] { put(replaced("track 5", "track 4")); }, "not a track of 5 points"},
        {"a key beyond W A S D", [&] { put(replaced("\n400008 1 ", "\n400018 1 ")); }, "line 10: not a step"},
        {"a NaN in the motion", [&] { put(replaced("\n400008 1 33d6bf95", "\n400008 1 7fc00000")); }, "line 10"},
        // What only format 3 has: whose run, and its signature.
        {"no player", [&] { put(replaced("player ALICE B\n", "")); }, "line 5: not \"player ...\""},
        {"a name of spaces", [&] { put(replaced("player ALICE B", "player   ")); }, "line 5: not a player's name"},
        {"a name too long", [&] { put(replaced("player ALICE B", "player ALICE BARTHOLOMEW")); }, "line 5"},
        {"a key too short", [&] { put(replaced("\nkey ", "\nkey 0")); }, "line 6: not a key of 64 hex digits"},
        {"by nobody", [&] { put(replaced("by person", "by robot")); }, "line 7: not \"by person\""},
        {"a signature in capitals",
         [&] {
             std::string upper = signatureLine;
             for (size_t i = std::strlen("signature "); i < upper.size(); ++i)
                 upper[i] = static_cast<char>(upper[i] >= 'a' && upper[i] <= 'f' ? upper[i] - 32 : upper[i]);
             put(replaced(signatureLine, upper));
         },
         "not a signature of 128 hex digits"},
        {"keys with a leading zero", [&] { put(replaced("\n400008 1 ", "\n0400008 1 ")); },
         "line 10: not written as ghost files are"},
        {"a NaN position", [&] { put(replaced(pointLine.substr(0, 8), "7fc00000")); }, "not a track point"},
        {"far off the level",
         [&] { put(replaced(pointLine.substr(0, 8), "461c4000")); },  // x = 10000
         "not a track point"},
        {"a time of no tenths", [&] { put(replaced("time 0.2", "time 0.25")); }, "line 3: not a time"},
        {"another seed", [&] { put(replaced("seed 44", "seed 45")); }, "is of seed 45, not 44"},
        {"more after the signature", [&] { put(good + "0 0 0 0\n"); }, "more after the signature"},
        {"more after an unsigned track", [&] { put(unsignedText(recordedRun(11)) + "0 0 0 0\n"); },
         "more after the track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        c.make();
        Ghost ghost;
        CaptureOut out;
        EXPECT_EQ(readGhost(path, ghost, 44u), GhostRead::Refused);
        const std::string said = out.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.find("Ghost file \"" + path + "\""), 0u) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_TRUE(ghost.steps.empty());
        EXPECT_TRUE(ghost.track.empty());
    }
    // Nothing there is no complaint.
    std::filesystem::remove_all(dir);
    Ghost ghost;
    CaptureOut out;
    EXPECT_EQ(readGhost(path, ghost, 44u), GhostRead::Missing);
    EXPECT_EQ(out.str(), "");
}

// A ghost from before players had keys (format 2) reads, naming nobody,
// unsigned; one from before the stick's walk was kept (format 1) too, and
// walks by its keys alone.
TEST_F(GhostFile, TheFormatsBeforeKeysAndWalksAreStillRead)
{
    const Ghost run = recordedRun(11);
    put(unsignedText(run));
    Ghost two;
    std::string why;
    ASSERT_EQ(loadGhost(path, two, 44u, why), GhostRead::Read) << why;
    EXPECT_EQ(two.format, 2);
    EXPECT_TRUE(two.player.empty());
    EXPECT_FALSE(two.playerKey || two.signature || two.autopilot);
    EXPECT_FALSE(ghostSignatureHolds(two, why));
    EXPECT_EQ(why, "it is unsigned (format 2)");
    EXPECT_EQ(two.steps.size(), run.steps.size());
    EXPECT_EQ(bits(two.steps[5].walk.x), bits(run.steps[5].walk.x));

    std::string text = "quorrel ghost 1" + unsignedText(run).substr(unsignedText(run).find('\n'));
    const size_t steps = text.find("steps 11\n") + 9;
    for (size_t at = steps; at < text.find("track "); at = text.find('\n', at) + 1) {
        const size_t end = text.find('\n', at);
        const size_t walk = text.rfind(' ', text.rfind(' ', end - 1) - 1);
        text.erase(walk, end - walk);
    }
    put(text);
    Ghost back;
    CaptureOut out;
    ASSERT_EQ(readGhost(path, back, 44u), GhostRead::Read);
    EXPECT_EQ(out.str(), "");
    ASSERT_EQ(back.steps.size(), run.steps.size());
    for (size_t i = 0; i < run.steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.steps[i].keys, run.steps[i].keys);
        EXPECT_EQ(bits(back.steps[i].motion.x), bits(run.steps[i].motion.x));
        EXPECT_EQ(back.steps[i].walk, glm::vec2(0.0f));
    }
    EXPECT_EQ(back.track.size(), run.track.size());
}

// No ghost is ever written over a file that is none (which is faster is
// decided by replays: ghostproof_test.cpp).
TEST_F(GhostFile, NeverWrittenOverWhatCannotBeRead)
{
    CaptureOut out;
    put("not a ghost\n");
    EXPECT_FALSE(keepAutopilotsGhost(path, recordedRun(11, 44, "10.0")).known);
    EXPECT_FALSE(keepPlayersGhost(path, recordedRun(11, 44, "10.0")));
    EXPECT_EQ(readWholeFile(path), "not a ghost\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "ghosts"), {}), 1);  // no leftovers
    // Nor is one written that no reader would take: unsigned, in format 3.
    Ghost bare = recordedRun(11, 44, "10.0");
    bare.signature.reset();
    std::filesystem::remove(path);
    EXPECT_FALSE(writeGhost(path, bare));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(out.str().find("Ghost not kept: it is not signed"), std::string::npos);
    // A ghost, even one that proves nothing, gives way.
    put(ghostText(recordedRun(11, 44, "0.2")));
    EXPECT_TRUE(keepPlayersGhost(path, recordedRun(11, 44, "10.0")));
    Ghost kept;
    ASSERT_EQ(readGhost(path, kept, 44u), GhostRead::Read);
    EXPECT_EQ(kept.time, "10.0");
}

TEST(GhostTrack, SplitsAreWhenEachHeightWasFirstReached)
{
    Ghost g;
    g.steps.resize(12);  // points after steps 1, 4, 7, 10 and 12
    const float ys[] = {5.0f, 25.0f, 15.0f, 35.0f, 61.0f};
    for (const float y : ys)
        g.track.push_back(GhostPoint{glm::vec3(0.0f, y, 0.0f), 0.0f});
    // Index k stands for the height 10 * (k + 1). Heights 10 and 20 are both passed on the first
    // leg, from 5 to 25, and the later climb from 15 must not replace the earlier time for 20.
    const auto splits = ghostSplits(g);
    // 10: a quarter of the way from step 1 to 4; 20: the same rise, further.
    ASSERT_TRUE(splits[0] && splits[1] && splits[2] && splits[3] && splits[4] && splits[5]);
    // (10 - 5) / (25 - 5) is 0.25 of a leg of three steps, so 0.75 steps after step 1; at 60 steps
    // a second that is 1.75 / 60.
    EXPECT_NEAR(*splits[0], (1.0 + 0.75) / 60.0, 1e-9);
    EXPECT_NEAR(*splits[1], (1.0 + 2.25) / 60.0, 1e-9);
    // 30 only after the dip: three quarters of the way from step 7 to 10.
    EXPECT_NEAR(*splits[2], 9.25 / 60.0, 1e-9);
    // 60: the last leg is two steps long.
    EXPECT_NEAR(*splits[5], (10.0 + 2.0 * 25.0 / 26.0) / 60.0, 1e-9);
    g.track.back().position.y = 59.0f;
    EXPECT_FALSE(ghostSplits(g)[5].has_value());
}

TEST(GhostTrack, PositionAndHeadingBetweenPointsHeldAtTheEnds)
{
    Ghost g;
    g.steps.resize(5);  // points after steps 1, 4 and 5
    const float pi = 3.14159265f;
    // The second and third headings lie 0.1 either side of pi: 0.2 apart the short way, but nearly
    // a full turn apart as plain numbers.
    g.track = {GhostPoint{glm::vec3(0.0f, 10.0f, 0.0f), 0.0f}, GhostPoint{glm::vec3(3.0f, 13.0f, -6.0f), pi - 0.1f},
               GhostPoint{glm::vec3(5.0f, 13.0f, -6.0f), -pi + 0.1f}};
    const GhostPoint mid = ghostAt(g, 2.0 / 60.0);  // a third of the way from step 1 to 4
    EXPECT_NEAR(mid.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(mid.position.y, 11.0f, 1e-5f);
    EXPECT_NEAR(mid.position.z, -2.0f, 1e-5f);
    EXPECT_NEAR(mid.yaw, (pi - 0.1f) / 3.0f, 1e-5f);
    // Across the back: the short way round, through pi.
    const GhostPoint turned = ghostAt(g, 4.5 / 60.0);
    EXPECT_NEAR(turned.position.x, 4.0f, 1e-5f);
    // Step 4.5 is halfway between the points after 4 and 5. Averaging their headings as numbers
    // would give 0, the opposite way. pi and -pi are the same heading, so the sign is dropped
    // before comparing.
    EXPECT_NEAR(std::fabs(turned.yaw), pi, 1e-4f);
    EXPECT_EQ(ghostAt(g, -1.0).position, g.track.front().position);
    EXPECT_EQ(ghostAt(g, 99.0).position, g.track.back().position);
    EXPECT_EQ(ghostAt(g, 99.0).yaw, g.track.back().yaw);
}
