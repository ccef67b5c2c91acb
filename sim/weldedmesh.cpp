// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/weldedmesh.h"

#include <cstdint>
#include <cstring>

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

std::size_t WeldedMesh::KeyHash::operator()(const Key& k) const
{
    // Equal values must hash alike: -0 and +0 compare equal, so both hash as +0.
    std::size_t h = 1469598103934665603ull;
    for (float f : {k.x, k.y, k.z}) {
        if (f == 0.0f)
            f = 0.0f;
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

int WeldedMesh::indexOf(const btVector3& v)
{
    const Key key{v.x(), v.y(), v.z()};
    // Bullet welds vertices whose squared distance is at most the threshold;
    // at its default of 0 that is exact equality, which a hash can answer.
    if (mesh->m_weldingThreshold == 0.0f && key == key) {
        const auto found = first.find(key);
        if (found != first.end())
            return found->second;
        const int index = mesh->findOrAddVertex(v, false);
        first.emplace(key, index);
        return index;
    }
    return mesh->findOrAddVertex(v, true);  // a NaN, or a threshold: Bullet's own scan
}

void WeldedMesh::addTriangle(const btVector3& a, const btVector3& b, const btVector3& c)
{
    mesh->getIndexedMeshArray()[0].m_numTriangles++;
    mesh->addIndex(indexOf(a));
    mesh->addIndex(indexOf(b));
    mesh->addIndex(indexOf(c));
}
