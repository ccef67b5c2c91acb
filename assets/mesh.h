// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one mesh representation: independent triangles of packed vertices,
// uploaded to GL byte for byte (stride 52, attribute offsets 0/12/24/36).
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 texCoord{0.0f};  // u, v, texture-array layer; u = v = -1 marks "untextured"
    glm::vec3 normal{0.0f};
    glm::vec4 color{1.0f};
};

static_assert(sizeof(Vertex) == 52, "Vertex must be 52 packed bytes: it is the GL vertex format");
static_assert(offsetof(Vertex, position) == 0, "vert attribute offset");
static_assert(offsetof(Vertex, texCoord) == 12, "TexCoord attribute offset");
static_assert(offsetof(Vertex, normal) == 24, "vNorm attribute offset");
static_assert(offsetof(Vertex, color) == 36, "col attribute offset");

struct Triangle {
    Vertex v[3];
};
static_assert(sizeof(Triangle) == 156, "Triangle must be three packed vertices");

using TriangleList = std::vector<Triangle>;

// Sets all three normals to the unit normal of the plane; counter-clockwise
// corners seen from the front give a normal towards the viewer.
void computeFlatNormal(Triangle& t);

Triangle makeTriangle(const glm::vec3& p0, const glm::vec3& t0, const glm::vec4& c0,
                      const glm::vec3& p1, const glm::vec3& t1, const glm::vec4& c1,
                      const glm::vec3& p2, const glm::vec3& t2, const glm::vec4& c2);

Triangle makeTriangleUV(const glm::vec3& p0, const glm::vec2& uv0, const glm::vec4& c0,
                        const glm::vec3& p1, const glm::vec2& uv1, const glm::vec4& c1,
                        const glm::vec3& p2, const glm::vec2& uv2, const glm::vec4& c2);

// Appends the 12 triangles of the box spanned by the two corners, used as
// given: corners above each other on an odd number of axes turn it inside out.
void appendBox(TriangleList& list, const glm::vec4& color, const glm::vec3& cornerA,
               const glm::vec3& cornerB, bool textured, float uvScale);

// Appends a closed capsule around the origin, its axis upright: a cylinder of
// the given height between two hemispheres, `segments` around, flat normals,
// wound outwards, untextured.
void appendCapsule(TriangleList& list, const glm::vec4& colour, float radius, float cylinder, int segments);

// qY(angles.y) * qX(angles.x) * qZ(angles.z), angles in radians.
glm::quat eulerToQuat(const glm::vec3& angles);

// The unit axes rotated by the inverse of q (GLM's vector * quaternion).
void quatAxes(const glm::quat& q, glm::vec3& xAxis, glm::vec3& yAxis, glm::vec3& zAxis);

// v given in the basis (xAxis, yAxis, zAxis), expressed in world coordinates.
glm::vec3 combineAxes(const glm::vec3& v, const glm::vec3& xAxis, const glm::vec3& yAxis,
                      const glm::vec3& zAxis);
