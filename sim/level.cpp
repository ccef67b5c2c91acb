// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/level.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "sim/convert.h"
#include "sim/levelrandom.h"
#include "sim/physics.h"
#include "sim/weldedmesh.h"

namespace {

constexpr float kWalkSpeed = 4.0f;
constexpr float kAirControl = 60.0f;
constexpr float kJumpImpulse = 450.0f;
// A step's motion beyond this is checked against what lies ahead (walking and
// jumping stay far below it), and such a motion stops this short of a surface.
constexpr float kFastMotion = 0.4f;
constexpr float kSkin = 0.02f;
constexpr float kStep = 1.0f / 60.0f;

// Moves a body, keeping its rotation.
void putAt(btRigidBody* body, const glm::vec3& p)
{
    btTransform t = body->getWorldTransform();
    t.setOrigin(toBullet(p));
    body->setWorldTransform(t);
}

}  // namespace

SimLevel::SimLevel(unsigned seed, const SceneryFiles& files) : seed(seed)
{
    // One seed for every draw of this level, drawn in this order: the
    // terrain's noise, its cells' shades, the tower copies' placements.
    LevelRandom random(seed);
    heading = eulerToQuat(glm::vec3(0.0f));
    generateHeights(heights, random);
    terrainShades = drawTerrainShades(random);
    buildTerrain();
    buildBox();
    buildPlayer();
    pyramidTriangles = loadScenery(files.pyramid, kPyramidScale);
    buildPyramid();
    towerTriangles = loadScenery(files.tower, kTowerScale);
    buildTowers(random);
}

SimLevel::~SimLevel() = default;

void SimLevel::buildTerrain()
{
    bodies.addBody(0.0f, makeTerrainShape(heights), btVector3(0, 0, 0), false, [this](btRigidBody* body) {
        terrainBody = body;
        body->setFriction(1.0f);
    });
}

void SimLevel::buildBox()
{
    // Made a little lower and nearer than where it is then put.
    const float h = heightAt(glm::vec2(20.0f, -30.0f));
    boxStart = glm::vec3(23.0f, h + 28.0f, -32.0f);
    bodies.addBody(30.0f, new btBoxShape(btVector3(0.8f, 0.8f, 0.8f)), btVector3(23, h + 22, -30), true,
                   [this](btRigidBody* body) {
                       box = body;
                       body->setFriction(1.0f);
                       putAt(body, boxStart);
                   });
}

void SimLevel::buildPlayer()
{
    const float h = heightAt(glm::vec2(kStartX, kStartZ));
    bodies.addBody(60.0f, new btCapsuleShape(kPlayerRadius, kPlayerCylinder), btVector3(kStartX, h + 24, kStartZ),
                   true, [this](btRigidBody* body) {
                       player = body;
                       player->setFriction(1.0f);
                       player->setSleepingThresholds(0.0f, 0.0f);
                       player->setAngularFactor(btVector3(0, 0, 0));
                       // A fall from the walls' height moves the capsule more than its
                       // radius in one sub-step: swept collision keeps it from passing
                       // through the ground.
                       player->setCcdMotionThreshold(0.2f);
                       player->setCcdSweptSphereRadius(0.3f);
                   });
}

void SimLevel::buildPyramid()
{
    pyramidPosition = glm::vec3(-100.0f, heightAt(glm::vec2(-100.0f, 0.0f)) - 30.0f, -150.0f);
    if (pyramidTriangles.empty())
        return;  // without its file the level plays on without it
    bodies.addBody(0.0f, makeHull(pyramidTriangles), btVector3(0, 0, 0), true, [this](btRigidBody* body) {
        pyramid = body;
        body->setAngularFactor(0.0f);
        body->setLinearFactor(btVector3(0, 0, 0));
        putAt(body, pyramidPosition);
    });
}

void SimLevel::buildTowers(LevelRandom& random)
{
    // One mesh of all seven, its equal vertices joined across them.
    towerMesh = std::make_unique<btTriangleMesh>(true, true);
    WeldedMesh welder(towerMesh.get());
    firstTower = startTower(heights);
    addPlacedTriangles(towerTriangles, firstTower, welder);
    for (int k = 0; k < kTowerCopies; ++k) {
        const TowerPlacement copy = drawTowerCopy(heights, random);
        towerCopies.push_back(copy);
        towerPositions.push_back(copy.position);
        addPlacedTriangles(towerTriangles, copy, welder);
    }
    if (towerTriangles.empty())
        return;  // an empty mesh is never handed to the world
    bodies.addBody(0.0f, new btBvhTriangleMeshShape(towerMesh.get(), true, true), btVector3(0, 0, 0), false,
                   [this](btRigidBody* body) {
                       towers = body;
                       body->setLinearFactor(btVector3(0, 0, 0));
                       body->setAngularFactor(btVector3(0, 0, 0));
                   });
}

void SimLevel::restart()
{
    // A fresh world from the same plans in the same order steps exactly as
    // the first one did, so a run after a restart replays like the first.
    bodies.rebuild();
    eye = kEyeBeforeStart;
    heading = eulerToQuat(glm::vec3(0.0f));
    pitch = 0.0f;
    grounded = jumping = won = false;
    steps = 0;
    fallSpeed = 0.0f;
    inputs = StepInputs();
    lastInputs = StepInputs();
}

glm::vec3 SimLevel::playerCentre() const
{
    return toGlm(player->getWorldTransform().getOrigin());
}

bool SimLevel::pressJump()
{
    if (held())
        return false;
    ++inputs.spacePresses;
    if (!grounded)
        return false;
    player->applyCentralImpulse(btVector3(0, kJumpImpulse, 0));
    jumping = true;
    grounded = false;  // one jump per take-off, however many presses arrive before the next step
    return true;
}

void SimLevel::step(unsigned keys, const glm::vec2& turn, const glm::vec2& stickWalk)
{
    grounded = false;
    // Recorded as the motion that, fed in with the pointer still, turns as far.
    inputs.motion = -turn;

    // The physics step, then whether the player stands.
    arriveGently();
    fallSpeed = -player->getLinearVelocity().y();
    bodies.world->stepSimulation(kStep, 10, 1.0f / 120.0f);
    grounded = groundProbe(bodies.world, player);

    // Looking, then walking or steering in the air; then where that left the player.
    mouseLook(turn);
    if (held())
        walk(0u, glm::vec2(0.0f));  // still the ground's and the air's rules, without a walk
    else
        walk(keys, stickWalk);
    eye = playerCentre();
    if (eye.y > kWinHeight && !won)
        won = true;
    ++steps;
    lastInputs = inputs;
    inputs = StepInputs();
}

void SimLevel::play(const StepInputs& recorded)
{
    for (int k = 0; k < recorded.spacePresses; ++k)
        pressJump();
    // The live game turns by the pointer's motion (none here) less the motion fed in.
    step(recorded.keys, glm::vec2(0.0f) - recorded.motion, recorded.walk);
}

void SimLevel::arriveGently()
{
    // A long fall moves the capsule further than its radius in one sub-step;
    // the swept sphere of continuous collision sits at the capsule's centre and
    // cannot stop the bottom from sinking through the ground. So a fast player
    // about to meet a static surface within this step is slowed to arrive
    // there, and the ordinary contacts take over from the next step.
    const btVector3 v = player->getLinearVelocity();
    const btVector3 motion = (v + bodies.world->getGravity() * kStep) * kStep;
    if (motion.length() < kFastMotion)
        return;
    const float free = freePathFraction(bodies.world, player, motion);
    if (free < 1.0f)
        player->setLinearVelocity(v * std::max(0.0f, free - kSkin / motion.length()));
}

void SimLevel::mouseLook(const glm::vec2& turn)
{
    const float vertical = invertY ? -turn.y : turn.y;
    // Normalised after every turn: rounding would otherwise shrink it over
    // hours of play, and the view and the walking speed with it.
    heading = glm::normalize(heading * eulerToQuat(glm::vec3(0.0f, glm::radians(-sensitivity) * turn.x, 0.0f)));
    pitch += glm::radians(sensitivity) * vertical;
    pitch = glm::clamp(pitch, -glm::radians(90.0f), glm::radians(90.0f));
}

void SimLevel::walk(unsigned keys, const glm::vec2& stickWalk)
{
    // A view-space direction times the heading is a world direction on the
    // ground plane; the sum is not normalised.
    glm::vec3 w(0.0f);
    const std::pair<int, glm::vec3> moves[] = {
        {kKeyW, {0, 0, -1}}, {kKeyS, {0, 0, 1}}, {kKeyA, {-1, 0, 0}}, {kKeyD, {1, 0, 0}}};
    for (const auto& [key, direction] : moves)
        if ((keys >> key & 1u) != 0) {
            w += direction * heading;
            inputs.keys |= 1u << key;
        }
    if (stickWalk != glm::vec2(0.0f)) {
        // Keys and stick together are never faster than the keys' one
        // direction; the keys alone walk as they always have, and replay so.
        inputs.walk = stickWalk;
        glm::vec3 view = heading * w + glm::vec3(stickWalk.x, 0.0f, stickWalk.y);
        view.y = 0.0f;
        if (glm::length(view) > 1.0f)
            view = glm::normalize(view);
        w = view * heading;
    }
    w *= kWalkSpeed;
    if (grounded) {
        w.y = player->getLinearVelocity().y();
        player->setLinearVelocity(toBullet(w));
        jumping = false;
    } else {
        player->applyCentralForce(toBullet(w * kAirControl));
    }
    // Upward motion survives only during a jump.
    if (!jumping) {
        btVector3 v = player->getLinearVelocity();
        if (v.y() > 0)
            v.setY(0);
        player->setLinearVelocity(v);
    }
}
