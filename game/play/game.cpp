// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/game.h"

#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <ctime>
#include <iostream>
#include <string>

#include <SFML/Window/Keyboard.hpp>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/random.hpp>

#include "assets/audio.h"
#include "assets/model.h"
#include "core/diagnostics.h"
#include "game/play/autopilot.h"
#include "game/world/convert.h"
#include "game/world/entity.h"
#include "game/play/ghostview.h"
#include "game/play/hud.h"
#include "game/play/levelmap.h"
#include "game/racing/race.h"
#include "game/play/seedcaption.h"
#include "game/files/settings.h"
#include "game/world/terrainmodel.h"
#include "gui/handler.h"
#include "gui/widgets/text.h"

GamePlaying* gPlayState = nullptr;

std::optional<unsigned> chosenSeed()
{
    // The environment wins over the options screen's seed.
    if (const char* text = std::getenv("QUORREL_SEED")) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text, &end, 10);
        if (*text && *end == '\0' && text[0] != '-' && value <= 0xffffffffull)
            return static_cast<unsigned>(value);
        std::cout << "QUORREL_SEED \"" << text << "\" is not a whole number from 0 to 4294967295: ignored"
                  << std::endl;
    }
    if (validSeed(gSettings.seed))
        return static_cast<unsigned>(std::strtoul(gSettings.seed.c_str(), nullptr, 10));
    return std::nullopt;
}

unsigned levelSeed()
{
    // A race's round wins over the seed the player chose, which wins over the clock.
    if (gRace)
        if (const auto seed = gRace->seedToBuild())
            return *seed;
    if (const auto seed = chosenSeed())
        return *seed;
    return static_cast<unsigned>(std::clock());
}

GamePlaying::GamePlaying() : constructionStart(std::chrono::steady_clock::now())
{
    keyHeld = [](int key) {
        const auto action = actionWithDefaultKey(key);
        const int bound = action ? boundKey(*action) : key;
        return sf::Keyboard::isKeyPressed(static_cast<sf::Keyboard::Key>(bound));
    };
    pad = [] { return gGamepad ? gGamepad->read() : PadState(); };
    const char* traceSetting = std::getenv("QUORREL_TRACE");
    trace = traceSetting && std::string(traceSetting) == "1";
    const char* pilotSetting = std::getenv("QUORREL_AUTOPILOT");
    const bool piloted = pilotSetting && std::string(pilotSetting) == "1";
    // The state under construction; one seed for every draw of this level.
    gPlayState = this;
    seed = levelSeed();
    std::srand(seed);
    std::cout << "level seed " << seed << std::endl;
    quitRequested = false;

    // The 3D layer, with a first view until the camera takes over.
    gHandler.fieldOfView = static_cast<float>(gSettings.fov);
    RenderLayer& scene = gHandler.layers[2];
    scene.depthTest = true;
    scene.perspective = true;
    scene.blend = false;  // every model of the level is opaque
    scene.scalable = true;  // drawn at the quality settings' samples and scale
    scene.view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -1.0f, -4.0f));

    // The box template: only lends its buffer to the box entity.
    boxTemplate = new GModel();
    appendBox(boxTemplate->triangles, glm::vec4(1.0f), glm::vec3(-0.8f), glm::vec3(0.8f), false, 1.0f);
    boxTemplate->triangleCount = static_cast<int>(boxTemplate->triangles.size());
    boxTemplate->drawShape(gHandler);

    // The sky over the whole window: an opaque form behind everything, drawn
    // as the colour each frame starts from while the level is shown.
    sky = new GForm();
    sky->color = glm::vec4(0.0f, 0.6f, 1.0f, 1.0f);
    sky->relWidth = sky->relHeight = 1.0f;
    sky->relX = sky->relY = 0.0f;
    sky->visible = false;
    addElement(sky, 1, true);
    sky->notify(kNotifyLayout, &gHandler);

    checkGLError("400 game");

    // The physics world, then the height field everything stands on.
    buildWorld();
    generateHeights(heights);

    // The terrain: drawn mesh, collision shape, static body. Nothing reads the
    // 20 MB of drawn triangles once they are in their buffer (the map and the
    // autopilot read the heights), so the copy goes after the upload.
    terrain = new GTerrainModel();
    terrain->position = glm::vec3(0.0f);
    terrain->uploaded = false;
    terrain->releaseAfterUpload = true;
    terrain->color = glm::vec4(0.9f, 0.9f, 0.3f, 1.0f);
    addElement(terrain, 2, true);
    std::cout << "gen done" << std::endl;
    btHeightfieldTerrainShape* ground = makeTerrainShape(heights);
    buildTerrainTriangles(heights, *terrain);
    addBody(0.0f, ground, btVector3(0, 0, 0), false, [](btRigidBody* body) { body->setFriction(1.0f); });

    // The loose box, then the player at the start above the first tower, the
    // view straight ahead and the cursor captured in the middle.
    buildBox();
    eye = glm::vec3(0.0f, 10.0f, 4.0f);
    heading = eulerToQuat(glm::vec3(0.0f));
    pitch = 0.0f;
    gHandler.setMousePosition(glm::ivec2(static_cast<int>(gHandler.width / 2), static_cast<int>(gHandler.height / 2)));
    lastMouse = glm::vec2(gHandler.getMousePosition());
    gHandler.setCursorVisible(false);
    buildPlayer();

    buildPyramid();
    buildTowers();
    ghostView = new GhostView();
    addElement(ghostView, 2, true);

    // The map, hidden until M, and the seed's caption for the first seconds.
    map = new GLevelMap(*this);
    map->visible = false;
    addElement(map, 3, true);
    seedCaption = new SeedCaption(this, "LEVEL " + std::to_string(seed));
    hud = new GHud(seed);
    addElement(hud, 3, true);

    // Music, the hidden win text, and the player's address for diagnostics.
    gAudio.play(0);
    gAudio.setVolume(0, static_cast<float>(gSettings.volume));
    won = false;
    buildWinText();
    std::cout << player << std::endl;
    if (piloted)
        autopilot = std::make_unique<Autopilot>(*this);
}

void GamePlaying::enter()
{
    GameState::enter();
    gHandler.backdrop = sky->color;
    if (seedCaption)
        gHandler.layerElements[3].push_back(seedCaption);
}

void GamePlaying::leave()
{
    gHandler.backdrop = glm::vec4(0.0f);
    dropSeedCaption();
    GameState::leave();
}

void GamePlaying::dropSeedCaption()
{
    if (!seedCaption)
        return;
    SeedCaption* caption = seedCaption;
    seedCaption = nullptr;
    caption->owner = nullptr;
    delete caption;  // leaves the handler's layer on the way
}

GamePlaying::~GamePlaying()
{
    dropSeedCaption();
    // The buffers this level generated (the tower copies and the box draw
    // shared ones); the models themselves go with the layer lists.
    // (The terrain deletes its own, never shared.)
    const GLuint buffers[] = {boxTemplate ? boxTemplate->vbo : 0u, pyramid ? pyramid->model->vbo : 0u,
                              tower ? tower->vbo : 0u};
    glDeleteBuffers(3, buffers);  // name 0 is ignored
    releaseWorld();
    for (btCollisionShape* shape : shapes)
        delete shape;
    welder.reset();
    delete towerMesh;
    // The entities' models belong to the layer lists, deleted by GameState.
    for (Entity* e : entities)
        delete e;
    entities.clear();
    removals.clear();
    delete boxTemplate;
    if (gPlayState == this)
        gPlayState = nullptr;
#ifdef __GLIBC__
    // A level frees tens of megabytes in pieces the allocator would keep for
    // itself; hand them back, so the process shrinks on the title screen.
    malloc_trim(0);
#endif
}

void GamePlaying::restart()
{
    // A world made afresh from the same plans in the same order steps exactly
    // as the first one did, so a run after R replays like one after START;
    // resetting bodies in a used world would keep its contact caches.
    releaseWorld();
    buildWorld();
    const std::vector<BodyPlan> plans = std::move(bodyPlans);
    bodyPlans.clear();
    for (const BodyPlan& plan : plans) {
        bodyPlans.push_back(plan);
        makeBody(plan);
    }
    for (Entity* e : entities)
        e->update(0.0f);

    eye = glm::vec3(0.0f, 10.0f, 4.0f);
    heading = eulerToQuat(glm::vec3(0.0f));
    pitch = 0.0f;
    freshView = true;
    mouseMotion = glm::vec2(0.0f);
    inputs = StepInputs();
    lastInputs = StepInputs();
    footSounds = FootSounds();
    grounded = jumping = won = false;
    winTimer = 0.0f;
    winSeconds = 0.0;
    winText->visible = false;
    timeText->visible = false;
    steps = 0;
    ghostRecorder.clear();
    hud->restart();
    if (autopilot)
        autopilot = std::make_unique<Autopilot>(*this);
    placeCamera();
    ghostView->place(*this, gSettings.ghost);
}

float GamePlaying::heightAt(const glm::vec2& p) const
{
    return ::heightAt(heights, p);
}

void GamePlaying::addMeshTriangles(GModel* model, btTriangleMesh* mesh, const TriangleList* source)
{
    if (!welder || welder->target() != mesh)
        welder = std::make_unique<WeldedMesh>(mesh);
    const TriangleList& list = source ? *source : model->triangles;
    for (const Triangle& t : list) {
        btVector3 p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = toBullet(model->orientation * t.v[i].position + model->position);
        welder->addTriangle(p[0], p[1], p[2]);
    }
}

btRigidBody* GamePlaying::addBody(float mass, btCollisionShape* shape, const btVector3& origin, bool inertia,
                                  const std::function<void(btRigidBody*)>& setUp)
{
    shapes.push_back(shape);
    bodyPlans.push_back({mass, shape, toGlm(origin), inertia, setUp});
    return makeBody(bodyPlans.back());
}

btRigidBody* GamePlaying::makeBody(const BodyPlan& plan)
{
    btVector3 localInertia(0, 0, 0);
    if (plan.inertia)
        plan.shape->calculateLocalInertia(plan.mass, localInertia);
    btTransform start;
    start.setIdentity();
    start.setOrigin(toBullet(plan.origin));
    auto* motion = new btDefaultMotionState(start);
    btRigidBody::btRigidBodyConstructionInfo info(plan.mass, motion, plan.shape, localInertia);
    auto* body = new btRigidBody(info);
    bodies.push_back(body);
    world->addRigidBody(body);
    if (plan.setUp)
        plan.setUp(body);
    return body;
}

void GamePlaying::releaseWorld()
{
    // Bodies leave the world before anything they use goes.
    for (btRigidBody* body : bodies) {
        world->removeRigidBody(body);
        delete body->getMotionState();
        delete body;
    }
    bodies.clear();
    delete world;
    delete solver;
    delete dispatcher;
    delete configuration;
    delete broadphase;
    world = nullptr;
}

void GamePlaying::buildWorld()
{
    broadphase = new btDbvtBroadphase();
    btDefaultCollisionConstructionInfo info;
    configuration = new btDefaultCollisionConfiguration(info);
    dispatcher = new btCollisionDispatcher(configuration);
    solver = new btSequentialImpulseConstraintSolver();
    world = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration);
    world->setGravity(btVector3(0, -10, 0));
}

void GamePlaying::buildBox()
{
    const float h = heightAt(glm::vec2(20.0f, -30.0f));
    box = new EObject(boxTemplate->vbo);
    box->model->triangleCount = boxTemplate->triangleCount;
    box->model->color = glm::vec4(0.6f, 0.6f, 0.6f, 1.0f);
    entities.push_back(box);
    addBody(30.0f, new btBoxShape(btVector3(0.8f, 0.8f, 0.8f)), btVector3(23, h + 22, -30), true,
            [this, h](btRigidBody* body) {
                body->setFriction(1.0f);
                box->body = body;
                box->setPosition(glm::vec3(23.0f, h + 28.0f, -32.0f));
            });
}

void GamePlaying::buildPlayer()
{
    const float h = heightAt(glm::vec2(kStartX, kStartZ));
    addBody(60.0f, new btCapsuleShape(kPlayerRadius, kPlayerCylinder), btVector3(kStartX, h + 24, kStartZ), true, [this](btRigidBody* body) {
        player = body;
        player->setFriction(1.0f);
        player->setSleepingThresholds(0.0f, 0.0f);
        player->setAngularFactor(btVector3(0, 0, 0));
        // A fall from the walls' height moves the capsule more than its radius in
        // one sub-step: swept collision keeps it from passing through the ground.
        player->setCcdMotionThreshold(0.2f);
        player->setCcdSweptSphereRadius(0.3f);
    });
}

namespace {

// A model file that yields no triangles: the loader has said why when it
// rejected the file; a missing or empty one gets its line here.
bool loadModel(GModel& model, const char* path, float scale)
{
    if (model.loadOBJ(path, scale, true) && model.triangles.empty())
        std::cerr << "Cannot load model \"" << path << "\": missing, unreadable or empty" << std::endl;
    return !model.triangles.empty();
}

}  // namespace

void GamePlaying::buildPyramid()
{
    pyramid = new EObject();
    pyramid->model->color = glm::vec4(0.9f, 0.9f, 0.3f, 1.0f);
    const glm::vec3 at(-100.0f, heightAt(glm::vec2(-100.0f, 0.0f)) - 30.0f, -150.0f);
    if (loadModel(*pyramid->model, "pyramid.obj", 130.0f)) {
        auto* hull = new btConvexHullShape(nullptr, 0, 16);
        for (const Triangle& t : pyramid->model->triangles)
            for (const Vertex& v : t.v)
                hull->addPoint(toBullet(v.position), false);
        hull->recalcLocalAabb();
        addBody(0.0f, hull, btVector3(0, 0, 0), true, [this, at](btRigidBody* body) {
            pyramid->body = body;
            body->setAngularFactor(0.0f);
            body->setLinearFactor(btVector3(0, 0, 0));
            pyramid->setPosition(at);
        });
    }
    // Without the file the entity stays, bodiless and empty, so the level plays on.
    if (!pyramid->body)
        pyramid->setPosition(at);
    entities.push_back(pyramid);
}

void GamePlaying::buildTowers()
{
    tower = new GModel();
    const bool loaded = loadModel(*tower, "tower.obj", 8.0f);
    const int n = static_cast<int>(tower->triangles.size());
    towerMesh = new btTriangleMesh(true, true);
    tower->position = glm::vec3(20.0f, heightAt(glm::vec2(20.0f, -30.0f)) - 27.0f, -30.0f);
    tower->color = glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
    addMeshTriangles(tower, towerMesh, nullptr);
    addElement(tower, 2, true);
    for (int k = 0; k < 6; ++k) {
        auto* copy = new GModel(tower->vbo);
        copy->triangleCount = n;
        copy->uploaded = true;
        const glm::vec2 xz = glm::linearRand(glm::vec2(-220.0f, 10.0f), glm::vec2(220.0f, 220.0f));
        const float y = heightAt(xz) + static_cast<float>(glm::linearRand(-10, 50));
        copy->position = glm::vec3(xz.x, y, xz.y);
        towerPositions.push_back(copy->position);
        towerCopies.push_back(copy);
        const float g = glm::linearRand(0.7f, 0.8f);
        copy->color = glm::vec4(g, g, g, 1.0f);
        const glm::vec3 angles = glm::linearRand(
            glm::vec3(glm::radians(-5.0f), glm::radians(-45.0f), glm::radians(-5.0f)),
            glm::vec3(glm::radians(5.0f), glm::radians(45.0f), glm::radians(5.0f)));
        copy->orientation = eulerToQuat(angles);
        addMeshTriangles(copy, towerMesh, &tower->triangles);
        addElement(copy, 2, true);
    }
    welder.reset();
    if (!loaded)
        return;  // an empty mesh is never handed to the world
    addBody(0.0f, new btBvhTriangleMeshShape(towerMesh, true, true), btVector3(0, 0, 0), false, [](btRigidBody* body) {
        body->setLinearFactor(btVector3(0, 0, 0));
        body->setAngularFactor(btVector3(0, 0, 0));
    });
}

void GamePlaying::buildWinText()
{
    winText = new GText(0);
    winText->scale = 10.0f;
    winText->relX = winText->relY = 0.5f;
    winText->color = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    winText->setText("YOU WIN");
    winText->layoutGlyphs(false);
    winText->offsetX = -winText->width / 2.0f;
    winText->visible = false;
    winText->backing = kDarkBacking;  // over the sky and the sunlit terrain alike
    addElement(winText, 3, true);

    timeText = new GText(0);
    timeText->scale = 3.0f;
    timeText->relX = timeText->relY = 0.5f;
    timeText->offsetY = -40.0f;
    timeText->color = glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
    timeText->visible = false;
    timeText->backing = kDarkBacking;
    addElement(timeText, 3, true);
}
