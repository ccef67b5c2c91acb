// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu screens are drawn for a 1000 x 500 box, in the units of the
// overlay layers (3 and 4): the handler draws those at the window's UI scale
// (gui/uiscale.h), so a screen laid out here, a new one too, takes that scale
// with nothing more to do. This keeps the box centred in the window at any
// size (fullscreen included), moved only as far as keeps what the screen
// draws inside a window smaller than the box. And the way back to a screen:
// the keyboard's focus on the button that left it.
#include <array>
#include <string>

#include <glm/glm.hpp>

class GameState;
class GButton;
class GText;

constexpr float kScreenDesignWidth = 1000.0f, kScreenDesignHeight = 500.0f;

// Call last in a screen's constructor: everything in its overlay layers then
// moves with the box.
void centreScreen(GameState& screen);

// Gives the keyboard's focus to the screen's button of that id: on the way
// back to a screen, the button that opened the one being left.
void focusButton(GameState& screen, int id);

// A line of text in the overlay's units, not yet added anywhere.
GText* caption(const std::string& text, float x, float y, float scale, const glm::vec4& colour);

// The list screens' rows (servers, records): a row is a button the keys and
// the mouse walk, with the mouse's highlight and one caption per column.
using RowCells = std::array<GText*, 4>;
// Lays `row` out at `at`, `size` large, reporting to `screen` as button `id`,
// hidden until it has something to show; its cells stand at `columns` (from
// its left edge) and `textY` up from its bottom.
void layListRow(GButton& row, glm::vec2 at, glm::vec2 size, GameState& screen, int id,
                const std::array<float, 4>& columns, float textY, RowCells& cells);
// A row's cells as one text, " | " between them (for the tests and the trace).
std::string rowCellsText(const RowCells& cells);
