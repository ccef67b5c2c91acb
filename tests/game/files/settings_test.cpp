// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: round trip, a missing file, bad lines, an unwritable folder.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SFML/Window/Keyboard.hpp>

#include "game/files/settings.h"
#include "game/input/keynames.h"
#include "support/files.h"

namespace {

// The fixture's tests put something at a settings path in a temporary folder, load it, and check
// the resulting Settings and the printed lines. loadSettings starts from the defaults and applies
// the lines in order, so a bad value leaves the one in force; keys need a further step that hands
// out free defaults until no two actions share one. loadUserSettings and saveUserSettings work on
// the global gSettings and on the path from settingsPath, which depends on the environment, so
// tests that use them set or unset the variables and reset gSettings afterwards. Player names and
// seeds are also tested without a file.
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
    // A fingerprint after the address, as the options take it, comes back too.
    s.peer = "192.168.1.20:25565/ABCD-EFGH-IJKL-MNOP";
    s.seed = "4294967295";
    s.ghost = false;
    s.padSensitivity = 240;
    s.antialiasing = 0;
    s.renderScale = 75;
    s.serverList = "list.example.org:25564";
    s.recordsServer = "records.example.org:25566";
    s.submitRuns = true;
    bindSwapping(s.keys, Action::Jump, sf::Keyboard::W);
    bindSwapping(s.keys, Action::FrameFigures, sf::Keyboard::LShift);
    EXPECT_TRUE(saveSettings(path, s));
    EXPECT_EQ(loadSettings(path), s);
    EXPECT_EQ(read(), "sensitivity = 0.5\ninvert_y = 1\nfov = 90\nvolume = 25\neffects = 0\nfullscreen = 1\n"
                      "name = BIG  BOB 7\nrace = 1\npeer = 192.168.1.20:25565/ABCD-EFGH-IJKL-MNOP\nseed = 4294967295\nghost = 0\n"
                      "pad_sensitivity = 240\nantialiasing = 0\nrender_scale = 75\nserver_list = list.example.org:25564\n"
                      "records_server = records.example.org:25566\nsubmit_runs = 1\n"
                      "key_forward = Space\nkey_back = S\nkey_left = A\nkey_right = D\nkey_jump = W\nkey_map = M\n"
                      "key_restart = R\nkey_screenshot = F12\nkey_frame_figures = LShift\nkey_fullscreen = F11\n"
                      "key_pause = P\n");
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
                             "peer = example.org:70000\n"
                             "server_list = list.example.org\n"  // no port
                             "records_server = records.example.org\n"
                             "records_server = records.example.org:25566/NOT-A-KEY\n"
                             "submit_runs = yes\n";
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
    EXPECT_EQ(s.serverList, "");
    EXPECT_EQ(s.recordsServer, "");
    EXPECT_FALSE(s.submitRuns);
    for (int line : {2, 3, 4, 7, 8, 10, 11, 12, 13, 14})
        EXPECT_NE(out.find("\", line " + std::to_string(line) + ":"), std::string::npos) << line << "\n" << out;
    // The first ten are named, then how many more.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 11);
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
    // Two good values for one key: the later one wins. fov's second value, 999, is bad, so there
    // the first stands.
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
    // Bad contents do not make a file unreadable. readable tells whether it could be read at all,
    // and a file that could not is never replaced by saveUserSettings.
    EXPECT_TRUE(readable);
    // The first kMaxNamedLines bad lines get a line each and one closing line counts the rest: 10
    // named and 4990 more make the 5000.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kMaxNamedLines + 1);
    EXPECT_NE(out.find(": 4990 more lines that cannot be used, ignored\n"), std::string::npos) << out;
}

// The 3D layers' quality: antialiasing 4, 2 or 0 samples, render_scale auto,
// 100, 75 or 50; anything else is named in one line with the value used.
// Only a usable antialiasing line makes it the player's: without one the
// game chooses it by the renderer at its start.
TEST_F(SettingsFile, QualityLines)
{
    std::filesystem::create_directories(dir / "quorrel");
    const struct {
        const char* text;
        int antialiasing, renderScale;
        const char* named;  // the one line said, or empty
        bool chosen = false;  // antialiasing taken from the file
    } cases[] = {
        {"", 4, kAutoRenderScale, ""},
        {"antialiasing = 2\nrender_scale = 50\n", 2, 50, "", true},
        {"antialiasing = 0\nrender_scale = 100\n", 0, 100, "", true},
        {"antialiasing = 4\nrender_scale = 75\n", 4, 75, "", true},
        {"render_scale = 50\nrender_scale = auto\n", 4, kAutoRenderScale, ""},
        {"antialiasing = 8\n", 4, kAutoRenderScale,
         "line 1: not a value antialiasing can take; \"antialiasing = 4\" is used"},
        {"antialiasing = 1\n", 4, kAutoRenderScale, "line 1: not a value antialiasing can take"},
        {"antialiasing = 2\nantialiasing = 4x\n", 2, kAutoRenderScale,
         "line 2: not a value antialiasing can take; \"antialiasing = 2\" is used", true},
        {"antialiasing = off\n", 4, kAutoRenderScale, "line 1: not a value antialiasing can take"},
        {"antialiasing =\n", 4, kAutoRenderScale, "line 1: not a value antialiasing can take"},
        {"render_scale = 0\n", 4, kAutoRenderScale,
         "line 1: not a value render_scale can take; \"render_scale = auto\" is used"},
        {"render_scale = 75\nrender_scale = 60\n", 4, 75,
         "line 2: not a value render_scale can take; \"render_scale = 75\" is used"},
        {"render_scale = 100%\n", 4, kAutoRenderScale, "line 1: not a value render_scale can take"},
        {"render_scale = 200\n", 4, kAutoRenderScale, "line 1: not a value render_scale can take"},
        {"render_scale = automatic\n", 4, kAutoRenderScale, "line 1: not a value render_scale can take"},
        {"render_scale = -50\n", 4, kAutoRenderScale, "line 1: not a value render_scale can take"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path, std::ios::trunc) << c.text;
        testing::internal::CaptureStdout();
        const Settings s = loadSettings(path);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(s.antialiasing, c.antialiasing);
        EXPECT_EQ(s.antialiasingChosen, c.chosen);
        EXPECT_EQ(s.renderScale, c.renderScale);
        if (*c.named) {
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
            EXPECT_NE(out.find(c.named), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

// Key lines: by SFML's key names in any case; a key no action can have, or
// one an earlier line took, is refused; an action whose default another took
// gets the first free default. Whatever the file, the keys end distinct.
TEST_F(SettingsFile, KeyLines)
{
    struct Case {
        const char* what;
        std::string text;
        std::map<Action, std::string> keys;  // the rest keep their defaults
        std::vector<std::string> said;       // after "Settings file \"...\", "
    };
    const Case cases[] = {
        {"good", "key_forward = Z\nkey_jump = LShift\nkey_screenshot = Pause\n",
         {{Action::Forward, "Z"}, {Action::Jump, "LShift"}, {Action::Screenshot, "Pause"}}, {}},
        {"any case, and digits alone", "key_forward = z\nkey_jump = lSHIFT\nkey_map = 5\nkey_restart = numpad7\nkey_screenshot = f5\n",
         {{Action::Forward, "Z"}, {Action::Jump, "LShift"}, {Action::Map, "Num5"}, {Action::Restart, "Numpad7"},
          {Action::Screenshot, "F5"}},
         {}},
        {"no key of that name, Escape, none", "key_jump = Banana\nkey_map = Escape\nkey_restart =\n", {},
         {"line 1: not a value key_jump can take; \"key_jump = Space\" is used",
          "line 2: not a value key_map can take; \"key_map = M\" is used",
          "line 3: not a value key_restart can take; \"key_restart = R\" is used"}},
        {"two actions on one key", "key_forward = Q\nkey_back = Q\n", {{Action::Forward, "Q"}},
         {"line 2: Q is already key_forward's (line 1); \"key_back = S\" is used"}},
        {"a default taken", "key_forward = S\n", {{Action::Forward, "S"}, {Action::Back, "W"}},
         {"line 1: takes S from key_back; \"key_back = W\" is used"}},
        {"taken by an earlier line, and its default too", "key_forward = S\nkey_back = S\n",
         {{Action::Forward, "S"}, {Action::Back, "W"}},
         {"line 2: S is already key_forward's (line 1); \"key_back = W\" is used"}},
        {"the file's order decides", "key_map = W\nkey_forward = W\n", {{Action::Map, "W"}, {Action::Forward, "M"}},
         {"line 2: W is already key_map's (line 1); \"key_forward = M\" is used"}},
        // S's owner takes the first default nobody has or waits for: not A or
        // D, which left and right still come for.
        {"the next free default", "key_forward = S\nkey_jump = W\n",
         {{Action::Forward, "S"}, {Action::Jump, "W"}, {Action::Back, "Space"}},
         {"line 1: takes S from key_back; \"key_back = Space\" is used"}},
        {"swapped in the file", "key_jump = W\nkey_forward = Space\n", {{Action::Jump, "W"}, {Action::Forward, "Space"}},
         {}},
        {"a later line for the same action wins", "key_jump = J\nkey_jump = K\nkey_map = J\n",
         {{Action::Jump, "K"}, {Action::Map, "J"}}, {}},
        // Files written before PAUSE was an action: it takes its default, or,
        // when the file gave P to another action, that action's own.
        {"a file from before PAUSE",
         "key_forward = W\nkey_back = S\nkey_left = A\nkey_right = D\nkey_jump = Space\nkey_map = M\n"
         "key_restart = R\nkey_screenshot = F12\nkey_frame_figures = F3\nkey_fullscreen = F11\n",
         {}, {}},
        {"a file from before PAUSE that bound P", "key_jump = P\n", {{Action::Jump, "P"}, {Action::Pause, "Space"}},
         {"line 1: takes P from key_pause; \"key_pause = Space\" is used"}},
    };
    std::filesystem::create_directories(dir / "quorrel");
    const std::string prefix = "Settings file \"" + path + "\", ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::trunc) << c.text;
        testing::internal::CaptureStdout();
        const Settings s = loadSettings(path);
        std::istringstream out(testing::internal::GetCapturedStdout());
        std::vector<std::string> said;
        for (std::string line; std::getline(out, line);)
            said.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
        EXPECT_EQ(said, c.said);
        std::set<int> distinct;
        for (Action a : kActions) {
            const int key = s.keys[static_cast<size_t>(a)];
            distinct.insert(key);
            EXPECT_TRUE(bindableKey(key)) << actionSetting(a);
            const auto listed = c.keys.find(a);
            EXPECT_EQ(keyName(key), listed == c.keys.end() ? keyName(defaultKey(a)) : listed->second)
                << actionSetting(a);
        }
        EXPECT_EQ(distinct.size(), static_cast<size_t>(kActionCount));
        // As written, the keys come back as they are, with nothing to say.
        ASSERT_TRUE(saveSettings(path, s));
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadSettings(path), s);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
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
    // Reading /dev/zero would never end and opening a pipe without a writer would block, so a
    // loader that simply read the path would hang here. The file that is too large ends in a
    // well-formed "fov = 90", but the result still has to equal the defaults. The link to itself
    // cannot be followed to any file.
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
    // Makes settingsPath() give the same file as path, so that loadUserSettings and
    // saveUserSettings below meet what the case put there.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "quorrel");
        c.make(path);
        // symlink_status looks at the link itself, not at its target, so a link replaced by a
        // regular file would show as a change of type.
        const auto before = std::filesystem::symlink_status(path).type();
        testing::internal::CaptureStdout();
        bool readable = true;
        EXPECT_EQ(loadSettings(path, &readable), Settings());
        EXPECT_FALSE(readable);
        // The save below depends on this load, which finds the file unreadable; the save then
        // writes nothing and prints nothing. That leaves two lines in all, one from loadSettings
        // above and one from this call.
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
    // gSettings outlives the test and still has the fov set above, so the defaults are put back
    // for the tests that follow.
    gSettings = Settings();
}

// With neither XDG_CONFIG_HOME nor HOME there is no folder of the player's:
// said once, and nothing is written anywhere (not in a shared /tmp).
TEST_F(SettingsFile, WithoutAHomeNothingIsKept)
{
    const char* home = std::getenv("HOME");
    // Copied before HOME is unset, because the pointer from getenv may not stay valid afterwards.
    const std::string savedHome = home ? home : "";
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(settingsPath(), "");
    // The shared folder may hold such a file for reasons of its own, so the test compares before
    // and after and does not demand that it be absent.
    const bool tmpHadOne = std::filesystem::exists("/tmp/quorrel/settings.ini");
    testing::internal::CaptureStdout();
    loadUserSettings();
    gSettings.fov = 75;
    saveUserSettings();
    const std::string out = testing::internal::GetCapturedStdout();
    // HOME is put back before the checks and only if it was set, since an empty HOME is not the
    // same as none.
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
    // The load and the save share this one line, though neither has a place to work on.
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
    // Entries cannot be removed from a read-only folder, and TearDown restores only the one above
    // it.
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
    // A null user removes the variable and "" sets it to nothing, two states that
    // defaultPlayerName has to treat alike. The old value is copied first, because setenv may
    // invalidate the pointer from getenv. The object needs a name: an unnamed one would restore
    // USER at the end of its own statement.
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
    // Holds no value if USER was not set, which differs from holding an empty string; the
    // destructor unsets or restores the variable accordingly.
    std::optional<std::string> saved;
};

}  // namespace

// A name line that is not 1 to 12 printable ASCII characters, or only
// spaces, is named like any bad line, and the login's name is used.
TEST_F(SettingsFile, NameLines)
{
    // The default name comes from USER in capitals, so a line that is refused with no good name
    // before it has to give TESTER.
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
        // Each bad line is tried twice: after a good name, which has to stand, and then alone,
        // where the default from the login is used.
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
    // The twelve letters are just at the limit. "x=y #1" shows that the first = ends the key and
    // that neither a later = nor a # inside the line cuts the value.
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
    // Bytes outside printable ASCII go before the cut to 12, and spaces at the ends go both before
    // and after it. "abcdefghijk lmn" is cut to eleven letters and a space, which leaves
    // ABCDEFGHIJK. If nothing remains, the name is PLAYER.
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
        // An empty USER does not give PLAYER but the name from the password database, which is
        // checked at the end of this test.
        if (*c.login) {
            const UserName user(c.login);
            EXPECT_EQ(defaultPlayerName(), c.name);
        }
    }
    struct Text {
        const char* text;
        bool name;
    };
    // validName judges the text as it stands: " A" passes with its leading space, but a text of
    // spaces alone does not.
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
        // A default Settings works out its name when it is made, so it follows USER at that
        // moment.
        EXPECT_EQ(Settings().name, playerNameFrom(entry->pw_name));
    }
}

TEST(Seeds, WhatCountsAsASeed)
{
    // 4294967295 is 2^32 - 1, the largest seed, and leading zeros are allowed.
    for (const char* good : {"0", "7", "4294967295", "0012"})
        EXPECT_TRUE(validSeed(good)) << good;
    // 4294967296 is one past the largest unsigned 32-bit number, and " 1" is refused because
    // spaces are not trimmed here.
    for (const char* bad : {"", "4294967296", "-1", "12a", " 1", "12345678901"})
        EXPECT_FALSE(validSeed(bad)) << bad;
}
