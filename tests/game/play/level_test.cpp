// SPDX-License-Identifier: GPL-3.0-or-later
// A built level against a real GL context and a real physics world: what the
// constructor places where, START from the title, reproducible seeds, missing
// models, entities, and release.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>
#include <sstream>
#include <string>

#include <btBulletDynamicsCommon.h>
#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "assets/model.h"
#include "core/game.h"
#include "game/world/terrainmodel.h"
#include "sim/convert.h"
#include "game/world/entity.h"
#include "game/play/game.h"
#include "game/screens/options.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/text.h"
#include "gui/widgets/textfield.h"
#include "support/gl_context.h"

namespace {

class Level : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        setenv("QUORREL_SEED", "7", 1);
    }
    void TearDown() override
    {
        unsetenv("QUORREL_SEED");
        RendererTest::TearDown();
    }

    // A level built quietly; its output is kept in `out`.
    std::unique_ptr<GamePlaying> build()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::unique_ptr<GamePlaying> level(new GamePlaying());
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return level;
    }

    static GModel* model(GamePlaying& level, int layer, int index)
    {
        auto it = level.elements[layer].begin();
        std::advance(it, index);
        return dynamic_cast<GModel*>(*it);
    }

    static glm::vec3 origin(const btRigidBody* body) { return toGlm(body->getWorldTransform().getOrigin()); }

    Game game;
    std::string out, err;
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(Level, ConstructionPlacesEverything)
{
    std::unique_ptr<GamePlaying> level = build();
    EXPECT_EQ(gPlayState, level.get());
    const float h = level->heightAt(glm::vec2(20, -30));

    // Output: the seed, then "gen done" once, then the player's address.
    EXPECT_EQ(count(out, "level seed 7\n"), 1u);
    EXPECT_EQ(count(out, "gen done\n"), 1u);
    EXPECT_LT(out.find("level seed 7"), out.find("gen done"));
    std::ostringstream address;
    address << level->player << "\n";
    EXPECT_LT(out.find("gen done"), out.rfind(address.str()));
    EXPECT_EQ(err, "");

    // Layer 2: terrain, box, pyramid, tower, six copies, the ghosts; five bodies in the world.
    ASSERT_EQ(level->elements[2].size(), 11u);
    EXPECT_EQ(model(*level, 2, 0)->triangles.size(), 128018u);
    EXPECT_EQ(level->world->getNumCollisionObjects(), 5);
    EXPECT_EQ(level->entities.size(), 2u);

    // The player 51 above the first tower's origin and 24 above the sample at (20, -30).
    const GModel* tower = model(*level, 2, 3);
    EXPECT_EQ(origin(level->player), tower->position + glm::vec3(0, 51, 0));
    EXPECT_EQ(origin(level->player), glm::vec3(20, h + 24, -30));
    EXPECT_FLOAT_EQ(level->player->getInvMass(), 1.0f / 60.0f);

    // The box entity moved its body to (23, h + 28, -32); the pyramid sits at its place.
    auto* box = dynamic_cast<EObject*>(level->entities.front());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(origin(box->body), glm::vec3(23, h + 28, -32));
    EXPECT_EQ(box->model->triangleCount, 12);
    auto* pyramid = dynamic_cast<EObject*>(level->entities.back());
    ASSERT_NE(pyramid->body, nullptr);
    EXPECT_EQ(origin(pyramid->body), glm::vec3(-100, level->heightAt(glm::vec2(-100, 0)) - 30, -150));

    // Copies as drawn: x -220..220, z 10..220, an integer -10..50 from the
    // sample under them, all distinct, drawing the first tower's buffer.
    ASSERT_EQ(level->towerPositions.size(), 6u);
    EXPECT_EQ(level->tower, tower);
    for (int k = 0; k < 6; ++k) {
        const GModel* copy = model(*level, 2, 4 + k);
        const glm::vec3 p = copy->position;
        EXPECT_EQ(copy, level->towerCopies[static_cast<size_t>(k)]);
        EXPECT_EQ(copy->vbo, tower->vbo);
        EXPECT_EQ(copy->triangleCount, static_cast<int>(tower->triangles.size()));
        for (int j = 0; j < k; ++j)
            EXPECT_NE(model(*level, 2, 4 + j)->position, p);
        EXPECT_TRUE(p.x >= -220 && p.x <= 220 && p.z >= 10 && p.z <= 220) << p.x << " " << p.z;
        const float offset = p.y - level->heightAt(glm::vec2(p.x, p.z));
        EXPECT_NEAR(offset, std::round(offset), 1e-3f);
        EXPECT_TRUE(offset >= -10 && offset <= 50) << offset;
    }

    // The win text: hidden, red, its ink centred across the window.
    ASSERT_NE(level->winText, nullptr);
    EXPECT_FALSE(level->winText->visible);
    EXPECT_EQ(level->winText->getText(), "YOU WIN");
    EXPECT_GT(level->winText->width, 0.0f);
    EXPECT_FLOAT_EQ(level->winText->position.x, std::floor(500.0f - (level->winText->width - 10.0f) / 2));
    EXPECT_EQ(*std::prev(level->elements[3].end(), 3), level->winText);
    EXPECT_EQ(*std::prev(level->elements[3].end(), 2), level->timeText);  // the win's time, under it
    EXPECT_FALSE(level->timeText->visible);
    EXPECT_EQ(level->elements[3].back(), level->placeLine);  // the records server's place, under that
    EXPECT_FALSE(level->placeLine->visible);
}

TEST_F(Level, SkyFillsTheWindowAtAnySizeAndTheLevelDraws)
{
    std::unique_ptr<GamePlaying> level = build();
    game.setState(level.get());
    for (const glm::ivec2& size : {glm::ivec2(1000, 500), glm::ivec2(640, 480)}) {
        gHandler.resize(size.x, size.y);
        GElement* sky = level->elements[1].front();
        EXPECT_EQ(sky->width, static_cast<float>(size.x));
        EXPECT_EQ(sky->height, static_cast<float>(size.y));
        EXPECT_EQ(sky->position, glm::vec3(0.0f));
        EXPECT_FLOAT_EQ(level->winText->position.x,
                        std::floor(size.x / 2.0f - (level->winText->width - level->winText->scale) / 2.0f));
    }
    gHandler.resize(1000, 500);
    frame();
    int lit = 0;  // the scene in front of the sky is lit: some grey or yellow, no black
    for (int y = 5; y < 500; y += 50)
        for (int x = 5; x < 1000; x += 50) {
            const Rgba p = readPixel(x, y);
            lit += p != Rgba{0, 153, 255, 255} && (p[0] > 40 || p[1] > 40);
            EXPECT_NE(p, (Rgba{0, 0, 0, 255})) << x << " " << y;
        }
    EXPECT_GT(lit, 0);
    // Without the scene, the sky covers every corner of the window.
    std::vector<GElement*> scene;
    scene.swap(gHandler.layerElements[2]);
    frame();
    for (const glm::ivec2& p : {glm::ivec2(0, 0), glm::ivec2(999, 0), glm::ivec2(0, 499), glm::ivec2(999, 499)})
        EXPECT_EQ(readPixel(p.x, p.y), (Rgba{0, 153, 255, 255}));
    scene.swap(gHandler.layerElements[2]);
    game.setState(nullptr);
    game.update();
}

TEST_F(Level, StartBuildsExactlyOneLevelAndRetiresTheTitle)
{
    auto* title = new GameTitle;
    game.setState(title);
    GButton* start = nullptr;  // the first button, under the game's name
    for (GElement* e : title->elements[3])
        if ((start = dynamic_cast<GButton*>(e)))
            break;
    ASSERT_NE(start, nullptr);
    testing::internal::CaptureStdout();
    start->clicked(gHandler, false, true);
    start->clicked(gHandler, false, true);  // a second press before the switch: nothing more
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(log, "gen done\n"), 1u);
    auto* level = dynamic_cast<GamePlaying*>(game.currentState());
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(game.retired.size(), 1u);
    EXPECT_EQ(game.retired.front(), title);
    game.update();  // the title goes, with its buttons
    EXPECT_TRUE(game.retired.empty());
    for (GElement* e : gHandler.layerElements[3])
        EXPECT_EQ(dynamic_cast<GButton*>(e), nullptr);
    EXPECT_TRUE(gHandler.cursorHidden);
    game.setState(nullptr);
    game.update();
    delete level;
    EXPECT_EQ(gPlayState, nullptr);
    gHandler.setCursorVisible(true);
}

TEST_F(Level, OneSeedOneLevel)
{
    std::unique_ptr<GamePlaying> a = build();
    std::unique_ptr<GamePlaying> b = build();
    EXPECT_EQ(std::memcmp(a->heights, b->heights, sizeof a->heights), 0);
    EXPECT_EQ(a->towerPositions, b->towerPositions);
    setenv("QUORREL_SEED", "8", 1);
    std::unique_ptr<GamePlaying> c = build();
    EXPECT_NE(a->towerPositions, c->towerPositions);
    EXPECT_EQ(c->seed, 8u);
}

TEST_F(Level, MissingModelsLeaveTheirObjectOut)
{
    const std::string data = std::filesystem::current_path().string();
    for (const char* missing : {"tower.obj", "pyramid.obj"}) {
        SCOPED_TRACE(missing);
        const std::string dir = "/tmp/quorrel-level-" + std::string(missing);
        std::filesystem::create_directories(dir);
        for (const char* name : {"tower.obj", "pyramid.obj"})
            if (std::string(name) != missing)
                std::filesystem::copy_file(data + "/" + name, dir + "/" + name,
                                           std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        std::unique_ptr<GamePlaying> level = build();
        ASSERT_EQ(chdir(data.c_str()), 0);
        EXPECT_EQ(count(err, "\n"), 1u) << err;
        EXPECT_NE(err.find(std::string("\"") + missing + "\""), std::string::npos) << err;
        EXPECT_EQ(level->world->getNumCollisionObjects(), 4);
        // No shape in the world is empty.
        for (int i = 0; i < level->world->getNumCollisionObjects(); ++i) {
            const btCollisionShape* shape = level->world->getCollisionObjectArray()[i]->getCollisionShape();
            if (auto* hull = dynamic_cast<const btConvexHullShape*>(shape)) {
                EXPECT_GT(hull->getNumPoints(), 0);
            }
        }
        // It still plays: the world steps and the level draws.
        game.setState(level.get());
        level->world->stepSimulation(1.0f / 60.0f, 10, 1.0f / 120.0f);
        frame();
        game.setState(nullptr);
        game.update();
        std::filesystem::remove_all(dir);
    }
}

// A level deletes the buffers it generated once it is released (its tower
// copies and its box draw shared ones), and drops the CPU copy of the terrain
// once it is uploaded.
TEST_F(Level, ADrawnLevelReleasesItsBuffers)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<GamePlaying> level = build();
        game.setState(level.get());
        // Frames enough for every chunk in sight to have its boxes tested: a
        // query is a GL object only once it has run.
        for (int f = 0; f < 8; ++f)
            frame();
        const GTerrainModel& terrain = *level->terrain;
        EXPECT_TRUE(terrain.triangles.empty());
        EXPECT_EQ(terrain.triangles.capacity(), 0u);
        EXPECT_EQ(terrain.triangleCount, 128018);
        const GLuint buffers[] = {terrain.vbo,      terrain.indexBufferName(),  terrain.boxBufferName(),
                                  level->tower->vbo, level->pyramid->model->vbo, level->box->model->vbo};
        for (GLuint b : buffers)
            EXPECT_TRUE(glIsBuffer(b)) << b;
        const std::vector<GLuint> queries = terrain.queryNames();
        ASSERT_EQ(static_cast<int>(queries.size()), terrain.chunkCount());
        const auto run = [&queries] {
            return std::count_if(queries.begin(), queries.end(), [](GLuint q) { return glIsQuery(q) == GL_TRUE; });
        };
        EXPECT_GT(run(), 0);
        game.setState(nullptr);
        game.update();
        level.reset();
        for (GLuint b : buffers)
            EXPECT_FALSE(glIsBuffer(b)) << b;
        EXPECT_EQ(run(), 0);
    }
}

// Built and destroyed over and over, levels leave nothing behind (LeakSanitizer
// checks the sanitizer build) and gPlayState never points at a destroyed one.
TEST_F(Level, FiftyLevelsComeAndGo)
{
    for (int i = 0; i < 50; ++i) {
        std::unique_ptr<GamePlaying> level = build();
        game.setState(level.get());
        frame();
        game.setState(nullptr);
        game.update();
        level.reset();
        ASSERT_EQ(gPlayState, nullptr);
    }
    for (auto& layer : gHandler.layerElements)
        EXPECT_TRUE(layer.empty());
}

TEST_F(Level, EntitiesFollowTheirBodies)
{
    std::unique_ptr<GamePlaying> level = build();

    // No body: the entity keeps its position and puts it on its model.
    auto* loose = new EObject();
    loose->position = glm::vec3(1, 2, 3);
    loose->update(1.0f / 60.0f);
    EXPECT_EQ(loose->position, glm::vec3(1, 2, 3));
    EXPECT_EQ(loose->model->position, glm::vec3(1, 2, 3));
    loose->setPosition(glm::vec3(4, 5, 6));
    EXPECT_EQ(loose->model->position, glm::vec3(4, 5, 6));

    // A spinning body: the model takes its rotation, the entity's own stays.
    btBoxShape shape(btVector3(1, 1, 1));
    btVector3 inertia;
    shape.calculateLocalInertia(1.0f, inertia);
    btRigidBody body(1.0f, nullptr, &shape, inertia);
    btTransform start;
    start.setIdentity();
    start.setOrigin(btVector3(0, 500, 0));  // high above everything
    body.setWorldTransform(start);
    body.setAngularVelocity(btVector3(0, 3, 0));
    level->world->addRigidBody(&body);
    auto* spinner = new EObject();
    spinner->body = &body;
    level->world->stepSimulation(1.0f / 60.0f, 10, 1.0f / 120.0f);
    spinner->update(1.0f / 60.0f);
    const btQuaternion r = body.getWorldTransform().getRotation();
    EXPECT_NE(r.getAngle(), 0.0f);
    EXPECT_EQ(spinner->model->orientation, toGlm(r));
    EXPECT_EQ(spinner->orientation, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(spinner->position, toGlm(body.getWorldTransform().getOrigin()));

    // setPosition keeps the rotation and moves the origin only.
    spinner->setPosition(glm::vec3(7, 400, 9));
    EXPECT_EQ(toGlm(body.getWorldTransform().getOrigin()), glm::vec3(7, 400, 9));
    EXPECT_EQ(body.getWorldTransform().getRotation(), r);

    // Kinds: 1 for every entity, 2 for EObjects only.
    Entity plain;
    for (int kind : {0, 1, 2, 3}) {
        EXPECT_EQ(plain.isKind(kind), kind == 1) << kind;
        EXPECT_EQ(spinner->isKind(kind), kind == 1 || kind == 2) << kind;
    }

    // Destroying an EObject leaves its model with the state and its body in the world.
    GModel* kept = spinner->model;
    const int bodiesBefore = level->world->getNumCollisionObjects();
    delete spinner;
    EXPECT_NE(std::find(level->elements[2].begin(), level->elements[2].end(), kept), level->elements[2].end());
    EXPECT_EQ(level->world->getNumCollisionObjects(), bodiesBefore);
    level->world->removeRigidBody(&body);
    delete loose;
}

// Escape on the options screen goes back to the title and no further: the
// title made by it must not take the same key as its own Escape.
TEST_F(Level, EscapeOnOptionsReturnsToTheTitleWithoutQuitting)
{
    setenv("XDG_CONFIG_HOME", "/tmp/quorrel-options-test", 1);
    auto* title = new GameTitle;
    game.setState(title);
    title->buttonPressed(GameTitle::kOptionsId, nullptr);
    game.update();
    ASSERT_NE(dynamic_cast<GameOptions*>(game.currentState()), nullptr);
    gHandler.keyEvent(36, true);
    game.update();
    EXPECT_TRUE(game.running);
    EXPECT_NE(dynamic_cast<GameTitle*>(game.currentState()), nullptr);
    game.update();
    GameState* last = game.currentState();
    game.setState(nullptr);
    game.update();
    delete last;
    unsetenv("XDG_CONFIG_HOME");
}

// The seed field takes digits only and no number beyond 4294967295: such an
// edit is refused and the field turns red until the next edit it takes.
TEST_F(Level, TheSeedFieldRefusesNumbersNoSeedCanBe)
{
    auto* options = new GameOptions;
    game.setState(options);
    GTextField& field = *options->seed;
    field.modifierHeld = [](int) { return false; };
    field.clicked(gHandler, false, true);
    const glm::vec4 normal = field.color;
    for (int key : {30, 28, 35, 30, 35, 32, 33, 28, 35, 31})  // 4294967295: digit keys are 26 + d
        gHandler.keyEvent(key, true);
    EXPECT_EQ(field.label.getText(), "4294967295");
    EXPECT_EQ(field.color, normal);
    gHandler.keyEvent(26, true);  // an eleventh digit: no seed
    EXPECT_EQ(field.label.getText(), "4294967295");
    gHandler.keyEvent(59, true);  // Backspace
    gHandler.keyEvent(32, true);  // 4294967296: one too many
    EXPECT_EQ(field.label.getText(), "429496729");
    EXPECT_NE(field.color, normal);
    gHandler.keyEvent(31, true);  // 4294967295 again: taken
    EXPECT_EQ(field.label.getText(), "4294967295");
    EXPECT_EQ(field.color, normal);
    gHandler.setFocusedTextField(nullptr);
    game.setState(nullptr);
    game.update();
    delete options;
}

// The terrain as drawn (indexed grid in chunks, shaded flat, chunks out of
// view skipped) gives the picture the plain triangle list gives with the
// full program, from the ground and from high above; and a view of the sky
// alone draws no chunk.
TEST_F(Level, TheChunkedTerrainDrawsWhatThePlainListDraws)
{
    std::unique_ptr<GamePlaying> level = build();
    game.setState(level.get());
    // The same triangles as a plain model, drawn the design's way.
    GModel plain;
    plain.triangles = level->terrain->triangles;
    plain.color = level->terrain->color;
    RenderLayer& scene = gHandler.layers[2];
    ASSERT_NE(scene.untextured.program, 0u);
    const LayerProgram untextured = scene.untextured;
    std::vector<GElement*> others = {level->terrain};
    const auto picture = [&](GElement* terrain, const glm::mat4& view) {
        gHandler.layerElements[2] = {terrain};
        scene.view = view;
        frame();
        std::vector<uint8_t> pixels(1000 * 500 * 4);
        glReadPixels(0, 0, 1000, 500, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const glm::mat4 views[] = {
        glm::lookAt(glm::vec3(20, level->heightAt(glm::vec2(20, -30)) + 3, -30), glm::vec3(60, 0, -90),
                    glm::vec3(0, 1, 0)),
        glm::lookAt(glm::vec3(0, 220, 150), glm::vec3(0, 0, -50), glm::vec3(0, 1, 0)),
    };
    for (const glm::mat4& view : views) {
        const std::vector<uint8_t> chunked = picture(level->terrain, view);
        EXPECT_GT(level->terrain->chunksDrawn(), 0);
        EXPECT_LT(level->terrain->chunksDrawn(), level->terrain->chunkCount());  // some are out of view
        scene.untextured = LayerProgram();  // the plain list with the full program
        const std::vector<uint8_t> reference = picture(&plain, view);
        scene.untextured = untextured;
        int differ = 0;
        for (size_t i = 0; i < chunked.size(); i += 4)
            differ += std::abs(chunked[i] - reference[i]) > 1 || std::abs(chunked[i + 1] - reference[i + 1]) > 1 ||
                      std::abs(chunked[i + 2] - reference[i + 2]) > 1;
        EXPECT_LT(differ, 500) << "of 500000 pixels";  // a few along triangle edges
    }
    EXPECT_TRUE(level->terrain->triangles.empty());  // released after its upload
    EXPECT_EQ(level->terrain->triangleCount, 128018);
    // Straight up at the sky: nothing of the terrain is in view.
    picture(level->terrain, glm::lookAt(glm::vec3(0, 250, 0), glm::vec3(0, 400, 1), glm::vec3(0, 0, 1)));
    EXPECT_EQ(level->terrain->chunksDrawn(), 0);
    gHandler.layerElements[2] = others;
}

// A walk that rises over ridges and turns, so that hidden chunks come into
// sight from behind ground and models: each frame with hidden chunks skipped
// shows what drawing every chunk in view shows, in that same frame, and
// skipping skips. (Were the chunks
// that come into sight missed, hundreds of pixels would differ at once.)
TEST_F(Level, HiddenChunksAreSkippedAndNeverMissed)
{
    std::unique_ptr<GamePlaying> level = build();
    game.setState(level.get());
    GTerrainModel& terrain = *level->terrain;
    RenderLayer& scene = gHandler.layers[2];
    const auto picture = [&](bool skip) {
        terrain.hideCovered = skip;
        frame();
        std::vector<uint8_t> pixels(1000 * 500 * 4);
        glReadPixels(0, 0, 1000, 500, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    int drawnSkipping = 0, drawnAll = 0;
    ASSERT_NE(level->pyramid, nullptr);
    const glm::vec2 goal(level->pyramid->position.x, level->pyramid->position.z);
    const glm::vec2 start(std::max(goal.x - 200.0f, -240.0f), goal.y);
    for (int step = 0; step < 40; ++step) {
        // Towards the pyramid, weaving, rising, turning, nodding.
        const float t = static_cast<float>(step);
        const glm::vec2 ground = start + glm::vec2(4.0f * t, 10.0f * std::sin(0.2f * t));
        const glm::vec3 eye(ground.x, level->heightAt(ground) + 1.0f + 1.5f * t, ground.y);
        const float yaw = 0.4f * std::sin(0.15f * t);
        scene.view = glm::lookAt(eye, eye + glm::vec3(std::cos(yaw), -0.02f * static_cast<float>(step % 10), std::sin(yaw)),
                                 glm::vec3(0, 1, 0));
        const std::vector<uint8_t> skipping = picture(true);
        drawnSkipping += terrain.chunksDrawn();
        const std::vector<uint8_t> all = picture(false);
        drawnAll += terrain.chunksDrawn();
        int differ = 0;
        for (size_t i = 0; i < all.size(); i += 4)
            differ += !std::equal(&all[i], &all[i] + 3, &skipping[i]);
        // Ground far off lies within one step of the depth buffer of other
        // ground there, and which comes out on top depends on the order drawn.
        ASSERT_LE(differ, 10) << "at step " << step;
    }
    EXPECT_LT(drawnSkipping, drawnAll * 3 / 4);
    terrain.hideCovered = true;
}
