// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The physics queries behind the ground test: a closest-hit ray that ignores
// one object, a contact collector, and the ground probe itself.
#include <vector>

#include <btBulletDynamicsCommon.h>

// Closest hit along a ray, never on `ignored` (a ray from the capsule's centre
// must not stop at the capsule).
class ClosestIgnoreRay : public btCollisionWorld::ClosestRayResultCallback {
public:
    ClosestIgnoreRay(const btCollisionObject* ignored, const btVector3& from, const btVector3& to);
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override;

    const btCollisionObject* ignored;
};

struct ContactRecord {
    const btCollisionObject* object;  // the other object of the contact
    btVector3 point;                  // on the other object's surface, world space
    btVector3 normal;                 // the contact's normal, pointing from the other object towards self
};

// Every current contact of `self`, as (other object, point on it).
class SimpleContactCallback : public btCollisionWorld::ContactResultCallback {
public:
    SimpleContactCallback() = default;
    explicit SimpleContactCallback(const btCollisionObject* self) : self(self) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int partId0, int index0,
                             const btCollisionObjectWrapper* w1, int partId1, int index1) override;

    std::vector<ContactRecord> contacts;
    const btCollisionObject* self = nullptr;
};

// How far along `motion` the body's own shape can move before it touches a
// static object: 1 when nothing is in the way. Only surfaces the motion runs
// into count: one beside the path or behind it (a wall the body slides along,
// even slightly overlapped) does not stop it.
float freePathFraction(btCollisionWorld* world, btRigidBody* body, const btVector3& motion);

// Whether the body stands on something: for each contact, a ray from the
// body's centre through the contact point and one unit beyond must hit a
// surface facing upwards (strictly less than 90 degrees from up). The first
// such contact decides. A contact at the centre itself has no direction and
// is skipped. rays, when given, counts the rays cast.
// When no ray finds ground, a contact that holds the body up counts too (its
// normal towards the body more than 60 degrees above horizontal): resting on
// a step's edge, the ray can pass the edge and meet the riser. Not while the
// body rises faster than kRisingSpeed, so a jump is not cut short.
constexpr float kStandingNormalY = 0.5f;
constexpr float kRisingSpeed = 1.0f;
bool groundProbe(btCollisionWorld* world, btRigidBody* body, int* rays = nullptr);
