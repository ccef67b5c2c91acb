// SPDX-License-Identifier: GPL-3.0-or-later
// A racing game's screens with a real renderer: START on the title asks for
// a round and the race builds its level (the round's seed, the player held
// under the countdown, the win line left to the host's judgement); what the
// captions say; a joiner waiting on the title; a host that cannot be found
// leaves the game to play alone. The game hosts, or joins a port nobody
// answers; other players are race clients over the loopback.
#include "core/buildid.h"
#include "support/step_feeder.h"
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include <SFML/Window/Keyboard.hpp>
#include <gtest/gtest.h>

#include "core/game.h"
#include "game/play/game.h"
#include "game/play/hud.h"
#include "game/racing/race.h"
#include "assets/model.h"
#include "game/play/levelmap.h"
#include "game/play/pausemenu.h"
#include "game/racing/racecaptions.h"
#include "game/racing/racecolours.h"
#include "game/racing/racesession.h"
#include "game/screens/options.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/text.h"
#include "net/peerlink.h"
#include "race/client.h"
#include "support/gl_context.h"

namespace {

constexpr int kEscape = 36;

class RaceLevel : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        setenv("QUORREL_SEED", "7", 1);
        gHandler.windowHasFocus = true;
        oldOut = std::cout.rdbuf(lines.rdbuf());  // the race's lines, for the checks
        race = std::make_unique<Race>(link);
        gRace = race.get();
        game.setState(new GameTitle());
        game.update();
    }
    void TearDown() override
    {
        GameState* last = game.currentState();
        game.setState(nullptr);
        game.update();
        delete last;
        race.reset();
        gRace = nullptr;
        std::cout.rdbuf(oldOut);
        unsetenv("QUORREL_SEED");
        gHandler.setCursorVisible(true);
        RendererTest::TearDown();
    }

    // A frame as the game runs it: the race first, then the screen.
    void raceFrame()
    {
        race->frame();
        game.update();
        frame();
    }
    void pressStart()
    {
        auto* title = dynamic_cast<GameTitle*>(game.currentState());
        ASSERT_NE(title, nullptr);
        title->buttonPressed(GameTitle::kStartId, nullptr);
    }
    // Frames until a level is shown, at most `frames` of them.
    GamePlaying* levelWithin(int frames)
    {
        for (int f = 0; f < frames; ++f) {
            if (auto* level = dynamic_cast<GamePlaying*>(game.currentState()))
                return level;
            raceFrame();
        }
        return dynamic_cast<GamePlaying*>(game.currentState());
    }
    std::string said() const { return lines.str(); }
    static bool shows(const GText* text, const std::string& words)
    {
        return text && text->visible && text->getText() == words;
    }

    PeerLink link;
    std::unique_ptr<Race> race;
    Game game;
    std::ostringstream lines;
    std::streambuf* oldOut = nullptr;
};

}  // namespace

TEST_F(RaceLevel, StartBuildsTheRoundsLevelHeldUnderTheCountdown)
{
    ASSERT_TRUE(race->start(RaceSetup{true, 0, ""}));
    ASSERT_TRUE(race->takesStart());
    pressStart();
    EXPECT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr) << "START alone builds nothing";
    GamePlaying* level = levelWithin(10);
    ASSERT_NE(level, nullptr) << "the round's level";
    // The hosting game's rounds play the seed its player chose.
    EXPECT_EQ(level->seed, 7u);
    const std::string lines = said();
    EXPECT_NE(lines.find("round 1: seed 7\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("level seed 7\n"), std::string::npos) << lines;
    EXPECT_FALSE(level->sayWin) << "the host's judged time is said instead";
    ASSERT_TRUE(level->held);
    EXPECT_TRUE(level->held()) << "before GO";
    const GText* count = race->captions->countdownText();
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(shows(count, "3") || shows(count, "2") || shows(count, "1")) << count->getText();
    // The round runs on its host's clock: away from the window its level steps on.
    ASSERT_TRUE(level->roundClock);
    gHandler.windowHasFocus = false;
    const long steps = level->steps;
    game.update();
    gHandler.windowHasFocus = true;
    EXPECT_EQ(level->steps, steps + 1);
    EXPECT_FALSE(level->hud->paused().visible);

    // Someone joins: a line, and a caption in capitals.
    PeerLink joinerLink;
    joinerLink.bind(0);
    race::Client joiner(joinerLink, 0x70e, "JOE");
    joiner.build = buildId();  // the hosting game's: another build is refused
    joiner.join(sf::IpAddress::LocalHost, link.socket->getLocalPort(), race->now());
    for (int f = 0; f < 100 && !joiner.joined(); ++f) {
        joiner.update(race->now());
        raceFrame();
    }
    ASSERT_TRUE(joiner.joined());
    EXPECT_NE(said().find("player 2 (JOE) joined\n"), std::string::npos);
    EXPECT_TRUE(shows(race->captions->captionText(), "PLAYER 2 (JOE) JOINED"));

    // Escape: the title, out of the round (its only player: it ends at its
    // GO), no countdown left over the title.
    level->keyPressed(kEscape);
    game.update();
    raceFrame();
    ASSERT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);
    EXPECT_FALSE(race->rounds.inLevel());
    EXPECT_FALSE(count->visible);
    const auto round = race->session->round(race->now());
    ASSERT_TRUE(round) << "before its GO";
    ASSERT_EQ(round->players.size(), 1u);
    EXPECT_EQ(round->players[0].time, race::kLeftRound);
    // Its GO is on the race's clock: frames until it passes, bounded by frames.
    for (int f = 0; f < 100000 && race->session->round(race->now()); ++f) {
        raceFrame();
        sf::sleep(sf::milliseconds(1));
    }
    EXPECT_NE(said().find("round 1: everyone left\n"), std::string::npos);
    EXPECT_FALSE(race->session->round(race->now()));
}

// The pause menu over a round says the race goes on, and so it does under
// the menu's OPTIONS: the race steps its level on (frames until it has, bounded
// by frames), still in the round; BACK shows the level again, menu open.
TEST_F(RaceLevel, UnderThePauseMenusOptionsTheRoundGoesOn)
{
    ASSERT_TRUE(race->start(RaceSetup{true, 0, ""}));
    pressStart();
    GamePlaying* level = levelWithin(10);
    ASSERT_NE(level, nullptr);
    level->keyPressed(sf::Keyboard::P);
    ASSERT_TRUE(level->menuOpen());
    EXPECT_EQ(level->pauseMenu->caption(), std::string("THE RACE GOES ON"));
    level->buttonPressed(PauseMenu::kOptionsId, nullptr);
    auto* options = dynamic_cast<GameOptions*>(game.currentState());
    ASSERT_NE(options, nullptr);
    const long steps = level->steps;
    for (int f = 0; f < 100000 && level->steps < steps + 30; ++f) {
        raceFrame();
        sf::sleep(sf::milliseconds(1));
    }
    EXPECT_GE(level->steps, steps + 30);
    EXPECT_TRUE(race->rounds.inLevel());
    options->buttonPressed(GameOptions::kBackId, nullptr);
    raceFrame();
    EXPECT_EQ(game.currentState(), level);
    EXPECT_TRUE(level->menuOpen());
}

TEST_F(RaceLevel, AJoinerWaitsOnTheTitleForItsRound)
{
    // A port of ours that no game answers on.
    sf::UdpSocket silent;
    ASSERT_EQ(silent.bind(sf::Socket::AnyPort), sf::Socket::Done);
    const std::string peer = "127.0.0.1:" + std::to_string(silent.getLocalPort());
    ASSERT_TRUE(race->start(RaceSetup{true, 0, peer}));
    pressStart();
    for (int f = 0; f < 30; ++f)
        raceFrame();
    EXPECT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr) << "no level without the host's round";
    EXPECT_EQ(GameTitle::raceStatus(), "JOINING " + peer);
    // Off to the options: no longer waiting, and nothing said on their screen.
    dynamic_cast<GameTitle*>(game.currentState())->buttonPressed(GameTitle::kOptionsId, nullptr);
    raceFrame();
    EXPECT_FALSE(race->rounds.waiting());
    EXPECT_EQ(GameTitle::raceStatus(), "");
}

TEST_F(RaceLevel, AHostThatCannotBeFoundLeavesTheGameToPlayAlone)
{
    ASSERT_TRUE(race->start(RaceSetup{true, 0, "no-such-host.invalid:4000"}));
    pressStart();
    // The lookup runs away from the frames: bounded by frames, not by a clock.
    GamePlaying* level = levelWithin(100000);
    ASSERT_NE(level, nullptr) << "the START that waited builds a level alone";
    EXPECT_EQ(level->seed, 7u);
    EXPECT_TRUE(level->sayWin);
    EXPECT_FALSE(level->held && level->held());
    EXPECT_FALSE(race->takesStart());
    EXPECT_NE(said().find("Cannot find the host \"no-such-host.invalid\": "), std::string::npos);
}

// Several players start at one spot: one standing at our camera is not
// drawn around it (it would fill the view), yet it is on the map; a step
// away, its capsule shows in its colour.
TEST_F(RaceLevel, AnotherPlayerAtTheCameraIsOnTheMapNotInTheView)
{
    ASSERT_TRUE(race->start(RaceSetup{true, 0, ""}));
    pressStart();
    GamePlaying* level = levelWithin(10);
    ASSERT_NE(level, nullptr);
    level->keyHeld = [](int) { return false; };
    PeerLink joinerLink;
    joinerLink.bind(0);
    race::Client joiner(joinerLink, 0x70e, "JOE");
    joiner.build = buildId();  // the hosting game's: another build is refused
    joiner.join(sf::IpAddress::LocalHost, link.socket->getLocalPort(), race->now());
    joiner.start(race->now());
    racetest::StepFeeder steps;  // none pressed: it stands where it starts, as we do
    const glm::vec4 colour = raceColour(2);
    const auto capsules = [&] {
        int shown = 0;
        for (GElement* e : level->elements[2])
            if (auto* m = dynamic_cast<GModel*>(e); m && m->visible && m->color == colour)
                ++shown;
        return shown;
    };
    // The joiner's frames: its steps, played by the host (it starts where
    // we do, and stands there until it walks).
    const auto frames = [&](const std::function<bool()>& until) {
        for (int f = 0; f < 20000; ++f) {
            const double t = race->now();
            joiner.update(t);
            steps.feed(joiner, t);
            raceFrame();
            if (until())
                return true;
        }
        return false;
    };
    const auto dotted = [&] { return level->map->others.size() == 1 && level->map->others[0].colour == glm::u8vec4(colour * 255.0f); };
    ASSERT_TRUE(frames([&] { return dotted() && race->others.tracks.count(2) == 1; })) << "the joiner shown on the map";
    // Its pictures follow our camera: always within reach of it.
    ASSERT_TRUE(frames([&] {
        return glm::distance(race->others.shownPosition(race->others.tracks[2]), level->camera()) < 1.0f;
    }));
    EXPECT_EQ(capsules(), 0) << "drawn around the camera";
    steps.step.keys = 8;  // D: it walks aside after GO
    EXPECT_TRUE(frames([&] { return capsules() == 1; })) << "a step away it shows";
    EXPECT_TRUE(dotted());
}
