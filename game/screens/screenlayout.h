// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu screens are drawn for a 1000 x 500 box; this keeps that box
// centred in the window at any size (fullscreen included).
class GameState;

constexpr float kScreenDesignWidth = 1000.0f, kScreenDesignHeight = 500.0f;

// Call last in a screen's constructor: everything in its overlay layers then
// moves with the box.
void centreScreen(GameState& screen);
