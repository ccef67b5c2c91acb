// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quality the level's 3D layer is drawn at: the settings' antialiasing,
// and their render scale or, with AUTO, the scale the frame times call for.
#include "game/play/renderscale.h"

class GHandler;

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
