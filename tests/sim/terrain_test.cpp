// SPDX-License-Identifier: GPL-3.0-or-later
// The height field: generation, erosion, sampling, the shades of the drawn
// cells and the collision shape, and that every fast path gives the plain
// result bit for bit.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <glm/gtc/noise.hpp>
#include <gtest/gtest.h>

#include "sim/levelrandom.h"
#include "sim/terrain.h"
#include "sim/weldedmesh.h"

namespace {

// Checks the terrain code on fields made from fixed seeds, comparing fast versions with plain ones
// and other results with values worked out by hand. A field is a flat array of kTerrainSamples
// floats, row after row, 256 to a row. One helper fills it through the real generator, another
// from sines, so the erosion tests do not depend on generation. Fast and plain versions start from
// equal input and are compared with memcmp, which accepts no rounding difference. The sampling and
// collision tests expect one layout: samples two units apart around the origin, x choosing the
// column and z (the y of a 2D point) the row.
std::vector<float> generated(unsigned seed)
{
    std::vector<float> h(kTerrainSamples);
    LevelRandom random(seed);
    generateHeights(h.data(), random);
    return h;
}

// A bumpy field with steep and flat places, different for every seed.
std::vector<float> rough(unsigned seed)
{
    std::vector<float> h(kTerrainSamples);
    const float phase = static_cast<float>(seed);
    // i % 256 is the column and i / 256 the row. The remainder adds 0 to 12 in jumps from cell to
    // cell, so heights stay within -40 to 52. At the last index 65535 * 7919 is about 519 million,
    // which still fits an int.
    for (int i = 0; i < kTerrainSamples; ++i)
        h[i] = 40.0f * std::sin(0.37f * static_cast<float>(i % 256) + phase) *
                   std::cos(0.23f * static_cast<float>(i / 256)) +
               static_cast<float>((i * 7919 + static_cast<int>(seed)) % 13);
    return h;
}

float& at(std::vector<float>& h, int r, int c)
{
    return h[static_cast<size_t>(r * kTerrainSize + c)];
}

}  // namespace

TEST(Terrain, GenerationWallsTheFieldAndIsReproducible)
{
    std::vector<float> h = generated(7);
    for (int k = 0; k < kTerrainSize; ++k) {
        EXPECT_EQ(at(h, 0, k), 200.0f);
        EXPECT_EQ(at(h, 255, k), 200.0f);
        EXPECT_EQ(at(h, k, 0), 200.0f);
        EXPECT_EQ(at(h, k, 255), 200.0f);
    }
    // Only the inner cells are measured: a single wall cell of 200 would break the upper bound of
    // 90.
    float lo = 1e9f, hi = -1e9f;
    for (int r = 1; r < 255; ++r)
        for (int c = 1; c < 255; ++c) {
            lo = std::min(lo, at(h, r, c));
            hi = std::max(hi, at(h, r, c));
        }
    EXPECT_GT(lo, -70.0f);
    EXPECT_LT(hi, 90.0f);
    EXPECT_GT(hi - lo, 10.0f);  // a landscape, not a plain

    EXPECT_EQ(std::memcmp(h.data(), generated(7).data(), sizeof(float) * kTerrainSamples), 0);
    EXPECT_NE(std::memcmp(h.data(), generated(8).data(), sizeof(float) * kTerrainSamples), 0);
}

TEST(Terrain, ErosionRatesAndVisits)
{
    // The expected rates fit 1 / ((pass - 20) / 2) with the inner division in integers: pass 22
    // gives 1 / 1, 24 gives 1 / 2 and 39 gives 1 / 9, while 21 would divide by 0.
    EXPECT_EQ(erosionRate(0), 1.0f);
    EXPECT_EQ(erosionRate(20), 1.0f);
    EXPECT_EQ(erosionRate(21), 1.0f);  // the pass whose formula would divide by zero
    EXPECT_EQ(erosionRate(22), 1.0f);
    EXPECT_EQ(erosionRate(24), 0.5f);
    EXPECT_FLOAT_EQ(erosionRate(39), 1.0f / 9.0f);

    // A drop of 5 at rate 1 moves 0.6 * 2 = 1.2; a local minimum gives nothing.
    std::vector<float> h(kTerrainSamples, 10.0f);
    at(h, 100, 100) = 15.0f;
    at(h, 101, 102) = 10.0f;
    at(h, 101, 99) = 10.0f;
    at(h, 101, 101) = 10.0f;
    at(h, 99, 99) = 10.0f;
    at(h, 100, 101) = 10.0f;
    at(h, 150, 150) = 3.0f;  // a pit
    erodePass(h.data(), 1.0f);
    EXPECT_FLOAT_EQ(at(h, 100, 100), 15.0f - 1.2f);
    EXPECT_FLOAT_EQ(at(h, 99, 99), 10.0f + 1.2f);  // the first of the equally low cells
    EXPECT_GE(at(h, 150, 150), 3.0f);  // never lowered by its own visit, only filled

    // Material moves, it is never made: the sum stays (within rounding).
    std::vector<float> field = rough(3);
    // The 0.0 makes accumulate add in double; a float total over 65536 cells would bring in
    // rounding errors of its own.
    const double sum = std::accumulate(field.begin(), field.end(), 0.0);
    erodeSequential(field.data());
    // The fixed 1.0 keeps the tolerance usable when the heights nearly cancel and the relative
    // part shrinks towards zero.
    EXPECT_NEAR(std::accumulate(field.begin(), field.end(), 0.0), sum, 1e-5 * std::fabs(sum) + 1.0);
}

TEST(Terrain, WavefrontErosionEqualsThePlainScan)
{
    for (unsigned seed : {1u, 7u, 1234u}) {
        std::vector<float> a = rough(seed), b = a;
        erodeSequential(a.data());
        erode(b.data());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * kTerrainSamples), 0) << seed;
    }
}

TEST(Terrain, NoiseOnTwoThreadsEqualsThePlainLayers)
{
    for (unsigned seed : {2u, 99u}) {
        LevelRandom random(seed);
        std::vector<float> fast(kTerrainSamples);
        fillNoise(fast.data(), random);
        // The layers one cell after the other, drawing the offsets in the same order.
        LevelRandom again(seed);
        // The first layer's offset has to be drawn before the second's: both come from one
        // generator, so swapping the draws would exchange the offsets and change the field.
        const glm::vec2 o1 = again.uniform(glm::vec2(-10000, -10000), glm::vec2(10000, 10000));
        std::vector<float> n1(kTerrainSamples), plain(kTerrainSamples, 0.0f);
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j)
                n1[i * 256 + j] = glm::simplex((glm::vec2(i, j) + o1) / 128.0f);
        const glm::vec2 o2 = again.uniform(glm::vec2(-10000, -10000), glm::vec2(10000, 10000));
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j) {
                const float s1 = glm::simplex((glm::vec2(i, j) + o2) / 128.0f);
                const float s2 = glm::simplex((glm::vec2(i, j) + o2 * 0.5f) / 32.0f);
                // With noise between -1 and 1 this lies between 0 - 50 - 15 = -65 and 50 + 50 - 15
                // = 85, inside the bounds the generation test allows.
                plain[i * 256 + j] = 50.0f * s1 * s1 + 50.0f * s2 * s2 * n1[i * 256 + j] - 15.0f;
            }
        EXPECT_EQ(std::memcmp(fast.data(), plain.data(), sizeof(float) * kTerrainSamples), 0) << seed;
    }
}

TEST(Terrain, HeightAtSamplesByTruncationAndClamps)
{
    std::vector<float> h(kTerrainSamples);
    // Indices up to 65535 are exact in a float, so the height returned names the one cell that was
    // read.
    std::iota(h.begin(), h.end(), 0.0f);  // element r * 256 + c holds its own index
    struct Case {
        glm::vec2 p;
        int row, column;
    };
    // Each expected index is the coordinate halved, cut towards zero, plus 127, then held to
    // 0..255. For (3.9, -30) the column is 1 + 127 = 128 and the row -15 + 127 = 112. -1.5 tells
    // cutting from rounding down: it stays at 127, not 126. 1e30 and NAN do not fit an int, so a
    // bare cast would be undefined; NAN is expected at index 0.
    const Case cases[] = {
        {{0, 0}, 127, 127},       {{-1.5f, -1.5f}, 127, 127}, {{-2, -2}, 126, 126},
        {{3.9f, -30}, 112, 128},  {{20, -30}, 112, 137},      {{-255, 255}, 254, 0},
        {{1000, -1000}, 0, 255},  {{-1e30f, 1e30f}, 255, 0},  {{NAN, 0}, 127, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(heightAt(h.data(), c.p), static_cast<float>(c.row * 256 + c.column))
            << c.p.x << ", " << c.p.y;
}

TEST(Terrain, CollisionShapeMeetsTheSamples)
{
    std::vector<float> h = generated(5);
    std::unique_ptr<btHeightfieldTerrainShape> shape(makeTerrainShape(h.data()));
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btCollisionObject ground;
    ground.setCollisionShape(shape.get());
    world.addCollisionObject(&ground);
    // The pairs (10, 200) and (200, 10) would show rows and columns swapped; 1 and 254 lie just
    // inside the walls.
    for (const auto& rc : {std::pair<int, int>{127, 127}, {10, 200}, {200, 10}, {128, 64}, {1, 1}, {254, 254}}) {
        // Places the ray exactly over a sample, so no interpolation enters the comparison: column
        // 127 is at x = -1, column 254 at 253. The ray starts at 300, above the walls of 200.
        const float x = 2.0f * rc.second - 255.0f, z = 2.0f * rc.first - 255.0f;
        btCollisionWorld::ClosestRayResultCallback ray(btVector3(x, 300, z), btVector3(x, -300, z));
        world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
        ASSERT_TRUE(ray.hasHit());
        EXPECT_NEAR(ray.m_hitPointWorld.y(), at(h, rc.first, rc.second), 1e-3) << rc.first << " " << rc.second;
    }
    // Locals are destroyed in reverse order, ground before world, and the world's destructor still
    // walks the objects it holds, so ground must be taken out first.
    world.removeCollisionObject(&ground);
}

TEST(Terrain, WeldedMeshEqualsBulletsOwnDuplicateRemoval)
{
    std::srand(3);
    std::vector<btVector3> corners;
    for (int i = 0; i < 600; ++i)  // few distinct values, so many repeat; -0 and +0 among them
        corners.emplace_back(static_cast<float>(std::rand() % 5) - 2.0f, (std::rand() % 3) ? 0.0f : -0.0f,
                             static_cast<float>(std::rand() % 4) * 0.5f);
    // Both meshes use 32-bit indices and four-float vertices, which gives the 3 * 4 bytes a
    // triangle and 16 bytes a vertex compared below.
    btTriangleMesh plain(true, true), welded(true, true);
    WeldedMesh fast(&welded);
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        plain.addTriangle(corners[i], corners[i + 1], corners[i + 2], true);
        fast.addTriangle(corners[i], corners[i + 1], corners[i + 2]);
    }
    const IndexedMeshArray& a = plain.getIndexedMeshArray();
    const IndexedMeshArray& b = welded.getIndexedMeshArray();
    // The counts must agree before the buffers are compared, because they set how many bytes
    // memcmp reads from both.
    ASSERT_EQ(a[0].m_numTriangles, b[0].m_numTriangles);
    ASSERT_EQ(a[0].m_numVertices, b[0].m_numVertices);
    // There are only 5 * 4 = 20 positions, or 40 if the two zeros counted as different, so 600
    // corners must shrink to well under 100.
    EXPECT_LT(a[0].m_numVertices, 100);
    EXPECT_EQ(std::memcmp(a[0].m_triangleIndexBase, b[0].m_triangleIndexBase, 3 * 4 * a[0].m_numTriangles), 0);
    EXPECT_EQ(std::memcmp(a[0].m_vertexBase, b[0].m_vertexBase, 16 * a[0].m_numVertices), 0);
}
