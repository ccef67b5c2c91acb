// SPDX-License-Identifier: GPL-3.0-or-later
// The RECORDS screen in real frames, driven through the handler's key and
// click routing: without a records server it says so, and DAILY builds the
// day's seed all the same; a server that cannot be reached is one line and
// the frames go on; a board's rows (the player's own marked, the
// autopilot's too) walked by the keys, and a row's ghost fetched and raced
// on its seed, its capsule and map dot drawn in its tint.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <SFML/Network/TcpListener.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/game.h"
#include "game/files/dailyseed.h"
#include "game/files/ghostfile.h"
#include "game/files/settings.h"
#include "game/play/game.h"
#include "game/play/ghostview.h"
#include "game/play/levelmap.h"
#include "game/screens/recordsscreen.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "net/ghostsignature.h"
#include "support/capture_out.h"
#include "support/files.h"
#include "support/gl_context.h"

namespace {

using Answer = RecordsClient::Answer;

constexpr int kEnter = 58, kUp = 73, kDown = 74, kEscape = 36;
constexpr unsigned kSeed = 7;  // the day's, as the answers below say

// A port of this machine nothing listens on: bound for a moment, then let go.
unsigned short closedPort()
{
    sf::TcpListener listener;
    listener.listen(sf::Socket::AnyPort, sf::IpAddress::LocalHost);
    const unsigned short port = listener.getLocalPort();
    listener.close();
    return port;
}

BoardRow rowOf(int place, const std::string& name, const std::string& time, bool autopilot = false)
{
    return {place, name, time, "run-" + name, autopilot};
}

class RecordsScreen : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        gHandler.windowHasFocus = true;
        unsetenv("QUORREL_RECORDS");
        gSettings.recordsServer.clear();
    }
    void TearDown() override
    {
        unsetenv("QUORREL_RECORDS");
        gSettings = Settings();
        GameState* last = game.currentState();
        game.setState(nullptr);
        game.update();
        delete last;
        RendererTest::TearDown();
    }
    // The screen as the title's RECORDS opens it.
    void open()
    {
        CaptureOut quiet;
        screen = new GameRecords();
        game.setState(screen);
        frame();
    }
    static void key(int k)
    {
        gHandler.keyEvent(k, true);
        gHandler.keyEvent(k, false);
    }
    // The level shown now, if one is.
    GamePlaying* shownLevel() { return dynamic_cast<GamePlaying*>(game.currentState()); }

    ScopedDataHome data;  // the player's key and the known hosts, the test's own
    Game game;
    GameRecords* screen = nullptr;
};

bool near(const Rgba& p, const glm::vec3& c)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(static_cast<int>(p[static_cast<size_t>(i)]) - static_cast<int>(std::lround(c[i] * 255.0f))) > 2)
            return false;
    return true;
}

int rowY(int i)
{
    return 380 - 26 * i;  // a row's bottom edge, in the 1000 x 500 window
}

}  // namespace

// No server named: the screen says so and how to name one, and DAILY (the
// focus, as nothing lies above it) builds the level of the day's seed.
TEST_F(RecordsScreen, WithoutAServerItSaysSoAndDailyBuildsTheDaysSeed)
{
    open();
    EXPECT_TRUE(screen->saysNoServer());
    EXPECT_EQ(screen->link(), nullptr);
    EXPECT_EQ(screen->status(), "");
    const unsigned today = dailySeed(std::time(nullptr));
    EXPECT_EQ(screen->boardLine(), "TODAY'S BOARD: SEED " + std::to_string(screen->daySeed()));
    EXPECT_TRUE(screen->daySeed() == today || screen->daySeed() == dailySeed(std::time(nullptr) - 60))
        << "a midnight passed";
    // NO RECORDS SERVER SET in white, across the middle of the box.
    int white = 0;
    for (int x = 300; x < 700; ++x)
        white += readPixel(x, 264) == Rgba{255, 255, 255, 255};
    EXPECT_GT(white, 40);
    const auto* daily = dynamic_cast<GButton*>(gHandler.keyboardFocus());
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->id, GameRecords::kDailyId);
    {
        CaptureOut quiet;
        key(kEnter);
    }
    ASSERT_NE(shownLevel(), nullptr);
    EXPECT_EQ(shownLevel()->seed, screen->daySeed());
}

// A server that does not answer is said in one line, while the frames go on.
TEST_F(RecordsScreen, AServerThatCannotBeReachedIsOneLine)
{
    const std::string named = "127.0.0.1:" + std::to_string(closedPort());
    setenv("QUORREL_RECORDS", named.c_str(), 1);
    open();
    EXPECT_FALSE(screen->saysNoServer());
    EXPECT_EQ(screen->status(), "ASKING " + named);
    CaptureOut said;
    int frames = 0;
    for (; frames < 3000 && screen->status() == "ASKING " + named; ++frames) {
        game.update();
        frame();
        sf::sleep(sf::milliseconds(5));
    }
    EXPECT_NE(screen->status(), "ASKING " + named);
    EXPECT_EQ(screen->status().find('\n'), std::string::npos);
    EXPECT_FALSE(screen->status().empty());
    EXPECT_NE(said.str().find("Records server " + named + ": "), std::string::npos) << said.str();
    EXPECT_FALSE(screen->row(0)->visible);
}

// The client's answers handed over as the frames poll them: the day's seed
// and its board, a row each (the player's own in gold and marked, the
// autopilot's in pink), walked by the keys down to DAILY; Enter fetches a
// row's run, whose failure is said in one line, and a click another's,
// which starts its seed with the run climbing beside.
TEST_F(RecordsScreen, RowsOfTheBoardWalkedAndARowsRunRaced)
{
    setenv("QUORREL_RECORDS", ("127.0.0.1:" + std::to_string(closedPort())).c_str(), 1);
    open();
    Answer daily;
    daily.kind = Answer::DailySeed;
    daily.seed = kSeed;
    screen->take(daily);
    EXPECT_EQ(screen->daySeed(), kSeed);
    EXPECT_EQ(screen->boardLine(), "TODAY'S BOARD: SEED 7");
    Answer board;
    board.kind = Answer::BoardReady;
    board.board.seed = kSeed;
    board.board.ranked = 14;
    board.board.top = {rowOf(1, "ANNA", "50.1"), rowOf(2, "PILOT", "51.9", true), rowOf(2, "BEN", "51.9")};
    board.board.yours = rowOf(14, "CID", "75.0");
    screen->take(board);
    frame();
    ASSERT_TRUE(screen->row(3)->visible);
    EXPECT_FALSE(screen->row(4)->visible);
    EXPECT_EQ(screen->rowText(0), "1 | ANNA | 0:50.1 | ");
    EXPECT_EQ(screen->rowText(1), "2 | PILOT | 0:51.9 | AUTOPILOT");
    EXPECT_EQ(screen->rowText(2), "2 | BEN | 0:51.9 | ");
    EXPECT_EQ(screen->rowText(3), "14 | CID | 1:15.0 | YOU");
    EXPECT_TRUE(screen->rowIsYours(3));
    EXPECT_NE(screen->status().find("14 RUNS RANKED"), std::string::npos) << screen->status();
    // Each row's frame in its colour, left of its highlight.
    EXPECT_TRUE(near(readPixel(200, rowY(0) + 11), glm::vec3(0.6f, 0.8f, 1.0f) / 1.5f));
    EXPECT_TRUE(near(readPixel(200, rowY(1) + 11), glm::vec3(1.0f, 0.6f, 0.8f) / 1.5f));
    EXPECT_TRUE(near(readPixel(200, rowY(3) + 11), glm::vec3(1.0f, 0.85f, 0.3f) / 1.5f));

    // A board whose top holds the player's run marks it there, with no row under it.
    board.board.yours = board.board.top[2];
    screen->take(board);
    EXPECT_TRUE(screen->rowIsYours(2));
    EXPECT_FALSE(screen->row(3)->visible);

    EXPECT_EQ(gHandler.keyboardFocus(), screen->row(0));
    key(kDown);
    key(kDown);
    EXPECT_EQ(gHandler.keyboardFocus(), screen->row(2));
    key(kDown);
    const auto* dailyButton = dynamic_cast<GButton*>(gHandler.keyboardFocus());
    ASSERT_NE(dailyButton, nullptr);
    EXPECT_EQ(dailyButton->id, GameRecords::kDailyId);
    key(kUp);
    key(kEnter);
    EXPECT_EQ(screen->status(), "FETCHING BEN'S RUN");
    Answer failed;
    failed.kind = Answer::Failed;
    failed.asked = Answer::GhostReady;
    failed.runId = "run-BEN";
    failed.message = "No ranked run has the id run-BEN";
    {
        CaptureOut said;
        screen->take(failed);
    }
    EXPECT_EQ(screen->status(), "NO RANKED RUN HAS THE ID RUN-BEN");
    EXPECT_EQ(game.currentState(), screen);

    // A click on ANNA's row fetches her run; its ghost starts the day's
    // seed, her run beside the player.
    gHandler.mouseButtonEvent(500, 499 - (rowY(0) + 11), false, true);
    gHandler.mouseButtonEvent(500, 499 - (rowY(0) + 11), false, false);
    EXPECT_EQ(screen->status(), "FETCHING ANNA'S RUN");
    Ghost run;
    run.seed = kSeed;
    run.time = "50.1";
    run.build = "test";
    run.player = "ANNA";
    run.steps.resize(300);
    for (long k = 0; k < (300 + 1) / 3 + 1; ++k)
        run.track.push_back({glm::vec3(10.0f, 20.0f, -static_cast<float>(k)), 0.0f});
    signGhost(run, net::Identity::generate());
    Answer ghost;
    ghost.kind = Answer::GhostReady;
    ghost.runId = "run-ANNA";
    ghost.ghostText = ghostText(run);
    {
        CaptureOut quiet;
        screen->take(ghost);
    }
    GamePlaying* level = shownLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->seed, kSeed);
    const Ghost* beside = level->ghostView->ghost(GhostView::kBoards);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->player, "ANNA");
    EXPECT_EQ(beside->track.size(), run.track.size());
}
