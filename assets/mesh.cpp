// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/mesh.h"

#include <algorithm>
#include <cmath>

// Builds boxes and capsules as flat-shaded triangles and supplies the rotation helpers that go
// with them. The append functions add to the caller's list and keep what is already there; each
// triangle passes through makeTriangle, which takes its normal from the corner order. A triangle
// without area has no direction to normalise and would get NaN normals, which is why the capsule
// drops its collapsed ones beforehand.
void computeFlatNormal(Triangle& t)
{
    const glm::vec3 n = glm::normalize(glm::cross(t.v[1].position - t.v[0].position,
                                                  t.v[2].position - t.v[0].position));
    for (Vertex& v : t.v)
        v.normal = n;
}

Triangle makeTriangle(const glm::vec3& p0, const glm::vec3& t0, const glm::vec4& c0,
                      const glm::vec3& p1, const glm::vec3& t1, const glm::vec4& c1,
                      const glm::vec3& p2, const glm::vec3& t2, const glm::vec4& c2)
{
    Triangle t;
    t.v[0].position = p0; t.v[0].texCoord = t0; t.v[0].color = c0;
    t.v[1].position = p1; t.v[1].texCoord = t1; t.v[1].color = c1;
    t.v[2].position = p2; t.v[2].texCoord = t2; t.v[2].color = c2;
    computeFlatNormal(t);
    return t;
}

Triangle makeTriangleUV(const glm::vec3& p0, const glm::vec2& uv0, const glm::vec4& c0,
                        const glm::vec3& p1, const glm::vec2& uv1, const glm::vec4& c1,
                        const glm::vec3& p2, const glm::vec2& uv2, const glm::vec4& c2)
{
    // The added third coordinate selects texture-array layer 0.
    return makeTriangle(p0, glm::vec3(uv0, 0.0f), c0, p1, glm::vec3(uv1, 0.0f), c1,
                        p2, glm::vec3(uv2, 0.0f), c2);
}

namespace {

// One corner of a box: each letter picks the coordinate from corner A or B.
struct BoxCorner {
    bool bx, by, bz;
};

struct BoxTriangle {
    BoxCorner c[3];
    bool u1[3];  // u from U1 (else U0)
    bool v1[3];  // v from U1 (else U0)
};

// The letters double as booleans, so each table row reads as three corners followed by their u and
// v picks.
constexpr bool A = false, B = true;

// Faces y = A.y, y = B.y, x = A.x, x = B.x, z = A.z, z = B.z; two triangles each.
constexpr BoxTriangle kBox[12] = {
    {{{A, A, B}, {A, A, A}, {B, A, B}}, {A, A, B}, {B, A, B}},
    {{{A, A, A}, {B, A, A}, {B, A, B}}, {A, B, B}, {A, A, B}},
    {{{A, B, A}, {A, B, B}, {B, B, A}}, {A, A, B}, {A, B, A}},
    {{{B, B, A}, {A, B, B}, {B, B, B}}, {B, A, B}, {A, B, B}},
    {{{A, A, A}, {A, A, B}, {A, B, B}}, {A, A, B}, {A, B, B}},
    {{{A, B, B}, {A, B, A}, {A, A, A}}, {B, B, A}, {B, A, A}},
    {{{B, A, B}, {B, A, A}, {B, B, B}}, {A, A, B}, {B, A, B}},
    {{{B, B, A}, {B, B, B}, {B, A, A}}, {B, B, A}, {A, B, A}},
    {{{A, A, A}, {A, B, A}, {B, A, A}}, {A, A, B}, {A, B, A}},
    {{{B, A, A}, {A, B, A}, {B, B, A}}, {B, A, B}, {A, B, B}},
    {{{B, A, B}, {A, B, B}, {A, A, B}}, {B, A, A}, {A, B, A}},
    {{{B, A, B}, {B, B, B}, {A, B, B}}, {B, B, A}, {A, B, B}},
};

}  // namespace

void appendBox(TriangleList& list, const glm::vec4& color, const glm::vec3& cornerA,
               const glm::vec3& cornerB, bool textured, float uvScale)
{
    // With both ends at -1, whichever one the table picks marks the vertex as untextured.
    const glm::vec2 u0 = textured ? glm::vec2(0.0f) : glm::vec2(-1.0f);
    const glm::vec2 u1 = textured ? glm::vec2(uvScale) : glm::vec2(-1.0f);
    // With corners (0,0,0) and (1,1,1) and uvScale 2, the first row gives (0,0,1), (0,0,0),
    // (1,0,1) with uv (0,2), (0,0), (2,2). Its normal is (0,-1,0), out of the bottom face.
    for (const BoxTriangle& bt : kBox) {
        glm::vec3 p[3];
        glm::vec2 uv[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = glm::vec3(bt.c[i].bx ? cornerB.x : cornerA.x, bt.c[i].by ? cornerB.y : cornerA.y,
                             bt.c[i].bz ? cornerB.z : cornerA.z);
            uv[i] = glm::vec2(bt.u1[i] ? u1.x : u0.x, bt.v1[i] ? u1.y : u0.y);
        }
        list.push_back(makeTriangleUV(p[0], uv[0], color, p[1], uv[1], color, p[2], uv[2], color));
    }
}

void appendCapsule(TriangleList& list, const glm::vec4& colour, float radius, float cylinder, int segments)
{
    // Rings from the bottom pole to the top one: a hemisphere, the cylinder, a hemisphere.
    constexpr float kPi = 3.14159265358979f;
    // Integer division: 12 segments give 4 steps per hemisphere, hence 10 rings. segments must be
    // at least 3, since capRings is a divisor below.
    const int capRings = segments / 3;
    std::vector<glm::vec2> rings;  // (radius, height)
    for (int k = 0; k <= capRings; ++k) {
        const float a = -kPi / 2 + kPi / 2 * static_cast<float>(k) / static_cast<float>(capRings);
        rings.emplace_back(radius * std::cos(a), -cylinder / 2 + radius * std::sin(a));
    }
    // Starts again at the full radius, so the widest ring occurs twice, at -cylinder/2 and
    // +cylinder/2. The band between the two is the cylinder wall.
    for (int k = 0; k <= capRings; ++k) {
        const float a = kPi / 2 * static_cast<float>(k) / static_cast<float>(capRings);
        rings.emplace_back(radius * std::cos(a), cylinder / 2 + radius * std::sin(a));
    }
    const glm::vec3 untextured(-1.0f, -1.0f, 0.0f);
    auto corner = [&](size_t ring, int s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        return glm::vec3(rings[ring].x * std::cos(a), rings[ring].y, rings[ring].x * std::sin(a));
    };
    auto add = [&](const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
        // The cosine at a pole is not exactly zero in float, so the test needs a tolerance. It
        // applies to twice the area and does not scale with the radius.
        if (glm::length(glm::cross(b - a, c - a)) < 1e-6f)
            return;  // the corners at a pole
        Triangle t = makeTriangle(a, untextured, colour, b, untextured, colour, c, untextured, colour);
        computeFlatNormal(t);
        const glm::vec3 centre = (a + b + c) / 3.0f;
        // Subtracts the nearest point of the cylinder's axis. With cylinder 2, a centre at height
        // 1.5 is measured from height 1, the hemisphere's centre, while one at 0.3 gives a purely
        // horizontal vector.
        const glm::vec3 out = centre - glm::vec3(0.0f, std::clamp(centre.y, -cylinder / 2, cylinder / 2), 0.0f);
        if (glm::dot(t.v[0].normal, out) < 0.0f) {  // wound inwards: turn it round
            // Swapping two corners reverses the cross product, so the stored normals have to be
            // computed again.
            std::swap(t.v[1], t.v[2]);
            computeFlatNormal(t);
        }
        list.push_back(t);
    };
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < segments; ++s) {
            // Each quad is split along a-d. At the bottom pole a and b coincide and only the
            // second triangle survives; at the top c and d coincide and only the first does.
            const glm::vec3 a = corner(r, s), b = corner(r, s + 1), c = corner(r + 1, s), d = corner(r + 1, s + 1);
            add(a, b, d);
            add(a, d, c);
        }
}

// glm::rotate multiplies on the right, so q * v turns v about z first, then x, then y. Reordering
// the calls changes the result.
glm::quat eulerToQuat(const glm::vec3& angles)
{
    // The constructor takes w first, so this is the identity.
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    q = glm::rotate(q, angles.y, glm::vec3(0.0f, 1.0f, 0.0f));
    q = glm::rotate(q, angles.x, glm::vec3(1.0f, 0.0f, 0.0f));
    q = glm::rotate(q, angles.z, glm::vec3(0.0f, 0.0f, 1.0f));
    return q;
}

void quatAxes(const glm::quat& q, glm::vec3& xAxis, glm::vec3& yAxis, glm::vec3& zAxis)
{
    xAxis = glm::vec3(1.0f, 0.0f, 0.0f) * q;
    yAxis = glm::vec3(0.0f, 1.0f, 0.0f) * q;
    zAxis = glm::vec3(0.0f, 0.0f, 1.0f) * q;
}

// With axes from quatAxes this equals v * q: (0,0,-1) yields -zAxis.
glm::vec3 combineAxes(const glm::vec3& v, const glm::vec3& xAxis, const glm::vec3& yAxis,
                      const glm::vec3& zAxis)
{
    return v.x * xAxis + v.y * yAxis + v.z * zAxis;
}
