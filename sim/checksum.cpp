// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/checksum.h"

#include <btBulletDynamicsCommon.h>

#include "sim/autopilot.h"
#include "sim/level.h"

// Boils a level, or a run of it, down to one number by feeding raw bytes into a running hash.
// levelChecksum reads the level's own data and then walks the world's collision objects, with
// addShape taking each one's geometry. autopilotRun builds a level and plays it, calling addPlayer
// after each step. Order matters throughout: the same values fed in another order give another
// sum.
void Checksum::add(const void* bytes, size_t count)
{
    const auto* b = static_cast<const unsigned char*>(bytes);
    // The unsigned product wraps modulo 2^64. The state carries over between calls, so bytes fed
    // in two calls count the same as in one.
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ b[i]) * 1099511628211ull;
}

void Checksum::add(const glm::vec3& v)
{
    add(v.x);
    add(v.y);
    add(v.z);
}

void Checksum::add(const glm::quat& q)
{
    add(q.w);
    add(q.x);
    add(q.y);
    add(q.z);
}

namespace {

// Three components only: btVector3 also stores a fourth, which has no part in the position.
void addVector(Checksum& sum, const btVector3& v)
{
    sum.add(v.x());
    sum.add(v.y());
    sum.add(v.z());
}

void addShape(Checksum& sum, const btCollisionObject& object)
{
    const btCollisionShape* shape = object.getCollisionShape();
    const int kind = shape->getShapeType();
    sum.add(&kind, sizeof kind);
    btVector3 low, high;
    shape->getAabb(object.getWorldTransform(), low, high);
    addVector(sum, low);
    addVector(sum, high);
    // Shapes that are neither mesh nor hull, such as the box and the capsule, add only their kind
    // and bounds.
    if (const auto* mesh = dynamic_cast<const btBvhTriangleMeshShape*>(shape)) {
        const unsigned char *vertices = nullptr, *indices = nullptr;
        int vertexCount = 0, vertexStride = 0, indexStride = 0, triangleCount = 0;
        PHY_ScalarType vertexType, indexType;
        const btStridingMeshInterface* source = mesh->getMeshInterface();
        for (int part = 0; part < source->getNumSubParts(); ++part) {
            source->getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, vertexStride, &indices,
                                                     indexStride, triangleCount, indexType, part);
            sum.add(vertices, static_cast<size_t>(vertexCount) * static_cast<size_t>(vertexStride));
            // The index stride is the bytes of a whole triangle: 10 triangles of three 32-bit
            // indices, 12 bytes each, make 120 bytes.
            sum.add(indices, static_cast<size_t>(triangleCount) * static_cast<size_t>(indexStride));
            source->unLockReadOnlyVertexBase(part);
        }
    }
    if (const auto* hull = dynamic_cast<const btConvexHullShape*>(shape))
        for (int i = 0; i < hull->getNumPoints(); ++i)
            addVector(sum, hull->getUnscaledPoints()[i]);
}

}  // namespace

uint64_t levelChecksum(const SimLevel& level)
{
    Checksum sum;
    sum.add(level.heights, sizeof level.heights);
    sum.add(level.terrainShades.data(), level.terrainShades.size() * sizeof(float));
    sum.add(level.firstTower.position);
    sum.add(level.firstTower.orientation);
    for (const TowerPlacement& t : level.towerCopies) {
        sum.add(t.position);
        sum.add(t.orientation);
        sum.add(t.grey);
    }
    sum.add(level.pyramidPosition);
    sum.add(level.boxStart);
    const btCollisionObjectArray& objects = level.bodies.world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject& object = *objects[i];
        // upcast gives null for an object that is no rigid body, which then adds no mass. A static
        // body adds 0, the 60 kg player 1/60.
        if (const btRigidBody* body = btRigidBody::upcast(&object))
            sum.add(static_cast<float>(body->getInvMass()));
        // Poses are read as they are now, so a level already stepped can give another sum than a
        // fresh one.
        btScalar pose[16];
        object.getWorldTransform().getOpenGLMatrix(pose);
        sum.add(pose, sizeof pose);
        addShape(sum, object);
    }
    return sum.value();
}

void addPlayer(Checksum& sum, const SimLevel& level)
{
    sum.add(level.eye);
    sum.add(level.heading);
    sum.add(level.pitch);
    const unsigned char standing = level.grounded ? 1 : 0;
    sum.add(&standing, 1);
}

RunSummary autopilotRun(unsigned seed, long steps, const SceneryFiles& files)
{
    SimLevel level(seed, files);
    Autopilot pilot(level);
    Checksum sum;
    // The winning step is still summed. A pilot that gives up doesn't end the loop: its blank
    // inputs are played until the level has made `steps` steps.
    while (level.steps < steps && !level.won) {
        const PilotStep p = pilot.step();
        level.play({p.keys, p.jump ? 1 : 0, p.motion, glm::vec2(0.0f)});
        addPlayer(sum, level);
    }
    return {sum.value(), level.steps, level.won};
}
