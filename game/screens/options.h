// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The OPTIONS screen: mouse sensitivity, inverted mouse Y, field of view,
// the 3D layers' antialiasing and render scale, music and effects volumes
// (drop-downs), the player's name (a text field in
// capitals), racing (a drop-down), the game to race with (a text field for
// HOST:PORT), the best runs' ghosts (a drop-down), the level seed (a text
// field that takes digits, with paste and copy), whether wins are submitted
// to the records server (a drop-down), CONTROLS (the keys, on a screen of
// their own), and BACK (or Escape). Leaving by either keeps what
// changed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game.h"
#include "game/files/settings.h"

class GDropDown;
class GTextField;

class GameOptions : public GameState {
public:
    static constexpr int kBackId = 0;
    static constexpr int kControlsId = 1;

    GameOptions();

    void keyPressed(int key) override;
    void buttonPressed(int id, GButton* sender) override;
    void update(Game& game) override;

    // The settings as the widgets show them now.
    Settings chosen() const;

    // Where BACK goes: the title, or the screen handed over here (a paused
    // level, which waits through the options and CONTROLS, and goes with
    // them should the game end there).
    std::unique_ptr<GameState> returnTo;

    // The samples the driver gives when asked for a count, for the
    // ANTIALIASING choices: SceneTarget::samplesFor unless a test sets another.
    static std::function<int(int)> samplesGiven;

    GDropDown* sensitivity = nullptr;
    GDropDown* invertY = nullptr;
    GDropDown* fov = nullptr;
    GDropDown* antialiasing = nullptr;
    GDropDown* renderScale = nullptr;
    GDropDown* volume = nullptr;
    GDropDown* effects = nullptr;
    GTextField* name = nullptr;  // left empty, the name stays as it was
    GDropDown* race = nullptr;
    GTextField* peer = nullptr;  // RACE WITH: HOST:PORT, or empty
    GTextField* seed = nullptr;
    GDropDown* ghost = nullptr;
    GDropDown* submitRuns = nullptr;  // wins sent to the records server

private:
    void back();
    void keep();
    void switchTo(GameState* next);
    // Escape takes effect in the next update: a title made during the key's
    // walk over the hooks would hear the same Escape and quit the game.
    bool backRequested = false;
    // Whether RACE WITH was typed into (even back to what it held).
    bool peerTyped = false;
    // The name as the field first showed it (a run of spaces shown as one):
    // left so, the name is not changed.
    std::string shownName;
    GTextField* addField(const char* caption, float y, const std::string& text);
    GDropDown* addChoice(const char* caption, float y, const std::vector<std::string>& options,
                         const std::string& selected);
};
