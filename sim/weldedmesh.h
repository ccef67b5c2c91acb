// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Adds triangles to a Bullet triangle mesh exactly as
// btTriangleMesh::addTriangle(..., removeDuplicateVertices = true) does (same
// vertex and index arrays, in the same order), but finds an earlier equal
// vertex through a hash instead of scanning every vertex so far.
#include <cstddef>
#include <unordered_map>

#include <LinearMath/btVector3.h>

class btTriangleMesh;

class WeldedMesh {
public:
    explicit WeldedMesh(btTriangleMesh* mesh) : mesh(mesh) {}
    void addTriangle(const btVector3& a, const btVector3& b, const btVector3& c);
    btTriangleMesh* target() const { return mesh; }

private:
    struct Key {
        float x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    int indexOf(const btVector3& v);

    btTriangleMesh* mesh;
    std::unordered_map<Key, int, KeyHash> first;  // the first index holding each value
};
