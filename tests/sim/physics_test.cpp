// SPDX-License-Identifier: GPL-3.0-or-later
// The ground probe and its two callbacks in a real Bullet world: one table of
// situations, each with the expected answer and the rays it may cast.
#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "sim/physics.h"

namespace {

struct World {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btTriangleMesh> mesh;

    ~World()
    {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }

    btRigidBody* add(btCollisionShape* shape, const btVector3& at, float mass = 0.0f)
    {
        shapes.emplace_back(shape);
        btTransform t;
        t.setIdentity();
        t.setOrigin(at);
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        bodies.emplace_back(new btRigidBody(mass, nullptr, shape, inertia));
        bodies.back()->setWorldTransform(t);
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    btRigidBody* player(const btVector3& at) { return add(new btCapsuleShape(0.4f, 2.0f), at, 60.0f); }
};

}  // namespace

TEST(GroundProbe, Situations)
{
    struct Case {
        const char* name;
        void (*setUp)(World& w);
        btVector3 player;
        bool grounded;
        int maxRays;  // -1: any
        int minRays;
    };
    const Case cases[] = {
        {"no contacts at all", [](World& w) { w.add(new btBoxShape(btVector3(5, 1, 5)), btVector3(0, -1, 0)); },
         btVector3(0, 10, 0), false, 0, 0},
        {"resting on flat ground: the first record decides",
         [](World& w) { w.add(new btBoxShape(btVector3(5, 1, 5)), btVector3(0, -1, 0)); },
         btVector3(0, 1.38f, 0), true, 1, 1},
        {"touching only a vertical wall", [](World& w) { w.add(new btBoxShape(btVector3(1, 5, 5)), btVector3(1.38f, 3, 0)); },
         btVector3(0, 3, 0), false, -1, 1},
        {"a plate's edge grazed from the side: the ray runs in its plane",
         [](World& w) {
             w.mesh.reset(new btTriangleMesh());
             w.mesh->addTriangle(btVector3(0.36f, 3, -2), btVector3(5, 3, 2), btVector3(5, 3, -2));
             w.mesh->addTriangle(btVector3(0.36f, 3, -2), btVector3(0.36f, 3, 2), btVector3(5, 3, 2));
             w.add(new btBvhTriangleMeshShape(w.mesh.get(), true), btVector3(0, 0, 0));
         },
         btVector3(0, 3, 0), false, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        c.setUp(w);
        btRigidBody* player = w.player(c.player);
        int rays = 0;
        EXPECT_EQ(groundProbe(&w.world, player, &rays), c.grounded);
        if (c.maxRays >= 0) {
            EXPECT_LE(rays, c.maxRays);
        }
        EXPECT_GE(rays, c.minRays);
    }
}

TEST(GroundProbe, ZeroDirectionContactIsSkipped)
{
    // A point-sized sphere at the capsule's centre: its contact has no direction.
    World w;
    w.add(new btSphereShape(0.0f), btVector3(0, 5, 0));
    btRigidBody* player = w.player(btVector3(0, 5, 0));
    SimpleContactCallback contacts(player);
    w.world.contactTest(player, contacts);
    int atCentre = 0;
    for (const ContactRecord& r : contacts.contacts)
        atCentre += (r.point - btVector3(0, 5, 0)).length2() == 0;
    ASSERT_GE(atCentre, 1);
    int rays = 0;
    EXPECT_FALSE(groundProbe(&w.world, player, &rays));
    EXPECT_EQ(rays, static_cast<int>(contacts.contacts.size()) - atCentre);  // no ray for it, so no NaN ray
}

TEST(GroundProbe, CallbacksRecordTheOtherObjectAndIgnoreTheirOwn)
{
    World w;
    btRigidBody* ground = w.add(new btBoxShape(btVector3(5, 1, 5)), btVector3(0, -1, 0));
    btRigidBody* player = w.player(btVector3(0, 1.38f, 0));
    SimpleContactCallback contacts(player);
    w.world.contactTest(player, contacts);
    ASSERT_FALSE(contacts.contacts.empty());
    for (const ContactRecord& r : contacts.contacts) {
        EXPECT_EQ(r.object, ground);
        EXPECT_NEAR(r.point.y(), 0.0f, 0.05f);  // on the ground's surface, not the capsule's
    }

    // Rays from above, through the capsule (its top at 2.78): they would stop
    // there but for the ignore.
    ClosestIgnoreRay self(player, btVector3(0, 5, 0), btVector3(0, 2, 0));
    w.world.rayTest(self.m_rayFromWorld, self.m_rayToWorld, self);
    EXPECT_FALSE(self.hasHit());
    ClosestIgnoreRay down(player, btVector3(0, 5, 0), btVector3(0, -3, 0));
    w.world.rayTest(down.m_rayFromWorld, down.m_rayToWorld, down);
    ASSERT_TRUE(down.hasHit());
    EXPECT_EQ(down.m_collisionObject, ground);
    EXPECT_NEAR(down.m_hitPointWorld.y(), 0.0f, 1e-3f);
    // Ignoring the ground instead, the same ray stops at the capsule's top: only
    // the one object is refused, and it is the capsule the rays above pass.
    ClosestIgnoreRay others(ground, btVector3(0, 5, 0), btVector3(0, -3, 0));
    w.world.rayTest(others.m_rayFromWorld, others.m_rayToWorld, others);
    ASSERT_TRUE(others.hasHit());
    EXPECT_EQ(others.m_collisionObject, player);
    EXPECT_NEAR(others.m_hitPointWorld.y(), 2.78f, 0.05f);
}

// Contacts hold the normal towards the player. Jumping off flat ground, the
// ray still finds it: the rising gate only holds back the contact fallback.
TEST(GroundProbe, ContactNormalsAndTheRisingPlayer)
{
    World w;
    w.add(new btBoxShape(btVector3(5, 1, 5)), btVector3(0, -1, 0));
    btRigidBody* player = w.player(btVector3(0, 1.38f, 0));
    SimpleContactCallback contacts(player);
    w.world.contactTest(player, contacts);
    ASSERT_FALSE(contacts.contacts.empty());
    for (const ContactRecord& r : contacts.contacts)
        EXPECT_NEAR(r.normal.y(), 1.0f, 1e-3f);
    player->setLinearVelocity(btVector3(0, 7.5f, 0));
    EXPECT_TRUE(groundProbe(&w.world, player));  // the ray still finds the ground
}

// A fast fall beside a wall, touching or slightly overlapping it, runs free;
// the ground ahead still stops it.
TEST(FreePath, FallingAlongAWallIsNotStopped)
{
    for (const float overlap : {-0.05f, 0.0f, 0.005f, 0.01f, 0.02f, 0.03f, 0.05f}) {
        SCOPED_TRACE(overlap);
        World w;
        w.add(new btBoxShape(btVector3(1, 50, 5)), btVector3(1.4f - overlap, 50, 0));  // face at x = 0.4 - overlap
        w.add(new btBoxShape(btVector3(20, 1, 20)), btVector3(0, -1, 0));
        btRigidBody* player = w.player(btVector3(0, 40, 0));
        EXPECT_EQ(freePathFraction(&w.world, player, btVector3(0, -0.5f, 0)), 1.0f);
        // Close above the ground: stopped where the capsule's bottom meets it.
        btTransform t = player->getWorldTransform();
        t.setOrigin(btVector3(0, 1.6f, 0));
        player->setWorldTransform(t);
        const float free = freePathFraction(&w.world, player, btVector3(0, -0.5f, 0));
        EXPECT_NEAR(free, 0.4f, 0.05f);
    }
}

// The capsule's rim on a step's edge. The step is a mesh with a collision
// margin, as rays ignore it: the contacts lie on the margin, beside the tread,
// so every ray from the centre through one passes the edge and meets the riser
// below it. Only the contact fallback finds this ground, and a jump from here
// must not be cut short by it.
TEST(GroundProbe, StepEdgeHeldByContactOnly)
{
    World w;
    w.mesh.reset(new btTriangleMesh());
    w.mesh->addTriangle(btVector3(-5, 0, -5), btVector3(0, 0, 5), btVector3(0, 0, -5));  // tread: x <= 0, y = 0
    w.mesh->addTriangle(btVector3(-5, 0, -5), btVector3(-5, 0, 5), btVector3(0, 0, 5));
    w.mesh->addTriangle(btVector3(0, 0, -5), btVector3(0, -1, 5), btVector3(0, -1, -5));  // riser: x = 0
    w.mesh->addTriangle(btVector3(0, 0, -5), btVector3(0, 0, 5), btVector3(0, -1, 5));
    auto* step = new btBvhTriangleMeshShape(w.mesh.get(), true);
    const float margin = 0.05f;
    step->setMargin(margin);
    w.add(step, btVector3(0, 0, 0));
    // The lower hemisphere's centre 0.3 out from the edge, the capsule sunk
    // 5 mm into the margin there.
    const float out = 0.3f;
    const float reach = 0.4f + margin;
    btRigidBody* player = w.player(btVector3(out, std::sqrt(reach * reach - out * out) - 0.005f + 1.0f, 0));

    // The fixture: the capsule is held up by contacts, and no ray through one
    // ends on the tread.
    SimpleContactCallback contacts(player);
    w.world.contactTest(player, contacts);
    ASSERT_FALSE(contacts.contacts.empty());
    bool heldUp = false;
    for (const ContactRecord& r : contacts.contacts) {
        heldUp = heldUp || r.normal.y() > kStandingNormalY;
        const btVector3 from = player->getWorldTransform().getOrigin();
        const btVector3 d = r.point - from;
        ClosestIgnoreRay ray(player, from, r.point + d.normalized());
        w.world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
        if (ray.hasHit()) {
            EXPECT_LT(ray.m_hitPointWorld.y(), -0.05f) << "a ray reaches the tread";
        }
    }
    ASSERT_TRUE(heldUp);

    const struct {
        float vy;
        bool grounded;
    } cases[] = {
        {0.0f, true},   {-4.0f, true},  // still, or falling onto the edge
        {0.5f, true},   {kRisingSpeed, true},  // pushed up the step, not jumping
        {1.5f, false},  {7.5f, false},  // a jump taking off from the edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vy);
        player->setLinearVelocity(btVector3(0, c.vy, 0));
        int rays = 0;
        EXPECT_EQ(groundProbe(&w.world, player, &rays), c.grounded);
        EXPECT_EQ(rays, static_cast<int>(contacts.contacts.size()));  // every ray tried before the fallback
    }
}
