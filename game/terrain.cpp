#include "game/terrain.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <glm/gtc/noise.hpp>
#include <glm/gtc/random.hpp>

#include "assets/model.h"

namespace {

constexpr int N = kTerrainSize;

// One erosion visit of cell (L, M), in place.
inline void erodeCell(float* h, int L, int M, float rate)
{
    float* centre = h + L * N + M;
    float best = *centre;
    float* candidate = centre;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            float* cell = centre + dr * N + dc;
            if (*cell < best) {  // strictly lower: ties keep the earlier cell
                best = *cell;
                candidate = cell;
            }
        }
    float drop = *centre - best;
    if (drop > 0.1f * rate) {
        drop = std::min(drop, 2.0f * rate);
        const float moved = 0.6f * drop * rate;
        *centre -= moved;
        *candidate += moved;
    }
}

// A visit of (L, M) reads and writes rows L - 1 to L + 1, columns M - 1 to M + 1.
// Row L may therefore visit column M once row L - 1 has visited column M + 2
// (its visits of M + 1 and M + 2 touch row L's cells at M..M + 3 before we
// read them) and not before; row L + 1 waits for row L the same way, so the
// order of every read and write on every cell is that of the plain scan.
constexpr int kLag = 3;

void erodePassWavefront(float* h, float rate, int threads)
{
    std::vector<std::atomic<int>> done(N);  // columns finished per row
    for (auto& d : done)
        d.store(N, std::memory_order_relaxed);
    for (int L = 1; L <= N - 2; ++L)
        done[L].store(0, std::memory_order_relaxed);
    std::atomic<int> nextRow{1};
    auto worker = [&] {
        for (;;) {
            const int L = nextRow.fetch_add(1);
            if (L > N - 2)
                return;
            for (int M = 1; M <= N - 2; ++M) {
                const int needed = std::min(M + kLag, N - 1);
                while (done[L - 1].load(std::memory_order_acquire) < needed)
                    std::this_thread::yield();
                erodeCell(h, L, M, rate);
                done[L].store(M + 1, std::memory_order_release);
            }
            done[L].store(N, std::memory_order_release);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool)
        t.join();
}

}  // namespace

float erosionRate(int pass)
{
    // Pass 21 would divide by zero (floor(21 / 2) - 10 = 0): it runs at rate 1.
    if (pass <= 21)
        return 1.0f;
    return 1.0f / static_cast<float>(pass / 2 - 10);
}

void erodePass(float heights[kTerrainSamples], float rate)
{
    for (int L = 1; L <= N - 2; ++L)
        for (int M = 1; M <= N - 2; ++M)
            erodeCell(heights, L, M, rate);
}

void erodeSequential(float heights[kTerrainSamples])
{
    for (int J = 0; J < kErosionPasses; ++J)
        erodePass(heights, erosionRate(J));
}

void erode(float heights[kTerrainSamples])
{
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2) {
        erodeSequential(heights);
        return;
    }
    for (int J = 0; J < kErosionPasses; ++J)
        erodePassWavefront(heights, erosionRate(J), static_cast<int>(std::min(cores, 4u)));
}

void generateHeights(float heights[kTerrainSamples])
{
    const glm::vec2 o1 = glm::linearRand(glm::vec2(-10000, -10000), glm::vec2(10000, 10000));
    std::vector<float> n1(kTerrainSamples);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            n1[i * N + j] = glm::simplex((glm::vec2(i, j) + o1) / 128.0f);
    std::fill(heights, heights + kTerrainSamples, 0.0f);
    const glm::vec2 o2 = glm::linearRand(glm::vec2(-10000, -10000), glm::vec2(10000, 10000));
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            const float s1 = glm::simplex((glm::vec2(i, j) + o2) / 128.0f);
            const float s2 = glm::simplex((glm::vec2(i, j) + o2 * 0.5f) / 32.0f);
            heights[i * N + j] = 50.0f * s1 * s1 + 50.0f * s2 * s2 * n1[i * N + j] - 15.0f;
        }
    erode(heights);
    for (int k = 0; k < N; ++k) {
        heights[k] = heights[(N - 1) * N + k] = kWallHeight;
        heights[k * N] = heights[k * N + N - 1] = kWallHeight;
    }
}

void buildTerrainTriangles(const float heights[kTerrainSamples], GModel& terrain)
{
    const glm::vec3 offset(-255.0f, 0.0f, -255.0f);
    const glm::vec2 uv(-1.0f, -1.0f);
    terrain.triangles.reserve(terrain.triangles.size() + 2 * 253 * 253);
    for (int n = 1; n <= 253; ++n)
        for (int o = 1; o <= 253; ++o) {
            const float c = glm::linearRand(0.95f, 1.0f);
            const glm::vec4 col(c, c, c, 1.0f);
            const float x = 2.0f * static_cast<float>(o), z = 2.0f * static_cast<float>(n);
            const glm::vec3 a = glm::vec3(x, heights[n * N + o], z) + offset;
            const glm::vec3 b = glm::vec3(x, heights[(n + 1) * N + o], z + 2.0f) + offset;
            const glm::vec3 cc = glm::vec3(x + 2.0f, heights[n * N + o + 1], z) + offset;
            const glm::vec3 d = glm::vec3(x + 2.0f, heights[(n + 1) * N + o + 1], z + 2.0f) + offset;
            terrain.triangles.push_back(makeTriangleUV(a, uv, col, b, uv, col, cc, uv, col));
            terrain.triangles.push_back(makeTriangleUV(cc, uv, col, b, uv, col, d, uv, col));
        }
}

btHeightfieldTerrainShape* makeTerrainShape(float heights[kTerrainSamples])
{
    auto* shape = new btHeightfieldTerrainShape(N, N, heights, 1.0f, -kWallHeight, kWallHeight, 1, PHY_FLOAT,
                                                false);
    shape->setUseDiamondSubdivision(true);
    shape->setLocalScaling(btVector3(2.0f, 1.0f, 2.0f));
    return shape;
}

float heightAt(const float heights[kTerrainSamples], const glm::vec2& p)
{
    // Clamped as floats first: a position far outside (or NaN) never becomes an index.
    auto index = [](float coordinate) {
        const float i = 127.0f + std::trunc(coordinate / 2.0f);
        return static_cast<int>(std::fmin(std::fmax(i, 0.0f), static_cast<float>(N - 1)));
    };
    return heights[index(p.y) * N + index(p.x)];
}
