// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/bodies.h"

#include <btBulletDynamicsCommon.h>

#include "sim/convert.h"

// Builds a Bullet world and the bodies in it, and can throw both away and make them again. addBody
// records a plan and hands it to make, which creates the body; rebuild runs release, build and
// then make for each plan. Body pointers from before a rebuild are dead afterwards, while shapes
// and plans live on.
SimBodies::SimBodies()
{
    build();
}

SimBodies::~SimBodies()
{
    // Shapes go last, as the bodies still point to them until release has deleted those.
    release();
    for (btCollisionShape* shape : shapes)
        delete shape;
}

btRigidBody* SimBodies::addBody(float mass, btCollisionShape* shape, const btVector3& origin, bool inertia,
                                const std::function<void(btRigidBody*)>& setUp)
{
    shapes.push_back(shape);
    plans.push_back({mass, shape, toGlm(origin), inertia, setUp});
    return make(plans.back());
}

void SimBodies::rebuild()
{
    release();
    build();
    for (const Plan& plan : plans)
        make(plan);
}

btRigidBody* SimBodies::make(const Plan& plan)
{
    btVector3 localInertia(0, 0, 0);
    if (plan.inertia)
        plan.shape->calculateLocalInertia(plan.mass, localInertia);
    btTransform start;
    start.setIdentity();
    start.setOrigin(toBullet(plan.origin));
    auto* motion = new btDefaultMotionState(start);
    btRigidBody::btRigidBodyConstructionInfo info(plan.mass, motion, plan.shape, localInertia);
    auto* body = new btRigidBody(info);
    bodies.push_back(body);
    world->addRigidBody(body);
    // Runs on each make, so a pointer setUp stores is renewed by a rebuild. It must not call
    // addBody, which would grow plans while this plan is in use.
    if (plan.setUp)
        plan.setUp(body);
    return body;
}

void SimBodies::build()
{
    broadphase = new btDbvtBroadphase();
    btDefaultCollisionConstructionInfo info;
    configuration = new btDefaultCollisionConfiguration(info);
    dispatcher = new btCollisionDispatcher(configuration);
    solver = new btSequentialImpulseConstraintSolver();
    world = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration);
    world->setGravity(btVector3(0, -10, 0));
}

void SimBodies::release()
{
    // Bodies leave the world before anything they use goes.
    for (btRigidBody* body : bodies) {
        world->removeRigidBody(body);
        delete body->getMotionState();
        delete body;
    }
    bodies.clear();
    // The reverse of the order in build: the world uses the other four, and the dispatcher uses
    // the configuration.
    delete world;
    delete solver;
    delete dispatcher;
    delete configuration;
    delete broadphase;
    world = nullptr;
}
