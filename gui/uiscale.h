// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The UI scale: how many window pixels one unit of the overlay layers (the
// menus, the HUD, the map, the race's captions, F3) takes. The screens are
// drawn in the units of the menus' 1000 x 500 design, where text of scale 2
// is the body text; the scale goes in half units, so that body text always
// draws each font pixel as a whole number of window pixels (1, 2, 3 ...).
// It is the largest such step at which a box of kUiMinWidth x kUiMinHeight
// units, which every screen fits in, fits in the window; never below a half.

// Every screen's layout fits in a box of this many units.
constexpr float kUiMinWidth = 640.0f, kUiMinHeight = 432.0f;

// The UI scale for a window of this many pixels: 0.5, 1, 1.5, 2 ...
float uiScaleFor(int windowWidth, int windowHeight);

// A text's scale (window pixels per font pixel over the UI scale) as drawn:
// the wanted scale cut down to whole window pixels per font pixel, at least
// one, so that every font pixel stays crisp.
float drawnTextScale(float scale, float uiScale);

// The whole window pixel a point of an overlay layer lands on (units from
// the layer's origin times the scale, rounded). Half pixels round up, and
// the same way whatever their float noise: a text's glyphs, each placed
// from its own position, keep their widths.
float snapToPixel(float units, float scale);
