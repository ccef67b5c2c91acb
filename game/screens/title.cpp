// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/screens/title.h"

#include <cmath>

#include "assets/audio.h"
#include "game/play/game.h"
#include "game/screens/options.h"
#include "game/screens/screenlayout.h"
#include "game/screens/recordsscreen.h"
#include "game/screens/servers.h"
#include "game/racing/race.h"
#include "game/racing/statusline.h"
#include "gui/widgets/button.h"
#include "gui/widgets/text.h"

// Static, so a callback set once serves every title built later, as each return from another
// screen builds a new one.
std::function<std::string()> GameTitle::raceStatus;

GameTitle::GameTitle()
{
    gAudio.stop(0);  // the music the play screen started
    // The game's name over its buttons.
    auto* name = new GText(0);
    name->setText("QUORREL");
    name->scale = 6.0f;
    // Needed before the width is read on the next line to centre the name.
    name->layoutGlyphs(false);
    name->position = glm::vec3(std::floor((kScreenDesignWidth - name->width) / 2.0f), 410.0f, 0.0f);
    name->color = glm::vec4(1.0f, 0.85f, 0.3f, 1.0f);
    addElement(name, 3, true);
    addElement(makeButtonAt(250.0f, 350.0f, 500.0f, 25.0f, "START", 1, 0, 0, this, kStartId), 3, true);
    addElement(makeButtonAt(250.0f, 300.0f, 500.0f, 25.0f, "OPTIONS", 0, 0.5f, 1, this, kOptionsId), 3, true);
    addElement(makeButtonAt(250.0f, 250.0f, 500.0f, 25.0f, "EXIT", 0, 1, 0, this, kExitId), 3, true);
    addElement(makeButtonAt(250.0f, 200.0f, 500.0f, 25.0f, "SERVERS", 0.8f, 0.4f, 1, this, kServersId), 3, true);
    addElement(makeButtonAt(250.0f, 150.0f, 500.0f, 25.0f, "RECORDS", 1, 0.8f, 0.3f, this, kRecordsId), 3, true);
    // With the race's captions, over the screen: a line the race fills.
    auto* status = new GStatusLine();
    // Reads raceStatus at each call rather than copying it, so one set or cleared after the title
    // was built still counts. The test is needed because calling an empty std::function throws.
    status->source = [] { return raceStatus ? raceStatus() : std::string(); };
    status->position = glm::vec3(kScreenDesignWidth / 2.0f, 110.0f, 0.0f);  // centred on the box's middle
    addElement(status, 4, true);
    centreScreen(*this);
}

void GameTitle::keyPressed(int key)
{
    if (key == kEscapeKey && active)
        quit();
}

// START and OPTIONS check `active` in their own methods; SERVERS and RECORDS check it here, so a
// press on a title already left builds no second screen.
void GameTitle::buttonPressed(int id, GButton*)
{
    if (id == kExitId)
        quit();
    else if (id == kStartId)
        start();
    else if (id == kOptionsId)
        openOptions();
    else if (id == kServersId && active) {
        gGame->setState(new GameServers());
        gGame->retired.push_back(this);
    } else if (id == kRecordsId && active) {
        gGame->setState(new GameRecords());
        gGame->retired.push_back(this);
    }
}

void GameTitle::quit()
{
    gGame->running = false;
    // No state follows this one. The title goes to `retired` instead of being deleted, as its own
    // key or button handler is still running.
    gGame->setState(nullptr);
    gGame->retired.push_back(this);
}

void GameTitle::openOptions()
{
    if (!active)
        return;
    gGame->setState(new GameOptions());
    gGame->retired.push_back(this);
}

void GameTitle::start()
{
    if (!active)
        return;  // a second press before the switch took effect builds nothing more
    // With a race that takes the START, the title stays the current state and is not retired: the
    // level comes later, from the race. Without a race, or with one that does not take it, a level
    // is built here at once.
    if (gRace && gRace->takesStart()) {
        gRace->askForRound();  // the race builds the level of the round it gets
        return;
    }
    auto* level = new GamePlaying();
    gGame->setState(level);
    gGame->retired.push_back(this);
}
