// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The renderer brought up as start-up does it, for programs other than the
// game that need the level's GL objects (tests, benchmarks, the playtest
// tool): the main and post-process programs, the handler, the font in slot 0
// (slots 0 and 1 reserved), its metrics, a 1000 x 500 layout, and the
// lighting program for the 3D layer. Needs a current GL context and the data
// folder as working directory.
void setUpRenderer();
// The 3D layer's lighting program, and its variant for untextured models.
void setUpSceneProgram();
