// SPDX-License-Identifier: GPL-3.0-or-later
// The running level: the player's inputs gathered for the level's step (the
// step itself is the game core's, sim/level.h), the sounds and the ghost of
// what it did, the win and its blinking text, the camera, and Escape to the
// title (the pause menu is pause.cpp's).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/random.hpp>

#include "assets/audio.h"
#include "sim/autopilot.h"
#include "game/world/entity.h"
#include "game/boards/runsubmission.h"
#include "game/files/ghostfile.h"
#include "game/files/provenghosts.h"
#include "game/play/ghostview.h"
#include "game/play/goalhint.h"
#include "game/play/game.h"
#include "game/play/hud.h"
#include "game/play/hudtext.h"
#include "game/play/levelmap.h"
#include "game/files/records.h"
#include "game/files/settings.h"
#include "game/input/gamepad.h"
#include "game/sound/soundeffects.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/notice.h"
#include "gui/widgets/text.h"
#include "net/ghostsignature.h"
#include "net/playerkey.h"

const std::array<const char*, 11> winMessages = {
    "UOY NIW",      "FISSION MAILED", "BUY GOLD",      "HAIL SATAN",    "RETURN HOME",    "STOP PLAYING",
    "666",          "THE GAME",       "DONT BLINK",    "EL PSY CONGROO", "HES BEHIND YOU",
};

namespace {

constexpr int kKeyEscape = 36;
constexpr float kEyeHeight = 0.5f;

}  // namespace

const char* rollWinText(float winTimer)
{
    bool plain = glm::linearRand(0.0f, 1.0f) > 0.05f;
    if (!plain)
        plain = glm::linearRand(0.0f, 1.0f) > 0.07f && winTimer > 20.0f;
    return plain ? "YOU WIN" : winMessages[static_cast<size_t>(glm::linearRand(0, 10))];
}

void GamePlaying::keyPressed(int key)
{
    if (!active)
        return;  // left for the options: until its hooks go, the keys are theirs
    const auto action = boundAction(key);
    if (key == kKeyEscape)
        quitRequested = true;
    else if (action == Action::Pause)
        setMenuOpen(!menuOpen());
    else if (action && (!menuOpen() || *action == Action::Fullscreen))
        actionPressed(*action);
}

void GamePlaying::actionPressed(Action action)
{
    if (action == Action::Map) {
        map->visible = !map->visible;
        if (map->visible)
            map->refresh();
    } else if (action == Action::Restart) {
        if (mayRestart)
            restart();
    } else if (action == Action::Jump && !holding()) {
        if (sim.pressJump()) {
            gEffects.play(Effect::Jump);
            if (trace)
                std::cout << "jump at " << eye.x << " " << eye.y << " " << eye.z << std::endl;
        }
    }
}

void GamePlaying::mouseButton(bool, bool) {}

bool GamePlaying::paused() const
{
    return (!gHandler.windowHasFocus || menuOpen()) && !roundClock;
}

void GamePlaying::update(Game& game)
{
    // Away from the window, playing alone, nothing moves or counts: the
    // player comes back to the level as it was left. Motion that came in
    // meanwhile was not the player's, and the first step back takes none.
    if (!ghostsLookedFor)
        lookForGhosts();
    if (submission)
        if (const auto line = submission->poll())
            showPlace(*line);
    hud->setPaused(paused() && !menuOpen());  // the menu says so itself
    if (paused()) {
        mouseMotion = glm::vec2(0.0f);
        stickWalk = glm::vec2(0.0f);
        freshView = true;
        endStep();  // Escape still leaves
        return;
    }
    // The mouse's motion since the pointer was last read or put back. Without
    // the focus the mouse is not ours; the first step, and the first after
    // the focus returns, take none, so the view never jumps.
    sim.sensitivity = gSettings.sensitivity;
    sim.invertY = gSettings.invertY;
    if (autopilot && !menuOpen()) {
        // Its inputs arrive as a person's would, before the step.
        const PilotStep pilot = autopilot->step();
        pilotKeys = pilot.keys;
        if (pilot.jump)
            actionPressed(Action::Jump);
        moveMouse(pilot.motion);
    }
    readPad();
    // Over the pause menu (a race round goes on under it) the player is away
    // from the level, as without the focus: its steps take no input of theirs.
    const bool focused = gHandler.windowHasFocus && !menuOpen();
    // Read on the screen, not against the window: a window that moves or
    // changes size (F11) under a still pointer gives no motion, however many
    // frames its move and new size take to arrive. Turned as the view turns:
    // right to the left of x, up the screen's y downwards.
    const glm::ivec2 at = gHandler.pointerOnScreen();
    glm::vec2 delta(static_cast<float>(pointerAt.x - at.x), static_cast<float>(at.y - pointerAt.y));
    pointerAt = at;
    if (!focused || freshView)
        delta = glm::vec2(0.0f);
    freshView = !focused;
    recentrePointer();
    if (focused)
        delta -= mouseMotion;  // moved by (x, y): the cursor now lies that far off
    mouseMotion = glm::vec2(0.0f);
    // Keys typed into another window are not the player's, nor is a stick's
    // walk; held, they reach nothing (and are not recorded either).
    const unsigned keys = keysHeld(focused);
    const glm::vec2 stick = stickWalk;
    stickWalk = glm::vec2(0.0f);
    const glm::vec2 walk = focused && !holding() ? stick : glm::vec2(0.0f);

    // The level's step (the pointer's motion and the fed-in one together
    // are recorded as motion fed in: replayed alone, with the pointer still,
    // it turns the view the same); then the entities follow their bodies.
    const glm::vec3 was = eye;
    const bool wonBefore = won;
    sim.step(keys, delta, walk);
    for (Entity* e : entities)
        e->update(game.dt);

    // The steps and landing that got the player where it is, and the win
    // once it is high enough.
    const float walked = glm::length(glm::vec2(eye.x - was.x, eye.z - was.z)) / game.dt;
    gEffects.play(footSounds.step(grounded, sim.fallSpeed, walked, game.dt));
    // The step's inputs are all in and the player has moved: the run's next
    // step, up to and with its winning one.
    if (!wonBefore)
        ghostRecorder.record(GhostInputs{lastInputs.keys, lastInputs.spacePresses, lastInputs.motion,
                                         lastInputs.walk},
                             eye, heading);
    if (stepped)
        stepped();
    if (won && !wonBefore) {
        winText->visible = true;
        winTimer = 0.0f;
        gEffects.play(Effect::Win);
        const double seconds = static_cast<double>(steps) / 60.0;  // the win's own step counted
        char line[48];
        std::snprintf(line, sizeof line, "won after %.1f s", seconds);
        if (sayWin)
            std::cout << line << std::endl;
        // As printed: the time the player was told.
        winSeconds = std::strtod(line + std::strlen("won after "), nullptr);
        showWinTime(winSeconds, keepWin(seconds));
    }
    if (won)
        blink(game);

    // Entities removed during the step go now.
    for (Entity* p : removals) {
        entities.remove(p);
        delete p;
    }
    removals.clear();

    // The camera follows; the map refreshes (or the title comes).
    placeCamera();
    ghostView->place(*this, gSettings.ghost);
    map->step();
    hud->update(*this);
    if (goalHint)
        goalHint->step(*this);
    if (trace && steps % 60 == 0) {
        std::cout << "eye " << eye.x << " " << eye.y << " " << eye.z << std::endl;
        char look[64];
        std::snprintf(look, sizeof look, "look %.4f %.4f", static_cast<double>(glm::degrees(yawOf(heading))),
                      static_cast<double>(glm::degrees(pitch)));
        std::cout << look << std::endl;
    }
    endStep();
}

void GamePlaying::lookForGhosts()
{
    // Only now does the level know whether it is a race's round (held by
    // its host) or a tool's (keeping nothing): neither has ghosts to race.
    ghostsLookedFor = true;
    if (held || roundClock || !keepRecords)
        return;
    ghostView->load(seed);
    // The splits of the run the player's ghost replays to, never its file's word.
    if (const ProvenRun* best = ghostView->run(GhostView::kPlayers)) {
        std::array<double, GHud::kSplits> splits;
        for (size_t k = 0; k < splits.size(); ++k)
            splits[k] = best->splits[k] ? *best->splits[k] : std::nan("");
        hud->setBestSplits(splits);
    }
}

unsigned GamePlaying::keysHeld(bool focused) const
{
    // Asked by their default keys; the autopilot's when it plays.
    unsigned keys = 0;
    if (!focused || holding())
        return keys;
    for (const Action action : {Action::Forward, Action::Back, Action::Left, Action::Right}) {
        const int key = defaultKey(action);
        if (autopilot ? (pilotKeys >> key & 1u) != 0 : keyHeld(key))
            keys |= 1u << key;
    }
    return keys;
}

void GamePlaying::readPad()
{
    if (!pad)
        return;
    const PadState state = pad();
    if (!state.connected)
        return;  // pulled out: nothing walks on from the last reading
    stickWalk = stickPastDeadZone(state.leftStick, kStickDeadZone);
    // The look goes in as the mouse motion that would turn the view as far,
    // so that the step records it as motion and a replay turns the same.
    const glm::vec2 look = stickPastDeadZone(state.rightStick, kStickDeadZone);
    if (look != glm::vec2(0.0f)) {
        const float pixelsPerTilt = static_cast<float>(gSettings.padSensitivity) / 60.0f / gSettings.sensitivity;
        moveMouse(glm::vec2(look.x, -look.y) * pixelsPerTilt);  // the stick's y is down, the mouse's up
    }
}

void GamePlaying::blink(Game& game)
{
    winTimer += game.dt;
    const float s = std::sin(2.0f * glm::pi<float>() * winTimer);
    const float a = 1.0f - s * s;  // cos squared: fades out and in twice a second
    if (a <= 0.01f) {
        winText->setText(rollWinText(winTimer));
        winText->place(gHandler.overlayBox);
    }
    winText->color = glm::vec4(1.0f, 0.0f, 0.0f, a);
}

void GamePlaying::showWinTime(double seconds, const WinResult& result)
{
    // With the seed, a picture of the win says which level it was.
    const std::string line = winTimeText(seed, seconds, result);
    timeText->setText(line);
    timeText->place(gHandler.overlayBox);
    timeText->visible = true;
}

void GamePlaying::submitWin(const Ghost& signedRun)
{
    RunSubmission::carryOn(std::move(submission));
    submission = RunSubmission::ifAllowed(seed, ghostText(signedRun));
}

void GamePlaying::showPlace(const std::string& line)
{
    placeLine->setText(line);
    placeLine->place(gHandler.overlayBox);
    placeLine->visible = true;
}

glm::vec3 GamePlaying::camera() const
{
    return eye + glm::vec3(0.0f, kEyeHeight, 0.0f);
}

void GamePlaying::placeCamera()
{
    // Pitch after yaw: looking up or down never tilts the horizon.
    const glm::vec3 e = camera();
    const glm::quat q = eulerToQuat(glm::vec3(pitch, 0.0f, 0.0f)) * heading;
    gHandler.layers[2].view = glm::mat4_cast(q) * glm::translate(glm::mat4(1.0f), -e);
    gAudio.setListener(e, q);  // other players' sounds come from where they are
}

void GamePlaying::endStep()
{
    if (quitRequested) {
        auto* title = new GameTitle();
        gGame->setState(title);
        gGame->retired.push_back(this);
        gHandler.setCursorVisible(true);
        return;
    }
}

void GamePlaying::recentrePointer()
{
    // Back to the centre only once the pointer strays far (motion between
    // the reading and the move is lost: the fewer moves the fewer lost
    // turns), right after the step read it. The move is never read as
    // motion: the pointer is asked again once it was made, on the screen.
    // Over the pause menu the pointer is the menu's.
    if (!gHandler.windowHasFocus || menuOpen())
        return;
    const glm::vec2 centre(static_cast<int>(gHandler.width / 2), static_cast<int>(gHandler.height / 2));
    const glm::vec2 inWindow(gHandler.pointerInWindow());
    if (glm::length(inWindow - centre) <= std::min(gHandler.width, gHandler.height) / 4.0f)
        return;
    gHandler.setMousePosition(glm::ivec2(centre));
    pointerAt = gHandler.pointerOnScreen();
}

WinResult GamePlaying::keepWin(double seconds)
{
    // Tools that play many levels keep nothing. The autopilot's wins are not
    // the player's: its best is its own ghost, and the records stay the
    // player's. A race's level is held through its countdown by the host's
    // clock, which its inputs alone cannot replay: it keeps no ghost, and a
    // run without one proves no best.
    const WinResult untold{seconds, false, false};
    if (!keepRecords)
        return untold;
    const bool replayable = !held && !ghostRecorder.full();
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", seconds);
    const net::Identity* key = playerIdentity();
    const std::optional<PlayerKey> mine = key ? std::optional<PlayerKey>(key->publicKey()) : std::nullopt;
    Ghost run = ghostRecorder.ghost(seed, printed, gSettings.sensitivity);
    run.player = gSettings.name;
    run.autopilot = autopilot != nullptr;
    if (autopilot) {
        // Its runs are nobody's: without the player's key, one of this run's alone signs them.
        if (!replayable)
            return untold;
        signGhost(run, key ? *key : net::Identity::generate());
        submitWin(run);  // when the player allows it
        return keepAutopilotsGhost(ghostPath(seed, true), run);
    }
    if (!replayable || !key) {
        if (!key)
            std::cout << "Best time not kept: there is no player key to sign its ghost" << std::endl;
        const std::optional<double> best = playersBest(ghostPath(seed, false), recordsPath(), seed, mine);
        WinResult shown = best ? WinResult{*best, false} : untold;
        shown.saved = !replayable;  // a run to keep that was not
        if (!shown.saved)
            sayOnScreen("RECORDS NOT SAVED");
        return shown;
    }
    signGhost(run, *key);
    submitWin(run);
    const WinResult result = keepPlayersWin(ghostPath(seed, false), recordsPath(), run, mine);
    if (!result.saved)
        sayOnScreen("RECORDS NOT SAVED");
    return result;
}
