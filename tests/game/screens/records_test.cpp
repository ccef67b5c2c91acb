// SPDX-License-Identifier: GPL-3.0-or-later
// The RECORDS screen in real frames, driven through the handler's key and
// click routing: without a records server it says so, and DAILY builds the
// day's seed all the same; a server that cannot be reached is one line and
// the frames go on. Against a records server in this process (the real
// service, its store in SQLite, the runs real climbs of the day's seed,
// replayed by it): the board's rows, the player's own marked, the
// autopilot's too, walked by the keys; a row's run fetched and raced on the
// day's seed, its capsule and map dot drawn in its tint; a win submitted
// shows its place, a refusal its line, and a seed without a board is not
// submitted at all. The player's row under a full top ten, and a fetch
// that fails, from answers handed over.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <SFML/Network/TcpListener.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/buildid.h"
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
#include "game/play/hudtext.h"
#include "gui/widgets/button.h"
#include "net/ghostsignature.h"
#include "net/keyfiles.h"
#include "net/playerkey.h"
#include "race/records/recordsservice.h"
#include "support/capture_out.h"
#include "support/facing.h"
#include "support/files.h"
#include "support/gl_context.h"
#include "support/piloted_run.h"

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

constexpr std::time_t kDay = 1799000000;  // 2027-01-03, the server's today

// The day's seed's real climbs, made once: the autopilot's after 0, 120 and
// 240 still steps, unsigned.
const Ghost& runOfTheDay(long idle)
{
    static std::map<long, Ghost> made;
    if (!made.count(idle)) {
        const std::optional<Ghost> run = pilotedRun(dailySeed(kDay), idle);
        EXPECT_TRUE(run) << "the autopilot does not win the day's seed";
        made[idle] = run.value_or(Ghost());
    }
    return made[idle];
}

Ghost signedAs(Ghost run, const std::string& name, bool autopilot, const net::Identity& key)
{
    run.player = name;
    run.autopilot = autopilot;
    signGhost(run, key);
    return run;
}

std::string shownTime(const Ghost& run)
{
    return clockText(std::strtod(run.time.c_str(), nullptr));
}

// The pixel (x, y from the bottom) a world point is drawn at.
glm::ivec2 pixelOf(const glm::vec3& p)
{
    const glm::mat4 projection =
        glm::perspectiveFov(glm::radians(gHandler.fieldOfView), 1000.0f, 500.0f, 0.01f, 90000.0f);
    const glm::vec4 clip = projection * gHandler.layers[2].view * glm::vec4(p, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return glm::ivec2((ndc + 1.0f) * 0.5f * glm::vec2(1000.0f, 500.0f));
}

// A records server of this build in this process, on the loopback, its
// today kDay, and the game pointed at it; on the day's board, three
// players' runs submitted as a game submits them: ANNA's the fastest, the
// autopilot's (PILOT's key), the player's own (CID) the slowest.
class RecordsFromAServer : public RecordsScreen {
protected:
    void SetUp() override
    {
        RecordsScreen::SetUp();
        dir = std::filesystem::path(data.quorrel()) / "server";
        std::filesystem::create_directories(dir);
        records::StorePlace place;
        place.sqlitePath = (dir / "records.sqlite").string();
        service = std::make_unique<records::RecordsService>(net::Identity::generate(), place, buildId());
        service->clock = [] { return kDay; };
        std::string why;
        ASSERT_TRUE(service->start(0, why, true)) << why;
        named = "127.0.0.1:" + std::to_string(service->port());
        setenv("QUORREL_RECORDS", named.c_str(), 1);
        ASSERT_NE(playerIdentity(), nullptr);
        for (const Ghost& run : {signedAs(runOfTheDay(0), "ANNA", false, net::Identity::fromSeed({1})),
                                 signedAs(runOfTheDay(120), "PILOT", true, net::Identity::fromSeed({2})),
                                 signedAs(runOfTheDay(240), "CID", false, *playerIdentity())})
            submit(run);
    }
    void TearDown() override
    {
        RecordsScreen::TearDown();
        service.reset();
    }
    void submit(const Ghost& run)
    {
        KnownHosts known((dir / "known_hosts").string());
        RecordsClient client(named, known, std::nullopt);
        client.submit(ghostText(run));
        std::optional<Answer> answer;
        for (int i = 0; i < 12000 && !answer; ++i) {
            for (Answer& a : client.poll())
                answer = a;
            sf::sleep(sf::milliseconds(5));
        }
        ASSERT_TRUE(answer) << "no answer to " << run.player << "'s run";
        ASSERT_EQ(answer->kind, Answer::Submitted) << answer->message;
    }
    // Frames as the game runs them, until done (or a minute of them).
    bool until(const std::function<bool()>& done)
    {
        for (int i = 0; i < 12000 && !done(); ++i) {
            game.update();
            frame();
            sf::sleep(sf::milliseconds(5));
        }
        return done();
    }

    std::filesystem::path dir;
    std::unique_ptr<records::RecordsService> service;
    std::string named;
};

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
    for (; frames < 12000 && screen->status() == "ASKING " + named; ++frames) {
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

// From answers handed over, what a server of a few runs does not show: the
// player's row under the top when it is not among them (in gold), the
// autopilot's in pink, the others in blue; the walk down to DAILY; a fetch
// that fails, and a click's fetch whose ghost is of another seed, each said
// in one line, the screen staying.
TEST_F(RecordsScreen, ThePlayersRowUnderTheTopAndFetchesThatFail)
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
    EXPECT_EQ(screen->rowText(1), "2 | PILOT | 0:51.9 | AUTOPILOT");
    EXPECT_EQ(screen->rowText(2), "2 | BEN | 0:51.9 | ");
    EXPECT_EQ(screen->rowText(3), "14 | CID | 1:15.0 | YOU");
    EXPECT_TRUE(screen->rowIsYours(3));
    EXPECT_NE(screen->status().find("14 RUNS RANKED"), std::string::npos) << screen->status();
    // Each row's frame in its colour, left of its highlight.
    EXPECT_TRUE(near(readPixel(200, rowY(0) + 11), glm::vec3(0.6f, 0.8f, 1.0f) / 1.5f));
    EXPECT_TRUE(near(readPixel(200, rowY(1) + 11), glm::vec3(1.0f, 0.6f, 0.8f) / 1.5f));
    EXPECT_TRUE(near(readPixel(200, rowY(3) + 11), glm::vec3(1.0f, 0.85f, 0.3f) / 1.5f));

    // Down past the last row: DAILY.
    for (int i = 0; i < 4; ++i)
        key(kDown);
    const auto* dailyButton = dynamic_cast<GButton*>(gHandler.keyboardFocus());
    ASSERT_NE(dailyButton, nullptr);
    EXPECT_EQ(dailyButton->id, GameRecords::kDailyId);
    key(kUp);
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

    // A click on ANNA's row fetches her run; a ghost of another seed than
    // the board's is not raced.
    gHandler.mouseButtonEvent(500, 499 - (rowY(0) + 11), false, true);
    gHandler.mouseButtonEvent(500, 499 - (rowY(0) + 11), false, false);
    EXPECT_EQ(screen->status(), "FETCHING ANNA'S RUN");
    Ghost run;
    run.seed = kSeed + 1;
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
    CaptureOut said;
    screen->take(ghost);
    EXPECT_EQ(screen->status(), "ANNA'S RUN CANNOT BE RACED");
    EXPECT_NE(said.str().find("the server's ghost is of seed 8, not 7"), std::string::npos) << said.str();
    EXPECT_EQ(game.currentState(), screen);
}

// The day's board from the server, a row a run: the player's own marked
// YOU in gold, the autopilot's AUTOPILOT. The keys walk the rows; Enter on
// ANNA's fetches her run and starts the day's seed with it climbing beside
// the player: its see-through capsule where her run is, in its turquoise,
// and its dot in that colour on the map.
TEST_F(RecordsFromAServer, TheDaysBoardWalkedAndARowsRunRacedBeside)
{
    open();
    ASSERT_TRUE(until([&] { return screen->row(2)->visible; })) << screen->status();
    const unsigned day = dailySeed(kDay);
    EXPECT_EQ(screen->daySeed(), day);
    EXPECT_EQ(screen->boardLine(), "TODAY'S BOARD: SEED " + std::to_string(day));
    EXPECT_EQ(screen->rowText(0), "1 | ANNA | " + shownTime(runOfTheDay(0)) + " | ");
    EXPECT_EQ(screen->rowText(1), "2 | PILOT | " + shownTime(runOfTheDay(120)) + " | AUTOPILOT");
    EXPECT_EQ(screen->rowText(2), "3 | CID | " + shownTime(runOfTheDay(240)) + " | YOU");
    EXPECT_TRUE(screen->rowIsYours(2));
    EXPECT_FALSE(screen->row(3)->visible);
    EXPECT_EQ(screen->status(), named + ": 3 RUNS RANKED");
    frame();
    EXPECT_TRUE(near(readPixel(200, rowY(2) + 11), glm::vec3(1.0f, 0.85f, 0.3f) / 1.5f));

    EXPECT_EQ(gHandler.keyboardFocus(), screen->row(0));
    key(kDown);
    key(kDown);
    EXPECT_EQ(gHandler.keyboardFocus(), screen->row(2));
    key(kUp);
    key(kUp);
    EXPECT_EQ(gHandler.keyboardFocus(), screen->row(0));
    key(kEnter);
    EXPECT_EQ(screen->status(), "FETCHING ANNA'S RUN");
    ASSERT_TRUE(until([&] { return shownLevel() != nullptr; })) << screen->status();
    GamePlaying& level = *shownLevel();
    EXPECT_EQ(level.seed, day);
    const Ghost* beside = level.ghostView->ghost(GhostView::kBoards);
    ASSERT_NE(beside, nullptr);
    const Ghost anna = signedAs(runOfTheDay(0), "ANNA", false, net::Identity::fromSeed({1}));
    EXPECT_EQ(ghostText(*beside), ghostText(anna)) << "the run as she submitted it";

    // Standing on the start, looking where her run is two seconds in.
    level.keyHeld = [](int) { return false; };
    for (int i = 0; i < 600 && !level.grounded; ++i)
        game.update();
    const glm::vec3 there = ghostAt(anna, 2.0).position;
    ASSERT_GT(glm::distance(there, level.eye), 3.0f);
    level.heading = facing(there - level.eye);
    while (level.steps < 120)
        game.update();
    const glm::ivec2 at = pixelOf(ghostAt(anna, static_cast<double>(level.steps) / 60.0).position);
    ASSERT_TRUE(at.x > 0 && at.x < 1000 && at.y > 0 && at.y < 500) << at.x << " " << at.y;
    frame();
    const Rgba shown = readPixel(at.x, at.y);
    level.ghostView->visible = false;
    frame();
    const Rgba hidden = readPixel(at.x, at.y);
    level.ghostView->visible = true;
    const glm::vec3 with = glm::vec3(shown[0], shown[1], shown[2]) / 255.0f;
    const glm::vec3 without = glm::vec3(hidden[0], hidden[1], hidden[2]) / 255.0f;
    ASSERT_GT(glm::distance(with, without), 0.1f) << "no capsule at " << at.x << " " << at.y;
    // Blended over the opaque picture: what was added is the tint, lit.
    const glm::vec4 tint = GhostView::kTints[GhostView::kBoards];
    const glm::vec3 shade = (with - (1.0f - tint.a) * without) / tint.a / glm::vec3(tint);
    EXPECT_NEAR(shade.r, shade.g, 0.08f) << shade.r << " " << shade.g << " " << shade.b;
    EXPECT_NEAR(shade.b, shade.g, 0.08f) << shade.r << " " << shade.g << " " << shade.b;
    EXPECT_GT(shade.g, 0.2f);

    // Twenty seconds in, far from the start: her dot on the map.
    while (level.steps < 1200)
        game.update();
    level.actionPressed(Action::Map);
    frame();
    glm::vec2 corner(0.0f);
    for (const GElement* e = level.map; e; e = e->parent)
        corner += glm::vec2(e->position);
    const glm::ivec2 dot = glm::ivec2(glm::floor(corner * gHandler.uiScale)) +
                           GLevelMap::pixelOf(ghostAt(anna, static_cast<double>(level.steps) / 60.0).position,
                                              level.map->pictureSize());
    const Rgba drawn = readPixel(dot.x, dot.y);
    EXPECT_EQ(glm::u8vec4(drawn[0], drawn[1], drawn[2], 255), GLevelMap::dotColour(tint));
}

// With SUBMIT RUNS on, a win on the day's seed is sent as its signed ghost
// and the win screen shows its place under the time; a name another key
// holds there is refused, and the line says so; a win on a seed the server
// has no board for is not sent at all.
TEST_F(RecordsFromAServer, AWinIsSubmittedAndShowsItsPlaceOrTheRefusal)
{
    gSettings.submitRuns = true;
    const struct {
        const char* what;
        unsigned seed;
        const char* name;
        std::optional<std::string> line;
    } cases[] = {
        // The autopilot's run with the player's key, as fast as ANNA's: her place.
        {"the day's seed", dailySeed(kDay), "CID", "PLACE 1 OF 4"},
        {"a name another key holds", dailySeed(kDay), "ANNA",
         "THE NAME ANNA IS TAKEN ON THIS SERVER BY ANOTHER PLAYER'S KEY"},
        {"a seed without a board", 7, "CID", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gSettings.name = c.name;
        CaptureOut said;
        setenv("QUORREL_AUTOPILOT", "1", 1);
        auto* level = new GamePlaying(c.seed);
        unsetenv("QUORREL_AUTOPILOT");
        if (GameState* before = game.currentState())
            game.retired.push_back(before);
        game.setState(level);
        for (long i = 0; i < 180 * 60 && !level->won; ++i)
            game.update();
        ASSERT_TRUE(level->won);
        const std::string printed = "Records server " + named + ": ";
        ASSERT_TRUE(until([&] { return said.str().find(printed) != std::string::npos; })) << said.str();
        if (c.line) {
            ASSERT_TRUE(until([&] { return level->placeLine->visible; }));
            EXPECT_EQ(level->placeLine->getText(), *c.line);
        } else {
            EXPECT_NE(said.str().find(printed + "seed 7 has no board: the run is not submitted"), std::string::npos)
                << said.str();
            frame();
            EXPECT_FALSE(level->placeLine->visible);
        }
    }
}
