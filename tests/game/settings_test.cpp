// The settings file: round trip, a missing file, bad lines, an unwritable folder.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/settings.h"

namespace {

// Gives each test a scratch folder and a settings path two levels inside it, so that neither the
// inner folder nor the file exists until a test or saveSettings makes it. The tests pass that path
// to saveSettings and loadSettings, then check the returned values, the bytes on disk and the
// messages on stdout. Output capture therefore has to start before the call under test and be
// collected before its text is searched.
class SettingsFile : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = std::filesystem::temp_directory_path() / ("quorrel-settings-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        path = (dir / "quorrel" / "settings.ini").string();
    }
    void TearDown() override
    {
        chmod(dir.c_str(), 0755);
        std::filesystem::remove_all(dir);
    }
    std::string read() const
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path dir;
    std::string path;
};

}  // namespace

TEST_F(SettingsFile, RoundTripAndMissingFile)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadSettings(path), Settings());  // missing: the defaults, silently
    Settings s;
    s.sensitivity = 0.5f;
    s.invertY = true;
    s.fov = 90;
    s.volume = 25;
    // 4294967295 is 2^32 - 1, the largest seed validSeed accepts.
    s.seed = "4294967295";
    EXPECT_TRUE(saveSettings(path, s));
    EXPECT_EQ(loadSettings(path), s);
    // Comparing the whole text pins the key order, the bool written as 1 and the final newline.
    EXPECT_EQ(read(), "sensitivity = 0.5\ninvert_y = 1\nfov = 90\nvolume = 25\nseed = 4294967295\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    EXPECT_EQ(settingsPath(), path);
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsFile, BadLinesAreNamedAndLeaveDefaults)
{
    std::filesystem::create_directories(dir / "quorrel");
    const std::string text = "fov = 60\n"
                             "sensitivity = 7\n"    // out of range
                             "colour = blue\n"      // unknown key
                             "volume\n"             // no value
                             "# a comment\n"
                             "\n"
                             "seed = 12ab\n"        // not digits
                             "seed = 99999999999\n" // too large
                             "invert_y = 1\n"
                             "\x01\xff garbage\n";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // loadSettings opens it.
    std::ofstream(path) << text;
    testing::internal::CaptureStdout();
    const Settings s = loadSettings(path);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.fov, 60);
    EXPECT_TRUE(s.invertY);
    // An out-of-range value is dropped, not clamped: 7 leaves the default 0.2.
    EXPECT_EQ(s.sensitivity, 0.2f);
    EXPECT_EQ(s.volume, 100);
    EXPECT_EQ(s.seed, "");
    for (int line : {2, 3, 4, 7, 8, 10})
        EXPECT_NE(out.find("\", line " + std::to_string(line) + ":"), std::string::npos) << line << "\n" << out;
    // Six newlines for six bad lines: one message each, and none for the comment or the blank
    // line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6);
    EXPECT_EQ(read(), text);  // reading never rewrites the file
}

TEST_F(SettingsFile, UnwritableFolderIsReportedAndKeepsNothingHalfWritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    std::filesystem::create_directories(dir / "quorrel");
    chmod((dir / "quorrel").c_str(), 0555);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(saveSettings(path, Settings()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Settings not saved"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(path));
    // TearDown resets the mode of the outer folder only.
    chmod((dir / "quorrel").c_str(), 0755);
}

TEST_F(SettingsFile, AFileInPlaceOfTheFolderIsReported)
{
    // Works for root as well: the folder cannot be made where a file stands.
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "quorrel") << "not a folder";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(saveSettings(path, Settings()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Settings not saved"), std::string::npos);
    EXPECT_EQ(loadSettings(path), Settings());
}

TEST(Seeds, WhatCountsAsASeed)
{
    for (const char* good : {"0", "7", "4294967295", "0012"})
        EXPECT_TRUE(validSeed(good)) << good;
    // 4294967296 is one past the limit; "-1" and " 1" would pass a strtoul-style parse, so the
    // characters themselves must be checked.
    for (const char* bad : {"", "4294967296", "-1", "12a", " 1", "12345678901"})
        EXPECT_FALSE(validSeed(bad)) << bad;
}
