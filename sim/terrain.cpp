// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/terrain.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <thread>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <glm/gtc/noise.hpp>

#include "sim/levelrandom.h"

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

// Erosion on two threads, bit for bit the plain scan. A visit of row L reads
// and writes rows L - 1 to L + 1, so the top half (rows 1 to 127) and the
// bottom half (rows 128 to 254) only meet where rows 126, 127 touch 127, 128
// and rows 128, 129 touch 127, 128. The top thread runs ahead by one pass:
// while it erodes pass J + 1, the bottom thread erodes pass J. Two waits keep
// every shared cell's order that of the plain scan:
// - the bottom half of pass J starts once the top half of pass J is done;
// - the top half of pass J + 1 visits row 126 only once the bottom half of
//   pass J has visited rows 128 and 129.
// The halves meet twice per pass, so the threads seldom share a cache line.
void erodeTwoHalves(float* h)
{
    constexpr int kTopLast = 127;
    std::atomic<int> topPassesDone{0};     // top halves finished
    std::atomic<int> bottomBoundaries{0};  // bottom halves past row 129
    auto wait = [](const std::atomic<int>& counter, int atLeast) {
        while (counter.load(std::memory_order_acquire) < atLeast)
            std::this_thread::yield();
    };
    std::thread bottom([&] {
        for (int J = 0; J < kErosionPasses; ++J) {
            const float rate = erosionRate(J);
            wait(topPassesDone, J + 1);
            for (int L = kTopLast + 1; L <= N - 2; ++L) {
                for (int M = 1; M <= N - 2; ++M)
                    erodeCell(h, L, M, rate);
                if (L == kTopLast + 2)
                    bottomBoundaries.store(J + 1, std::memory_order_release);
            }
        }
    });
    for (int J = 0; J < kErosionPasses; ++J) {
        const float rate = erosionRate(J);
        for (int L = 1; L <= kTopLast; ++L) {
            if (L == kTopLast - 1)
                wait(bottomBoundaries, J);
            for (int M = 1; M <= N - 2; ++M)
                erodeCell(h, L, M, rate);
        }
        topPassesDone.store(J + 1, std::memory_order_release);
    }
    bottom.join();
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
    if (std::thread::hardware_concurrency() < 2)
        erodeSequential(heights);
    else
        erodeTwoHalves(heights);
}

void fillNoise(float heights[kTerrainSamples], LevelRandom& random)
{
    // The two offsets are drawn first, in their order; the rest draws nothing,
    // so the rows can be computed on two threads.
    const glm::vec2 o1 = random.uniform(glm::vec2(-10000, -10000), glm::vec2(10000, 10000));
    const glm::vec2 o2 = random.uniform(glm::vec2(-10000, -10000), glm::vec2(10000, 10000));
    auto rows = [heights, o1, o2](int first, int last) {
        for (int i = first; i < last; ++i)
            for (int j = 0; j < N; ++j) {
                const glm::vec2 ij(i, j);
                const float n1 = glm::simplex((ij + o1) / 128.0f);
                const float s1 = glm::simplex((ij + o2) / 128.0f);
                const float s2 = glm::simplex((ij + o2 * 0.5f) / 32.0f);
                heights[i * N + j] = 50.0f * s1 * s1 + 50.0f * s2 * s2 * n1 - 15.0f;
            }
    };
    if (std::thread::hardware_concurrency() < 2) {
        rows(0, N);
        return;
    }
    std::thread lower(rows, N / 2, N);
    rows(0, N / 2);
    lower.join();
}

void generateHeights(float heights[kTerrainSamples], LevelRandom& random)
{
    fillNoise(heights, random);
    erode(heights);
    for (int k = 0; k < N; ++k) {
        heights[k] = heights[(N - 1) * N + k] = kWallHeight;
        heights[k * N] = heights[k * N + N - 1] = kWallHeight;
    }
}

std::vector<float> drawTerrainShades(LevelRandom& random)
{
    std::vector<float> shades;
    shades.reserve(static_cast<size_t>(kDrawnCells) * kDrawnCells);
    for (int n = kFirstDrawnCell; n <= kLastDrawnCell; ++n)
        for (int o = kFirstDrawnCell; o <= kLastDrawnCell; ++o)
            shades.push_back(random.uniform(0.95f, 1.0f));
    return shades;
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
