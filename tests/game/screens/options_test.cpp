// SPDX-License-Identifier: GPL-3.0-or-later
// The options screen's NAME field: what typing leaves in it, and the name
// BACK keeps; the 3D layers' quality as shown and as kept; the rows' layout.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/game.h"
#include "game/screens/options.h"
#include "game/screens/title.h"
#include "game/files/settings.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/dropdown.h"
#include "gui/widgets/text.h"
#include "gui/widgets/textfield.h"
#include "support/files.h"

namespace {

constexpr int kBackSpace = 59, kLShift = 38, kNum1 = 27, kNum3 = 29, kEscape = 36;

int letter(char c)
{
    return c - 'a';
}

struct Key {
    int code;
    bool shift = false;
};

std::vector<Key> letters(const std::string& text)
{
    std::vector<Key> keys;
    for (char c : text)
        keys.push_back({letter(c)});
    return keys;
}

class OptionsName : public testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("quorrel-options-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        testing::internal::CaptureStdout();
        loadUserSettings();  // no file yet: the defaults, and the file may be written
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(dir);
        gSettings = Settings();
    }

    // Opens the options with the given name kept, types into the NAME field,
    // and returns what the field shows; BACK then leaves the screen.
    std::string typeAndGoBack(const std::string& before, const std::vector<Key>& keys)
    {
        gSettings.name = before;
        auto* options = new GameOptions;
        game.setState(options);
        GTextField& field = *options->name;
        bool shift = false;
        field.modifierHeld = [&shift](int key) { return key == kLShift && shift; };
        field.clicked(gHandler, false, true);
        for (const Key& k : keys) {
            shift = k.shift;
            field.keyPressed(k.code);
        }
        const std::string shown = field.label.getText();
        testing::internal::CaptureStdout();
        options->buttonPressed(GameOptions::kBackId, nullptr);
        // Keys typed before the screen goes reach no field of it.
        EXPECT_EQ(gHandler.getFocusedTextField(), nullptr);
        game.update();  // the options go
        testing::internal::GetCapturedStdout();
        GameState* title = game.currentState();
        game.setState(nullptr);
        game.update();
        delete title;
        return shown;
    }

    std::filesystem::path dir;
    Game game;
};

}  // namespace

TEST_F(OptionsName, TypedInCapitalsAndKeptOnBack)
{
    const std::vector<Key> erase(3, Key{kBackSpace});
    std::vector<Key> zed = erase;
    for (const Key& k : letters("zed"))
        zed.push_back(k);
    struct Case {
        const char* name;
        std::string before;
        std::vector<Key> keys;
        std::string shown, after;
    };
    const Case cases[] = {
        {"untouched", "ANN", {}, "ANN", "ANN"},
        {"emptied: the name stays", "ANN", erase, "", "ANN"},
        {"typed in small letters", "ANN", zed, "ZED", "ZED"},
        {"with Shift", "ANN", {{letter('q'), true}, {kNum1}}, "ANNQ1", "ANNQ1"},
        {"the pound sign is no name's", "ANN", {{kNum3, true}}, "ANN", "ANN"},
        {"twelve at most", "ANN", letters("abcdefghijklm"), "ANNABCDEFGHI", "ANNABCDEFGHI"},
        // The field shows a run of spaces as one; left so, the name keeps them.
        {"spaces kept when untouched", "A  B", {}, "A B", "A  B"},
        {"and taken as shown when edited", "A  B", {{letter('c')}}, "A BC", "A BC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(typeAndGoBack(c.before, c.keys), c.shown);
        EXPECT_EQ(gSettings.name, c.after);
    }
    // The settings file holds the last name that changed.
    EXPECT_NE(readWholeFile(settingsPath()).find("\nname = A BC\n"), std::string::npos);
}

namespace {

class OptionsScreen : public OptionsName {
protected:
    GameOptions& open()
    {
        options = new GameOptions;
        game.setState(options);
        return *options;
    }
    void close()
    {
        game.setState(nullptr);
        game.update();
        delete options;
        options = nullptr;
    }
    void TearDown() override
    {
        close();
        OptionsName::TearDown();
    }
    GameOptions* options = nullptr;
};

}  // namespace

TEST_F(OptionsScreen, QualityShownAsSetAndKeptAsChosen)
{
    const struct {
        int antialiasing, renderScale;
        const char *samplesShown, *scaleShown;
    } cases[] = {
        {4, kAutoRenderScale, "4X", "AUTO"},
        {2, 100, "2X", "100 %"},
        {0, 75, "OFF", "75 %"},
        {4, 50, "4X", "50 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaleShown);
        gSettings.antialiasing = c.antialiasing;
        gSettings.renderScale = c.renderScale;
        const GameOptions& shown = open();
        EXPECT_EQ(shown.antialiasing->getSelected(), c.samplesShown);
        EXPECT_EQ(shown.renderScale->getSelected(), c.scaleShown);
        close();

        // Chosen on a screen that showed other values.
        gSettings = Settings();
        gSettings.antialiasing = c.antialiasing == 2 ? 0 : 2;
        gSettings.renderScale = c.renderScale == 75 ? 50 : 75;
        GameOptions& chosen = open();
        chosen.antialiasing->selected = c.samplesShown;
        chosen.renderScale->selected = c.scaleShown;
        EXPECT_EQ(chosen.chosen().antialiasing, c.antialiasing);
        EXPECT_EQ(chosen.chosen().renderScale, c.renderScale);
        close();
    }
}

// A driver that gives 4 for 2 (a software renderer): ANTIALIASING offers
// 4X and OFF alone, and a kept 2 shows as the 4X it draws at.
TEST_F(OptionsScreen, AntialiasingOffersOnlyTheCountsTheDriverGives)
{
    const auto kept = GameOptions::samplesGiven;
    GameOptions::samplesGiven = [](int n) { return n > 1 ? 4 : 0; };
    for (int setting : {4, 2, 0}) {
        SCOPED_TRACE(setting);
        gSettings.antialiasing = setting;
        const GameOptions& shown = open();
        EXPECT_EQ(std::vector<std::string>(shown.antialiasing->options.begin(), shown.antialiasing->options.end()),
                  (std::vector<std::string>{"4X", "OFF"}));
        EXPECT_EQ(shown.antialiasing->getSelected(), setting ? "4X" : "OFF");
        EXPECT_EQ(shown.chosen().antialiasing, setting ? 4 : 0);
        close();
    }
    GameOptions::samplesGiven = kept;
}

// Every row between the CONTROLS and BACK row and the title, none over another.
TEST_F(OptionsScreen, RowsFitBetweenTheButtonsAndTheTitle)
{
    // The window the screen is laid out for; another size only moves the whole box.
    const float keptWidth = gHandler.width, keptHeight = gHandler.height;
    gHandler.width = 1000.0f;
    gHandler.height = 500.0f;
    GameOptions& screen = open();
    gHandler.width = keptWidth;
    gHandler.height = keptHeight;
    struct Box {
        float bottom, top;
    };
    std::vector<Box> rows;
    float buttonsTop = 0.0f, titleBottom = 0.0f;
    for (GElement* e : screen.elements[3]) {
        if (dynamic_cast<GDropDown*>(e) || dynamic_cast<GTextField*>(e))
            rows.push_back({e->position.y, e->position.y + e->height});
        else if (dynamic_cast<GButton*>(e))
            buttonsTop = std::max(buttonsTop, e->position.y + e->height);
        else if (auto* text = dynamic_cast<GText*>(e); text && text->getText() == "OPTIONS")
            titleBottom = text->position.y;
    }
    ASSERT_EQ(rows.size(), 13u);
    std::sort(rows.begin(), rows.end(), [](const Box& a, const Box& b) { return a.bottom < b.bottom; });
    EXPECT_GT(rows.front().bottom, buttonsTop);
    EXPECT_LT(rows.back().top, titleBottom);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GT(rows[i].bottom, rows[i - 1].top) << "row " << i;
}

// Escape with a list open folds it, and only that; the next one leaves.
TEST_F(OptionsScreen, EscapeFirstFoldsAnOpenList)
{
    GameOptions& screen = open();
    const auto escape = [] {
        gHandler.keyEvent(kEscape, true);
        gHandler.keyEvent(kEscape, false);
    };
    screen.fov->setExpanded(true);
    escape();
    game.update();
    EXPECT_FALSE(screen.fov->expanded);
    EXPECT_EQ(gHandler.getUnfolded(), nullptr);
    ASSERT_EQ(game.currentState(), options);
    escape();
    game.update();  // the options go
    options = nullptr;
    EXPECT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);
    GameState* title = game.currentState();
    game.setState(nullptr);
    game.update();
    delete title;
}
