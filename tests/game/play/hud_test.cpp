// SPDX-License-Identifier: GPL-3.0-or-later
// The level's HUD on a built level, and the level standing still while its
// window is away: the inputs injected, the steps counted, no real time.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "core/game.h"
#include "sim/autopilot.h"
#include "sim/convert.h"
#include "game/play/game.h"
#include "game/play/goalhint.h"
#include "game/play/hud.h"
#include "gui/handler.h"
#include "gui/widgets/notice.h"
#include "gui/widgets/text.h"
#include "support/gl_context.h"
#include "support/piloted_run.h"
#include "support/play_fixture.h"

namespace {

constexpr int kW = 22;

class Hud : public PlayFixture {
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        std::filesystem::remove_all(records.parent_path());
    }
    void TearDown() override
    {
        PlayFixture::TearDown();
        std::filesystem::remove_all(records.parent_path());
    }

    const GHud& hud() const { return *level->hud; }

    const std::filesystem::path records =
        std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "quorrel" / "records.ini";
};

}  // namespace

// The timer runs with the steps, then stops at the win on the time printed
// (rounded to the tenth), not on the running time cut to it.
TEST_F(Hud, TheTimerRunsWithTheStepsAndStopsAtTheWin)
{
    start();
    step(438);
    EXPECT_EQ(hud().timer().getText(), "0:07.3");
    EXPECT_EQ(hud().seed().getText(), "SEED 7");
    EXPECT_EQ(hud().height().getText(),
              "HEIGHT " + std::to_string(static_cast<int>(std::floor(level->eye.y))) + " / 60");
    EXPECT_TRUE(hud().crosshair().visible);
    step(10);
    place(glm::vec3(20, 81, -30));
    testing::internal::CaptureStdout();
    step();  // the 449th step: 7.48 s, printed 7.5
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(level->won);
    EXPECT_NE(said.find("won after 7.5 s"), std::string::npos) << said;
    EXPECT_EQ(hud().timer().getText(), "0:07.5");
    EXPECT_EQ(level->timeText->getText(), "SEED 7 TIME 0:07.5 NEW BEST");  // one format with the timer
    // Won just under 81 (put there, it fell in the win's step) and slid back
    // down to 30: the height the run reached stays shown.
    place(glm::vec3(20, 30, -30));
    step(120);
    EXPECT_EQ(hud().timer().getText(), "0:07.5");
    EXPECT_LT(level->eye.y, 31.0f);
    EXPECT_EQ(hud().height().getText(), "HEIGHT 80 / 60");
    EXPECT_FALSE(hud().crosshair().visible);  // the win's text has the centre

    // R: from the start again, the best read afresh. The win was put at
    // the top, which its inputs alone do not do: its ghost does not replay,
    // and the records' 7.5 s is no best.
    testing::internal::CaptureStdout();
    level->keyPressed(17);
    step(60);
    const std::string again = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(level->won);
    EXPECT_EQ(hud().timer().getText(), "0:01.0");
    EXPECT_FALSE(hud().best().visible);
    EXPECT_NE(again.find("seed 7's 7.5 s is ignored: no ghost of the player's replays to it"), std::string::npos)
        << again;
    EXPECT_TRUE(hud().crosshair().visible);
}

// The best line shows the player's best on this seed as the level starts:
// the run the player's ghost replays to. A time of the records file without
// that ghost is no best (said in one line), nor is a ghost that is not the
// player's run; without either there is none.
TEST_F(Hud, TheBestLineShowsTheSeedsBestOnRecord)
{
    const std::string ghostFile = (records.parent_path() / "ghosts" / "7.ghost").string();
    const struct {
        const char* records;  // null: a folder where the file should be
        const char* ghost;    // "player's", "autopilot's", or none
        const char* line;     // empty: no best shown
        const char* said;     // a line that says why, or empty
    } cases[] = {
        {"7 = 61.9\n3 = 4.0\n", "player's", "BEST 1:01.9", ""},
        {"7 = 12.5\n3 = 4.0\n", "player's", "BEST 1:01.9",
         "seed 7's 12.5 s is ignored: the player's ghost of the seed replays to 61.9 s"},
        {"7 = 12.5\n3 = 4.0\n", nullptr, "", "seed 7's 12.5 s is ignored: no ghost of the player's replays to it"},
        {"7 = 61.9\n", "autopilot's", "", "is not the player's: it is the autopilot's run"},
        {"3 = 4.0\n", "player's", "BEST 1:01.9", ""},
        {"3 = 4.0\n", nullptr, "", ""},
        {"", nullptr, "", ""},
        {nullptr, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.records ? c.records : "a folder") + (c.ghost ? c.ghost : "no") + " ghost");
        std::filesystem::remove_all(records.parent_path());
        std::filesystem::create_directories(records.parent_path());
        if (c.records)
            std::ofstream(records) << c.records;
        else
            std::filesystem::create_directory(records);
        if (c.ghost) {
            testing::internal::CaptureStdout();
            ASSERT_TRUE(writeGhost(ghostFile, signedByThePlayer(runOfSeven(0), c.ghost[0] == 'a')));
            testing::internal::GetCapturedStdout();
        }
        start();
        testing::internal::CaptureStdout();
        step();
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(hud().best().visible, *c.line != '\0');
        if (*c.line) {
            EXPECT_EQ(hud().best().getText(), c.line);
        }
        if (*c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        game.setState(nullptr);
        game.update();
        delete level;
        level = nullptr;
    }
}

// Made-up best splits: each height first reached shows the difference for
// three game seconds, green ahead and red behind; a height with no known
// split, a height reached again, and the heights below the start show none.
// The HUDs here read a level that stands where each case puts it.
TEST_F(Hud, SplitsShowTheDifferenceToTheBestRunForThreeSeconds)
{
    start();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto at = [&](GHud& hud, float height, long steps) {
        level->eye.y = height;
        level->steps = steps;
        hud.update(*level);
        return hud.split().visible ? hud.split().getText() : std::string();
    };
    const glm::vec4 green(0.3f, 1.0f, 0.3f, 1.0f), red(1.0f, 0.3f, 0.3f, 1.0f);

    GHud climb(7);
    climb.setBestSplits({11.4, nan, 29.2, nan, nan, nan});
    EXPECT_EQ(at(climb, 2.0f, 0), "");
    EXPECT_EQ(at(climb, 10.5f, 600), "-1.4");  // 10 s, the best 11.4 s
    EXPECT_EQ(climb.split().color, green);
    EXPECT_EQ(at(climb, 11.0f, 779), "-1.4");
    EXPECT_EQ(at(climb, 11.0f, 780), "");       // three seconds on
    EXPECT_EQ(at(climb, 25.0f, 900), "");       // 20: the best's time there unknown
    EXPECT_EQ(at(climb, 30.2f, 1800), "+0.8");  // 30 s, the best 29.2 s
    EXPECT_EQ(climb.split().color, red);
    EXPECT_EQ(at(climb, 31.0f, 2100), "");
    EXPECT_EQ(at(climb, 9.0f, 2200), "");
    EXPECT_EQ(at(climb, 30.5f, 2300), "");      // 10 and 30 again: nothing new

    GHud high(7);
    high.setBestSplits({1.0, nan, nan, nan, nan, nan});
    EXPECT_EQ(at(high, 12.0f, 0), "");  // started above 10
    EXPECT_EQ(at(high, 9.0f, 60), "");
    EXPECT_EQ(at(high, 10.5f, 120), "");
}

// Away from the window, playing alone, the level stands still for as long
// as it lasts: no step counted, no time, no motion, and PAUSED over it; back,
// the player walks on from where it stood.
TEST_F(Hud, WithoutTheFocusTheLevelStandsStill)
{
    start();
    step(120);  // fallen onto the tower
    held = {kW};
    step(30);
    const long steps = level->steps;
    const glm::vec3 at = level->eye;
    const std::string time = hud().timer().getText();
    ASSERT_GT(glm::length(toGlm(level->player->getLinearVelocity())), 1.0f);  // walking
    EXPECT_FALSE(hud().paused().visible);

    gHandler.windowHasFocus = false;
    level->moveMouse(glm::vec2(300, 100));  // not the player's
    step(300);  // five seconds of frames
    EXPECT_EQ(level->steps, steps);
    EXPECT_EQ(level->eye, at);
    EXPECT_EQ(toGlm(level->player->getWorldTransform().getOrigin()), at);
    EXPECT_EQ(hud().timer().getText(), time);
    EXPECT_TRUE(hud().paused().visible);

    gHandler.windowHasFocus = true;
    step();
    EXPECT_FALSE(hud().paused().visible);
    EXPECT_EQ(level->steps, steps + 1);
    EXPECT_EQ(level->heading, glm::quat(1, 0, 0, 0));  // the motion while away turned nothing
    step(29);
    EXPECT_GT(glm::length(glm::vec2(level->eye.x - at.x, level->eye.z - at.z)), 1.5f);
}

// A race round runs on its host's clock: away from the window the level
// steps on, and the timer counts from the round's GO.
TEST_F(Hud, InARaceRoundNothingPauses)
{
    start();
    level->roundClock = [] { return -1.5; };
    step();
    EXPECT_EQ(hud().timer().getText(), "0:00.0");  // before GO
    level->roundClock = [] { return 61.25; };
    gHandler.windowHasFocus = false;
    step(10);
    EXPECT_EQ(level->steps, 11);
    EXPECT_FALSE(hud().paused().visible);
    EXPECT_EQ(hud().timer().getText(), "1:01.2");
}

// The autopilot, its level paused a while after it set off, still wins once
// the focus is back.
TEST_F(Hud, TheAutopilotWinsAfterAPause)
{
    setenv("QUORREL_SEED", "44", 1);  // won in about 50 s
    start();
    level->autopilot = std::make_unique<Autopilot>(level->sim);
    step(120);
    gHandler.windowHasFocus = false;
    step(300);
    EXPECT_EQ(level->steps, 120);
    gHandler.windowHasFocus = true;
    testing::internal::CaptureStdout();
    while (level->steps < 120 * 60 && !level->won && !level->autopilot->gaveUp())
        step();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(level->won);
}

// Every line over the level, the win's too, darkens what lies behind it: a
// pixel in each one's margin, left of its first letter, against the same
// frame without the lines.
TEST_F(Hud, EveryLineReadsOnADarkBacking)
{
    start();
    step();
    place(glm::vec3(20, 81, -30));
    testing::internal::CaptureStdout();
    step();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(level->won);
    level->hud->setPaused(true);
    level->winText->color.a = 1.0f;
    const std::vector<const GText*> lines = {&hud().timer(), &hud().seed(), &hud().height(), &hud().paused(),
                                             level->winText, level->timeText};
    const auto margins = [&] {
        frame();
        std::vector<int> sums;
        for (const GText* t : lines) {
            const Rgba p = readPixel(static_cast<int>(t->position.x - t->scale),
                                     static_cast<int>(t->position.y + 4.0f * t->scale));
            sums.push_back(p[0] + p[1] + p[2]);
        }
        return sums;
    };
    for (const GText* t : lines)
        ASSERT_TRUE(t->visible) << t->getText();
    const std::vector<int> backed = margins();
    level->hud->visible = level->winText->visible = level->timeText->visible = false;
    const std::vector<int> bare = margins();
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_GT(bare[i], 60) << lines[i]->getText();  // something to darken
        EXPECT_LE(backed[i], bare[i] * 0.45 + 3) << lines[i]->getText();
    }
}

// The splits are against the run the player's best replays to: the same
// inputs played again reach every height at the same step, level with it.
// A track made to climb sooner than its inputs do is no best to split
// against.
TEST_F(Hud, TheBestRunsOwnInputsSplitLevelWithIt)
{
    const Ghost best = signedByThePlayer(runOfSeven(0), false);
    Ghost sooner = best;
    for (size_t k = 0; k < sooner.track.size(); ++k)
        sooner.track[k] = best.track[std::min(k + 200, best.track.size() - 1)];  // ten seconds sooner
    sooner = signedByThePlayer(sooner, false);
    const struct {
        const char* name;
        const Ghost& ghost;
        std::vector<std::string> splits;
    } cases[] = {
        // Seed 7 starts above 30: splits at 40, 50 and 60.
        {"the best run", best, {"+0.0", "+0.0", "+0.0"}},
        {"its track ten seconds sooner", sooner, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(records.parent_path() / "ghosts");
        ASSERT_TRUE(writeGhost((records.parent_path() / "ghosts" / "7.ghost").string(), c.ghost));
        start();
        level->pad = nullptr;
        unsigned keys = 0;
        level->keyHeld = [&keys](int key) { return (keys >> key & 1u) != 0; };
        std::vector<std::string> splits;
        testing::internal::CaptureStdout();
        for (const GhostInputs& s : best.steps) {
            keys = s.keys;
            for (int k = 0; k < s.spacePresses; ++k)
                level->keyPressed(57);  // Space
            level->moveMouse(s.motion);
            level->moveStick(s.walk);
            const bool shown = hud().split().visible;
            step();
            if (hud().split().visible && !shown)
                splits.push_back(hud().split().getText());
        }
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(level->won);
        EXPECT_EQ(level->steps, static_cast<long>(best.steps.size()));
        EXPECT_EQ(splits, c.splits);
        stop();
    }
}

// A best time the records file cannot take is said on screen at the win.
TEST_F(Hud, ABestTimeThatCannotBeSavedIsSaidOnScreen)
{
    GNotice notice;
    gScreenNotice = &notice;
    const std::string data = std::getenv("XDG_DATA_HOME");
    const std::string blocked = data + "-not-a-folder";
    std::ofstream(blocked) << "a file where the data folder should be\n";
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    start();
    step(10);
    place(glm::vec3(20, 81, -30));
    testing::internal::CaptureStdout();
    step();
    const std::string said = testing::internal::GetCapturedStdout();
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::filesystem::remove(blocked);
    ASSERT_TRUE(level->won);
    EXPECT_NE(said.find("Best time not kept"), std::string::npos) << said;
    gScreenNotice = nullptr;
    EXPECT_TRUE(notice.visible);
    EXPECT_EQ(notice.getText(), "RECORDS NOT SAVED");
}

// A first level shows the goal and the keys until the player first walks,
// then fades them out in a game second; after that, no level of this
// install shows them, until the note in the data folder is gone.
TEST_F(Hud, TheGoalAndKeysShowOnceUntilThePlayerMoves)
{
    start();
    land();
    ASSERT_NE(level->goalHint, nullptr);
    const GGoalHint& hint = *level->goalHint;
    EXPECT_EQ(hint.getText(), goalAndKeysText());
    // White glyphs in the line's band near the bottom of the window.
    const auto whiteInBand = [&] {
        frame();
        std::vector<uint8_t> band(1000 * 20 * 4);
        glReadPixels(0, 88, 1000, 20, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
        int white = 0;
        for (size_t i = 0; i < band.size(); i += 4)
            white += band[i] == 255 && band[i + 1] == 255 && band[i + 2] == 255;
        return white;
    };
    EXPECT_GT(whiteInBand(), 300);
    step(120);
    EXPECT_TRUE(hint.visible) << "gone before the player moved";
    EXPECT_FALSE(goalHintShown());
    held = {kW};
    step();
    EXPECT_TRUE(goalHintShown());
    EXPECT_LT(hint.color.a, 1.0f);
    held.clear();
    step(GGoalHint::kFadeSteps / 2);
    EXPECT_TRUE(hint.visible);
    EXPECT_NEAR(hint.color.a, 0.5f, 0.05f);
    step(GGoalHint::kFadeSteps / 2);
    EXPECT_FALSE(hint.visible);
    EXPECT_EQ(whiteInBand(), 0);
    stop();

    start();
    EXPECT_EQ(level->goalHint, nullptr) << "shown again";
    stop();
    std::filesystem::remove(goalHintNotePath());
    start();
    EXPECT_NE(level->goalHint, nullptr);
}
