// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The physics world and the level's bodies. Every body is kept as the plan it
// was made from, so that a restart makes the same bodies in the same order in
// a fresh world: Bullet's results depend on that order, and a used world
// would keep its contact caches.
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionShape;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btVector3;

class SimBodies {
public:
    SimBodies();   // an empty world, gravity 10 down
    ~SimBodies();  // the bodies, the world and every shape handed in
    SimBodies(const SimBodies&) = delete;
    SimBodies& operator=(const SimBodies&) = delete;

    // Makes a body of the shape (kept from now on) at origin, with the
    // shape's inertia for that mass on request, adds it to the world, and
    // runs setUp on it (what it needs beside its plan). setUp runs again for
    // the body a restart makes.
    btRigidBody* addBody(float mass, btCollisionShape* shape, const btVector3& origin, bool inertia,
                         const std::function<void(btRigidBody*)>& setUp = {});
    // A fresh world with the same bodies, made again from their plans in order.
    void rebuild();

    // The world (a new one after rebuild), and its bodies in the order made.
    btDiscreteDynamicsWorld* world = nullptr;
    const std::vector<btRigidBody*>& all() const { return bodies; }

private:
    struct Plan {
        float mass;
        btCollisionShape* shape;
        glm::vec3 origin;
        bool inertia;
        std::function<void(btRigidBody*)> setUp;
    };
    btRigidBody* make(const Plan& plan);
    void build();
    void release();

    btBroadphaseInterface* broadphase = nullptr;
    btCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btConstraintSolver* solver = nullptr;
    std::vector<btCollisionShape*> shapes;
    std::vector<btRigidBody*> bodies;
    std::vector<Plan> plans;
};
