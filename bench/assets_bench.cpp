// SPDX-License-Identifier: GPL-3.0-or-later
// Asset paths that run while a level is built: OBJ loading, box building and
// line splitting. Frame times of the running game: QUORREL_FRAMES=N ./quorrel.
#include <benchmark/benchmark.h>

#include "assets/filebuffer.h"
#include "assets/model.h"

namespace {

struct CpuModel : GModel {
    CpuModel() : GModel(0u) {}
};

void loadTower(benchmark::State& state)
{
    for (auto _ : state) {
        CpuModel model;
        model.loadOBJ(std::string(QUORREL_DATA_DIR) + "/tower.obj", 8.0f, true);
        benchmark::DoNotOptimize(model.triangles.data());
    }
}
BENCHMARK(loadTower);

void buildBoxes(benchmark::State& state)
{
    TriangleList list;
    for (auto _ : state) {
        list.clear();
        for (int i = 0; i < 100; ++i)
            appendBox(list, glm::vec4(1), glm::vec3(-1), glm::vec3(1), true, 2.0f);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(buildBoxes);

void splitLines(benchmark::State& state)
{
    FileBuffer file;
    file.open(std::string(QUORREL_DATA_DIR) + "/tower.obj");
    const std::string text = file.toString();
    for (auto _ : state)
        benchmark::DoNotOptimize(splitToList(text, "\n").size());
}
BENCHMARK(splitLines);

}  // namespace
