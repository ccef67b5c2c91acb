// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The level's models as the simulation needs them, without GL: their
// triangles from the OBJ files, where the seed puts the tower copies, and
// the collision shapes made from them (the game draws the same triangles).
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "assets/mesh.h"
#include "sim/terrain.h"

class btConvexHullShape;
class LevelRandom;
class WeldedMesh;

// The files, read from the working folder (the data folder, once entered).
struct SceneryFiles {
    std::string pyramid = "pyramid.obj";
    std::string tower = "tower.obj";
};
constexpr float kPyramidScale = 130.0f, kTowerScale = 8.0f;
constexpr int kTowerCopies = 6;

// A model file's triangles (flat normals, positions times scale), empty when
// it cannot be used: the loader has said why when it rejected the file; a
// missing or empty one gets its line here.
TriangleList loadScenery(const std::string& path, float scale);

// Where a tower stands: a model's corner p lies at orientation * p +
// position; drawn in its grey.
struct TowerPlacement {
    glm::vec3 position{0.0f};
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    float grey = 0.8f;
};

// The first tower, under the start: upright, its base 27 below the sample there.
TowerPlacement startTower(const float heights[kTerrainSamples]);
// One copy's placement, drawn from the level's generator in this order:
// x and z, its height from -10 to 50 above the sample there, its grey, its
// tilt and turn.
TowerPlacement drawTowerCopy(const float heights[kTerrainSamples], LevelRandom& random);

// The pyramid's convex hull: every corner of every triangle, in order.
btConvexHullShape* makeHull(const TriangleList& triangles);

// Adds the triangles, placed, to the mesh.
void addPlacedTriangles(const TriangleList& triangles, const TowerPlacement& place, WeldedMesh& mesh);
