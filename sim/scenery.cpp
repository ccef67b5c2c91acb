// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/scenery.h"

#include <iostream>

#include <btBulletDynamicsCommon.h>

#include "assets/objloader.h"
#include "sim/convert.h"
#include "sim/levelrandom.h"
#include "sim/weldedmesh.h"

TriangleList loadScenery(const std::string& path, float scale)
{
    TriangleList triangles;
    // An empty list after a false return prints nothing here; only a load that reports success yet
    // yields no triangles does.
    if (loadOBJFile(path, scale, true, triangles) && triangles.empty())
        std::cerr << "Cannot load model \"" << path << "\": missing, unreadable or empty" << std::endl;
    return triangles;
}

TowerPlacement startTower(const float heights[kTerrainSamples])
{
    TowerPlacement place;
    // x 20 and z -30 pick column 137 and row 112; a sample of 5 there puts the base at -22.
    place.position = glm::vec3(20.0f, heightAt(heights, glm::vec2(20.0f, -30.0f)) - 27.0f, -30.0f);
    return place;
}

TowerPlacement drawTowerCopy(const float heights[kTerrainSamples], LevelRandom& random)
{
    TowerPlacement place;
    // Each draw is a statement of its own: reordering them would change this tower and those drawn
    // after it.
    const glm::vec2 xz = random.uniform(glm::vec2(-220.0f, 10.0f), glm::vec2(220.0f, 220.0f));
    // Integer bounds choose the whole-number overload: a word of 100 gives 100 % 61 - 10 = 29.
    const float y = heightAt(heights, xz) + static_cast<float>(random.uniform(-10, 50));
    place.position = glm::vec3(xz.x, y, xz.y);
    place.grey = random.uniform(0.7f, 0.8f);
    const glm::vec3 angles =
        random.uniform(glm::vec3(glm::radians(-5.0f), glm::radians(-45.0f), glm::radians(-5.0f)),
                       glm::vec3(glm::radians(5.0f), glm::radians(45.0f), glm::radians(5.0f)));
    place.orientation = eulerToQuat(angles);
    return place;
}

btConvexHullShape* makeHull(const TriangleList& triangles)
{
    auto* hull = new btConvexHullShape(nullptr, 0, 16);
    // Corners shared by triangles are added again each time; false puts off the bounds, so they
    // must be recalculated once after the loop.
    for (const Triangle& t : triangles)
        for (const Vertex& v : t.v)
            hull->addPoint(toBullet(v.position), false);
    hull->recalcLocalAabb();
    return hull;
}

void addPlacedTriangles(const TriangleList& triangles, const TowerPlacement& place, WeldedMesh& mesh)
{
    for (const Triangle& t : triangles) {
        btVector3 p[3];
        // Rotated about the model's origin, then moved. Equal corners get the same arithmetic, so
        // they stay equal and can be welded.
        for (int i = 0; i < 3; ++i)
            p[i] = toBullet(place.orientation * t.v[i].position + place.position);
        mesh.addTriangle(p[0], p[1], p[2]);
    }
}
