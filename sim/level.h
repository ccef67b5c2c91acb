// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A level as the simulation plays it, free of GL, window and sound: built from
// its seed (terrain, loose box, player, pyramid, seven towers and their
// bodies, in that order, with the random draws in the order the game has
// always made them), then stepped one 1/60 s step at a time with a player's
// inputs. The game draws what it says; the playtest and the servers play it
// alone. The same seed and inputs give the same level and run, bit for bit,
// on the same build.
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "assets/mesh.h"
#include "sim/bodies.h"
#include "sim/scenery.h"
#include "sim/stepinputs.h"
#include "sim/terrain.h"

class btRigidBody;
class btTriangleMesh;
class LevelRandom;

// Where every player starts (x, z), above the first tower.
constexpr float kStartX = 20.0f, kStartZ = -30.0f;
// The player's capsule: its radius and the length of its straight part.
constexpr float kPlayerRadius = 0.4f, kPlayerCylinder = 2.0f;
// Above this height the level is won.
constexpr float kWinHeight = 60.0f;
// Where the player's eye is before the first step.
constexpr glm::vec3 kEyeBeforeStart(0.0f, 10.0f, 4.0f);

class SimLevel {
public:
    // Builds the level of seed, its draws from a generator of its own (no
    // other build's nor the process's rand()), reading the models' files
    // from the working folder.
    explicit SimLevel(unsigned seed, const SceneryFiles& files = {});
    ~SimLevel();
    SimLevel(const SimLevel&) = delete;
    SimLevel& operator=(const SimLevel&) = delete;

    // The level again from its start, in place: the same bodies made afresh
    // in a fresh world, the player back at the start, no step taken.
    void restart();

    // A Space press: counted for the step under way; the player takes off
    // when standing (at most once before the next step). True if it did.
    bool pressJump();
    // One step: the physics, whether the player stands, its look turned by
    // `turn` (in pixels: the pointer's own motion less the motion fed in,
    // recorded as the motion -turn), its walk by the keys held (bits of
    // kKeyW ...) and a stick's walk, and the win once above kWinHeight.
    // What reached it is then lastInputs.
    void step(unsigned keys, const glm::vec2& turn, const glm::vec2& stickWalk);
    // One step of recorded inputs, as the live game received them: the
    // presses first, the motion as fed in with the pointer still.
    void play(const StepInputs& inputs);

    float heightAt(const glm::vec2& p) const { return ::heightAt(heights, p); }
    // The player's body's centre now (eye follows it after each step).
    glm::vec3 playerCentre() const;

    // How the mouse turns the view: degrees per pixel, and whether up looks down.
    float sensitivity = kDefaultSensitivity;
    bool invertY = false;
    // A race's GO, as the level's own step number: the steps before it are
    // held (walking, the stick and jumps reach nothing and are not recorded;
    // the look is free), so that a server replaying the same inputs with the
    // same number holds them alike. Negative for a level begun after GO; 0
    // (never held) alone.
    long goStep = 0;
    bool held() const { return steps < goStep; }

    // What the level was built from and of. The models' triangles are empty
    // when their file could not be used (the level plays on without them).
    const unsigned seed;
    float heights[kTerrainSamples];
    std::vector<float> terrainShades;  // of the drawn cells, row by row
    glm::vec3 boxStart{0.0f};          // where the loose box is put
    TriangleList pyramidTriangles, towerTriangles;
    glm::vec3 pyramidPosition{0.0f};
    TowerPlacement firstTower;
    std::vector<TowerPlacement> towerCopies;  // in the order drawn
    std::vector<glm::vec3> towerPositions;    // theirs, the same order

    // The player after the last step.
    glm::vec3 eye = kEyeBeforeStart;
    glm::quat heading{1.0f, 0.0f, 0.0f, 0.0f};
    float pitch = 0.0f;
    bool grounded = false;
    bool jumping = false;
    bool won = false;
    long steps = 0;               // since the start
    float fallSpeed = 0.0f;       // downwards, as the last step began
    StepInputs lastInputs;        // what reached the last step

    // The physics: the world (bodies.world) and its bodies in the order
    // made. Declared after what their shapes read (the heights, the tower
    // mesh), so that they go first.
    std::unique_ptr<btTriangleMesh> towerMesh;
    SimBodies bodies;
    // The bodies; the pyramid's and the towers' are null when their file
    // could not be used.
    btRigidBody* terrainBody = nullptr;
    btRigidBody* box = nullptr;
    btRigidBody* player = nullptr;
    btRigidBody* pyramid = nullptr;
    btRigidBody* towers = nullptr;

private:
    void buildTerrain();
    void buildBox();
    void buildPlayer();
    void buildPyramid();
    void buildTowers(LevelRandom& random);
    void arriveGently();
    void mouseLook(const glm::vec2& turn);
    void walk(unsigned keys, const glm::vec2& stickWalk);

    StepInputs inputs;  // gathered during the step under way
};
