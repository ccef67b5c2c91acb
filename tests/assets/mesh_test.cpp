// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <cmath>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "assets/mesh.h"

namespace {

// Checks the geometry builders on the triangles they return or append, without a GL context:
// winding and normals, boxes, the capsule, and the quaternion helpers. Whether a solid faces
// outwards is decided by the sign of a dot product between a normal and a direction leading out of
// the solid. This table gives the expected normal for each of a box's 12 triangles, two per face,
// in the order -y, +y, -x, +x, -z, +z. The texture test relies on the same pairing when it picks
// triangles by face.
const glm::vec3 kFaceNormals[12] = {{0, -1, 0}, {0, -1, 0}, {0, 1, 0},  {0, 1, 0},
                                    {-1, 0, 0}, {-1, 0, 0}, {1, 0, 0},  {1, 0, 0},
                                    {0, 0, -1}, {0, 0, -1}, {0, 0, 1},  {0, 0, 1}};

// Compares by component with a tolerance, for results that went through a normalization, sine or
// cosine.
void expectVec(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

TEST(Mesh, FlatNormalFollowsWinding)
{
    const glm::vec4 white(1.0f);
    // The edges from the first corner are (1,0,0) and (0,1,0), and their cross product is (0,0,1):
    // counter-clockwise seen from +z faces +z.
    Triangle ccw = makeTriangle({0, 0, 0}, {0, 0, 0}, white, {1, 0, 0}, {0, 0, 0}, white, {0, 1, 0},
                                {0, 0, 0}, white);
    for (const Vertex& v : ccw.v)
        expectVec(v.normal, {0, 0, 1});
    // Exchanging the last two corners negates the cross product. This variant takes two texture
    // values, and the third component comes out as 0.
    Triangle cw = makeTriangleUV({0, 0, 0}, {0.5f, 0.25f}, white, {0, 1, 0}, {0, 0}, white,
                                 {1, 0, 0}, {0, 0}, white);
    expectVec(cw.v[0].normal, {0, 0, -1});
    expectVec(cw.v[0].texCoord, {0.5f, 0.25f, 0.0f});
}

TEST(Mesh, DegenerateTriangleGetsNonFiniteNormal)
{
    const glm::vec4 white(1.0f);
    // The corners lie on one line, so the edges (1,1,1) and (2,2,2) have a zero cross product,
    // which cannot be scaled to unit length. The non-finite result is pinned here as the expected
    // one.
    Triangle t = makeTriangle({1, 1, 1}, {}, white, {2, 2, 2}, {}, white, {3, 3, 3}, {}, white);
    EXPECT_FALSE(std::isfinite(t.v[0].normal.x));
}

// Boxes: corners in order give outward normals; swapping one or three axes
// turns every face inward, swapping two turns them out again.
TEST(Mesh, BoxNormalsFollowCornerOrder)
{
    struct Case {
        glm::vec3 a, b;
        // 1 where the normals should point outwards, -1 where they should point inwards;
        // multiplying by it lets one comparison serve both.
        float sign;
    };
    const Case cases[] = {
        {{-1, -2, -3}, {1, 2, 3}, 1.0f},   // A below B on every axis
        {{1, 2, 3}, {-1, -2, -3}, -1.0f},  // A above B on all three
        {{1, -2, -3}, {-1, 2, 3}, -1.0f},  // swapped on x only
        {{-1, 2, -3}, {1, -2, 3}, -1.0f},  // y only
        {{-1, -2, 3}, {1, 2, -3}, -1.0f},  // z only
        {{1, 2, -3}, {-1, -2, 3}, 1.0f},   // x and y
        {{-1, 2, 3}, {1, -2, -3}, 1.0f},   // y and z
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "A=(" << c.a.x << "," << c.a.y << "," << c.a.z << ")");
        TriangleList list(1);  // an existing triangle stays untouched
        appendBox(list, glm::vec4(0.5f, 0.6f, 0.7f, 1.0f), c.a, c.b, false, 3.0f);
        ASSERT_EQ(list.size(), 13u);
        EXPECT_EQ(list[0].v[0].position, glm::vec3(0.0f));
        const glm::vec3 centre = (c.a + c.b) * 0.5f;
        for (int i = 0; i < 12; ++i) {
            const Triangle& t = list[1 + i];
            const glm::vec3 faceCentre = (t.v[0].position + t.v[1].position + t.v[2].position) / 3.0f;
            // Outward means pointing away from the box centre.
            EXPECT_GT(c.sign * glm::dot(t.v[0].normal, faceCentre - centre), 0.0f) << "triangle " << i;
            for (const Vertex& v : t.v) {
                // With the texture flag off the coordinates are -1, and the 3 passed as the last
                // argument has no effect on them.
                EXPECT_EQ(v.texCoord, glm::vec3(-1, -1, 0));
                EXPECT_EQ(v.color, glm::vec4(0.5f, 0.6f, 0.7f, 1.0f));
            }
        }
    }
}

TEST(Mesh, BoxFaceNormalsInTableOrder)
{
    TriangleList list;
    appendBox(list, glm::vec4(1.0f), {-0.8f, -0.8f, -0.8f}, {0.8f, 0.8f, 0.8f}, false, 1.0f);
    ASSERT_EQ(list.size(), 12u);
    for (int i = 0; i < 12; ++i)
        for (const Vertex& v : list[i].v)
            expectVec(v.normal, kFaceNormals[i]);
}

TEST(Mesh, TexturedBoxFacesAgreeOnSharedCorners)
{
    TriangleList list;
    appendBox(list, glm::vec4(1.0f), {0, 0, 0}, {1, 1, 1}, true, 2.0f);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // Texture coordinates by corner position. The two triangles of a face share two corners,
        // so the second triangle finds those already entered and has to agree with them. Exact
        // floats work as keys because the corners are at 0 or 1.
        std::map<std::tuple<float, float, float>, glm::vec3> uvAt;
        std::set<std::pair<float, float>> uvs;
        for (int t = 0; t < 2; ++t)
            for (const Vertex& v : list[face * 2 + t].v) {
                auto key = std::make_tuple(v.position.x, v.position.y, v.position.z);
                auto found = uvAt.find(key);
                if (found != uvAt.end()) {
                    EXPECT_EQ(found->second, v.texCoord);
                }
                uvAt[key] = v.texCoord;
                EXPECT_EQ(v.texCoord.z, 0.0f);
                uvs.insert({v.texCoord.x, v.texCoord.y});
            }
        // Six vertices less two shared ones leave 4 corners. The coordinates run from 0 to the
        // last argument of appendBox, here 2, with a different pair at each corner.
        EXPECT_EQ(uvAt.size(), 4u);
        EXPECT_EQ(uvs, (std::set<std::pair<float, float>>{{0, 0}, {2, 0}, {0, 2}, {2, 2}}));
    }
}

TEST(Mesh, QuaternionHelpers)
{
    const glm::quat identity = eulerToQuat(glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(identity.w, 1.0f);
    glm::vec3 x, y, z;
    quatAxes(identity, x, y, z);
    expectVec(x, {1, 0, 0});
    expectVec(y, {0, 1, 0});
    expectVec(z, {0, 0, 1});

    const float a = 0.7f;
    const glm::quat yaw = eulerToQuat(glm::vec3(0.0f, a, 0.0f));
    expectVec(glm::axis(yaw), {0, 1, 0});
    EXPECT_NEAR(glm::angle(yaw), a, 1e-5f);
    // The axes rotate by the inverse: the x axis turns towards +z for a positive yaw.
    quatAxes(yaw, x, y, z);
    // For 0.7 this is about (0.765, 0, 0.644); turning the x axis by the yaw itself would give a z
    // of -0.644.
    expectVec(x, {std::cos(a), 0, std::sin(a)});
    expectVec(y, {0, 1, 0});
    // The weights 2, 3 and 0 apply to the x, y and z axes in turn. A yaw leaves the y axis at
    // (0,1,0), hence the plain (0,3,0).
    expectVec(combineAxes({2, 3, 0}, x, y, z), 2.0f * x + glm::vec3(0, 3, 0));

    // Order of composition: yaw, then pitch, then roll.
    const glm::vec3 angles(0.3f, 0.5f, 0.2f);
    // The rightmost factor acts on a vector first. The angles hold pitch, yaw and roll in x, y and
    // z, and all three differ so that a mix-up shows.
    const glm::quat expected = glm::angleAxis(0.5f, glm::vec3(0, 1, 0)) *
                               glm::angleAxis(0.3f, glm::vec3(1, 0, 0)) *
                               glm::angleAxis(0.2f, glm::vec3(0, 0, 1));
    const glm::quat q = eulerToQuat(angles);
    // For unit quaternions the dot product is 1 only if they are equal, sign included; the negated
    // quaternion, though the same rotation, would give -1.
    EXPECT_NEAR(glm::dot(q, expected), 1.0f, 1e-5f);
}

// The capsule other players are drawn as: closed, every face outwards, the
// player's own size.
TEST(Mesh, CapsuleIsClosedAndFacesOutwards)
{
    TriangleList list;
    // Radius 0.4, with 2.0 between the centres of the two caps: the height is 2.0 + 2 * 0.4 = 2.8,
    // so y runs from -1.4 to 1.4.
    appendCapsule(list, glm::vec4(1.0f), 0.4f, 2.0f, 12);
    ASSERT_FALSE(list.empty());
    // Counts directed edges, each from one corner to the next in winding order. Neighbouring faces
    // with consistent winding run along their common edge in opposite directions.
    std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> edges;
    auto key = [](const glm::vec3& p) {
        // Rounded: the same corner computed twice may differ in the last bit.
        return std::array<float, 3>{std::round(p.x * 1e4f), std::round(p.y * 1e4f), std::round(p.z * 1e4f)};
    };
    glm::vec3 low(1e9f), high(-1e9f);
    for (const Triangle& t : list) {
        const glm::vec3 centre = (t.v[0].position + t.v[1].position + t.v[2].position) / 3.0f;
        // The nearest point on the capsule's core, which runs from y = -1 to 1. A face centred at
        // y = 0.5 is measured from its own height, one at y = 1.2 from the cap's centre (0,1,0).
        const glm::vec3 axis(0.0f, glm::clamp(centre.y, -1.0f, 1.0f), 0.0f);
        EXPECT_GT(glm::dot(t.v[0].normal, centre - axis), 0.0f);
        EXPECT_EQ(t.v[0].texCoord, glm::vec3(-1.0f, -1.0f, 0.0f));
        for (int i = 0; i < 3; ++i) {
            low = glm::min(low, t.v[i].position);
            high = glm::max(high, t.v[i].position);
            ++edges[{key(t.v[i].position), key(t.v[(i + 1) % 3].position)}];
        }
    }
    // Closed: each edge once each way.
    for (const auto& [edge, count] : edges) {
        // A count of 2 would mean a doubled face or a neighbour wound the wrong way; a missing
        // reverse edge would mean a hole.
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
    EXPECT_NEAR(low.y, -1.4f, 1e-5f);
    EXPECT_NEAR(high.y, 1.4f, 1e-5f);
    EXPECT_NEAR(high.x, 0.4f, 1e-5f);
}
