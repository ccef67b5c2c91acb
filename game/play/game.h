// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The play state: one complete random level (physics world, terrain, box,
// pyramid, seven towers, the player's capsule, sky, hidden win text), built in
// one synchronous call by the constructor, and released with the state.
#include <array>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "assets/mesh.h"
#include "core/game.h"
#include "game/files/ghostrecorder.h"
#include "game/input/gamepad.h"
#include "game/input/bindings.h"
#include "game/sound/soundeffects.h"
#include "game/world/terrain.h"
#include "game/world/weldedmesh.h"

class Autopilot;
struct WinResult;
class EObject;
class Entity;
class GHud;
class GhostView;
class GLevelMap;
class GForm;
class GModel;
class GTerrainModel;
class SeedCaption;
class GText;
class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionShape;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btTriangleMesh;
class btVector3;

// Shown now and then, for one blink, in place of "YOU WIN".
extern const std::array<const char*, 11> winMessages;
// The text of the next blink, drawn when the last one faded out: about one in
// twenty a message from the list, after 20 s about one in three hundred.
const char* rollWinText(float winTimer);

// Where every player starts (x, z), above the first tower.
constexpr float kStartX = 20.0f, kStartZ = -30.0f;
// The player's capsule: its radius and the length of its straight part.
constexpr float kPlayerRadius = 0.4f, kPlayerCylinder = 2.0f;

// The seed the player chose: QUORREL_SEED when it holds a whole number (else
// it is said to be ignored), else the options' seed, else none.
std::optional<unsigned> chosenSeed();
// The seed of the next level: the race's round while one is built for it,
// else the chosen seed, else the clock.
unsigned levelSeed();


class GamePlaying : public GameState {
public:
    GamePlaying();
    ~GamePlaying() override;

    // A key of the keyboard: Escape, else the action it is bound to.
    void keyPressed(int key) override;
    // What a bound key does in the level, whatever key that is (the
    // autopilot and replays jump by this).
    void actionPressed(Action action);
    // R: the level again from its start, in place: the same world made
    // afresh, the player back at the start, the clock at zero. The terrain,
    // models, map and music stay. A race round never restarts.
    void restart();
    void mouseButton(bool pressed, bool right) override;
    void update(Game& game) override;
    void enter() override;
    void leave() override;

    float heightAt(const glm::vec2& p) const;
    // Where the camera is: the player's eyes.
    glm::vec3 camera() const;
    // Adds the model's triangles (or source's), rotated by the model's
    // orientation and moved by its position, to mesh, joining equal vertices.
    void addMeshTriangles(GModel* model, btTriangleMesh* mesh, const TriangleList* source);

    std::list<Entity*> entities;
    std::list<Entity*> removals;
    btDiscreteDynamicsWorld* world = nullptr;
    bool quitRequested = false;
    GText* winText = nullptr;
    // Under the win text: the time the win took, and the best on this seed.
    GText* timeText = nullptr;
    // Whether a win's time goes into the player's records (tools that play
    // many levels leave them alone).
    bool keepRecords = true;
    // Whether the level prints its own "won after" line (a race prints the
    // time its host judged instead).
    bool sayWin = true;
    // Steps after the window moved or changed size that take no mouse turn.
    static constexpr int kStillAfterWindowChange = 10;
    // Whether R restarts the level (a race round's clock is the host's).
    bool mayRestart = true;
    float winTimer = 0.0f;
    btRigidBody* player = nullptr;
    glm::vec3 eye{0.0f, 10.0f, 4.0f};
    glm::quat heading{1.0f, 0.0f, 0.0f, 0.0f};
    float pitch = 0.0f;
    glm::vec2 lastMouse{0.0f};
    float heights[kTerrainSamples];
    bool grounded = false;
    bool jumping = false;
    bool won = false;
    double winSeconds = 0.0;  // game seconds the win took

    // What the level was built from, and when construction began (the level's
    // first shown frame is measured from here).
    unsigned seed = 0;
    std::chrono::steady_clock::time_point constructionStart;
    // The tower copies' placements, in the order they were drawn.
    std::vector<glm::vec3> towerPositions;
    // What the level made, for those who read it (map, autopilot, tests); the
    // models belong to the layer lists, the entities to `entities`. The pyramid
    // is null-bodied when its file could not be used.
    GForm* sky = nullptr;
    GTerrainModel* terrain = nullptr;
    GModel* tower = nullptr;               // the one under the start; its copies share its buffer
    std::vector<GModel*> towerCopies;
    EObject* pyramid = nullptr;
    EObject* box = nullptr;

    // Whether a walking action is held, asked by its default key (W A S D)
    // whatever it is bound to: the keyboard's state through the bindings
    // unless replaced (by a test, or by something that plays with a
    // player's inputs). Recorded runs hold these codes, so they replay the
    // same under any bindings.
    std::function<bool(int key)> keyHeld;
    // While this says so (a race round before its GO) the player is held
    // where it stands: the mouse still looks, but W A S D and Space reach
    // nothing, and the level's steps and clock run on. Empty: never held.
    std::function<bool()> held;
    // The map (M shows and hides it), and the seed's caption while it fades out.
    GLevelMap* map = nullptr;
    SeedCaption* seedCaption = nullptr;
    // The time, best, splits, seed, height, crosshair and PAUSED over the scene.
    GHud* hud = nullptr;
    // The best runs on this seed as ghosts, read at the first update (when a
    // race has made the level its round, it shows none).
    GhostView* ghostView = nullptr;
    // A race round's seconds since its GO (negative before), set by the race:
    // the HUD's timer counts by it, and the level never pauses, since the
    // round runs on its host's clock. Empty: the level's own steps count.
    std::function<double()> roundClock;
    // Alone, a level whose window lost the focus stands still: no step.
    bool paused() const;

    // Mouse motion in pixels (x right, y up) that arrives as a mouse would,
    // read by the next step's mouse-look.
    void moveMouse(const glm::vec2& pixels) { mouseMotion += pixels; }
    // A pad, read at the start of every step: its left stick walks (as
    // moveStick), its right stick looks (as mouse motion, so a run replays
    // from what the step recorded). The game's pad unless replaced; empty, none.
    std::function<PadState()> pad;
    // A stick's walk past its dead zone (x right, y back, at most 1 long) that
    // arrives as a stick would, read by the next step's walk.
    void moveStick(const glm::vec2& walk) { stickWalk = walk; }
    // Plays the level with a player's inputs (QUORREL_AUTOPILOT=1).
    std::unique_ptr<Autopilot> autopilot;
    // Simulation steps since the level started.
    long steps = 0;
    // What the player did in the last step, as it reached the level: the
    // walking actions held (bits by their default keys' codes, W A S D,
    // whatever keys they are bound to), jumps (as Space presses), mouse
    // motion fed in, a stick's walk. Replaying these alone plays the level
    // again exactly.
    struct StepInputs {
        unsigned keys = 0;
        int spacePresses = 0;
        glm::vec2 motion{0.0f};
        glm::vec2 walk{0.0f};
    };
    StepInputs lastInputs;
    // The run, step by step, for its ghost (a restart clears it).
    GhostRecorder ghostRecorder;

    // Prints "eye X Y Z" once per simulated second, and "jump at X Y Z" for
    // every jump (QUORREL_TRACE=1).
    bool trace = false;

private:
    // How a body was made, kept so that a restart makes the same bodies in
    // the same order (the world's results depend on that order).
    struct BodyPlan {
        float mass;
        btCollisionShape* shape;
        glm::vec3 origin;
        bool inertia;
        std::function<void(btRigidBody*)> setUp;  // what the body needs beside its plan
    };
    btRigidBody* addBody(float mass, btCollisionShape* shape, const btVector3& origin, bool inertia,
                         const std::function<void(btRigidBody*)>& setUp = {});
    btRigidBody* makeBody(const BodyPlan& plan);
    void releaseWorld();
    void buildWorld();
    void buildBox();
    void buildPlayer();
    void buildPyramid();
    void buildTowers();
    void buildWinText();
    void arriveGently();
    void mouseLook(const glm::vec2& delta);
    bool holding() const { return held && held(); }
    void walk(bool focused);
    void readPad();
    glm::vec3 withStick(const glm::vec3& keysWalk, bool focused);
    void blink(Game& game);
    void showWinTime(double seconds, const WinResult& result);
    WinResult keepWin(double seconds);
    void placeCamera();
    void endStep();
    void lookForGhosts();
    void dropSeedCaption();

    // Everything the level made for the world, released with it.
    btBroadphaseInterface* broadphase = nullptr;
    btCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btConstraintSolver* solver = nullptr;
    std::vector<btCollisionShape*> shapes;
    std::vector<btRigidBody*> bodies;
    std::vector<BodyPlan> bodyPlans;
    btTriangleMesh* towerMesh = nullptr;
    GModel* boxTemplate = nullptr;
    std::unique_ptr<WeldedMesh> welder;  // of the mesh addMeshTriangles last filled
    bool ghostsLookedFor = false;
    bool freshView = true;  // the next step takes no mouse delta (first step, focus regained)
    glm::vec2 mouseMotion{0.0f};
    glm::vec2 stickWalk{0.0f};
    glm::vec2 lastWindowSize{0.0f};  // the handler's size at the last step
    int stillSteps = 0;  // steps left that take no mouse turn after the window changed
    StepInputs inputs;  // gathered during the step under way
    FootSounds footSounds;
};

// The level under construction, and then the level being played; null otherwise.
extern GamePlaying* gPlayState;
