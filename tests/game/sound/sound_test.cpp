// SPDX-License-Identifier: GPL-3.0-or-later
// The level's sound effects as heard: everything the audio device plays goes
// to a WAV file through OpenAL Soft's wave writer, in real time. The level is
// stepped at the game's pace, and every moment a test judges the capture by
// is read off the capture's own clock (the device's), never a wall clock:
// loading, and a busy machine, would shift the two apart.
// Also what rounds of START and Escape while racing leave behind, with the
// audio device open as in the game.
#include "core/buildid.h"
#include "support/step_feeder.h"
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "assets/audio.h"
#include "assets/model.h"
#include "core/game.h"
#include "game/play/game.h"
#include "game/racing/race.h"
#include "game/racing/racecolours.h"
#include "game/racing/raceothers.h"
#include "game/files/settings.h"
#include "game/sound/soundeffects.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "net/peerlink.h"
#include "race/client.h"
#include "support/gl_context.h"
#include "support/wave_capture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kWindow = 0.05;  // seconds a level of the capture covers
constexpr int kW = 22, kSpace = 57, kEscape = 36;

const std::string kCapture = "/tmp/quorrel-sound-capture-" + std::to_string(getpid()) + ".wav";
// The wave writer is chosen before anything opens the audio device.
const bool kCaptureChosen = (captureAudioTo(kCapture), true);

class LevelSound : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        setenv("QUORREL_SEED", "7", 1);
        gHandler.windowHasFocus = true;
        saved = gSettings;
    }
    void TearDown() override
    {
        if (level && game.currentState() == level) {
            game.setState(nullptr);
            game.update();
            delete level;
        }
        gAudio.clear();
        gAudio.nextId = 0;
        gEffects = SoundEffects();
        gHandler.clickLanded = nullptr;
        gSettings = saved;
        unsetenv("QUORREL_SEED");
        gHandler.setCursorVisible(true);
        RendererTest::TearDown();
    }

    // A level with the player standing at the start, built before the audio
    // device opens; then the device opens (the capture's time 0) with the
    // music and the effects loaded, the music playing as a level plays it.
    void startStanding()
    {
        testing::internal::CaptureStdout();
        level = new GamePlaying();
        testing::internal::GetCapturedStdout();
        level->keyHeld = [this](int key) { return held.count(key) > 0; };
        game.setState(level);
        for (int i = 0; i < 600 && !level->grounded; ++i)
            game.update();
        for (int i = 0; i < 30; ++i)
            game.update();
        ASSERT_TRUE(level->grounded);
        openDevice();
        gAudio.play(0);
        gAudio.setVolume(0, static_cast<float>(gSettings.volume));
    }

    void openDevice()
    {
        ASSERT_EQ(gAudio.loadMusic("music.ogg"), 0);
        gEffects.load();
        ASSERT_GE(captureClock(), 0.0) << "the audio device reports no clock";
        nextStep = Clock::now();
    }

    // One step of the level, paced at 60 a second of real time (catching up
    // when late); notes on the capture's clock when the player lands.
    void step()
    {
        std::this_thread::sleep_until(nextStep);
        nextStep += std::chrono::microseconds(1000000 / 60);
        const double at = captureClock();
        game.update();
        if (!wasGrounded && level->grounded && landedAt < 0)
            landedAt = at;
        wasGrounded = level->grounded;
    }

    // Steps the level until the capture has reached `seconds`.
    void playUntil(double seconds)
    {
        for (int i = 0; i < 60 * 120 && captureClock() < seconds; ++i)
            step();
        ASSERT_GE(captureClock(), seconds);
    }

    // Closes the device (completing the capture) and returns its levels.
    std::vector<double> capture()
    {
        gAudio.clear();
        gAudio.nextId = 0;  // the next opening loads the music as 0 again, as the game does
        return windowLevels(kCapture, kWindow);
    }

    static double loudest(const std::vector<double>& levels, double from, double to)
    {
        double top = 0;
        for (size_t i = static_cast<size_t>(std::max(0.0, from / kWindow));
             i < levels.size() && static_cast<double>(i) * kWindow < to; ++i)
            top = std::max(top, levels[i]);
        return top;
    }

    static bool playing(int id)
    {
        for (const auto& entry : gAudio.sounds)
            if (entry->id == id)
                return entry->sound.getStatus() == sf::Sound::Playing;
        return false;
    }

    Game game;
    GamePlaying* level = nullptr;
    std::set<int> held;
    Clock::time_point nextStep;
    double landedAt = -1;
    bool wasGrounded = true;
    Settings saved;
};

constexpr double kSilence = 1e-4, kSound = 0.01;

}  // namespace

TEST_F(LevelSound, AJumpSoundsAsItHappensAndNothingElseDoes)
{
    gSettings.volume = 0;
    gSettings.effects = 100;
    startStanding();
    playUntil(1.5);  // standing still: no sound at all
    const double jumpedAt = captureClock();
    level->keyPressed(kSpace);
    for (int i = 0; i < 600 && landedAt < 0; ++i)
        step();
    ASSERT_GT(landedAt, jumpedAt + 0.5) << "up and down again";
    playUntil(landedAt + 1.1);  // and standing again
    const std::vector<double> levels = capture();
    ASSERT_GE(static_cast<double>(levels.size()) * kWindow, landedAt + 1.0);

    EXPECT_LT(loudest(levels, 0.1, jumpedAt - 0.1), kSilence) << "sound while standing";
    EXPECT_GT(loudest(levels, jumpedAt, jumpedAt + 0.2), kSound) << "no jump";
    EXPECT_LT(loudest(levels, jumpedAt + 0.4, landedAt - 0.1), kSilence) << "sound in the air";
    EXPECT_GT(loudest(levels, landedAt, landedAt + 0.2), kSound) << "no landing";
    EXPECT_LT(loudest(levels, landedAt + 0.5, landedAt + 1.0), kSilence) << "sound after landing";
}

// Effects at 0 play nothing the music does not: with the music on it is heard
// throughout; with the music off, jumping and walking are silent.
TEST_F(LevelSound, EffectsVolumeZeroSilencesEffectsNotTheMusic)
{
    gSettings.effects = 0;
    for (int music : {100, 0}) {
        SCOPED_TRACE("music volume " + std::to_string(music));
        gSettings.volume = music;
        landedAt = -1;
        startStanding();
        level->keyPressed(kSpace);
        playUntil(2.0);
        held = {kW};
        playUntil(3.5);
        held.clear();
        const std::vector<double> levels = capture();
        ASSERT_GE(static_cast<double>(levels.size()) * kWindow, 3.4);
        EXPECT_GT(landedAt, 0.0) << "the jump came down";
        if (music)
            EXPECT_GT(loudest(levels, 1.0, 3.4), kSound);
        else
            EXPECT_LT(loudest(levels, 0.0, 3.4), kSilence);
        game.setState(nullptr);
        game.update();
        delete level;
        level = nullptr;
    }
}

TEST_F(LevelSound, AButtonPressClicks)
{
    gSettings.effects = 100;
    game.setState(new GameTitle());
    game.update();
    openDevice();
    gEffects.clickOnButtons();
    ASSERT_TRUE(waitForCapture(0.5));
    const double pressedAt = captureClock();
    gHandler.mouseButtonEvent(500, 187, false, true);  // OPTIONS, 175-200 from the top
    gHandler.mouseButtonEvent(500, 187, false, false);
    ASSERT_TRUE(waitForCapture(pressedAt + 0.5));
    const std::vector<double> levels = capture();
    EXPECT_LT(loudest(levels, 0.1, pressedAt - 0.1), kSilence);
    EXPECT_GT(loudest(levels, pressedAt, pressedAt + 0.15), kSound);
    game.update();
    GameState* last = game.currentState();
    game.setState(nullptr);
    game.update();
    delete last;
}

// Another player's jump sounds from where its capsule is: here on the left.
// Its pictures come on the capture's clock, so its smoothing and the sound
// share the capture's time; the motion heard is timed by the steps of the
// run the pictures carry, as a game's is.
TEST_F(LevelSound, AnotherPlayersJumpSoundsFromWhereItIs)
{
    gSettings.volume = 0;
    gSettings.effects = 100;
    startStanding();
    RaceOthers others;
    gEffects.loadPositioned(1);
    // Facing -z at the start: -x is on the left.
    const glm::vec3 spot = level->eye + glm::vec3(-6.0f, 0.0f, 0.0f);
    glm::vec3 at = spot;
    float sentAt = 0.0f;
    double jumpedAt = -1.0;
    for (int i = 1; i <= 150; ++i) {  // 2.5 s: standing, up for 0.6 s, down, standing
        std::this_thread::sleep_until(nextStep);
        nextStep += std::chrono::microseconds(1000000 / 60);
        const double t = captureClock();
        if (i % 3 == 0) {
            sentAt += 0.05f;
            const float airborne = sentAt - 1.0f;
            at.y = spot.y + (airborne > 0.0f && airborne < 0.6f ? 6.0f * airborne - 10.0f * airborne * airborne : 0.0f);
            others.take({{2, at, 0.0f, 0.0f, static_cast<int32_t>(i)}}, t, sentAt);  // stamped by its run's step
        }
        others.show(*level, t);
        const auto track = others.tracks.find(2);
        if (jumpedAt < 0 && track != others.tracks.end() && playing(gEffects.jumpAt[track->second.slot]))
            jumpedAt = t;
        game.update();
    }
    ASSERT_GT(jumpedAt, 0.5) << "the other player's jump was never played";
    ASSERT_TRUE(waitForCapture(jumpedAt + 0.5));
    gAudio.clear();
    gAudio.nextId = 0;
    const std::vector<double> left = windowLevels(kCapture, kWindow, 0), right = windowLevels(kCapture, kWindow, 1);
    EXPECT_LT(loudest(left, 0.1, jumpedAt - 0.1), kSilence) << "sound while the other stood";
    const double l = loudest(left, jumpedAt, jumpedAt + 0.3), r = loudest(right, jumpedAt, jumpedAt + 0.3);
    EXPECT_GT(l, kSound) << "no jump heard";
    EXPECT_GT(l, 1.5 * r) << "the jump on the left sounds as loud on the right";
}

namespace {

// GL objects of one kind alive now: each name up to the next one handed out
// (Mesa counts upwards), and the first 65536 whatever the next one, should a
// driver hand freed names out again, asked whether it is still an object.
template <typename Gen, typename Del, typename Is>
int liveObjects(Gen gen, Del del, Is is)
{
    GLuint next = 0;
    gen(1, &next);
    del(1, &next);
    int live = 0;
    for (GLuint name = 1; name < std::max<GLuint>(next, 1u << 16); ++name)
        live += is(name) == GL_TRUE;
    return live;
}

}  // namespace

// START, frames racing a joiner that stands near the start until its capsule
// shows, Escape: each round's level takes its capsules with it, and the
// race's positioned sound sources are the same few all along. Whatever a
// round leaves behind shows on the title after it. The game hosts; the
// joiner is a race client of its own over the loopback.
TEST_F(LevelSound, RaceRoundsLeaveNothingBehind)
{
    gSettings.volume = 0;
    gSettings.effects = 100;
    openDevice();
    PeerLink link, joinerLink;
    testing::internal::CaptureStdout();
    Race race(link);
    gRace = &race;
    ASSERT_TRUE(race.start(RaceSetup{true, 0, ""}));  // any free port; no peer: the game hosts
    joinerLink.bind(0);
    race::Client joiner(joinerLink, 0x70e, "JOE");
    joiner.build = buildId();  // the hosting game's: another build is refused
    joiner.join(sf::IpAddress::LocalHost, link.socket->getLocalPort(), race.now());
    joiner.start(race.now());
    racetest::StepFeeder steps;
    steps.step.keys = 8;  // D: it walks away from the start, where our player stands
    testing::internal::GetCapturedStdout();
    const size_t sounds = gAudio.sounds.size();
    ASSERT_GT(sounds, static_cast<size_t>(kEffectCount)) << "no positioned sources loaded";

    // The joiner's side of a frame: in its round it walks from the start
    // (the host plays its steps: nothing it says of itself moves it).
    auto joinerFrame = [&] {
        const double t = race.now();
        joiner.update(t);
        steps.feed(joiner, t);
    };
    auto raceFrame = [&] {
        joinerFrame();
        race.frame();
        game.update();
        frame();
    };
    struct Left {
        size_t sounds, elements, hooks;
        int buffers, queries;
        bool operator==(const Left& o) const
        {
            return sounds == o.sounds && elements == o.elements && hooks == o.hooks && buffers == o.buffers &&
                   queries == o.queries;
        }
    };
    std::vector<Left> rounds;
    game.setState(new GameTitle());
    game.update();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        testing::internal::CaptureStdout();
        dynamic_cast<GameTitle*>(game.currentState())->buttonPressed(GameTitle::kStartId, nullptr);
        GamePlaying* playing = nullptr;
        for (int f = 0; f < 600 && !playing; ++f) {
            raceFrame();
            playing = dynamic_cast<GamePlaying*>(game.currentState());
        }
        ASSERT_NE(playing, nullptr) << "the round's level was built";
        playing->keyHeld = [](int) { return false; };
        const glm::vec4 joinerColour = raceColour(2);
        int shown = 0;
        // The joiner walks from GO on, away from where we stand: bounded by
        // frames, as many as a slow machine's countdown takes.
        for (int f = 0; f < 6000 && shown == 0; ++f) {
            raceFrame();
            shown = 0;
            for (GElement* e : playing->elements[2])
                if (auto* m = dynamic_cast<GModel*>(e); m && m->visible && m->color == joinerColour)
                    ++shown;
        }
        EXPECT_EQ(shown, 1) << "the joiner's capsule";
        playing->keyPressed(kEscape);
        game.update();  // the title again
        raceFrame();    // the level goes
        testing::internal::GetCapturedStdout();
        ASSERT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);
        size_t elements = 0;
        for (const auto& layer : gHandler.layerElements)
            elements += layer.size();
        rounds.push_back({gAudio.sounds.size(), elements, gHandler.keyHooks.size() + gHandler.mouseHooks.size(),
                          liveObjects(glGenBuffers, glDeleteBuffers, glIsBuffer),
                          liveObjects(glGenQueries, glDeleteQueries, glIsQuery)});
        const Left& now = rounds.back();
        EXPECT_EQ(now.sounds, sounds);
        if (round > 0) {
            const Left& first = rounds.front();
            EXPECT_TRUE(now == first) << "sounds " << first.sounds << " -> " << now.sounds << ", elements "
                                      << first.elements << " -> " << now.elements << ", hooks " << first.hooks
                                      << " -> " << now.hooks << ", buffers " << first.buffers << " -> "
                                      << now.buffers << ", queries " << first.queries << " -> " << now.queries;
        }
    }
    GameState* title = game.currentState();
    game.setState(nullptr);
    game.update();
    delete title;
    gRace = nullptr;
}
