// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quality the level's 3D layer is drawn at: the settings' antialiasing,
// and their render scale or, with AUTO, the scale the frame times call for.
#include <functional>
#include <string>
#include <vector>

#include "game/play/renderscale.h"

class GHandler;
struct Settings;

// The antialiasing of a start whose settings name none (the first one): OFF
// on a software rasteriser (core/renderer.h), where multisampling costs most
// of a frame, else 4X. Sets it in s, marked chosen so that it is kept and
// the player's later choice wins, and returns the one line that says so;
// returns empty, changing nothing, when s names one already.
std::string chooseAntialiasingByRenderer(Settings& s, const std::string& renderer);

// The antialiasing choices to offer, most samples first, ending with 0 (OFF):
// each of 4 and 2 that the driver really gives when asked for it (given:
// what it gives for a count; a software renderer gives 4 for 2).
std::vector<int> offeredAntialiasing(const std::function<int(int)>& given);

class SceneQuality {
public:
    // Sets the handler's scene samples and scale for the next frame.
    void apply(GHandler& h) const;
    // A level's first frame is about to be drawn: its start is not measured.
    void levelStarted() { controller.levelStarted(); }
    // A frame of a level took this long (update, draw and display).
    void levelFrame(double ms) { controller.frame(ms); }
    int autoScale() const { return controller.scale(); }

private:
    RenderScaleController controller;
};
