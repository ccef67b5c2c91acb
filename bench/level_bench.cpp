// SPDX-License-Identifier: GPL-3.0-or-later
// Building a level, stage by stage: noise, erosion (plain scan and two threads),
// the terrain mesh, the physics world with the terrain, and the tower collision
// mesh (Bullet's duplicate scan and our hashed welding). START to the first
// level frame as a whole: QUORREL_SEED=7 QUORREL_START=1 QUORREL_FRAMES=60 ./quorrel
// prints "level X ms".
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "assets/model.h"
#include "sim/convert.h"
#include "sim/levelrandom.h"
#include "game/world/terrainmesh.h"
#include "sim/terrain.h"
#include "sim/weldedmesh.h"

namespace {

// Times the steps of level building as separate benchmark cases that share no state. Input that a
// case can prepare beforehand, from the fixed seed 7 or the tower file, is made ahead of its loop,
// so only the loop body is measured and repeated runs see the same data.
struct CpuModel : GModel {
    // Passing 0 picks the constructor that adopts a buffer; the default one calls glGenBuffers,
    // which needs a GL context that is never created here.
    CpuModel() : GModel(0u) {}
};

std::vector<float> noise()
{
    std::vector<float> h(kTerrainSamples);
    LevelRandom random(7);
    fillNoise(h.data(), random);
    return h;
}

void noiseStage(benchmark::State& state)
{
    std::vector<float> h(kTerrainSamples);
    for (auto _ : state) {
        // Made anew in each round, so that every round starts from the same seed.
        LevelRandom random(7);
        fillNoise(h.data(), random);
        benchmark::DoNotOptimize(h.data());
    }
}
BENCHMARK(noiseStage)->Unit(benchmark::kMillisecond);

void erosionPlain(benchmark::State& state)
{
    const std::vector<float> start = noise();
    for (auto _ : state) {
        // Erosion works in place, so each round needs fresh noise; the copy is timed, equally in
        // both erosion cases.
        std::vector<float> h = start;
        erodeSequential(h.data());
        benchmark::DoNotOptimize(h.data());
    }
}
BENCHMARK(erosionPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void erosionTwoThreads(benchmark::State& state)
{
    const std::vector<float> start = noise();
    for (auto _ : state) {
        std::vector<float> h = start;
        erode(h.data());
        benchmark::DoNotOptimize(h.data());
    }
}
// The default measure is the main thread's processor time, which would leave out work done on
// another thread; wall time keeps the two erosion cases comparable.
BENCHMARK(erosionTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void terrainMesh(benchmark::State& state)
{
    std::vector<float> h(kTerrainSamples);
    LevelRandom random(7);
    generateHeights(h.data(), random);
    const std::vector<float> shades = drawTerrainShades(random);
    for (auto _ : state) {
        CpuModel terrain;
        buildTerrainTriangles(h.data(), shades, terrain);
        benchmark::DoNotOptimize(terrain.triangles.data());
    }
}
BENCHMARK(terrainMesh)->Unit(benchmark::kMillisecond);

void physicsWorld(benchmark::State& state)
{
    std::vector<float> h(kTerrainSamples);
    LevelRandom random(7);
    generateHeights(h.data(), random);
    for (auto _ : state) {
        btDbvtBroadphase broadphase;
        btDefaultCollisionConstructionInfo info;
        btDefaultCollisionConfiguration configuration(info);
        btCollisionDispatcher dispatcher(&configuration);
        btSequentialImpulseConstraintSolver solver;
        // Declared after the parts it points to, so it is destroyed before them.
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        std::unique_ptr<btHeightfieldTerrainShape> shape(makeTerrainShape(h.data()));
        btRigidBody ground(0.0f, nullptr, shape.get());
        world.addRigidBody(&ground);
        // A step of 1/60 s runs as two substeps of 1/120 s, well under the limit of 10.
        world.stepSimulation(1.0f / 60.0f, 10, 1.0f / 120.0f);
        // The body and its shape are destroyed before the world, which would otherwise still point
        // to them.
        world.removeRigidBody(&ground);
    }
}
BENCHMARK(physicsWorld)->Unit(benchmark::kMillisecond);

// The tower and six turned copies, as the level adds them to one mesh.
template <bool Welded>
void towerMesh(benchmark::State& state)
{
    CpuModel tower;
    tower.loadOBJ(std::string(QUORREL_DATA_DIR) + "/tower.obj", 8.0f, true);
    for (auto _ : state) {
        btTriangleMesh mesh(true, true);
        WeldedMesh welder(&mesh);
        for (int k = 0; k < 7; ++k) {
            const glm::quat q = eulerToQuat(glm::vec3(0.05f * k, 0.3f * k, -0.04f * k));
            const glm::vec3 at(30.0f * k, 5.0f, 20.0f * k);
            for (const Triangle& t : tower.triangles) {
                btVector3 p[3];
                for (int i = 0; i < 3; ++i)
                    p[i] = toBullet(q * t.v[i].position + at);
                // Both variants do the same transforms, so their times differ by how duplicate
                // vertices are found; the true passed below asks Bullet to search for them itself.
                if (Welded)
                    welder.addTriangle(p[0], p[1], p[2]);
                else
                    mesh.addTriangle(p[0], p[1], p[2], true);
            }
        }
        // Comes last because the constructor builds its tree from the triangles already in the
        // mesh.
        btBvhTriangleMeshShape shape(&mesh, true, true);
        benchmark::DoNotOptimize(&shape);
    }
}
BENCHMARK_TEMPLATE(towerMesh, false)->Name("towerMeshBulletScan")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(towerMesh, true)->Name("towerMeshWelded")->Unit(benchmark::kMillisecond);

}  // namespace
