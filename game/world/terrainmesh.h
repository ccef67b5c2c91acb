// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terrain's drawn triangles, made from the level's heights and the shades
// its seed drew (sim/terrain.h).
#include <vector>

#include "sim/terrain.h"

class GModel;

// Appends the two triangles of every drawn cell (rows and columns 1 to 253):
// 128,018 triangles, untextured, each cell in its shade.
void buildTerrainTriangles(const float heights[kTerrainSamples], const std::vector<float>& shades, GModel& terrain);
