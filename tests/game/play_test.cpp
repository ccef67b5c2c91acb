// The play-state update on a built level, with the inputs injected: keys held
// through keyHeld, the mouse through the handler, no real time.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/game.h"
#include "game/autopilot.h"
#include "game/convert.h"
#include "game/game.h"
#include "game/levelmap.h"
#include "game/seedcaption.h"
#include "game/title.h"
#include "gui/handler.h"
#include "gui/widgets/text.h"
#include "support/gl_context.h"

namespace {

constexpr int kW = 22, kA = 0, kS = 18, kD = 3, kSpace = 57, kEscape = 36;

class Play : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        setenv("QUORREL_SEED", "7", 1);
        gHandler.windowHasFocus = true;
    }
    void TearDown() override
    {
        if (level && game.currentState() == level) {
            game.setState(nullptr);
            game.update();
            delete level;
        }
        unsetenv("QUORREL_SEED");
        gHandler.setCursorVisible(true);
        gHandler.windowHasFocus = true;
        RendererTest::TearDown();
    }

    void start()
    {
        testing::internal::CaptureStdout();
        level = new GamePlaying();
        testing::internal::GetCapturedStdout();
        level->keyHeld = [this](int key) { return held.count(key) > 0; };
        game.setState(level);
    }

    void step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            game.update();
    }

    // Puts the player at p, at rest.
    void place(const glm::vec3& p)
    {
        btTransform t = level->player->getWorldTransform();
        t.setOrigin(toBullet(p));
        level->player->setWorldTransform(t);
        level->player->setLinearVelocity(btVector3(0, 0, 0));
    }

    // Steps until the player stands on something.
    void land()
    {
        for (int i = 0; i < 600 && !level->grounded; ++i)
            step();
        ASSERT_TRUE(level->grounded);
        step(10);
        ASSERT_TRUE(level->grounded);
    }

    glm::vec3 velocity() const { return toGlm(level->player->getLinearVelocity()); }
    glm::vec2 centre() const { return glm::vec2(static_cast<int>(gHandler.width / 2), static_cast<int>(gHandler.height / 2)); }

    Game game;
    GamePlaying* level = nullptr;
    std::set<int> held;
};

}  // namespace

TEST_F(Play, JumpOnlyFromTheGroundOnePressOneImpulse)
{
    start();
    land();
    const float before = velocity().y;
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
    // Far up: the pitch stops at exactly 90 degrees, looking straight up.
    gHandler.setMousePosition(glm::ivec2(centre()) + glm::ivec2(0, 2000));
    step();
    EXPECT_EQ(level->pitch, -glm::radians(90.0f));
    const glm::vec3 e2 = level->eye + glm::vec3(0, 0.5f, 0);
    const glm::vec4 up = gHandler.layers[2].view * glm::vec4(e2 + glm::vec3(0, 1, 0), 1);
    EXPECT_NEAR(up.z, -1.0f, 1e-3f);
    gHandler.setMousePosition(glm::ivec2(centre()) - glm::ivec2(0, 5000));
    step();
    EXPECT_EQ(level->pitch, glm::radians(90.0f));
    // The camera: pitch after yaw, at the eye half a unit above the body's centre.
    const glm::mat4 expected = glm::mat4_cast(eulerToQuat(glm::vec3(level->pitch, 0, 0)) * level->heading) *
                               glm::translate(glm::mat4(1.0f), -(level->eye + glm::vec3(0, 0.5f, 0)));
    EXPECT_EQ(gHandler.layers[2].view, expected);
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
    step(14);
    EXPECT_TRUE(level->won);
    EXPECT_NEAR(level->winTimer, 0.25f, 1e-4f);
    EXPECT_LE(level->winText->color.a, 0.01f);  // fully faded at 0.25 s: re-rolled now
    EXPECT_FLOAT_EQ(level->winText->offsetX, -level->winText->width / 2);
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
            float lowest = 1e9f;  // the samples around the centre
            for (float dx : {-2.0f, 0.0f, 2.0f})
                for (float dz : {-2.0f, 0.0f, 2.0f})
                    lowest = std::min(lowest, level->heightAt(glm::vec2(p.x + dx, p.z + dz)));
            EXPECT_GT(p.y, lowest) << "seed " << seed << " at " << xz.x << ", " << xz.y << " ended at " << p.y;
            EXPECT_LT(std::fabs(velocity().y), 5.0f) << "still falling";
        }
        game.setState(nullptr);
        game.update();
        delete level;
        level = nullptr;
    }
}

// START then Escape, a hundred times in one process (LeakSanitizer checks the
// sanitizer build).
TEST_F(Play, HundredStartEscapeCycles)
{
    auto* title = new GameTitle;
    game.setState(title);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 100; ++i) {
        auto* current = dynamic_cast<GameTitle*>(game.currentState());
        ASSERT_NE(current, nullptr);
        current->buttonPressed(GameTitle::kStartId, nullptr);
        game.update();  // the title goes; the level's first step
        auto* playing = dynamic_cast<GamePlaying*>(game.currentState());
        ASSERT_NE(playing, nullptr);
        playing->keyPressed(kEscape);
        game.update();  // the level goes
    }
    testing::internal::GetCapturedStdout();
    GameState* last = game.currentState();
    game.setState(nullptr);
    game.update();
    delete last;
    EXPECT_EQ(gPlayState, nullptr);
}

// A trap the autopilot found on seed 57 climbing tower 5's stair: at its
// corner the capsule comes to rest on a step's edge where the ground probe's
// ray misses, so the player is neither grounded (no walking, no jump) nor
// falling, and the air force cannot beat the friction. The controller as
// designed keeps it; this replays the same inputs to where it happens, so a
// change to the controller shows here.
TEST_F(Play, AutopilotOnTower5OfSeed57HangsOnAStairEdge)
{
    // A level without the pyramid, so the autopilot takes the towers.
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
    level->autopilot = std::make_unique<Autopilot>(*level);
    ASSERT_TRUE(level->autopilot->keepOnly("tower 5"));
    while (level->steps < 80 * 60 && !level->won)
        step();
    const glm::vec3 hung = level->eye;
    step(5 * 60);
    EXPECT_FALSE(level->won);
    EXPECT_FALSE(level->grounded);
    EXPECT_LT(glm::distance(hung, level->eye), 0.01f) << hung.x << " " << hung.y << " " << hung.z;
    EXPECT_NEAR(hung.x, -114.2f, 1.0f);
    EXPECT_NEAR(hung.z, 98.1f, 1.0f);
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
    // The map's corner region (top right, 10 pixels in) shows the map's picture:
    // the player's red dot where the map puts it.
    const glm::ivec2 dot = GLevelMap::pixelOf(level->eye);
    const Rgba p = readPixel(1000 - 266 + dot.x, 500 - 266 + dot.y);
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
