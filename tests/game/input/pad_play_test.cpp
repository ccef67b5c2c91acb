// SPDX-License-Identifier: GPL-3.0-or-later
// A pad in a level, through a fake one: the left stick walks as fast as the
// keys at most, the right stick looks, the buttons reach the level as the
// keys they stand for, and a run played with it replays from its ghost.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <SFML/Window/Keyboard.hpp>
#include <unistd.h>

#include "game/files/ghostfile.h"
#include "game/files/settings.h"
#include "game/input/padkeys.h"
#include "game/play/levelmap.h"
#include "game/screens/title.h"
#include "net/ghostsignature.h"
#include "support/fake_gamepad.h"
#include "support/play_fixture.h"

namespace {

constexpr int kW = sf::Keyboard::W, kS = sf::Keyboard::S, kSpace = sf::Keyboard::Space;

class PadPlay : public PlayFixture {
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        saved = gSettings;
        gSettings.sensitivity = 0.2f;
        gSettings.padSensitivity = 120;  // 2 degrees a step at full tilt
        gSettings.invertY = false;
        buttons.sendKey = [](int key, bool pressed) { gHandler.keyEvent(key, pressed); };
    }
    void TearDown() override
    {
        gSettings = saved;
        PlayFixture::TearDown();
    }
    void startWithPad()
    {
        start();
        level->pad = [this] { return pad.read(); };
    }
    // The pad's buttons as the game's frame passes them on, then a step.
    void padStep()
    {
        buttons.update(pad.read(), PadScreen::Level);
        step();
    }
    glm::vec2 walkVelocity() const
    {
        const btVector3 v = level->player->getLinearVelocity();
        return glm::vec2(v.x(), v.z());
    }
    float yawDegrees() const { return glm::degrees(yawOf(level->heading)); }

    FakeGamepad pad;
    PadKeys buttons;
    Settings saved;
};

}  // namespace

// Grounded, a step's walk is the velocity it sets: the stick's, alone or with
// the keys, is never more than one key's 4 m/s.
TEST_F(PadPlay, TheLeftStickWalksNoFasterThanTheKeys)
{
    startWithPad();
    land();
    struct Case {
        const char* name;
        glm::vec2 stick;
        std::set<int> keys;
        glm::vec2 velocity;  // facing -z, as at the start
    };
    const Case cases[] = {
        {"19 %: the dead zone", {0.0f, -0.19f}, {}, {0.0f, 0.0f}},
        {"21 %: a creep", {0.0f, -0.21f}, {}, {0.0f, -0.05f}},
        {"half way out of the zone, right", {0.6f, 0.0f}, {}, {2.0f, 0.0f}},
        {"full forward: W's speed", {0.0f, -1.0f}, {}, {0.0f, -4.0f}},
        {"W", {0.0f, 0.0f}, {kW}, {0.0f, -4.0f}},
        {"a square gate's corner", {1.0f, -1.0f}, {}, {2.0f * std::sqrt(2.0f), -2.0f * std::sqrt(2.0f)}},
        {"stick and W together", {0.0f, -1.0f}, {kW}, {0.0f, -4.0f}},
        {"stick against S", {0.0f, -1.0f}, {kS}, {0.0f, 0.0f}},
        {"back", {0.0f, 1.0f}, {}, {0.0f, 4.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pad.state.leftStick = c.stick;
        held = c.keys;
        step();
        ASSERT_TRUE(level->grounded);
        EXPECT_NEAR(walkVelocity().x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(walkVelocity().y, c.velocity.y, 1e-4f);
    }
}

// Over a stretch of ground, full forward on the stick walks as far as W held.
TEST_F(PadPlay, FullTiltWalksAsFarAsTheKey)
{
    startWithPad();
    land();
    const glm::vec3 from = level->eye;
    const auto walked = [&](bool stick) {
        place(from);
        step();
        const glm::vec3 at = level->eye;
        pad.state.leftStick = stick ? glm::vec2(0.0f, -1.0f) : glm::vec2(0.0f);
        held = stick ? std::set<int>{} : std::set<int>{kW};
        step(30);
        pad.state.leftStick = glm::vec2(0.0f);
        held.clear();
        return glm::length(glm::vec2(level->eye.x - at.x, level->eye.z - at.z));
    };
    const float byKey = walked(false);
    EXPECT_GT(byKey, 1.5f);
    EXPECT_NEAR(walked(true), byKey, 1e-3f);
}

// The right stick turns the view pad_sensitivity degrees a second at full
// tilt, rising from its dead zone; up looks up, unless Y is inverted.
TEST_F(PadPlay, TheRightStickLooksAtItsOwnSpeed)
{
    startWithPad();
    step(3);
    struct Case {
        const char* name;
        glm::vec2 stick;
        bool invert;
        float yaw, pitch;  // degrees in one step
    };
    const Case cases[] = {
        {"in the dead zone", {0.152f, -0.114f}, false, 0.0f, 0.0f},  // 19 % off centre
        {"full right", {1.0f, 0.0f}, false, 2.0f, 0.0f},
        {"half way out of the zone, left", {-0.6f, 0.0f}, false, -1.0f, 0.0f},
        {"full up", {0.0f, -1.0f}, false, 0.0f, -2.0f},  // a lower pitch looks up
        {"full up, inverted", {0.0f, -1.0f}, true, 0.0f, 2.0f},
        {"full down, inverted", {0.0f, 1.0f}, true, 0.0f, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSettings.invertY = c.invert;
        level->pitch = 0.0f;
        const float yaw = yawDegrees();
        pad.state.rightStick = c.stick;
        step();
        EXPECT_NEAR(yawDegrees() - yaw, c.yaw, 1e-3f);
        EXPECT_NEAR(glm::degrees(level->pitch), c.pitch, 1e-3f);
    }
    // Twice the speed setting, twice the turn; the mouse's sensitivity
    // changes how the turn is recorded, not how far it goes.
    gSettings.padSensitivity = 240;
    gSettings.sensitivity = 0.5f;
    const float yaw = yawDegrees();
    pad.state.rightStick = glm::vec2(1.0f, 0.0f);
    step();
    EXPECT_NEAR(yawDegrees() - yaw, 4.0f, 1e-3f);
    EXPECT_NEAR(level->lastInputs.motion.x, 8.0f, 1e-4f);  // 4 degrees at 0.5 a pixel
}

// Bottom face button, Back and Start reach the level as Space, M and PAUSE;
// on the title Start presses START.
TEST_F(PadPlay, ButtonsJumpShowTheMapAndLeave)
{
    startWithPad();
    land();
    pad.state.south = true;
    padStep();
    EXPECT_TRUE(level->jumping);
    EXPECT_EQ(level->lastInputs.spacePresses, 1);
    padStep();
    EXPECT_EQ(level->lastInputs.spacePresses, 0);  // held, one press
    pad.state.south = false;

    pad.state.back = true;
    padStep();
    EXPECT_TRUE(level->map->visible);
    pad.state.back = false;
    padStep();
    EXPECT_TRUE(level->map->visible);
    pad.state.back = true;
    padStep();
    EXPECT_FALSE(level->map->visible);
    pad.state.back = false;

    // Start opens the pause menu and closes it; the pad has no Escape in a
    // level: the menu's TITLE, reached with the d-pad and pressed with the
    // face button, leaves.
    const auto press = [this](bool PadState::*button, PadScreen screen, PadScreen after) {
        pad.state.*button = true;
        buttons.update(pad.read(), screen);
        pad.state.*button = false;
        buttons.update(pad.read(), after);
    };
    press(&PadState::start, PadScreen::Level, PadScreen::Paused);
    EXPECT_TRUE(level->menuOpen());
    EXPECT_FALSE(level->quitRequested);
    press(&PadState::start, PadScreen::Paused, PadScreen::Level);
    EXPECT_FALSE(level->menuOpen());
    press(&PadState::start, PadScreen::Level, PadScreen::Paused);
    for (int i = 0; i < 3; ++i)
        press(&PadState::down, PadScreen::Paused, PadScreen::Paused);
    pad.state.south = true;
    buttons.update(pad.read(), PadScreen::Paused);
    EXPECT_TRUE(level->quitRequested);
    step();  // the title comes
    level = nullptr;
    auto* title = dynamic_cast<GameTitle*>(game.currentState());
    ASSERT_NE(title, nullptr);
    buttons.pressStart = [&title] { title->buttonPressed(GameTitle::kStartId, nullptr); };
    buttons.update(pad.read(), PadScreen::Title);  // still held: no Enter on the title
    EXPECT_TRUE(game.running);
    EXPECT_EQ(game.currentState(), title);
    pad.state.south = false;
    buttons.update(pad.read(), PadScreen::Title);
    pad.state.start = true;
    testing::internal::CaptureStdout();
    buttons.update(pad.read(), PadScreen::Title);
    step();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(game.running);
    level = dynamic_cast<GamePlaying*>(game.currentState());
    ASSERT_NE(level, nullptr);  // stop() ends it
}

// Pulled out mid-walk, the pad walks no further: the next step stands still,
// though its last reading was full forward.
TEST_F(PadPlay, APadPulledOutStopsTheWalkAtOnce)
{
    startWithPad();
    land();
    pad.state.leftStick = glm::vec2(0.0f, -1.0f);
    step(5);
    EXPECT_NEAR(walkVelocity().y, -4.0f, 1e-4f);
    pad.state.connected = false;
    step();
    EXPECT_EQ(walkVelocity(), glm::vec2(0.0f));
    EXPECT_EQ(level->lastInputs.walk, glm::vec2(0.0f));
    pad.state.connected = true;  // and back in, it walks again
    step();
    EXPECT_NEAR(walkVelocity().y, -4.0f, 1e-4f);
}

// A run walked, turned and jumped with the pad (and W now and then), kept as
// a ghost file and read back, replays from the file alone bit for bit, as
// quorrel_playtest --verify replays it.
TEST_F(PadPlay, APadRunsGhostReplaysExactly)
{
    struct Step {
        glm::vec3 eye;
        glm::quat heading;
    };
    std::vector<Step> run;
    setenv("QUORREL_SEED", "3", 1);
    startWithPad();
    for (int i = 0; i < 600; ++i) {
        const float t = static_cast<float>(i) / 60.0f;
        pad.state.leftStick = glm::vec2(0.8f * std::sin(t * 1.3f), -0.3f - 0.7f * std::fabs(std::cos(t * 0.7f)));
        pad.state.rightStick = glm::vec2(0.9f * std::sin(t * 2.1f), 0.5f * std::cos(t * 1.7f));
        pad.state.south = i % 90 < 5;
        held = i % 200 < 40 ? std::set<int>{kW} : std::set<int>{};
        padStep();
        run.push_back({level->eye, level->heading});
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quorrel-padghost-" + std::to_string(getpid()) + ".ghost"))
                                 .string();
    Ghost recorded = level->ghostRecorder.ghost(3, "10.0", gSettings.sensitivity);
    recorded.player = "PAD";
    signGhost(recorded, net::Identity::fromSeed({3}));
    ASSERT_TRUE(writeGhost(path, recorded));
    stop();

    Ghost ghost;
    std::string why;
    ASSERT_EQ(loadGhost(path, ghost, 3u, why), GhostRead::Read) << why;
    std::filesystem::remove(path);
    ASSERT_EQ(ghost.steps.size(), run.size());
    int walked = 0, jumps = 0;
    for (const GhostInputs& s : ghost.steps) {
        walked += s.walk != glm::vec2(0.0f);
        jumps += s.spacePresses;
    }
    EXPECT_GT(walked, 500);
    EXPECT_GT(jumps, 3);

    start();  // no pad: the file's inputs alone
    level->pad = nullptr;
    unsigned keys = 0;
    level->keyHeld = [&keys](int key) { return (keys >> key & 1u) != 0; };
    for (size_t i = 0; i < run.size(); ++i) {
        const GhostInputs& s = ghost.steps[i];
        keys = s.keys;
        for (int k = 0; k < s.spacePresses; ++k)
            level->keyPressed(kSpace);
        level->moveMouse(s.motion);
        level->moveStick(s.walk);
        step();
        ASSERT_EQ(level->eye, run[i].eye) << "step " << i;
        ASSERT_EQ(level->heading, run[i].heading) << "step " << i;
    }
}
