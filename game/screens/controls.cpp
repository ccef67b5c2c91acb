// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/screens/controls.h"

#include <cctype>
#include <cmath>

#include "game/files/settings.h"
#include "game/input/keynames.h"
#include "game/screens/options.h"
#include "game/screens/screenlayout.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/notice.h"
#include "gui/widgets/text.h"

namespace {

// Lists the actions with their keys and turns clicks and key presses into changes of
// gSettings.keys. A click on a key goes through buttonPressed() to wait(), which puts the catcher
// in gHandler.keyGrab; the key then pressed arrives in caught(), which binds it and ends the wait.
// The labels hold text of their own, so showKeys() has to follow a change of the bindings or of
// the wait. back() saves if the keys differ from onEntry and hands over to a new options screen.
constexpr int kEscapeKey = 36;
// A row per action, RESET and BACK under the caption, in the options' 500 high design.
constexpr float kTopRow = 418.0f, kRowStep = 28.0f, kRowHeight = 24.0f;
// The options' columns: rows from 200 to 800, centred in the screen's box.
constexpr float kCaptionX = 200.0f, kBoxX = 580.0f, kBoxWidth = 220.0f;
const glm::vec4 kWaitingColour(1.0f, 1.0f, 0.3f, 1.0f);
const glm::vec4 kKeyColour(0.6f, 0.8f, 1.0f, 1.0f);

GText* caption(const std::string& text, float x, float y, float scale)
{
    auto* t = new GText(0);
    t->setText(text);
    t->scale = scale;
    t->position = glm::vec3(x, y, 0.0f);
    t->color = glm::vec4(1.0f);
    return t;
}

std::string capitals(std::string text)
{
    // toupper is defined only for unsigned char values and EOF, so a negative char must be cast
    // first.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

size_t index(Action a)
{
    // The arrays go by the action's own value, while button ids go by its place in kActions; keep
    // the two apart.
    return static_cast<size_t>(a);
}

}  // namespace

GameControls::GameControls() : onEntry(gSettings.keys)
{
    GText* title = caption("CONTROLS", 0.0f, 455.0f, 4.0f);
    title->layoutGlyphs(false);
    title->position.x = std::floor((kScreenDesignWidth - title->width) / 2.0f);
    addElement(title, 3, true);
    for (size_t i = 0; i < kActions.size(); ++i) {
        const Action a = kActions[i];
        // Rows go downwards: the first is at 418, the fourth at 418 - 3 * 28 = 334.
        const float y = kTopRow - kRowStep * static_cast<float>(i);
        addElement(caption(actionCaption(a), kCaptionX, y + 5.0f, 2.0f), 3, true);
        GButton* button = makeButtonAt(kBoxX, y, kBoxWidth, kRowHeight, "", kKeyColour.r, kKeyColour.g,
                                       kKeyColour.b, this, kFirstKeyId + static_cast<int>(i));
        // The caption is found by its type among the button's children. If there were none, the
        // label would stay null, which shown() and showKeys() allow for.
        for (GElement* child : button->children)
            if (auto* text = dynamic_cast<GText*>(child))
                labels[index(a)] = text;
        boxes[index(a)] = button;
        addElement(button, 3, true);
    }
    const float rowWidth = kBoxX + kBoxWidth - kCaptionX;
    addElement(makeButtonAt(kCaptionX, 105.0f, rowWidth, 25.0f, "RESET", 1, 0.5f, 0, this, kResetId), 3, true);
    addElement(makeButtonAt(kCaptionX, 65.0f, rowWidth, 25.0f, "BACK", 1, 1, 0, this, kBackId), 3, true);
    showKeys();
    centreScreen(*this);
}

GameControls::~GameControls()
{
    // keyGrab may still point at the catcher, a member of this screen, and must not outlive it.
    stopWaiting();
}

std::string GameControls::shown(Action a) const
{
    return labels[index(a)] ? labels[index(a)]->getText() : "";
}

void GameControls::showKeys()
{
    for (Action a : kActions) {
        GText* label = labels[index(a)];
        if (!label)
            continue;
        const bool awaited = waiting == a;
        label->setText(awaited ? "PRESS A KEY" : capitals(keyName(boundKey(a))));
        label->color = awaited ? kWaitingColour : kKeyColour;
        // Centred in its box, as the button's maker placed its caption.
        label->width = label->scale * static_cast<float>(label->textLength()) * 5.0f;
        // At scale 2 the 11 characters of PRESS A KEY are 110 wide, so the text starts 55 left of
        // the centre.
        label->offsetX = -label->width / 2.0f;
        label->notify(kNotifyLayout, boxes[index(a)]);
    }
}

void GameControls::keyPressed(int key)
{
    // During a wait Escape is left to caught(), which cancels the wait without leaving the screen.
    if (key == kEscapeKey && active && !waiting)
        backRequested = true;
}

void GameControls::update(Game&)
{
    if (backRequested && active)
        back();
}

void GameControls::buttonPressed(int id, GButton*)
{
    if (!active)
        return;
    stopWaiting();  // whatever is clicked next, the wait is over
    if (id == kBackId) {
        back();
    } else if (id == kResetId) {
        gSettings.keys = defaultBindings();
    } else if (id >= kFirstKeyId && id < kFirstKeyId + kActionCount) {
        wait(kActions[static_cast<size_t>(id - kFirstKeyId)]);
    }
    showKeys();
}

void GameControls::wait(Action a)
{
    waiting = a;
    gHandler.keyGrab = &catcher;
}

void GameControls::stopWaiting()
{
    waiting.reset();
    // Clears only a grab of our own, so a hook that someone else has set stays in place.
    if (gHandler.keyGrab == &catcher)
        gHandler.keyGrab = nullptr;
}

void GameControls::caught(int key)
{
    if (!waiting)
        return;
    // Keys no action may have leave the wait on, but Escape ends it.
    if (key != kEscapeKey && !bindableKey(key))
        return;
    if (key != kEscapeKey)
        bindSwapping(gSettings.keys, *waiting, key);
    stopWaiting();
    showKeys();
}

void GameControls::back()
{
    stopWaiting();
    // Unchanged keys skip the write altogether. If the write fails, the new keys still hold in
    // gSettings and the player is told.
    if (gSettings.keys != onEntry && !saveUserSettings())
        sayOnScreen("SETTINGS NOT SAVED");
    auto* options = new GameOptions();
    options->returnTo = std::move(returnTo);
    focusButton(*options, GameOptions::kControlsId);
    gGame->setState(options);
    // The screen is still running its own method here, so it is handed to retired instead of being
    // deleted on the spot.
    gGame->retired.push_back(this);
}
