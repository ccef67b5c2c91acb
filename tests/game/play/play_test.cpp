// SPDX-License-Identifier: GPL-3.0-or-later
// The play-state update on a built level, with the inputs injected: keys held
// through keyHeld, the mouse through the handler, no real time.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/game.h"
#include "sim/autopilot.h"
#include "sim/convert.h"
#include "game/world/entity.h"
#include "game/play/game.h"
#include "game/files/ghostfile.h"
#include "game/play/levelmap.h"
#include "sim/physics.h"
#include "game/play/seedcaption.h"
#include "game/files/settings.h"
#include "game/input/bindings.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/text.h"
#include "support/gl_context.h"
#include "support/capture_out.h"
#include "support/piloted_run.h"
#include "support/play_fixture.h"

namespace {

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

constexpr int kW = 22, kA = 0, kS = 18, kD = 3, kSpace = 57, kEscape = 36;

class Play : public PlayFixture {
protected:

    glm::vec3 velocity() const { return toGlm(level->player->getLinearVelocity()); }
    glm::vec2 centre() const { return glm::vec2(static_cast<int>(gHandler.width / 2), static_cast<int>(gHandler.height / 2)); }

};

}  // namespace

TEST_F(Play, JumpOnlyFromTheGroundOnePressOneImpulse)
{
    start();
    land();
    const float before = velocity().y;
    // Ten presses before the next step (a burst, or key repeat in a slow
    // frame): one take-off, one impulse.
    for (int i = 0; i < 10; ++i)
        level->keyPressed(kSpace);
    EXPECT_NEAR(velocity().y - before, 7.5f, 1e-4f);  // 450 on mass 60
    EXPECT_TRUE(level->jumping);
    step();
    EXPECT_GT(velocity().y, 5.0f);  // upward motion survives while jumping
    step(3);
    ASSERT_FALSE(level->grounded);
    const float inAir = velocity().y;
    level->keyPressed(kSpace);
    EXPECT_EQ(velocity().y, inAir);
    land();
    EXPECT_FALSE(level->jumping);
}

TEST_F(Play, GroundedWalkingSetsTheVelocity)
{
    start();
    land();
    step();
    EXPECT_EQ(velocity().x, 0.0f);  // no keys: standing still, nothing upward
    EXPECT_EQ(velocity().z, 0.0f);
    EXPECT_LE(velocity().y, 0.0f);
    held = {kW};
    step();
    EXPECT_NEAR(velocity().z, -4.0f, 1e-4f);  // facing -z at the start
    held = {kW, kD};
    step();
    EXPECT_NEAR(glm::length(glm::vec2(velocity().x, velocity().z)), 4.0f * std::sqrt(2.0f), 1e-4f);
    held = {kW, kS};
    step();
    EXPECT_NEAR(glm::length(glm::vec2(velocity().x, velocity().z)), 0.0f, 1e-4f);  // opposite keys cancel
    held = {kA};
    step();
    EXPECT_NEAR(velocity().x, -4.0f, 1e-4f);
}

// A race holds its players until GO: the mouse still turns the view, but
// W A S D and Space move nothing, and the level's steps go on; let go, the
// same keys walk and jump.
TEST_F(Play, HeldThePlayerLooksButNeitherWalksNorJumps)
{
    start();
    land();
    bool holding = true;
    level->held = [&holding] { return holding; };
    held = {kW, kA};
    step();  // what walking there was stops
    const glm::vec3 at = level->eye;
    const long steps = level->steps;
    level->keyPressed(kSpace);
    EXPECT_FALSE(level->jumping);
    EXPECT_LE(velocity().y, 0.0f);
    level->moveMouse(glm::vec2(200, 0));
    step(30);
    EXPECT_NEAR(glm::length(glm::vec2(level->eye.x - at.x, level->eye.z - at.z)), 0.0f, 1e-3f);
    EXPECT_NEAR(level->eye.y, at.y, 1e-2f);
    EXPECT_TRUE(level->grounded);
    EXPECT_NE(level->heading, glm::quat(1, 0, 0, 0));  // looked to the right
    EXPECT_EQ(level->steps, steps + 30);
    EXPECT_EQ(level->lastInputs.keys, 0u);  // held keys reached nothing

    holding = false;
    step(30);
    EXPECT_GT(glm::length(glm::vec2(level->eye.x - at.x, level->eye.z - at.z)), 2.0f);  // half a second's walk
    EXPECT_NE(level->lastInputs.keys, 0u);
    ASSERT_TRUE(level->grounded);
    level->keyPressed(kSpace);
    EXPECT_TRUE(level->jumping);
}

TEST_F(Play, InTheAirOnlyASteeringForce)
{
    start();
    step();
    place(glm::vec3(0, 150, 0));
    held = {kS};
    step();
    ASSERT_FALSE(level->grounded);
    // The force stays on the body until the next step: 60 times the walking vector.
    EXPECT_EQ(toGlm(level->player->getTotalForce()), glm::vec3(0, 0, 240));
    EXPECT_EQ(velocity().x, 0.0f);
}

TEST_F(Play, MouseLookTurnsAndStopsAtTheVertical)
{
    start();
    step();  // the first step takes no delta, whatever the mouse did
    EXPECT_EQ(level->pitch, 0.0f);
    // 450 pixels to the right at 0.2 degrees a pixel: a quarter turn to the right.
    gHandler.setMousePosition(glm::ivec2(centre()) + glm::ivec2(450, 0));
    step();
    const glm::mat4& view = gHandler.layers[2].view;
    const glm::vec3 e = level->eye + glm::vec3(0, 0.5f, 0);
    const glm::vec4 right = view * glm::vec4(e + glm::vec3(1, 0, 0), 1);
    EXPECT_NEAR(right.x, 0.0f, 1e-3f);
    EXPECT_NEAR(right.z, -1.0f, 1e-3f);  // straight ahead now
    // Far up (farther than the screen lets the pointer go: as motion): the
    // pitch stops at exactly 90 degrees, looking straight up.
    level->moveMouse(glm::vec2(0, 2000));
    step();
    EXPECT_EQ(level->pitch, -glm::radians(90.0f));
    const glm::vec3 e2 = level->eye + glm::vec3(0, 0.5f, 0);
    const glm::vec4 up = gHandler.layers[2].view * glm::vec4(e2 + glm::vec3(0, 1, 0), 1);
    EXPECT_NEAR(up.z, -1.0f, 1e-3f);
    level->moveMouse(glm::vec2(0, -5000));
    step();
    EXPECT_EQ(level->pitch, glm::radians(90.0f));
    // The camera: pitch after yaw, at the eye half a unit above the body's centre.
    const glm::mat4 expected = glm::mat4_cast(eulerToQuat(glm::vec3(level->pitch, 0, 0)) * level->heading) *
                               glm::translate(glm::mat4(1.0f), -(level->eye + glm::vec3(0, 0.5f, 0)));
    EXPECT_EQ(gHandler.layers[2].view, expected);
}

// The view turns by the pointer's motion from where the last step left it,
// read when the step runs; one that strayed far is put back to the centre
// right after the step read it, and that move is never read as motion. The
// window's own events are not waited for.
TEST_F(Play, ThePointersMotionTurnsOnceAndItsReturnNever)
{
    start();
    step(2);
    const float turn = glm::radians(0.2f);  // a pixel at the default sensitivity
    const auto moveBy = [&](int dx) {
        const glm::ivec2 at = gHandler.pointerInWindow();
        sf::Mouse::setPosition(sf::Vector2i(at.x + dx, static_cast<int>(gHandler.height) - at.y), testWindow());
    };
    ASSERT_EQ(glm::vec2(gHandler.pointerInWindow()), centre());
    const float yaw = yawOf(level->heading);
    moveBy(60);  // near the centre: left there
    step();
    EXPECT_NEAR(yawOf(level->heading) - yaw, 60 * turn, 1e-4f);
    EXPECT_EQ(glm::vec2(gHandler.pointerInWindow()), centre() + glm::vec2(60, 0));
    moveBy(240);  // strayed: back to the centre
    step();
    EXPECT_NEAR(yawOf(level->heading) - yaw, 300 * turn, 1e-4f);
    EXPECT_EQ(glm::vec2(gHandler.pointerInWindow()), centre());
    const glm::quat turned = level->heading;
    step(5);
    EXPECT_EQ(level->heading, turned) << "the return to the centre was read as motion";
    moveBy(-30);
    step();
    EXPECT_NEAR(yawOf(level->heading) - yaw, 270 * turn, 1e-4f);
}

// A window that moves or changes size (F11) under a still pointer moves the
// pointer against the window, and in whatever order and at whatever frames
// the move, the new size and the pointer's events arrive, no turn comes of
// it: the pointer is read on the screen. Right after, the mouse turns the
// view again, with no steps to wait.
TEST_F(Play, AWindowThatMovesOrChangesSizeDoesNotTurnTheView)
{
    constexpr int kF11 = 95;
    start();
    step(2);
    const glm::quat heading = level->heading;
    const float pitch = level->pitch;
    sf::Window& window = testWindow();
    const sf::Vector2i home = window.getPosition();
    const float width = gHandler.width, height = gHandler.height;
    const auto still = [&](const char* when) {
        EXPECT_EQ(level->pitch, pitch) << when;
        EXPECT_EQ(level->heading, heading) << when;
    };
    // F11 pressed, and the window moves many frames later (a busy machine,
    // a slow window manager): the pointer strays, and is put back to the centre.
    level->keyPressed(kF11);
    step(20);
    window.setPosition(home + sf::Vector2i(230, 170));
    gHandler.updateMousePosition();  // the pointer's events, as the next frame starts
    step();
    still("after a late move");
    // The new size told before the window moves back, a step apart, the
    // pointer's events between them: the same pointer reads 300 higher against it.
    gHandler.resize(static_cast<int>(width), static_cast<int>(height) + 300);
    step();
    gHandler.updateMousePosition();
    step();
    still("after a new size");
    window.setPosition(home + sf::Vector2i(-60, 40));
    step();
    still("after a move at the new size");
    gHandler.updateMousePosition();
    gHandler.resize(static_cast<int>(width), static_cast<int>(height));
    window.setPosition(home);
    step(3);
    still("back where it was");

    const float yaw = yawOf(level->heading);
    const glm::ivec2 at = gHandler.pointerInWindow();
    sf::Mouse::setPosition(sf::Vector2i(at.x + 60, static_cast<int>(gHandler.height) - at.y), window);
    step();
    EXPECT_NEAR(yawOf(level->heading) - yaw, glm::radians(0.2f) * 60, 1e-4f);
}

TEST_F(Play, WinBlinksAndStays)
{
    start();
    step();
    place(glm::vec3(20, 61, -30) + glm::vec3(0, 20, 0));
    step();
    ASSERT_TRUE(level->won);
    EXPECT_TRUE(level->winText->visible);
    EXPECT_FLOAT_EQ(level->winTimer, 1.0f / 60.0f);  // started at 0 and advanced in the same step
    place(glm::vec3(20, 10, -30));  // far below 60: nothing changes
    step(13);
    level->winText->setText("STALE");  // whatever shows now is replaced in the dark moment
    step();
    EXPECT_TRUE(level->won);
    EXPECT_NEAR(level->winTimer, 0.25f, 1e-4f);
    EXPECT_LE(level->winText->color.a, 0.01f);  // fully faded at 0.25 s: re-rolled now
    EXPECT_NE(level->winText->getText(), "STALE");
    // Laid out for its new words: its ink centred across the window.
    EXPECT_FLOAT_EQ(level->winText->position.x,
                    std::floor(500.0f - (level->winText->width - level->winText->drawnScale()) / 2));
    step(15);
    EXPECT_NEAR(level->winTimer, 0.5f, 1e-4f);
    EXPECT_GE(level->winText->color.a, 0.99f);
    EXPECT_EQ(level->winText->color.r, 1.0f);
}

TEST(WinText, EveryMessageCanBeDrawnAndTheyGetRare)
{
    std::srand(1);
    std::map<std::string, int> early, late;
    for (int i = 0; i < 40000; ++i) {
        ++early[rollWinText(1.0f)];
        ++late[rollWinText(25.0f)];
    }
    for (const char* m : winMessages)
        EXPECT_GT(early[m], 0) << m;
    EXPECT_NEAR(early["YOU WIN"] / 40000.0, 0.95, 0.01);
    EXPECT_NEAR(late["YOU WIN"] / 40000.0, 1.0 - 0.05 * 0.07, 0.002);
    EXPECT_EQ(early.size(), 12u);
}

TEST_F(Play, EscapeStepsOnceMoreThenTheTitleComes)
{
    start();
    step();
    place(glm::vec3(0, 150, 0));
    level->keyPressed(kEscape);
    const glm::mat4 viewBefore = gHandler.layers[2].view;
    step();
    // The physics stepped and the camera followed: it now sits lower than 150.5.
    const glm::vec4 camera = glm::inverse(gHandler.layers[2].view) * glm::vec4(0, 0, 0, 1);
    EXPECT_LT(camera.y, 150.5f);
    EXPECT_GT(camera.y, 149.0f);
    EXPECT_NE(gHandler.layers[2].view, viewBefore);
    EXPECT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);
    EXPECT_FALSE(gHandler.cursorHidden);
    // The game deleted the level at the end of that update.
    EXPECT_TRUE(game.retired.empty());
    EXPECT_EQ(gPlayState, nullptr);
    level = nullptr;
    GameState* title = game.currentState();
    game.setState(nullptr);
    game.update();
    delete title;
}

TEST_F(Play, WithoutFocusKeysAndMouseAreNotThePlayers)
{
    start();
    land();
    gHandler.windowHasFocus = false;
    held = {kW, kD};
    const glm::ivec2 mouse = gHandler.getMousePosition();
    gHandler.setMousePosition(mouse + glm::ivec2(300, 100));  // ignored without the focus
    level->moveMouse(glm::vec2(300, 100));  // motion as it reaches the step
    step(5);
    EXPECT_EQ(velocity().x, 0.0f);
    EXPECT_EQ(velocity().z, 0.0f);
    EXPECT_EQ(gHandler.getMousePosition(), mouse);
    EXPECT_EQ(level->heading, glm::quat(1, 0, 0, 0));
    // Focus back, the pointer elsewhere: the first step takes no delta.
    gHandler.windowHasFocus = true;
    gHandler.setMousePosition(mouse + glm::ivec2(300, 100));
    held.clear();
    step();
    EXPECT_EQ(level->heading, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(level->pitch, 0.0f);
    // With the focus, the same motion turns the view: the seam is live.
    level->moveMouse(glm::vec2(300, 100));
    step();
    EXPECT_NE(level->heading, glm::quat(1, 0, 0, 0));
    EXPECT_NE(level->pitch, 0.0f);
}

// Rounding in the heading after hours of mouse motion must not shrink the
// view or the walking speed: every turn leaves a unit quaternion.
TEST_F(Play, TheHeadingStaysAUnitQuaternion)
{
    start();
    land();
    level->heading = glm::quat(0.9f, 0.0f, 0.0f, 0.0f);  // as if it had drifted
    level->moveMouse(glm::vec2(3, 0));
    held = {kW};
    step();
    EXPECT_NEAR(glm::length(level->heading), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::length(glm::vec2(velocity().x, velocity().z)), 4.0f, 1e-4f);
}

// Nothing in play takes a click, so a click runs no picking pass (a whole
// redraw); the mouse hooks still hear it. The title's buttons still pick.
TEST_F(Play, ClicksInPlayRunNoPickingPass)
{
    start();
    step();
    const long before = gHandler.pickingPasses;
    gHandler.mouseButtonEvent(500, 250, false, true);
    EXPECT_EQ(gHandler.pickingPasses, before);
    level->keyPressed(kEscape);
    step();
    level = nullptr;
    ASSERT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);
    gHandler.mouseButtonEvent(10, 10, false, true);
    EXPECT_EQ(gHandler.pickingPasses, before + 1);
    GameState* title = game.currentState();
    game.setState(nullptr);
    game.update();
    delete title;
}

TEST_F(Play, DroppedFromTheWallsHeightThePlayerLandsOnTheSurface)
{
    for (const char* seed : {"3", "7", "11"}) {
        setenv("QUORREL_SEED", seed, 1);
        start();
        step();
        std::srand(std::atoi(seed));
        for (int k = 0; k < 7; ++k) {
            const glm::vec2 xz(static_cast<float>(std::rand() % 440 - 220), static_cast<float>(std::rand() % 440 - 220));
            place(glm::vec3(xz.x, 190, xz.y));
            step(420);  // 6 s of fall, then some rest
            const glm::vec3 p = level->eye;
            // The capsule's bottom (1.4 below its centre) on the surface under
            // it, found by a ray that ignores the player.
            const btVector3 from(p.x, 300, p.z), to(p.x, -300, p.z);
            ClosestIgnoreRay down(level->player, from, to);
            level->world->rayTest(from, to, down);
            ASSERT_TRUE(down.hasHit()) << "fell out of the world at " << p.x << ", " << p.z;
            const float bottom = p.y - 1.4f, surface = down.m_hitPointWorld.y();
            // Not sunk in (a hard landing may leave it a little in: the rule that
            // removes upward motion also takes the solver's push-out); resting
            // on it (a slope lifts the bottom a little).
            EXPECT_GT(bottom, surface - 0.25f) << "seed " << seed << " at " << xz.x << ", " << xz.y;
            EXPECT_LT(bottom, surface + 0.5f) << "seed " << seed << " at " << xz.x << ", " << xz.y;
            EXPECT_LT(std::fabs(velocity().y), 5.0f) << "still falling";
        }
        game.setState(nullptr);
        game.update();
        delete level;
        level = nullptr;
    }
}

// START, a drawn frame, then Escape, a hundred times in one process. A level
// holds about 19 MiB of buffers and 20 MiB of terrain triangles: were either
// kept, 95 more cycles would add gigabytes. What still grows (about a third
// of a MiB a cycle) is inside the software GL driver, below its draw calls.
// (LeakSanitizer checks the sanitizer build, whose allocator holds freed
// memory back on purpose.)
TEST_F(Play, HundredStartEscapeCycles)
{
    auto* title = new GameTitle;
    game.setState(title);
    testing::internal::CaptureStdout();
    [[maybe_unused]] double afterFifth = 0.0;  // the check is left out under the sanitizers
    for (int i = 0; i < 100; ++i) {
        auto* current = dynamic_cast<GameTitle*>(game.currentState());
        ASSERT_NE(current, nullptr);
        current->buttonPressed(GameTitle::kStartId, nullptr);
        game.update();  // the title goes; the level's first step
        auto* playing = dynamic_cast<GamePlaying*>(game.currentState());
        ASSERT_NE(playing, nullptr);
        frame();  // uploads the level's buffers
        playing->keyPressed(kEscape);
        game.update();  // the level goes
        if (i == 4)
            afterFifth = residentMiB();
    }
    testing::internal::GetCapturedStdout();
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(residentMiB(), afterFifth + 80.0) << "after the fifth cycle " << afterFifth << " MiB";
#endif
    GameState* last = game.currentState();
    game.setState(nullptr);
    game.update();
    delete last;
    EXPECT_EQ(gPlayState, nullptr);
}

// A trap the autopilot found on seed 57 climbing tower 5's stair: at its
// corner the capsule came to rest on a step's edge. Its only contact was the
// edge (normal towards the player about 36 degrees from up) and the probe's
// ray met the riser, so the player was neither grounded (no walking, no
// jump) nor falling, and hung there for ever (from 80 s on, at -114, 28, 98).
// The same climb replayed: the player never hangs in the air at rest.
TEST_F(Play, TheStairEdgeOfTower5OnSeed57HoldsNoOne)
{
    // The level without the pyramid, so the autopilot takes the towers.
    const std::string data = std::filesystem::current_path().string();
    const std::string dir = "/tmp/quorrel-no-pyramid";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(data + "/tower.obj", dir + "/tower.obj",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("QUORREL_SEED", "57", 1);
    testing::internal::CaptureStderr();
    start();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(chdir(data.c_str()), 0);
    std::filesystem::remove_all(dir);
    level->autopilot = std::make_unique<Autopilot>(level->sim);
    ASSERT_TRUE(level->autopilot->keepOnly("tower 5"));
    int hanging = 0, longest = 0;
    glm::vec3 where(0.0f);
    while (level->steps < 90 * 60 && !level->won && !level->autopilot->gaveUp()) {
        step();
        const bool atRest = glm::length(velocity()) < 0.05f;
        hanging = !level->grounded && atRest ? hanging + 1 : 0;
        if (hanging > longest) {
            longest = hanging;
            where = level->eye;
        }
    }
    EXPECT_LT(longest, 60) << "hung in the air at rest at " << where.x << " " << where.y << " " << where.z;
}

// The autopilot plays with a player's inputs only: the inputs it gave, step
// by step, replayed alone on the same level reach the same positions, bit for bit.
TEST_F(Play, RecordedInputsAloneReplayTheAutopilotsRun)
{
    struct Step {
        GamePlaying::StepInputs inputs;
        glm::vec3 eye;
        glm::quat heading;
    };
    std::vector<Step> run;
    setenv("QUORREL_SEED", "3", 1);  // seed 7 starts above the winning height
    start();
    level->autopilot = std::make_unique<Autopilot>(level->sim);
    while (level->steps < 120 * 60 && !level->won) {  // to its winning jump at the summit
        step();
        run.push_back({level->lastInputs, level->eye, level->heading});
    }
    ASSERT_TRUE(level->won);
    int jumps = 0;
    for (const Step& s : run)
        jumps += s.inputs.spacePresses;
    ASSERT_GT(jumps, 0);  // the run has jumps, walking and turning to replay
    game.setState(nullptr);
    game.update();
    delete level;

    start();
    unsigned keys = 0;
    level->keyHeld = [&keys](int key) { return (keys >> key & 1u) != 0; };
    for (size_t i = 0; i < run.size(); ++i) {
        const Step& s = run[i];
        keys = s.inputs.keys;
        for (int k = 0; k < s.inputs.spacePresses; ++k)
            level->keyPressed(kSpace);
        level->moveMouse(s.inputs.motion);
        step();
        ASSERT_EQ(level->eye, s.eye) << "step " << i;
        ASSERT_EQ(level->heading, s.heading) << "step " << i;
    }
}

// R puts the level back to its start in place: after it, the same inputs play
// exactly as they did after START (the player, its heading and the loose box,
// step by step), with the clock at zero; a race's level ignores it.
TEST_F(Play, RestartPlaysLikeAFreshStart)
{
    constexpr int kR = 17;
    struct Step {
        GamePlaying::StepInputs inputs;
        glm::vec3 eye, box;
        glm::quat heading;
    };
    setenv("QUORREL_SEED", "3", 1);
    start();
    const glm::vec3 boxAtStart = level->box->position;
    level->autopilot = std::make_unique<Autopilot>(level->sim);
    std::vector<Step> run;
    for (int i = 0; i < 900; ++i) {  // walking, turning and jumping up the first stairs
        step();
        run.push_back({level->lastInputs, level->eye, level->box->position, level->heading});
    }
    level->autopilot.reset();
    level->keyHeld = [this](int key) { return held.count(key) > 0; };  // the autopilot's went with it
    held = {kW};  // somewhere else first, the box knocked about by nothing in particular
    level->keyPressed(kSpace);
    step(120);
    held.clear();

    level->keyPressed(kR);
    EXPECT_EQ(level->steps, 0);
    EXPECT_FALSE(level->won);
    EXPECT_EQ(level->box->position, boxAtStart);
    EXPECT_EQ(level->pitch, 0.0f);

    unsigned keys = 0;
    level->keyHeld = [&keys](int key) { return (keys >> key & 1u) != 0; };
    for (size_t i = 0; i < run.size(); ++i) {
        const Step& s = run[i];
        keys = s.inputs.keys;
        for (int k = 0; k < s.inputs.spacePresses; ++k)
            level->keyPressed(kSpace);
        level->moveMouse(s.inputs.motion);
        step();
        ASSERT_EQ(level->eye, s.eye) << "step " << i;
        ASSERT_EQ(level->heading, s.heading) << "step " << i;
        ASSERT_EQ(level->box->position, s.box) << "step " << i;
    }

    level->mayRestart = false;  // as a race round's level is
    level->keyPressed(kR);
    EXPECT_EQ(level->steps, static_cast<long>(run.size()));
    EXPECT_EQ(level->eye, run.back().eye);
}

// A win keeps its time as the seed's best when it is one, and says so under
// the win text; a slower win shows the best so far; a faster one replaces it.
// The best so far is a run that replays, never a time the files claim.
TEST_F(Play, WinsKeepTheBestTimePerSeed)
{
    const std::string records = std::string(std::getenv("XDG_DATA_HOME")) + "/quorrel/records.ini";
    std::filesystem::remove(records);
    std::string said;
    const auto winAfter = [&](int steps) {
        CaptureOut out;
        start();
        step(steps);
        place(glm::vec3(20, 81, -30));
        step();
        said = out.str();
        EXPECT_TRUE(level->won);
        EXPECT_TRUE(level->timeText->visible);
        const std::string shown = level->timeText->getText();
        game.setState(nullptr);
        game.update();
        delete level;
        level = nullptr;
        return shown;
    };
    const auto kept = [&] {
        std::ifstream in(records);
        std::string line;
        std::getline(in, line);
        return line;
    };
    // The best run is kept as the seed's ghost, every step of it.
    const std::string ghostFile = std::string(std::getenv("XDG_DATA_HOME")) + "/quorrel/ghosts/7.ghost";
    const auto ghost = [&] {
        Ghost g;
        EXPECT_EQ(readGhost(ghostFile, g, 7u), GhostRead::Read);
        return g.time + " " + std::to_string(g.steps.size());
    };
    // The best is the player's run that replays: seed 7 climbed in 61.9 s.
    ASSERT_TRUE(writeGhost(ghostFile, signedByThePlayer(runOfSeven(0), false)));
    std::ofstream(records) << "7 = 61.9\n";
    EXPECT_EQ(winAfter(3899), "SEED 7 TIME 1:05.0 BEST 1:01.9");  // 3900 steps: the win's own step included
    EXPECT_EQ(kept(), "7 = 61.9");
    EXPECT_EQ(ghost(), "61.9 " + std::to_string(runOfSeven(0).steps.size()));
    EXPECT_EQ(winAfter(599), "SEED 7 TIME 0:10.0 NEW BEST");
    EXPECT_EQ(kept(), "7 = 10.0");
    EXPECT_EQ(ghost(), "10.0 600");
    // That run was put at the top, which its inputs alone do not do: it
    // proves nothing, and its time is no best. A slower win is.
    EXPECT_EQ(winAfter(899), "SEED 7 TIME 0:15.0 NEW BEST");
    EXPECT_NE(said.find("seed 7's 10.0 s is ignored: no ghost of the player's replays to it (\"" + ghostFile +
                        "\" is refused: "),
              std::string::npos)
        << said;
    EXPECT_EQ(kept(), "7 = 15.0");
    EXPECT_EQ(ghost(), "15.0 900");
    std::filesystem::remove(ghostFile);
}

// The pointer's own motion is part of what the step records: fed in alone
// on the same level, it turns the view the same, bit for bit.
TEST_F(Play, ThePointersMotionIsRecordedAsMotion)
{
    start();
    step();
    gHandler.setMousePosition(glm::ivec2(centre()) + glm::ivec2(37, -11));
    level->moveMouse(glm::vec2(5.5f, 0.0f));
    step();
    const GamePlaying::StepInputs recorded = level->lastInputs;
    const glm::quat heading = level->heading;
    const float pitch = level->pitch;
    game.setState(nullptr);
    game.update();
    delete level;

    start();
    step();
    level->moveMouse(recorded.motion);
    step();
    EXPECT_EQ(level->heading, heading);
    EXPECT_EQ(level->pitch, pitch);
}

// The window sends a held key's auto-repeat as more presses: Space, M and
// Escape act once per press however long they are held. Escape held in the
// level does not go on to quit from the title it brings.
TEST_F(Play, HeldKeysActOncePerPress)
{
    constexpr int kM = 12;
    auto hold = [](int key) {
        for (int i = 0; i < 4; ++i)
            gHandler.keyEvent(key, true);
    };
    start();
    land();
    hold(kSpace);
    step();
    EXPECT_EQ(level->lastInputs.spacePresses, 1);
    gHandler.keyEvent(kSpace, false);
    hold(kM);
    EXPECT_TRUE(level->map->visible);
    gHandler.keyEvent(kM, false);
    gHandler.keyEvent(kM, true);
    EXPECT_FALSE(level->map->visible);

    hold(kEscape);
    step();  // the level goes
    level = nullptr;
    ASSERT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);
    hold(kEscape);
    EXPECT_TRUE(game.running);
    gHandler.keyEvent(kEscape, false);
    gHandler.keyEvent(kEscape, true);
    EXPECT_FALSE(game.running);  // a fresh press quits from the title
    GameState* last = game.currentState();
    game.setState(nullptr);
    game.update();
    delete last;
}

// M shows the map over the scene and hides it again; the seed's caption shows
// for its frames and then is gone.
TEST_F(Play, MapOnMAndTheSeedCaptionFades)
{
    start();
    step();
    ASSERT_NE(level->map, nullptr);
    ASSERT_NE(level->seedCaption, nullptr);
    EXPECT_EQ(level->seedCaption->caption->getText(), "LEVEL 7");
    EXPECT_FALSE(level->map->visible);
    level->keyPressed(12);  // M
    EXPECT_TRUE(level->map->visible);
    frame();
    // The map's corner region (top right, 10 pixels in) shows the map's picture,
    // a window pixel a picture pixel: the player's red dot where the map puts it.
    ASSERT_EQ(level->map->pictureSize(), 192);
    const glm::ivec2 dot = GLevelMap::pixelOf(level->eye, 192);
    const Rgba p = readPixel(1000 - 202 + dot.x, 500 - 202 + dot.y);
    EXPECT_EQ(p, (Rgba{255, 0, 0, 255}));
    level->keyPressed(12);
    EXPECT_FALSE(level->map->visible);
    EXPECT_EQ(level->seedCaption->framesLeft, SeedCaption::kFrames - 1);  // one frame drawn
    level->seedCaption->framesLeft = 2;  // the rest of its frames, shortened
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(level->seedCaption, nullptr) << i;
        frame();
    }
    EXPECT_EQ(level->seedCaption, nullptr);
}

// Rebound keys act as their actions, while what a step records stays by
// action (W's bit for walking forward, a Space press for a jump), so that
// runs replay whatever the keys: jump on J, the map on Space, forward on Up.
TEST_F(Play, KeysActByTheirBindingsAndStepsRecordActions)
{
    constexpr int kJ = 9, kM = 12, kUp = 73;
    struct DefaultKeysAfter {
        ~DefaultKeysAfter() { gSettings.keys = defaultBindings(); }
    } defaultKeysAfter;
    bindSwapping(gSettings.keys, Action::Jump, kJ);
    bindSwapping(gSettings.keys, Action::Map, kSpace);
    bindSwapping(gSettings.keys, Action::Forward, kUp);
    start();
    land();

    level->keyPressed(kSpace);
    EXPECT_TRUE(level->map->visible);
    level->keyPressed(kM);  // bound to nothing now
    EXPECT_TRUE(level->map->visible);
    step();
    EXPECT_EQ(level->lastInputs.spacePresses, 0);
    EXPECT_TRUE(level->grounded);

    level->keyPressed(kJ);
    EXPECT_TRUE(level->jumping);
    step();
    EXPECT_EQ(level->lastInputs.spacePresses, 1);

    // The level asks for forward by W's code whatever key it is bound to.
    land();
    held = {kW};
    step();
    EXPECT_EQ(level->lastInputs.keys, 1u << kW);
}
