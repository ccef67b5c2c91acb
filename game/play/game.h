// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The play state: one complete random level, built in one synchronous call by
// the constructor and released with the state. The level itself (terrain,
// bodies, the player's step, the win) is the game core's (sim/level.h); the
// play state gathers the player's inputs for it, steps it, and draws what it
// says: the terrain, box, pyramid and seven towers, the sky, the HUD and
// map, the hidden win text; and it keeps the run's sounds, ghost and records.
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
#include "gui/widgets/banner.h"
#include "sim/level.h"

class Autopilot;
struct WinResult;
class EObject;
class Entity;
class GHud;
class GhostView;
class GGoalHint;
class GLevelMap;
class GForm;
class PauseMenu;
class RunSubmission;
class GModel;
class GTerrainModel;
class SeedCaption;
class GText;
class btDiscreteDynamicsWorld;
class btRigidBody;

// Shown now and then, for one blink, in place of "YOU WIN".
extern const std::array<const char*, 11> winMessages;
// The text of the next blink, drawn when the last one faded out: about one in
// twenty a message from the list, after 20 s about one in three hundred.
const char* rollWinText(float winTimer);

// The seed the player chose: QUORREL_SEED when it holds a whole number (else
// it is said to be ignored), else the options' seed, else none.
std::optional<unsigned> chosenSeed();
// The seed of the next level: the race's round while one is built for it,
// else the chosen seed, else the clock.
unsigned levelSeed();


class GamePlaying : public GameState {
public:
    // When construction began (the level's first shown frame is measured from here).
    std::chrono::steady_clock::time_point constructionStart;

private:
    // The level as simulated, built before the rest (the views below read it).
    std::unique_ptr<SimLevel> simLevel;

public:
    // The level of levelSeed().
    GamePlaying();
    // The level of that seed, whatever was chosen (DAILY, a board's run).
    explicit GamePlaying(unsigned seed);
    ~GamePlaying() override;

    // A key of the keyboard: Escape, else the action it is bound to. While
    // the pause menu is open the level's own keys wait (PAUSE closes it,
    // Escape still leaves, and the window's keys act).
    void keyPressed(int key) override;
    // The pause menu's buttons.
    void buttonPressed(int id, GButton* sender) override;
    // PAUSE: the pause menu over the level, or away again. Alone, the level
    // stands still while it is open; a race round goes on under it, stepped
    // with none of the player's inputs. Its OPTIONS come back to it.
    void setMenuOpen(bool open);
    bool menuOpen() const;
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

    float heightAt(const glm::vec2& p) const { return sim.heightAt(p); }
    // Where the camera is: the player's eyes.
    glm::vec3 camera() const;

    // The level as simulated; what follows up to `seed` are views onto it.
    SimLevel& sim;
    btDiscreteDynamicsWorld*& world;
    btRigidBody*& player;
    glm::vec3& eye;
    glm::quat& heading;
    float& pitch;
    float (&heights)[kTerrainSamples];
    bool& grounded;
    bool& jumping;
    bool& won;
    // Simulation steps since the level started.
    long& steps;
    // What the player did in the last step, as it reached the level
    // (sim/stepinputs.h). Replaying these alone plays the level again exactly.
    using StepInputs = ::StepInputs;
    StepInputs& lastInputs;
    // The tower copies' placements, in the order they were drawn.
    const std::vector<glm::vec3>& towerPositions;
    // What the level was built from.
    const unsigned seed;

    std::list<Entity*> entities;
    std::list<Entity*> removals;
    bool quitRequested = false;
    GBanner* winText = nullptr;
    // Under the win text: the time the win took, and the best on this seed.
    GBanner* timeText = nullptr;
    // Under that, where the records server placed the win ("PLACE 3 OF 12")
    // or why it did not, once it answers.
    GBanner* placeLine = nullptr;
    // The win on its way to the records server (submit_runs), if it is.
    std::unique_ptr<RunSubmission> submission;
    // Whether a win's time goes into the player's records (tools that play
    // many levels leave them alone).
    bool keepRecords = true;
    // Whether the level prints its own "won after" line (a race prints the
    // time its host judged instead).
    bool sayWin = true;
    // Whether R restarts the level (a race round's clock is the host's).
    bool mayRestart = true;
    float winTimer = 0.0f;
    double winSeconds = 0.0;  // game seconds the win took

    // What the level draws, for those who read it (map, tests); the models
    // belong to the layer lists, the entities to `entities`. The pyramid is
    // null-bodied when its file could not be used.
    GForm* sky = nullptr;
    GTerrainModel* terrain = nullptr;
    GModel* tower = nullptr;               // the one under the start; its copies share its buffer
    std::vector<GModel*> towerCopies;
    EObject* pyramid = nullptr;
    EObject* box = nullptr;

    // Whether a walking action is held, asked by its default key (W A S D)
    // whatever it is bound to: the keyboard's state through the bindings
    // unless replaced (by a test, or by something that plays with a
    // player's inputs); while an autopilot plays, its keys instead.
    // Recorded runs hold these codes, so they replay the same under any
    // bindings.
    std::function<bool(int key)> keyHeld;
    // While this says so (a race round before its GO) the player is held
    // where it stands: the mouse still looks, but W A S D and Space reach
    // nothing, and the level's steps and clock run on. Empty: never held.
    std::function<bool()> held;
    // After every step, its inputs in lastInputs (a race sends them on).
    std::function<void()> stepped;
    // The first level's line of the goal and the keys, until the player
    // moves (null: this install has shown it).
    GGoalHint* goalHint = nullptr;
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
    // Alone, a level whose window lost the focus, or whose pause menu is
    // open, stands still: no step.
    bool paused() const;
    // Made when PAUSE first opens it (a race's level is known by then).
    std::unique_ptr<PauseMenu> pauseMenu;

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
    // Plays the level with a player's inputs (QUORREL_AUTOPILOT=1), made on
    // the level as simulated: Autopilot(level->sim).
    std::unique_ptr<Autopilot> autopilot;
    // The run, step by step, for its ghost (a restart clears it).
    GhostRecorder ghostRecorder;

    // Prints "eye X Y Z" once per simulated second, "jump at X Y Z" for
    // every jump, and "menu opened at step N" and "menu closed at step N"
    // (QUORREL_TRACE=1).
    bool trace = false;

private:
    void buildTerrain();
    void buildBox();
    void buildPyramid();
    void buildTowers();
    void buildWinText();
    bool holding() const { return held && held(); }
    unsigned keysHeld(bool focused) const;
    void readPad();
    void blink(Game& game);
    void showWinTime(double seconds, const WinResult& result);
    void submitWin(const Ghost& signedRun);
    void showPlace(const std::string& line);
    WinResult keepWin(double seconds);
    void placeCamera();
    void endStep();
    void openOptions();
    void recentrePointer();
    void lookForGhosts();
    void dropSeedCaption();

    GModel* boxTemplate = nullptr;
    bool ghostsLookedFor = false;
    bool freshView = true;  // the next step takes no mouse delta (first step, focus regained)
    glm::vec2 mouseMotion{0.0f};
    glm::vec2 stickWalk{0.0f};
    // Where the pointer was on the screen when last read, or put back to the
    // window's centre: the mouse turns the view by its motion from there. On
    // the screen, a window that moves or changes size (F11) moves no pointer.
    glm::ivec2 pointerAt{0};
    unsigned pilotKeys = 0;  // the walking keys the autopilot holds in the step under way
    FootSounds footSounds;
};

// The level under construction, and then the level being played; null otherwise.
extern GamePlaying* gPlayState;
