// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu screens are drawn for a 1000 x 500 box, in the units of the
// overlay layers (3 and 4): the handler draws those at the window's UI scale
// (gui/uiscale.h), so a screen laid out here, a new one too, takes that scale
// with nothing more to do. This keeps the box centred in the window at any
// size (fullscreen included), moved only as far as keeps what the screen
// draws inside a window smaller than the box. And the way back to a screen:
// the keyboard's focus on the button that left it.
class GameState;

constexpr float kScreenDesignWidth = 1000.0f, kScreenDesignHeight = 500.0f;

// Call last in a screen's constructor: everything in its overlay layers then
// moves with the box.
void centreScreen(GameState& screen);

// Gives the keyboard's focus to the screen's button of that id: on the way
// back to a screen, the button that opened the one being left.
void focusButton(GameState& screen, int id);
