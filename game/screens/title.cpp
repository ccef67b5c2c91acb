#include "game/screens/title.h"

#include "assets/audio.h"
#include "game/play/game.h"
#include "game/screens/options.h"
#include "game/racing/race.h"
#include "game/racing/statusline.h"
#include "gui/widgets/button.h"

std::function<std::string()> GameTitle::raceStatus;

GameTitle::GameTitle()
{
    gAudio.stop(0);  // the music the play screen started
    GButton* startButton = makeButton(0.25f, kNotLaidOut, 0.5f, kNotLaidOut, "START", 1, 0, 0, this, kStartId);
    startButton->height = 25.0f;
    startButton->position.y = 350.0f;
    addElement(startButton, 3, true);
    GButton* optionsButton =
        makeButton(0.25f, kNotLaidOut, 0.5f, kNotLaidOut, "OPTIONS", 0, 0.5f, 1, this, kOptionsId);
    optionsButton->height = 25.0f;
    optionsButton->position.y = 300.0f;
    addElement(optionsButton, 3, true);
    GButton* exitButton = makeButton(0.25f, kNotLaidOut, 0.5f, kNotLaidOut, "EXIT", 0, 1, 0, this, kExitId);
    exitButton->height = 25.0f;
    exitButton->position.y = 250.0f;
    addElement(exitButton, 3, true);
    // With the race's captions, over the screen: a line the race fills.
    auto* status = new GStatusLine();
    status->source = [] { return raceStatus ? raceStatus() : std::string(); };
    status->position.y = 215.0f;
    addElement(status, 4, true);
}

void GameTitle::keyPressed(int key)
{
    if (key == kEscapeKey && active)
        quit();
}

void GameTitle::buttonPressed(int id, GButton*)
{
    if (id == kExitId)
        quit();
    else if (id == kStartId)
        start();
    else if (id == kOptionsId)
        openOptions();
}

void GameTitle::quit()
{
    gGame->running = false;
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
    if (gRace && gRace->takesStart()) {
        gRace->askForRound();  // the race builds the level of the round it gets
        return;
    }
    auto* level = new GamePlaying();
    gGame->setState(level);
    gGame->retired.push_back(this);
}
