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

#include <glm/gtc/matrix_transform.hpp>

#include "assets/audio.h"
#include "assets/model.h"
#include "core/diagnostics.h"
#include "sim/autopilot.h"
#include "game/world/entity.h"
#include "game/boards/runsubmission.h"
#include "game/play/ghostview.h"
#include "game/play/goalhint.h"
#include "game/play/hud.h"
#include "game/play/levelmap.h"
#include "game/play/pausemenu.h"
#include "game/racing/race.h"
#include "game/play/seedcaption.h"
#include "game/files/settings.h"
#include "game/world/terrainmesh.h"
#include "game/world/terrainmodel.h"
#include "gui/handler.h"
#include "gui/widgets/banner.h"
#include "gui/widgets/button.h"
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

GamePlaying::GamePlaying() : GamePlaying(levelSeed()) {}

GamePlaying::GamePlaying(unsigned seedToBuild)
    : constructionStart(std::chrono::steady_clock::now()),
      simLevel(std::make_unique<SimLevel>(seedToBuild)),
      sim(*simLevel),
      world(sim.bodies.world),
      player(sim.player),
      eye(sim.eye),
      heading(sim.heading),
      pitch(sim.pitch),
      heights(sim.heights),
      grounded(sim.grounded),
      jumping(sim.jumping),
      won(sim.won),
      steps(sim.steps),
      lastInputs(sim.lastInputs),
      towerPositions(sim.towerPositions),
      seed(sim.seed)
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
    // The state under construction. The level itself is built (above), all
    // its random draws made: what follows draws nothing.
    gPlayState = this;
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
    sky->notify(kNotifyLayout, &gHandler);  // layer 1 keeps to the window's pixels

    checkGLError("400 game");

    // What the level is drawn with, in the order of layer 2: the terrain,
    // the box, the pyramid, the towers; then the view straight ahead and the
    // cursor captured in the middle.
    buildTerrain();
    buildBox();
    gHandler.setMousePosition(glm::ivec2(static_cast<int>(gHandler.width / 2), static_cast<int>(gHandler.height / 2)));
    pointerAt = gHandler.pointerOnScreen();
    gHandler.setCursorVisible(false);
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
    if (!goalHintShown()) {
        goalHint = new GGoalHint();
        addElement(goalHint, 3, true);
    }

    // Music, the hidden win text, and the player's address for diagnostics.
    gAudio.play(0);
    gAudio.setVolume(0, static_cast<float>(gSettings.volume));
    buildWinText();
    std::cout << player << std::endl;
    if (piloted)
        autopilot = std::make_unique<Autopilot>(sim);
}

void GamePlaying::enter()
{
    GameState::enter();
    gHandler.backdrop = sky->color;
    if (seedCaption)
        gHandler.layerElements[3].push_back(seedCaption);
    // Back from the pause menu's OPTIONS: what they changed shows now, and
    // the focus is where the menu was left.
    gHandler.fieldOfView = static_cast<float>(gSettings.fov);
    gAudio.setVolume(0, static_cast<float>(gSettings.volume));
    if (menuOpen())
        gHandler.setKeyboardFocus(pauseMenu->button(PauseMenu::kOptionsId));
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
    RunSubmission::carryOn(std::move(submission));
    // The buffers this level generated (the tower copies and the box draw
    // shared ones); the models themselves go with the layer lists.
    // (The terrain deletes its own, never shared.)
    const GLuint buffers[] = {boxTemplate ? boxTemplate->vbo : 0u, pyramid ? pyramid->model->vbo : 0u,
                              tower ? tower->vbo : 0u};
    glDeleteBuffers(3, buffers);  // name 0 is ignored
    // The entities' models belong to the layer lists, deleted by GameState.
    for (Entity* e : entities)
        delete e;
    entities.clear();
    removals.clear();
    delete boxTemplate;
    if (gPlayState == this)
        gPlayState = nullptr;
    autopilot.reset();
    simLevel.reset();  // the views onto it are not read from here on
#ifdef __GLIBC__
    // A level frees tens of megabytes in pieces the allocator would keep for
    // itself; hand them back, so the process shrinks on the title screen.
    malloc_trim(0);
#endif
}

void GamePlaying::restart()
{
    // The level made afresh in place steps exactly as the first one did, so
    // a run after R replays like one after START.
    sim.restart();
    box->body = sim.box;
    pyramid->body = sim.pyramid;
    for (Entity* e : entities)
        e->update(0.0f);

    freshView = true;
    mouseMotion = glm::vec2(0.0f);
    footSounds = FootSounds();
    winTimer = 0.0f;
    winSeconds = 0.0;
    winText->visible = false;
    timeText->visible = false;
    placeLine->visible = false;
    RunSubmission::carryOn(std::move(submission));  // its answer is the last run's
    ghostRecorder.clear();
    hud->restart();
    if (autopilot)
        autopilot = std::make_unique<Autopilot>(sim);
    placeCamera();
    ghostView->place(*this, gSettings.ghost);
}

void GamePlaying::buildTerrain()
{
    // Nothing reads the 20 MB of drawn triangles once they are in their
    // buffer (the map and the autopilot read the heights), so the copy goes
    // after the upload.
    terrain = new GTerrainModel();
    terrain->position = glm::vec3(0.0f);
    terrain->uploaded = false;
    terrain->releaseAfterUpload = true;
    terrain->color = glm::vec4(0.9f, 0.9f, 0.3f, 1.0f);
    addElement(terrain, 2, true);
    std::cout << "gen done" << std::endl;
    buildTerrainTriangles(heights, sim.terrainShades, *terrain);
}

void GamePlaying::buildBox()
{
    // Placed before it takes its body: the body is where the level put it.
    box = new EObject(boxTemplate->vbo);
    box->model->triangleCount = boxTemplate->triangleCount;
    box->model->color = glm::vec4(0.6f, 0.6f, 0.6f, 1.0f);
    box->setPosition(sim.boxStart);
    box->body = sim.box;
    entities.push_back(box);
}

void GamePlaying::buildPyramid()
{
    // Without its file the entity stays, bodiless and empty, so the level plays on.
    pyramid = new EObject();
    pyramid->model->color = glm::vec4(0.9f, 0.9f, 0.3f, 1.0f);
    pyramid->model->triangles = sim.pyramidTriangles;
    pyramid->setPosition(sim.pyramidPosition);
    pyramid->body = sim.pyramid;
    entities.push_back(pyramid);
}

void GamePlaying::buildTowers()
{
    tower = new GModel();
    tower->triangles = sim.towerTriangles;
    const int n = static_cast<int>(tower->triangles.size());
    tower->position = sim.firstTower.position;
    tower->orientation = sim.firstTower.orientation;
    tower->color = glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
    addElement(tower, 2, true);
    for (const TowerPlacement& place : sim.towerCopies) {
        auto* copy = new GModel(tower->vbo);
        copy->triangleCount = n;
        copy->uploaded = true;
        copy->position = place.position;
        copy->orientation = place.orientation;
        copy->color = glm::vec4(place.grey, place.grey, place.grey, 1.0f);
        towerCopies.push_back(copy);
        addElement(copy, 2, true);
    }
}

void GamePlaying::buildWinText()
{
    // Over the middle of the screen, the win's time line under it; each as
    // large as the room between the map's column and its mirror allows, up
    // to its own scale.
    const auto room = [](float screenWidth) { return screenWidth - 2.0f * GLevelMap::column(); };
    auto* win = new GBanner(10.0f);
    win->room = room;
    win->color = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    win->setText("YOU WIN");
    win->visible = false;
    win->backing = kDarkBacking;  // over the sky and the sunlit terrain alike
    addElement(win, 3, true);
    winText = win;

    auto* time = new GBanner(3.0f);
    time->room = room;
    time->under = win;
    time->color = glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
    time->visible = false;
    time->backing = kDarkBacking;
    addElement(time, 3, true);
    timeText = time;

    auto* place = new GBanner(3.0f);
    place->room = room;
    place->under = time;
    place->color = glm::vec4(1.0f, 0.85f, 0.3f, 1.0f);
    place->visible = false;
    place->backing = kDarkBacking;
    addElement(place, 3, true);
    placeLine = place;
    win->place(gHandler.overlayBox);
}
