// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/world/terrainmesh.h"

#include <cstdint>

#include <sys/mman.h>

#include "assets/model.h"

namespace {

// Turns the height grid into two triangles per drawn cell, appended to the model row by row. Space
// for all of them is reserved first, so that the huge-page advice covers the final block before
// the loop fills it. Grid points lie 2 units apart, and the offset centres the grid on the origin.
constexpr int N = kTerrainSize;

// 20 MB of fresh memory costs some 5,000 page faults at 4 KiB a page; asking
// for huge pages (where the kernel allows them) turns that into a handful.
void preferHugePages(void* data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const uintptr_t huge = 2u << 20;
    // Rounded up here and down for the end, so the advice stays inside the block: 20 MiB starting
    // at 3 MiB gives 4 to 22 MiB.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // only advice: failure is fine
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace

void buildTerrainTriangles(const float heights[kTerrainSamples], const std::vector<float>& shades, GModel& terrain)
{
    const glm::vec3 offset(-255.0f, 0.0f, -255.0f);
    const glm::vec2 uv(-1.0f, -1.0f);
    terrain.triangles.reserve(terrain.triangles.size() + 2 * kDrawnCells * kDrawnCells);
    preferHugePages(terrain.triangles.data(), terrain.triangles.capacity() * sizeof(Triangle));
    size_t cell = 0;
    for (int n = kFirstDrawnCell; n <= kLastDrawnCell; ++n)
        for (int o = kFirstDrawnCell; o <= kLastDrawnCell; ++o) {
            // Shades are matched to cells by drawing order; a cell beyond the end of the list gets
            // full brightness.
            const float c = cell < shades.size() ? shades[cell] : 1.0f;
            ++cell;
            const glm::vec4 col(c, c, c, 1.0f);
            const float x = 2.0f * static_cast<float>(o), z = 2.0f * static_cast<float>(n);
            const glm::vec3 a = glm::vec3(x, heights[n * N + o], z) + offset;
            const glm::vec3 b = glm::vec3(x, heights[(n + 1) * N + o], z + 2.0f) + offset;
            const glm::vec3 cc = glm::vec3(x + 2.0f, heights[n * N + o + 1], z) + offset;
            const glm::vec3 d = glm::vec3(x + 2.0f, heights[(n + 1) * N + o + 1], z + 2.0f) + offset;
            // GTerrainModel::upload relies on this corner order and on the shared edge b to cc.
            terrain.triangles.push_back(makeTriangleUV(a, uv, col, b, uv, col, cc, uv, col));
            terrain.triangles.push_back(makeTriangleUV(cc, uv, col, b, uv, col, d, uv, col));
        }
}
