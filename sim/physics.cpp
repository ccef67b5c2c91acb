// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/physics.h"

#include <glm/glm.hpp>

ClosestIgnoreRay::ClosestIgnoreRay(const btCollisionObject* ignored, const btVector3& from, const btVector3& to)
    : btCollisionWorld::ClosestRayResultCallback(from, to), ignored(ignored)
{
}

btScalar ClosestIgnoreRay::addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace)
{
    if (result.m_collisionObject == ignored)
        return 0;
    return btCollisionWorld::ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
}

btScalar SimpleContactCallback::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                                int, const btCollisionObjectWrapper* w1, int, int)
{
    // The manifold's normal points from B towards A.
    if (w0->getCollisionObject() == self)
        contacts.push_back({w1->getCollisionObject(), cp.m_positionWorldOnB, cp.m_normalWorldOnB});
    else
        contacts.push_back({w0->getCollisionObject(), cp.m_positionWorldOnA, -cp.m_normalWorldOnB});
    return 0;
}

namespace {

// The first static object the swept shape meets, never the body itself.
class StaticSweep : public btCollisionWorld::ClosestConvexResultCallback {
public:
    StaticSweep(const btCollisionObject* self, const btVector3& from, const btVector3& to)
        : btCollisionWorld::ClosestConvexResultCallback(from, to), self(self)
    {
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitCollisionObject == self || !result.m_hitCollisionObject->isStaticObject())
            return m_closestHitFraction;
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                           result.m_hitNormalLocal;
        // A surface the motion does not run into: beside the path or behind
        // it, or one the body already overlaps where it starts (a wall it
        // falls along: the sweep reports those at fraction 0 with a normal of
        // no use). The contacts keep the body out of what it overlaps.
        if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0 || result.m_hitFraction <= 0)
            return m_closestHitFraction;
        return btCollisionWorld::ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

private:
    const btCollisionObject* self;
};

}  // namespace

float freePathFraction(btCollisionWorld* world, btRigidBody* body, const btVector3& motion)
{
    const auto* shape = dynamic_cast<const btConvexShape*>(body->getCollisionShape());
    if (!shape || motion.length2() == 0)
        return 1.0f;
    const btTransform from = body->getWorldTransform();
    btTransform to = from;
    to.setOrigin(from.getOrigin() + motion);
    StaticSweep sweep(body, from.getOrigin(), to.getOrigin());
    world->convexSweepTest(shape, from, to, sweep);
    return sweep.hasHit() ? sweep.m_closestHitFraction : 1.0f;
}

bool groundProbe(btCollisionWorld* world, btRigidBody* body, int* rays)
{
    const btVector3 p = body->getWorldTransform().getOrigin();
    SimpleContactCallback contacts(body);
    world->contactTest(body, contacts);
    for (const ContactRecord& r : contacts.contacts) {
        btVector3 d = r.point - p;
        if (d.length2() <= SIMD_EPSILON * SIMD_EPSILON)
            continue;  // no direction to cast in: never a NaN ray
        d += d.normalized() * 1.0f;
        ClosestIgnoreRay ray(body, p, p + d);
        world->rayTest(p, p + d, ray);
        if (rays)
            ++*rays;
        if (ray.hasHit() && ray.m_hitNormalWorld.angle(btVector3(0, 1, 0)) < glm::radians(90.0f))
            return true;
    }
    if (body->getLinearVelocity().y() > kRisingSpeed)
        return false;
    for (const ContactRecord& r : contacts.contacts)
        if (r.normal.y() > kStandingNormalY)
            return true;
    return false;
}
