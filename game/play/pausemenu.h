// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu PAUSE opens over a level: RESUME, RESTART, OPTIONS and TITLE in
// the middle of the window, over a veil that dims the scene. Playing alone it
// is captioned PAUSED (the level stands still under it); over a race round,
// which goes on under it, THE RACE GOES ON, and it has no RESTART (a round
// never restarts). Its elements belong to the level's screen; the menu shows
// and hides them, and its buttons tell the screen's hook.
#include <vector>

class ButtonHook;
class GameState;
class GButton;
class GElement;

class PauseMenu {
public:
    static constexpr int kResumeId = 1, kRestartId = 2, kOptionsId = 3, kTitleId = 4;

    // Adds the menu, hidden, to layer 3 of the screen (which must be shown).
    PauseMenu(GameState& screen, ButtonHook* hook, bool racing);

    void show(bool shown);
    bool shown() const { return open; }
    // A button of the menu, by its id; null for one it has not (RESTART in a race).
    GButton* button(int id) const;
    const char* caption() const;

private:
    bool racing;
    bool open = false;
    std::vector<GElement*> parts;  // shown and hidden together
    std::vector<GButton*> buttons;
};
