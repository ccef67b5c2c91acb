// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terrain height field: 256 x 256 samples two units apart (row along z,
// column along x, sample (r, c) at world x = 2c - 255, z = 2r - 255), made from
// simplex noise, eroded, walled in by a ring of 200-high samples, and turned
// into a collision shape; and the shades of its drawn cells, which the seed
// draws too (the game draws the mesh, game/world/terrainmesh.h).
#include <vector>

#include <glm/glm.hpp>

class btHeightfieldTerrainShape;
class LevelRandom;

constexpr int kTerrainSize = 256;
constexpr int kTerrainSamples = kTerrainSize * kTerrainSize;
constexpr int kErosionPasses = 40;
constexpr float kWallHeight = 200.0f;

// Noise layers, erosion and walls, drawing from the level's generator
// exactly as a plain sequential version would.
void generateHeights(float heights[kTerrainSamples], LevelRandom& random);
// Its first stage: the two noise layers (two random draws), before erosion.
void fillNoise(float heights[kTerrainSamples], LevelRandom& random);

// The rate of erosion pass J: 1 up to pass 21, then 1 / (floor(J / 2) - 10).
float erosionRate(int pass);
// One pass over the interior cells, in place and in row-major order: a cell
// more than 0.1 * rate above its lowest neighbour gives it 0.6 * rate of the
// drop (the drop limited to 2 * rate).
void erodePass(float heights[kTerrainSamples], float rate);
// All passes. With two cores the top and bottom halves of the field are eroded
// on two threads, the top one pass ahead, which gives the sequential result
// bit for bit.
void erode(float heights[kTerrainSamples]);
// The same, one cell after the other: the reference for the fast path.
void erodeSequential(float heights[kTerrainSamples]);

// The drawn cells: rows and columns 1 to 253 (the walls are never drawn).
constexpr int kFirstDrawnCell = 1, kLastDrawnCell = 253;
constexpr int kDrawnCells = kLastDrawnCell - kFirstDrawnCell + 1;
// One grey from 0.95 to 1 for each drawn cell, row by row: one random draw a
// cell, in the order the level has always drawn them (what comes after in
// the level, the towers' placements, depends on it).
std::vector<float> drawTerrainShades(LevelRandom& random);

// A height-field shape reading heights in place (it must outlive the shape),
// diamond-subdivided, scaled (2, 1, 2) so that its samples lie where the
// drawn mesh puts them.
btHeightfieldTerrainShape* makeTerrainShape(float heights[kTerrainSamples]);

// The sample under world (p.x, z = p.y), row and column clamped to the field.
float heightAt(const float heights[kTerrainSamples], const glm::vec2& p);
