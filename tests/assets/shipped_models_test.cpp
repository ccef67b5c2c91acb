// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped scenery models: loadable, closed, wound outward and shaped for play.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <unistd.h>

#include "assets/model.h"

namespace {

// Loads shipped OBJ models and judges the triangle lists that come out. Two tests share the
// loading helper and the closed-mesh check, then measure positions and normals for height, slope
// and tread size. The third bypasses both helpers, damages the file text at random and loads it
// back through a temporary file, where a rejected load has to leave no triangles.
struct CpuModel : GModel {
    CpuModel() : GModel(0u) {}
};

TriangleList loadShipped(const std::string& name, float scale)
{
    CpuModel model;
    // A fatal ASSERT needs a void function, so a failed load is only recorded here and the callers
    // stop on an empty list.
    EXPECT_TRUE(model.loadOBJ(std::string(QUORREL_DATA_DIR) + "/" + name, scale, true));
    return model.triangles;
}

using Key = std::tuple<long, long, long>;
// Whole thousandths make corners that differ by float noise compare equal as map keys: 1.2344 and
// 1.2336 both give 1234.
Key key(const glm::vec3& p)
{
    return {std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)};
}

// Every directed edge must be matched by exactly one opposite edge.
void expectClosedAndOutward(const TriangleList& tris)
{
    std::map<std::pair<Key, Key>, int> edges;
    double volume = 0;
    for (const Triangle& t : tris)
        for (int i = 0; i < 3; ++i) {
            // Edges run in winding order, so a neighbour wound the same way crosses the shared
            // edge in reverse. Keying by position lets corners match even where their normals
            // differ.
            edges[{key(t.v[i].position), key(t.v[(i + 1) % 3].position)}]++;
            // Signed volume of the tetrahedron from the origin to this face, a sixth of the triple
            // product. The extra third is there because the line runs once per corner.
            volume += glm::dot(t.v[0].position, glm::cross(t.v[1].position, t.v[2].position)) / 6.0 / 3.0;
        }
    int unmatched = 0;
    for (const auto& [edge, count] : edges) {
        const auto opposite = edges.find({edge.second, edge.first});
        // A lone triangle counts three unmatched edges; a face listed twice fails through its
        // count of 2.
        if (count != 1 || opposite == edges.end() || opposite->second != 1)
            ++unmatched;
    }
    EXPECT_EQ(unmatched, 0) << "open or doubled edges";
    EXPECT_GT(volume, 0.0) << "faces wound inward";
}

}  // namespace

TEST(ShippedModels, PyramidIsAWalkableSquarePyramid)
{
    const TriangleList tris = loadShipped("pyramid.obj", 130.0f);
    ASSERT_FALSE(tris.empty());
    EXPECT_LE(tris.size(), 4000u);
    expectClosedAndOutward(tris);
    float top = -1e9f, bottom = 1e9f, reach = 0;
    for (const Triangle& t : tris)
        for (const Vertex& v : t.v) {
            top = std::max(top, v.position.y);
            bottom = std::min(bottom, v.position.y);
            reach = std::max(reach, std::max(std::abs(v.position.x), std::abs(v.position.z)));
        }
    EXPECT_GE(top, 100.0f);
    EXPECT_LE(top, 120.0f);
    EXPECT_EQ(bottom, 0.0f);
    for (const Triangle& t : tris)
        if (t.v[0].normal.y > 0) {  // side faces: no steeper than 45 degrees
            // For a unit normal, y is the cosine of the slope, so flatter faces give larger
            // values; 45 degrees gives about 0.707.
            EXPECT_GE(t.v[0].normal.y, std::cos(glm::radians(45.0f)));
        }
    EXPECT_GT(reach, top * 0.9f);
}

TEST(ShippedModels, TowerIsClimbable)
{
    const TriangleList tris = loadShipped("tower.obj", 8.0f);
    ASSERT_FALSE(tris.empty());
    EXPECT_LE(tris.size(), 4000u);
    expectClosedAndOutward(tris);

    // Walkable surfaces: the up-facing faces, with their height and extent.
    struct Surface {
        float y, minX, maxX, minZ, maxZ;
    };
    std::map<long, Surface> surfaces;  // by height: one surface a level
    float top = -1e9f;
    for (const Triangle& t : tris) {
        // Keeps faces within about 8 degrees of level.
        if (t.v[0].normal.y < 0.99f)
            continue;
        const float y = t.v[0].position.y;
        top = std::max(top, y);
        // Faces whose heights round to the same hundredth share one entry. The inverted extents
        // let the first corner set all four bounds, and try_emplace leaves an existing entry as it
        // is.
        Surface& s = surfaces.try_emplace(std::lround(y * 100), Surface{y, 1e9f, -1e9f, 1e9f, -1e9f}).first->second;
        for (const Vertex& v : t.v) {
            s.minX = std::min(s.minX, v.position.x);
            s.maxX = std::max(s.maxX, v.position.x);
            s.minZ = std::min(s.minZ, v.position.z);
            s.maxZ = std::max(s.maxZ, v.position.z);
        }
    }
    EXPECT_GE(top, 46.0f);
    EXPECT_LE(top, 50.0f);
    float previous = 0.0f;  // the foot
    // The map iterates upward, so each rise is measured from the next lower surface, the first
    // from the ground.
    for (const auto& [k, s] : surfaces) {
        EXPECT_LE(s.y - previous, 2.0f) << "rise to " << s.y;
        EXPECT_GE(std::min(s.maxX - s.minX, s.maxZ - s.minZ), 1.5f) << "tread at " << s.y;
        previous = s.y;
    }
    // The platform lies under the player's drop point (straight above the origin).
    const Surface& platform = surfaces.rbegin()->second;
    EXPECT_LT(platform.minX, 0.0f);
    EXPECT_GT(platform.maxX, 0.0f);
    EXPECT_LT(platform.minZ, 0.0f);
    EXPECT_GT(platform.maxZ, 0.0f);
}

// Many mutated copies of the shipped files: every one is accepted or rejected,
// never a crash (run under AddressSanitizer by the sanitizer build).
TEST(ShippedModels, MutatedCopiesNeverCrashTheLoader)
{
    // The fixed seed repeats the same mutations on every run, so a failure can be reproduced.
    std::mt19937 random(1234);
    using namespace std::string_literals;
    // The s suffix keeps the embedded zero byte, at which a plain C string would end.
    const std::string mutations = "0123456789/-.e \n\r#fvtn\0x"s;
    for (const char* name : {"pyramid.obj", "tower.obj"}) {
        std::ifstream in(std::string(QUORREL_DATA_DIR) + "/" + name, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(original.empty());
        for (int round = 0; round < 400; ++round) {
            std::string text = original;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits; ++e) {
                const size_t at = random() % text.size();
                switch (random() % 4) {
                case 0: text[at] = mutations[random() % mutations.size()]; break;
                case 1: text.erase(at, random() % 6); break;
                case 2: text.insert(at, 1, mutations[random() % mutations.size()]); break;
                default: text.resize(at + 1); break;
                }
                // Erasing can remove the last character, and the next edit takes a remainder by
                // the size, which must not be zero.
                if (text.empty())
                    text = "f";
            }
            const std::string path = "/tmp/quorrel-mutated.obj";
            // The temporary stream closes at the end of this statement, so the file is complete
            // before it is loaded.
            std::ofstream(path, std::ios::binary) << text;
            CpuModel model;
            std::ostringstream err;
            std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
            const bool accepted = model.loadOBJ(path, 8.0f, round % 2 == 0);
            // Restored before err goes out of scope, or std::cerr would keep a dangling buffer.
            std::cerr.rdbuf(old);
            if (!accepted) {
                EXPECT_TRUE(model.triangles.empty());
            }
        }
    }
    unlink("/tmp/quorrel-mutated.obj");
}
