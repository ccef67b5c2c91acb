// SPDX-License-Identifier: GPL-3.0-or-later
// The SERVERS screen in real frames, driven through the handler's key, wheel
// and click routing: a server on the local network and the servers a list
// holds, one row each (network and list in their own colours); the keys walk
// the rows and scroll past the last shown; Enter or a click on a row joins
// that race (with the key its list gave) and asks it for a round. The
// network is aimed at 127.0.0.1, the list is quorrel_list's service, both
// over the loopback.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/buildid.h"
#include "core/game.h"
#include "game/files/settings.h"
#include "game/racing/race.h"
#include "game/screens/servers.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "race/finding/listservice.h"
#include "race/finding_fixture.h"
#include "support/capture_out.h"
#include "support/gl_context.h"

using namespace race::finding;

namespace {

constexpr int kEnter = 58, kUp = 73, kDown = 74;
constexpr int kOnTheList = 12;  // BETA and eleven that never answer a FIND

class ServersScreen : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        gHandler.windowHasFocus = true;
        oldName = gSettings.name;
        gSettings.name = "CID";
        for (findingtest::Server* s : {&alpha, &beta}) {
            s->hosting.host.build = buildId();  // the game's: another build is refused
            s->hosting.host.scenery = {std::string(QUORREL_DATA_DIR) + "/pyramid.obj",
                                       std::string(QUORREL_DATA_DIR) + "/tower.obj"};
        }
        beta.fingerprint = net::fingerprint(beta.hosting.link.identity->publicKey());
        beta.beacon.listAt(sf::IpAddress::LocalHost, list.localPort);
        // The others listed by hand: a REGISTER, its challenge echoed.
        for (auto& s : silent) {
            s = std::make_unique<findingtest::Raw>();
            s->send(registration({0, findingtest::listingOf("QUIET")}), list.localPort);
            list.update(now);
            const Bytes c = s->received().at(0);
            s->send(registration({readChallenge(c.data(), c.size()).value(), findingtest::listingOf("QUIET")}),
                    list.localPort);
        }
        for (int i = 0; i < 3; ++i) {  // BETA's REGISTER, its challenge and its echo
            beta.update(now);
            list.update(now);
        }
        ASSERT_EQ(list.registry.size(), static_cast<size_t>(kOnTheList));
        const std::string named = "127.0.0.1:" + std::to_string(list.localPort);
        setenv("QUORREL_LIST", named.c_str(), 1);
        screen = new GameServers({{sf::IpAddress::LocalHost, alpha.port()}});
        game.setState(screen);
    }
    void TearDown() override
    {
        {
            CaptureOut quiet;
            endRace();
        }
        chooseRaceForSession("");
        unsetenv("QUORREL_LIST");
        gSettings.name = oldName;
        GameState* last = game.currentState();
        game.setState(nullptr);
        game.update();
        delete last;
        RendererTest::TearDown();
    }
    // A frame as the game runs it, the servers and the list beside it.
    void pump()
    {
        now += 0.02;
        alpha.update(now);
        beta.update(now);
        list.update(now);
        if (gRace)
            gRace->frame();
        game.update();
        frame();
    }
    // Frames until the screen shows every host.
    bool allShown()
    {
        for (int f = 0; f < 200; ++f) {
            const auto& hosts = screen->shown();
            const auto answered = std::count_if(hosts.begin(), hosts.end(), [](const auto& h) { return h.ping >= 0.0; });
            if (hosts.size() == 1 + kOnTheList && answered == 2)  // ALPHA and BETA answer FINDs
                return true;
            pump();
        }
        return false;
    }
    // The row on screen that shows a name, or -1.
    int rowOf(const std::string& name) const
    {
        for (int i = 0; i < GameServers::kRows; ++i)
            if (screen->row(i)->visible && screen->rowText(i).rfind(name + " |", 0) == 0)
                return i;
        return -1;
    }
    // Scrolls until a row shows that name (a list's hosts come in its order).
    int reveal(const std::string& name)
    {
        screen->scroll(-100);
        for (int i = 0; i < 20 && rowOf(name) < 0; ++i)
            screen->scroll(1);
        return rowOf(name);
    }
    static void key(int k)
    {
        gHandler.keyEvent(k, true);
        gHandler.keyEvent(k, false);
    }
    static int rowY(int i) { return 393 - 30 * i; }
    bool joined(const findingtest::Server& s)
    {
        for (int f = 0; f < 300; ++f) {
            if (std::count(s.hosting.lines.begin(), s.hosting.lines.end(), "player 1 (CID) joined"))
                return true;
            pump();
        }
        return false;
    }

    CaptureOut quiet;  // the links' and the race's lines
    double now = 0.0;
    findingtest::Server alpha{"ALPHA", 1}, beta{"BETA", 2};
    ListService list{0, {}};
    std::vector<std::unique_ptr<findingtest::Raw>> silent = std::vector<std::unique_ptr<findingtest::Raw>>(kOnTheList - 1);
    Game game;
    GameServers* screen = nullptr;
    std::string oldName;
};

bool near(const Rgba& p, const glm::vec3& c)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(static_cast<int>(p[static_cast<size_t>(i)]) - static_cast<int>(std::lround(c[i] * 255.0f))) > 2)
            return false;
    return true;
}

}  // namespace

// Every host gets a row: the server of the network first, in green, its
// ping measured; the listed ones in blue, each as its list entry says until
// it answers itself. The keys walk the rows; Down past the last row shown
// scrolls them, as far as there are hosts, and then goes on to BACK; the
// wheel scrolls back. Enter on a row joins its race and asks for a round.
TEST_F(ServersScreen, RowsForEveryHostWalkedByTheKeysAndEnterJoins)
{
    ASSERT_TRUE(allShown());
    EXPECT_EQ(screen->rowText(0).substr(0, 24), "ALPHA | 0/32 | WAITING |");
    EXPECT_NE(screen->rowText(0).find(" MS"), std::string::npos);
    EXPECT_EQ(screen->rowText(rowOf("QUIET")), "QUIET | 0/32 | WAITING | -");
    ASSERT_GE(reveal("BETA"), 0);
    EXPECT_EQ(screen->rowText(rowOf("BETA")).substr(0, 23), "BETA | 0/32 | WAITING |");
    EXPECT_NE(screen->rowText(rowOf("BETA")).find(" MS"), std::string::npos);
    screen->scroll(-100);
    EXPECT_EQ(screen->status(), "THE LIST 127.0.0.1:" + std::to_string(list.localPort) + " HOLDS " +
                                    std::to_string(kOnTheList));
    EXPECT_EQ(screen->range(), "1-9 OF 13");
    frame();
    // Each row's frame in its colour, left of its highlight.
    const int last = GameServers::kRows - 1, hidden = 13 - GameServers::kRows;
    EXPECT_TRUE(near(readPixel(200, rowY(0) + 12), glm::vec3(0.4f, 1.0f, 0.6f) / 1.5f));
    EXPECT_TRUE(near(readPixel(200, rowY(1) + 12), glm::vec3(0.5f, 0.75f, 1.0f) / 1.5f));
    EXPECT_TRUE(near(readPixel(200, rowY(last) + 12), glm::vec3(0.5f, 0.75f, 1.0f) / 1.5f));

    EXPECT_EQ(gHandler.keyboardFocus(), screen->row(0));
    for (int i = 0; i < last; ++i)
        key(kDown);
    EXPECT_EQ(gHandler.keyboardFocus(), screen->row(last));
    EXPECT_EQ(screen->firstShown(), 0u);
    for (int i = 0; i < hidden; ++i)
        key(kDown);
    EXPECT_EQ(gHandler.keyboardFocus(), screen->row(last)) << "the rows scrolled under the focus";
    EXPECT_EQ(screen->firstShown(), static_cast<size_t>(hidden));
    EXPECT_EQ(rowOf("ALPHA"), -1);
    key(kDown);
    EXPECT_NE(gHandler.keyboardFocus(), screen->row(last)) << "past the last host: on to BACK";
    key(kUp);
    for (int i = 0; i < hidden - 1; ++i)
        gHandler.mouseWheel(500, 250, 1);
    EXPECT_EQ(screen->firstShown(), 1u);
    for (int i = 0; i < GameServers::kRows; ++i)
        key(kUp);
    EXPECT_EQ(screen->firstShown(), 0u);
    EXPECT_EQ(gHandler.keyboardFocus(), screen->row(0));

    key(kEnter);
    ASSERT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);
    ASSERT_NE(gRace, nullptr);
    EXPECT_EQ(gRace->peer, "127.0.0.1:" + std::to_string(alpha.port()));
    EXPECT_TRUE(gRace->rounds.waiting()) << "START was pressed for us";
    EXPECT_TRUE(joined(alpha));
    EXPECT_EQ(gSettings.peer, "") << "for this run alone: the settings are as they were";
}

// A click on a listed row joins it with the key its list gave pinned.
TEST_F(ServersScreen, AClickJoinsAListedServerWithItsKey)
{
    ASSERT_TRUE(allShown());
    const int row = reveal("BETA");
    ASSERT_GE(row, 0);
    frame();
    gHandler.mouseButtonEvent(500, 499 - (rowY(row) + 12), false, true);
    gHandler.mouseButtonEvent(500, 499 - (rowY(row) + 12), false, false);
    ASSERT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);
    ASSERT_NE(gRace, nullptr);
    EXPECT_EQ(gRace->peer, "127.0.0.1:" + std::to_string(beta.port()) + "/" + beta.fingerprint);
    EXPECT_EQ(raceSetupFrom(gSettings).peer, gRace->peer);
    EXPECT_TRUE(joined(beta));
}
