// The settings file: round trip, a missing file, bad lines, an unwritable folder.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/files/settings.h"
#include "support/files.h"

namespace {

class SettingsFile : public testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("quorrel-settings-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        path = (dir / "quorrel" / "settings.ini").string();
    }
    void TearDown() override
    {
        chmod(dir.c_str(), 0755);
        std::filesystem::remove_all(dir);
    }
    std::string read() const { return readWholeFile(path); }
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
    s.effects = 0;
    s.fullscreen = true;
    s.name = "BIG  BOB 7";
    s.race = true;
    s.peer = "192.168.1.20:25565";
    s.seed = "4294967295";
    s.ghost = false;
    s.padSensitivity = 240;
    EXPECT_TRUE(saveSettings(path, s));
    EXPECT_EQ(loadSettings(path), s);
    EXPECT_EQ(read(), "sensitivity = 0.5\ninvert_y = 1\nfov = 90\nvolume = 25\neffects = 0\nfullscreen = 1\n"
                      "name = BIG  BOB 7\nrace = 1\npeer = 192.168.1.20:25565\nseed = 4294967295\nghost = 0\n"
                      "pad_sensitivity = 240\n");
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
                             "\x01\xff garbage\n"
                             "effects = 30\n"      // not one of the steps
                             "fullscreen = yes\n"
                             "peer = host;rm -rf:1\n"  // not a host
                             "peer = example.org:70000\n";
    std::ofstream(path) << text;
    testing::internal::CaptureStdout();
    const Settings s = loadSettings(path);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.fov, 60);
    EXPECT_TRUE(s.invertY);
    EXPECT_EQ(s.sensitivity, 0.2f);
    EXPECT_EQ(s.volume, 100);
    EXPECT_EQ(s.seed, "");
    EXPECT_EQ(s.effects, 100);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_EQ(s.peer, "");
    for (int line : {2, 3, 4, 7, 8, 10, 11, 12, 13, 14})
        EXPECT_NE(out.find("\", line " + std::to_string(line) + ":"), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 10);
    EXPECT_NE(out.find("line 12: not a value fullscreen can take; \"fullscreen = 0\" is used"), std::string::npos)
        << out;
    // Each says what is really used.
    EXPECT_NE(out.find("line 2: not a value sensitivity can take; \"sensitivity = 0.2\" is used"), std::string::npos) << out;
    EXPECT_NE(out.find("line 3: not a known setting; ignored"), std::string::npos) << out;
    EXPECT_EQ(read(), text);  // reading never rewrites the file
}

TEST_F(SettingsFile, TheValueReallyUsedIsNamedAndFloodsAreCut)
{
    std::filesystem::create_directories(dir / "quorrel");
    // A repeated key whose second value is bad keeps the first; a value with
    // bytes after a NUL is not that value.
    std::ofstream(path) << "fov = 60\nfov = 999\nvolume = 50\nvolume = 25\n"
                        << std::string("invert_y = 1\0garbage\n", 22);
    testing::internal::CaptureStdout();
    Settings s = loadSettings(path);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.fov, 60);
    EXPECT_EQ(s.volume, 25);
    EXPECT_FALSE(s.invertY);
    EXPECT_NE(out.find("line 2: not a value fov can take; \"fov = 60\" is used"), std::string::npos) << out;
    EXPECT_NE(out.find("line 5: not a value invert_y can take; \"invert_y = 0\" is used"), std::string::npos)
        << out;
    std::ofstream(path, std::ios::trunc) << "ghost = 0\nghost = on\n";
    testing::internal::CaptureStdout();
    s = loadSettings(path);
    out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(s.ghost);
    EXPECT_NE(out.find("line 2: not a value ghost can take; \"ghost = 0\" is used"), std::string::npos) << out;
    // A pad's turning speed is one of its steps: a tiny or huge one would
    // make the stick useless, and a fraction is no step.
    std::ofstream(path, std::ios::trunc) << "pad_sensitivity = 90\npad_sensitivity = 0\npad_sensitivity = 100000\n"
                                            "pad_sensitivity = 120.5\n";
    testing::internal::CaptureStdout();
    s = loadSettings(path);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.padSensitivity, 90);
    for (int line : {2, 3, 4})
        EXPECT_NE(out.find("line " + std::to_string(line) +
                           ": not a value pad_sensitivity can take; \"pad_sensitivity = 90\" is used"),
                  std::string::npos)
            << out;

    // Thousands of bad lines: the first few named, then how many more.
    std::string flood;
    for (int i = 0; i < 5000; ++i)
        flood += "nonsense\n";
    std::ofstream(path, std::ios::trunc) << flood;
    testing::internal::CaptureStdout();
    bool readable = false;
    s = loadSettings(path, &readable);
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(readable);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kMaxNamedLines + 1);
    EXPECT_NE(out.find(": 4990 more lines that cannot be used, ignored\n"), std::string::npos) << out;
}

// Whatever stands at the settings path that the game cannot read as a small
// regular file: one line, the defaults, and the file is never written over.
TEST_F(SettingsFile, WhatCannotBeReadIsNeverWrittenOver)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* says;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "is not a regular file"},
        {"a link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "is not a regular file"},
        {"a pipe", [](const std::string& p) { mkfifo(p.c_str(), 0644); }, "is not a regular file"},
        {"too large",
         [](const std::string& p) { std::ofstream(p) << std::string(kMaxSettingsBytes + 1, '#') << "\nfov = 90\n"; },
         "is larger than 64 KiB"},
        {"a link to itself", [](const std::string& p) { std::filesystem::create_symlink(p, p); }, "cannot be read"},
    };
    const std::string config = dir.string();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "quorrel");
        c.make(path);
        const auto before = std::filesystem::symlink_status(path).type();
        testing::internal::CaptureStdout();
        bool readable = true;
        EXPECT_EQ(loadSettings(path, &readable), Settings());
        EXPECT_FALSE(readable);
        loadUserSettings();
        gSettings.fov = 90;
        saveUserSettings();  // refused: the file was not read
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;  // once per load
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    }
    unsetenv("XDG_CONFIG_HOME");
    gSettings = Settings();
}

// With neither XDG_CONFIG_HOME nor HOME there is no folder of the player's:
// said once, and nothing is written anywhere (not in a shared /tmp).
TEST_F(SettingsFile, WithoutAHomeNothingIsKept)
{
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(settingsPath(), "");
    const bool tmpHadOne = std::filesystem::exists("/tmp/quorrel/settings.ini");
    testing::internal::CaptureStdout();
    loadUserSettings();
    gSettings.fov = 75;
    saveUserSettings();
    const std::string out = testing::internal::GetCapturedStdout();
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(out, "Settings are not kept: neither XDG_CONFIG_HOME nor HOME names a folder for them\n");
    EXPECT_EQ(std::filesystem::exists("/tmp/quorrel/settings.ini"), tmpHadOne);
    gSettings = Settings();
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

namespace {

// Sets USER for the scope of a test, and puts back what was there.
class UserName {
public:
    explicit UserName(const char* user)
    {
        if (const char* was = std::getenv("USER"))
            saved = was;
        if (user)
            setenv("USER", user, 1);
        else
            unsetenv("USER");
    }
    ~UserName()
    {
        if (saved)
            setenv("USER", saved->c_str(), 1);
        else
            unsetenv("USER");
    }

private:
    std::optional<std::string> saved;
};

}  // namespace

// A name line that is not 1 to 12 printable ASCII characters, or only
// spaces, is named like any bad line, and the login's name is used.
TEST_F(SettingsFile, NameLines)
{
    const UserName user("tester");
    std::filesystem::create_directories(dir / "quorrel");
    const char* const bad[] = {
        "name =",                 // empty
        "name =    ",             // only spaces: trimmed to nothing
        "name = ABCDEFGHIJKLM",   // 13
        "name = J\xc3\x96RG",      // not ASCII
        "name = A\tB",            // a tab inside
        "name = A\x01",           // a control character
        "name = A\x7f",           // DEL
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::ofstream(path, std::ios::trunc) << "name = KEPT\n" << line << "\n";
        testing::internal::CaptureStdout();
        const Settings s = loadSettings(path);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(s.name, "KEPT");  // the line before it stands
        EXPECT_EQ(out, "Settings file \"" + path + "\", line 2: not a value name can take; \"name = KEPT\" is used\n");
        std::ofstream(path, std::ios::trunc) << line << "\n";
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadSettings(path).name, "TESTER");
        EXPECT_NE(testing::internal::GetCapturedStdout().find("\"name = TESTER\" is used"), std::string::npos);
    }
    const char* const good[] = {"A", "ABCDEFGHIJKL", "big bob", "x=y #1", "~!@$%^&*()_+"};
    for (const char* name : good) {
        SCOPED_TRACE(name);
        std::ofstream(path, std::ios::trunc) << "name = " << name << "  \n";
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadSettings(path).name, name);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

TEST(PlayerName, TheLoginsNameAsOneThatCanBeShown)
{
    struct Case {
        const char* login;
        const char* name;
    };
    const Case cases[] = {
        {"bob", "BOB"},
        {"a.very-long_login", "A.VERY-LONG_"},        // cut to 12
        {"j\xc3\xb6rg.m\xc3\xbcller.xyz", "JRG.MLLER.XY"}, // kept to ASCII before the cut
        {"  ann  ", "ANN"},
        {"   abcdefghijklm", "ABCDEFGHIJKL"},          // spaces go before the cut
        {"abcdefghijk lmn", "ABCDEFGHIJK"},          // no space left at the cut
        {"\x01\x02\x7f", "PLAYER"},
        {"   ", "PLAYER"},
        {"", "PLAYER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        EXPECT_EQ(playerNameFrom(c.login), c.name);
        EXPECT_TRUE(validName(c.name));
        if (*c.login) {
            const UserName user(c.login);
            EXPECT_EQ(defaultPlayerName(), c.name);
        }
    }
    struct Text {
        const char* text;
        bool name;
    };
    const Text texts[] = {{"A", true},   {" A", true},   {"A B", true}, {"ABCDEFGHIJKL", true}, {"", false},
                          {" ", false},  {"    ", false}, {"ABCDEFGHIJKLM", false}, {"A\x80", false}, {"\n", false}};
    for (const Text& t : texts)
        EXPECT_EQ(validName(t.text), t.name) << '"' << t.text << '"';
    // Without USER (or with it empty) the password database names the login.
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    for (const char* user : {static_cast<const char*>(nullptr), ""}) {
        const UserName unset(user);
        EXPECT_EQ(defaultPlayerName(), playerNameFrom(entry->pw_name));
        EXPECT_EQ(Settings().name, playerNameFrom(entry->pw_name));
    }
}

TEST(Seeds, WhatCountsAsASeed)
{
    for (const char* good : {"0", "7", "4294967295", "0012"})
        EXPECT_TRUE(validSeed(good)) << good;
    for (const char* bad : {"", "4294967296", "-1", "12a", " 1", "12345678901"})
        EXPECT_FALSE(validSeed(bad)) << bad;
}
