// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/screens/options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "assets/audio.h"
#include "game/play/scenequality.h"
#include "game/racing/race.h"
#include "game/screens/controls.h"
#include "game/screens/screenlayout.h"
#include "game/screens/title.h"
#include "game/sound/soundeffects.h"
#include "gui/handler.h"
#include "gui/scenetarget.h"
#include "gui/widgets/button.h"
#include "gui/widgets/dropdown.h"
#include "gui/widgets/notice.h"
#include "gui/widgets/text.h"
#include "gui/widgets/textfield.h"
#include "race/protocol.h"

namespace {

bool validPeer(const std::string& text)
{
    std::string hostPort, fingerprint;
    return parseRacePeer(text, hostPort, fingerprint);
}

constexpr int kEscapeKey = 36;
constexpr float kRow = 22.0f;
// Thirteen rows, lowest first: they fill the box from above the buttons' row
// (65 to 90) to below the title (from 455), two clear pixels and the focus
// outline's two between one row and the next (within the 432 units of
// height every screen's box keeps to).
constexpr float kLowestRow = 95.0f, kRowStep = 28.0f, kButtonsRow = 65.0f;
float rowY(int fromBottom)
{
    return kLowestRow + kRowStep * static_cast<float>(fromBottom);
}
// The rows span 200 to 800, centred in the screen's box.
constexpr float kCaptionX = 200.0f, kWidgetX = 580.0f, kWidgetWidth = 220.0f;
const glm::vec4 kFieldColour(0.15f, 0.15f, 0.15f, 1.0f);
const glm::vec4 kRefusedColour(0.6f, 0.1f, 0.1f, 1.0f);

std::string number(float v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return text;
}

std::string antialiasingText(int samples)
{
    return samples ? std::to_string(samples) + "X" : "OFF";
}

// What the setting draws at, among the choices: a count the driver rounds
// (2 drawn at 4) shows as what it gives, else as the most samples offered.
int shownAntialiasing(int setting, const std::vector<int>& offered)
{
    const int given = setting > 1 ? GameOptions::samplesGiven(setting) : 0;
    return std::find(offered.begin(), offered.end(), given) != offered.end() ? given : offered.front();
}

std::string renderScaleText(int percent)
{
    return percent == kAutoRenderScale ? "AUTO" : std::to_string(percent) + " %";
}

}  // namespace

std::function<int(int)> GameOptions::samplesGiven = SceneTarget::samplesFor;

GameOptions::GameOptions()
{
    const Settings& s = gSettings;
    GText* title = caption("OPTIONS", 0.0f, 455.0f, 4.0f, glm::vec4(1, 1, 1, 1));
    title->layoutGlyphs(false);
    title->position.x = std::floor((kScreenDesignWidth - title->width) / 2.0f);
    addElement(title, 3, true);

    // Lowest first: an unfolded list then draws over, and is picked before,
    // the choices below it.
    submitRuns = addChoice("SUBMIT RUNS", rowY(0), {"OFF", "ON"}, s.submitRuns ? "ON" : "OFF");
    seed = addField("LEVEL SEED (EMPTY: RANDOM)", rowY(1), s.seed);
    seed->changed = [accepted = s.seed](GTextField& field) mutable {
        // Digits only, and no number a seed cannot be: an edit that would go
        // beyond 4294967295 is refused, and the field flashes red until the
        // next edit it takes.
        std::string digits;
        for (char c : field.label.getText())
            if (c >= '0' && c <= '9' && digits.size() < 10)
                digits.push_back(c);
        const bool refused = !digits.empty() && !validSeed(digits);
        if (!refused)
            accepted = digits;
        field.label.setText(accepted);
        field.color = refused ? kRefusedColour : kFieldColour;
    };
    peer = addField("RACE WITH (HOST:PORT)", rowY(2), s.peer);
    peer->changed = [this](GTextField& field) {
        peerTyped = true;
        // What a host and port are written with; red until it reads as one.
        std::string text;
        for (char c : field.label.getText())
            if ((std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':') && text.size() < 64)
                text.push_back(c);
        field.label.setText(text);
        field.color = text.empty() || validPeer(text) ? kFieldColour : kRefusedColour;
    };
    peer->changed(*peer);
    peerTyped = false;  // shown, not typed

    race = addChoice("RACE", rowY(3), {"OFF", "ON"}, s.race ? "ON" : "OFF");
    name = addField("NAME", rowY(4), s.name);
    name->changed = [](GTextField& field) {
        // Capitals as typed; only what a name may hold, and no more of it.
        std::string text;
        for (char c : field.label.getText())
            if (c >= 32 && c <= 126 && text.size() < kMaxNameLength)
                text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        field.label.setText(text);
    };
    shownName = name->label.getText();
    effects = addChoice("EFFECTS VOLUME %", rowY(5), {"0", "25", "50", "75", "100"}, std::to_string(s.effects));
    volume = addChoice("MUSIC VOLUME %", rowY(6), {"0", "25", "50", "75", "100"}, std::to_string(s.volume));
    // A volume chosen is heard at once: the fanfare, the most musical of the
    // sounds, for the music; a jump for the effects.
    volume->changed = [](GDropDown& d) { gEffects.sample(Effect::Win, std::atoi(d.getSelected().c_str())); };
    effects->changed = [](GDropDown& d) { gEffects.sample(Effect::Jump, std::atoi(d.getSelected().c_str())); };
    renderScale =
        addChoice("RENDER SCALE", rowY(7), {"AUTO", "100 %", "75 %", "50 %"}, renderScaleText(s.renderScale));
    // Only the counts the driver gives: a 2X that draws at 4 would be a choice that is none.
    const std::vector<int> offered = offeredAntialiasing(samplesGiven);
    std::vector<std::string> samples;
    for (int n : offered)
        samples.push_back(antialiasingText(n));
    antialiasing =
        addChoice("ANTIALIASING", rowY(8), samples, antialiasingText(shownAntialiasing(s.antialiasing, offered)));
    fov = addChoice("FIELD OF VIEW", rowY(9), {"45", "60", "75", "90"}, std::to_string(s.fov));
    invertY = addChoice("INVERT MOUSE Y", rowY(10), {"OFF", "ON"}, s.invertY ? "ON" : "OFF");
    sensitivity = addChoice("MOUSE SENSITIVITY", rowY(11), {"0.1", "0.2", "0.3", "0.5"}, number(s.sensitivity));
    ghost = addChoice("GHOST", rowY(12), {"OFF", "ON"}, s.ghost ? "ON" : "OFF");

    // The last row spans the rows above it: CONTROLS on the left, BACK (the
    // last to take the keyboard's focus) on the right.
    addElement(makeButtonAt(kCaptionX, kButtonsRow, 190.0f, 25.0f, "CONTROLS", 1, 1, 0, this, kControlsId), 3, true);
    addElement(makeButtonAt(kCaptionX + 210.0f, kButtonsRow, kWidgetX + kWidgetWidth - kCaptionX - 210.0f, 25.0f,
                            "BACK", 1, 1, 0, this, kBackId),
               3, true);
    centreScreen(*this);
}

GTextField* GameOptions::addField(const char* text, float y, const std::string& value)
{
    auto* field = new GTextField();
    field->position = glm::vec3(kWidgetX, y, 0.0f);
    field->width = kWidgetWidth;
    field->height = kRow;
    field->color = kFieldColour;
    field->label.setText(value);
    addElement(field, 3, true);
    addElement(caption(text, kCaptionX, y + 3.0f, 2.0f, glm::vec4(1)), 3, true);
    return field;
}

GDropDown* GameOptions::addChoice(const char* text, float y, const std::vector<std::string>& options,
                                  const std::string& selected)
{
    addElement(caption(text, kCaptionX, y + 3.0f, 2.0f, glm::vec4(1)), 3, true);
    auto* choice = new GDropDown();
    choice->position = glm::vec3(kWidgetX, y, 0.0f);
    choice->width = kWidgetWidth;
    choice->height = kRow;
    choice->color = glm::vec4(0.2f, 0.25f, 0.45f, 1.0f);
    for (const std::string& o : options)
        choice->addOption(o);
    choice->selected = selected;
    addElement(choice, 3, true);
    return choice;
}

Settings GameOptions::chosen() const
{
    Settings s = gSettings;  // what the screen does not show (fullscreen) stays
    s.sensitivity = std::strtof(sensitivity->getSelected().c_str(), nullptr);
    s.invertY = invertY->getSelected() == "ON";
    s.fov = std::atoi(fov->getSelected().c_str());
    s.volume = std::atoi(volume->getSelected().c_str());
    s.effects = std::atoi(effects->getSelected().c_str());
    s.race = race->getSelected() == "ON";
    s.ghost = ghost->getSelected() == "ON";
    s.submitRuns = submitRuns->getSelected() == "ON";
    s.antialiasing = std::atoi(antialiasing->getSelected().c_str());  // "4X" reads as 4, OFF as 0
    const std::string scale = renderScale->getSelected();
    s.renderScale = scale == "AUTO" ? kAutoRenderScale : std::atoi(scale.c_str());
    s.seed = seed->label.getText();
    if (!validSeed(s.seed))
        s.seed.clear();
    s.peer = peer->label.getText();
    if (!validPeer(s.peer))
        s.peer.clear();  // half an address is not kept (back() says so)
    const std::string typed = name->label.getText();
    if (validName(typed) && typed != shownName)
        s.name = typed;
    return s;
}

void GameOptions::keyPressed(int key)
{
    if (key == kEscapeKey && active)
        backRequested = true;
}

void GameOptions::update(Game&)
{
    if (backRequested && active)
        back();
}

void GameOptions::buttonPressed(int id, GButton*)
{
    if (id == kBackId && active)
        back();
    else if (id == kControlsId && active) {
        // The controls come back to a new options screen, made from the
        // settings: what this one shows is kept first.
        keep();
        auto* controls = new GameControls();
        controls->returnTo = std::move(returnTo);
        switchTo(controls);
    }
}

void GameOptions::back()
{
    keep();
    if (returnTo) {
        switchTo(returnTo.release());  // it puts the focus back on what opened the options
        return;
    }
    auto* title = new GameTitle();
    focusButton(*title, GameTitle::kOptionsId);
    switchTo(title);
}

void GameOptions::switchTo(GameState* next)
{
    const GTextField* focused = gHandler.getFocusedTextField();
    if (focused == seed || focused == peer || focused == name)
        gHandler.setFocusedTextField(nullptr);
    gGame->setState(next);
    gGame->retired.push_back(this);
}

void GameOptions::keep()
{
    const Settings s = chosen();
    if (s.peer != peer->label.getText())
        std::cout << "RACE WITH \"" << peer->label.getText() << "\" is not HOST:PORT: not kept" << std::endl;
    const bool changed = s != gSettings;
    if (changed) {  // the file is written only when something changed
        gSettings = s;
        if (!saveUserSettings())
            sayOnScreen("SETTINGS NOT SAVED");
    }
    // RACE ON or a new peer takes effect now; a peer typed again, even the
    // same one, is joined anew (it may have started since), over a race
    // chosen on the SERVERS screen.
    if (peerTyped)
        chooseRaceForSession("");
    if (changed || peerTyped)
        startRaceIfWanted();
}
