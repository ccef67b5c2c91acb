// SPDX-License-Identifier: GPL-3.0-or-later
// Best times per seed: damaged files are named line by line and lose nothing
// usable; a file that cannot be read is never written over; a faster win
// replaces the best, a slower one keeps it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "game/files/records.h"
#include "support/files.h"

namespace {

// The tests write a small best-times file by hand, let loadRecords or noteWin work on it, and
// compare the records, the printed lines and what is left on disk. noteWin loads the file, merges
// in the win and writes the result back, so damage that loading skips is gone after the next new
// best, while a file it cannot load stays as it was. Standard output is captured around the calls
// because the complaints are part of what is checked.
class RecordsFile : public testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("quorrel-records-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "records.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string read() const { return readWholeFile(path); }
    std::filesystem::path dir;
    std::string path;
};

}  // namespace

TEST_F(RecordsFile, DamagedLinesAreNamedOnceAndSkipped)
{
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"garbage", "not \"SEED = SECONDS\""},
        {"7 = nan", "not \"SEED = SECONDS\""},
        {"7 = inf", "not \"SEED = SECONDS\""},
        {"7 = -3", "not \"SEED = SECONDS\""},
        {"7 = 0", "not \"SEED = SECONDS\""},
        {"7 = 1e30", "not \"SEED = SECONDS\""},
        {"4294967296 = 50", "not \"SEED = SECONDS\""},
        {"-1 = 50", "not \"SEED = SECONDS\""},
        {"7 = 50 s", "not \"SEED = SECONDS\""},
        {"3 = 40.5", "seed 3 again; the faster time is kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream(path, std::ios::trunc) << "3 = 42.0\n" << c.line << "\n9 = 61.5\n";
        testing::internal::CaptureStdout();
        bool readable = false;
        const std::map<unsigned, double> records = loadRecords(path, &readable);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(readable);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find("line 2: "), std::string::npos) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // The usable lines are all kept.
        EXPECT_EQ(records.at(9), 61.5);
        EXPECT_EQ(records.at(3), std::string(c.line) == "3 = 40.5" ? 40.5 : 42.0);
    }
    // A win on another seed keeps every usable record.
    testing::internal::CaptureStdout();
    const WinResult r = noteWin(path, 11, 70.04, std::nullopt);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(r.newBest);
    EXPECT_EQ(read(), "3 = 40.5\n9 = 61.5\n11 = 70.0\n");
}

// Against the best so far (a proven run's, given by the caller): the file's
// own line for the seed decides nothing, so a claimed 0.1 s blocks no real run.
TEST_F(RecordsFile, AFasterWinReplacesTheBestASlowerOneKeepsIt)
{
    testing::internal::CaptureStdout();
    WinResult r = noteWin(path, 7, 50.1, std::nullopt);
    EXPECT_TRUE(r.newBest);
    EXPECT_TRUE(r.known);
    EXPECT_EQ(read(), "7 = 50.1\n");
    r = noteWin(path, 7, 55.0, 50.1);
    EXPECT_FALSE(r.newBest);
    EXPECT_DOUBLE_EQ(r.best, 50.1);
    EXPECT_EQ(read(), "7 = 50.1\n");
    r = noteWin(path, 7, 48.3, 50.1);
    EXPECT_TRUE(r.newBest);
    EXPECT_EQ(read(), "7 = 48.3\n");
    // 3009 steps: "won after 50.1 s" is printed, and 50.1 is what is kept.
    noteWin(path, 9, 3009.0 / 60.0, std::nullopt);
    EXPECT_EQ(read(), "7 = 48.3\n9 = 50.1\n");
    // A line no run proves: the real, slower run takes its place.
    std::ofstream(path) << "7 = 0.1\n";
    r = noteWin(path, 7, 72.2, std::nullopt);
    EXPECT_TRUE(r.newBest);
    EXPECT_EQ(read(), "7 = 72.2\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(RecordsFile, WhatCannotBeReadIsNeverWrittenOver)
{
    std::filesystem::create_directory(path);  // a folder where the file should be
    testing::internal::CaptureStdout();
    const WinResult r = noteWin(path, 7, 50.0, std::nullopt);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(r.known);
    EXPECT_NE(out.find("is not a regular file"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_TRUE(std::filesystem::is_directory(path));

    std::filesystem::remove(path);
    std::ofstream(path) << std::string(kMaxRecordsBytes + 1, '#');
    testing::internal::CaptureStdout();
    EXPECT_FALSE(noteWin(path, 7, 50.0, std::nullopt).known);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("is larger than"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(path), kMaxRecordsBytes + 1);

    // No folder known for them: said, nothing written.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(noteWin("", 7, 50.0, std::nullopt).known);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Best times are not kept"), std::string::npos);
}
