// SPDX-License-Identifier: GPL-3.0-or-later
// The CONTROLS screen driven through its buttons and the handler's key
// routing: a key pressed while one is awaited binds it and reaches nothing
// else; Escape cancels the wait and only that; what changed is kept through
// OPTIONS > CONTROLS > BACK > BACK.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <SFML/Window/Keyboard.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/game.h"
#include "game/files/settings.h"
#include "game/input/bindings.h"
#include "game/input/keynames.h"
#include "game/screens/controls.h"
#include "game/screens/options.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/dropdown.h"
#include "gui/widgets/notice.h"
#include "support/files.h"

namespace {

using K = sf::Keyboard;

// Stands for what else acts on keys (fullscreen, screenshot, frame figures).
struct KeyListener : InputHook {
    void keyPressed(int key) override { heard.push_back(key); }
    std::vector<int> heard;
};

std::string capitals(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int place(Action a)
{
    return static_cast<int>(a);
}

class Controls : public testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("quorrel-controls-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        testing::internal::CaptureStdout();
        loadUserSettings();
        testing::internal::GetCapturedStdout();
        gHandler.forgetReleasedKeys([](int) { return false; });  // an earlier test's press is no repeat here
        gHandler.keyHooks.push_back(&listener);
        options = new GameOptions;
        game.setState(options);
    }
    void TearDown() override
    {
        GameState* last = game.currentState();
        game.setState(nullptr);
        game.update();
        delete last;
        gHandler.unregisterHook(&listener);
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(dir);
        gSettings = Settings();
    }

    GameControls* openControls()
    {
        options->buttonPressed(GameOptions::kControlsId, nullptr);
        game.update();
        auto* controls = dynamic_cast<GameControls*>(game.currentState());
        EXPECT_NE(controls, nullptr);
        return controls;
    }
    GameOptions* back(GameControls* controls)
    {
        controls->buttonPressed(GameControls::kBackId, nullptr);
        game.update();
        options = dynamic_cast<GameOptions*>(game.currentState());
        EXPECT_NE(options, nullptr);
        return options;
    }
    static void press(int key)
    {
        gHandler.keyEvent(key, true);
        gHandler.keyEvent(key, false);
    }
    static void click(GameControls* controls, Action a)
    {
        controls->buttonPressed(GameControls::kFirstKeyId + place(a), controls->box(a));
    }

    std::filesystem::path dir;
    Game game;
    GameOptions* options = nullptr;
    KeyListener listener;
};

}  // namespace

TEST_F(Controls, TheNextKeyBindsAndReachesNothingElse)
{
    struct Case {
        const char* what;
        Action action;
        int key;
        std::map<Action, int> after;  // the rest keep their defaults
    };
    const Case cases[] = {
        {"a free key", Action::Map, K::F5, {{Action::Map, K::F5}}},
        {"another action's key swaps", Action::Jump, K::W, {{Action::Jump, K::W}, {Action::Forward, K::Space}}},
        {"F11 binds, and goes not fullscreen", Action::Screenshot, K::F11,
         {{Action::Screenshot, K::F11}, {Action::Fullscreen, K::F12}}},
        {"Enter", Action::Restart, K::Enter, {{Action::Restart, K::Enter}}},
        {"its own key", Action::Left, K::A, {}},
    };
    GameControls* controls = openControls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        click(controls, c.action);
        EXPECT_EQ(controls->waitingFor(), c.action);
        EXPECT_EQ(controls->shown(c.action), "PRESS A KEY");
        press(c.key);
        EXPECT_EQ(controls->waitingFor(), std::nullopt);
        EXPECT_TRUE(listener.heard.empty());
        for (Action a : kActions) {
            const auto listed = c.after.find(a);
            const int expected = listed == c.after.end() ? defaultKey(a) : listed->second;
            EXPECT_EQ(boundKey(a), expected) << actionCaption(a);
            EXPECT_EQ(controls->shown(a), capitals(keyName(expected))) << actionCaption(a);
        }
        // The wait is over: the key is the others' again. Enter is the
        // menus' own: it presses the focused key box, which waits anew.
        press(c.key);
        if (c.key == K::Enter) {
            EXPECT_TRUE(controls->waitingFor().has_value());
            press(K::Escape);
            EXPECT_EQ(controls->waitingFor(), std::nullopt);
        } else {
            EXPECT_EQ(listener.heard, std::vector<int>{c.key});
        }
        listener.heard.clear();
        controls->buttonPressed(GameControls::kResetId, nullptr);
        EXPECT_EQ(gSettings.keys, defaultBindings());
        EXPECT_EQ(controls->shown(c.action), capitals(keyName(defaultKey(c.action))));
    }
}

TEST_F(Controls, EscapeCancelsTheWaitAndOnlyThat)
{
    GameControls* controls = openControls();
    click(controls, Action::Jump);
    press(K::LSystem);  // no action may have it: still waiting
    EXPECT_EQ(controls->waitingFor(), Action::Jump);
    press(K::Escape);
    EXPECT_EQ(controls->waitingFor(), std::nullopt);
    EXPECT_EQ(controls->shown(Action::Jump), "SPACE");
    game.update();
    EXPECT_EQ(game.currentState(), controls);
    EXPECT_TRUE(listener.heard.empty());

    // Clicking another box while waiting waits for that one; leaving while
    // waiting lets go of the keyboard.
    click(controls, Action::Jump);
    click(controls, Action::Map);
    EXPECT_EQ(controls->waitingFor(), Action::Map);
    EXPECT_EQ(controls->shown(Action::Jump), "SPACE");
    back(controls);
    EXPECT_EQ(gHandler.keyGrab, nullptr);
    EXPECT_EQ(gSettings.keys, defaultBindings());

    // Not waiting, Escape leaves; unchanged, nothing is written.
    controls = openControls();
    press(K::Escape);
    game.update();
    EXPECT_NE(dynamic_cast<GameOptions*>(game.currentState()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
}

TEST_F(Controls, KeptThroughOptionsControlsBackBack)
{
    options->fov->selected = "90";  // chosen, not yet kept, when CONTROLS is pressed
    GameControls* controls = openControls();
    click(controls, Action::Jump);
    press(K::J);
    options = back(controls);
    EXPECT_EQ(options->fov->getSelected(), "90");
    options->buttonPressed(GameOptions::kBackId, nullptr);
    game.update();
    EXPECT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);

    EXPECT_EQ(gSettings.fov, 90);
    EXPECT_EQ(boundKey(Action::Jump), K::J);
    const std::string file = readWholeFile(settingsPath());
    EXPECT_NE(file.find("\nfov = 90\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\nkey_jump = J\n"), std::string::npos) << file;
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadSettings(settingsPath()), gSettings);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Back from a screen, the keyboard's focus is on the button that opened it
// (not on the first button of the screen), so Enter opens it again.
TEST_F(Controls, BackFocusesTheButtonThatOpenedTheScreen)
{
    const auto focusedId = [] {
        const auto* button = dynamic_cast<const GButton*>(gHandler.keyboardFocus());
        return button ? button->id : -1;
    };
    options = back(openControls());
    EXPECT_EQ(focusedId(), GameOptions::kControlsId);
    gHandler.navigate(GNav::Press);
    game.update();
    auto* controls = dynamic_cast<GameControls*>(game.currentState());
    ASSERT_NE(controls, nullptr) << "Enter on the focus did not open the controls again";
    options = back(controls);
    options->buttonPressed(GameOptions::kBackId, nullptr);
    game.update();
    ASSERT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);
    EXPECT_EQ(focusedId(), GameTitle::kOptionsId);
}

// A change that cannot be saved is said on screen, not only on standard
// output: leaving the options or the controls after a change, with a file
// where the settings' folder should be; with a folder that takes it, nothing.
TEST_F(Controls, SettingsThatCannotBeSavedAreSaidOnScreen)
{
    GNotice notice;
    gScreenNotice = &notice;
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "a folder for the settings" : "a file in the folder's place");
        std::filesystem::remove_all(dir);
        if (!writable)
            std::ofstream(dir) << "not a folder\n";
        notice.visible = false;
        GameControls* controls = openControls();
        click(controls, Action::Jump);
        press(writable ? K::J : K::K);
        testing::internal::CaptureStdout();
        options = back(controls);
        EXPECT_EQ(notice.visible, !writable) << "after the controls";
        notice.visible = false;
        options->fov->selected = writable ? "60" : "75";
        options->buttonPressed(GameOptions::kBackId, nullptr);
        game.update();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(notice.visible, !writable) << "after the options";
        if (!writable) {
            EXPECT_EQ(notice.getText(), "SETTINGS NOT SAVED");
        }
        GameState* title = game.currentState();
        options = new GameOptions;
        game.setState(options);
        game.retired.push_back(title);
        game.update();
    }
    gScreenNotice = nullptr;
    std::filesystem::remove_all(dir);
}
