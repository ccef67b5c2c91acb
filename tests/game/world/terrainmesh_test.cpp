// SPDX-License-Identifier: GPL-3.0-or-later
// The terrain's drawn mesh, from the level's heights and the shades its seed drew.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "assets/model.h"
#include "game/world/terrainmesh.h"
#include "sim/levelrandom.h"

namespace {

struct CpuModel : GModel {
    CpuModel() : GModel(0u) {}  // no GL buffer
};

}  // namespace

TEST(TerrainMesh, LeavesOutTheWallsAndShadesEachCellAsDrawn)
{
    std::vector<float> h(kTerrainSamples);
    LevelRandom random(11);
    generateHeights(h.data(), random);
    const std::vector<float> shades = drawTerrainShades(random);
    ASSERT_EQ(shades.size(), static_cast<size_t>(kDrawnCells * kDrawnCells));
    CpuModel terrain;
    buildTerrainTriangles(h.data(), shades, terrain);
    ASSERT_EQ(terrain.triangles.size(), 128018u);
    for (size_t i = 0; i < terrain.triangles.size(); ++i)
        for (const Vertex& v : terrain.triangles[i].v) {
            const int c = static_cast<int>(std::lround((v.position.x + 255.0f) / 2.0f));
            const int r = static_cast<int>(std::lround((v.position.z + 255.0f) / 2.0f));
            ASSERT_TRUE(r >= 1 && r <= 254 && c >= 1 && c <= 254) << r << " " << c;
            ASSERT_EQ(v.position.y, h[static_cast<size_t>(r * kTerrainSize + c)]);
            ASSERT_EQ(v.color.r, shades[i / 2]) << "triangle " << i;  // both of a cell in its shade
            ASSERT_GE(v.color.r, 0.95f);
            ASSERT_EQ(v.texCoord.x, -1.0f);
            ASSERT_GT(v.normal.y, 0.0f);  // wound to face up
        }
}
