// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/levelrandom.h"

#include <cstdint>

LevelRandom::LevelRandom(unsigned seed)
{
    // random_r's TYPE_3: 31 words from the seed by the minimal standard
    // generator (Schrage's form, no overflow), then 310 draws thrown away.
    if (seed == 0)
        seed = 1;
    int32_t word = static_cast<int32_t>(seed);
    state[0] = seed;
    for (int i = 1; i < kDegree; ++i) {
        const int64_t hi = word / 127773, lo = word % 127773;
        word = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (word < 0)
            word += 2147483647;
        state[i] = static_cast<uint32_t>(word);
    }
    for (int i = 0; i < 10 * kDegree; ++i)
        next();
}

int32_t LevelRandom::next()
{
    state[front] += state[rear];
    const uint32_t result = state[front] >> 1;
    front = front + 1 == kDegree ? 0 : front + 1;
    rear = rear + 1 == kDegree ? 0 : rear + 1;
    return static_cast<int32_t>(result);
}

void LevelRandom::words(uint32_t* w, int count)
{
    // GLM makes a word of four byte draws (each rand() % 255), lowest byte
    // first, and draws a vector's bytes of one rank together, its last
    // component first: the order in which the game's build has always
    // evaluated them.
    for (int c = 0; c < count; ++c)
        w[c] = 0;
    for (int byte = 0; byte < 4; ++byte)
        for (int c = count - 1; c >= 0; --c)
            w[c] |= static_cast<uint32_t>(next() % 255) << (8 * byte);
}

namespace {

float scaled(uint32_t w, float lo, float hi)
{
    return static_cast<float>(w) / static_cast<float>(UINT32_MAX) * (hi - lo) + lo;
}

}  // namespace

float LevelRandom::uniform(float lo, float hi)
{
    uint32_t w = 0;
    words(&w, 1);
    return scaled(w, lo, hi);
}

int LevelRandom::uniform(int lo, int hi)
{
    uint32_t w = 0;
    words(&w, 1);
    return static_cast<int>(w % static_cast<uint32_t>(hi + 1 - lo)) + lo;
}

glm::vec2 LevelRandom::uniform(const glm::vec2& lo, const glm::vec2& hi)
{
    uint32_t w[2];
    words(w, 2);
    return {scaled(w[0], lo.x, hi.x), scaled(w[1], lo.y, hi.y)};
}

glm::vec3 LevelRandom::uniform(const glm::vec3& lo, const glm::vec3& hi)
{
    uint32_t w[3];
    words(w, 3);
    return {scaled(w[0], lo.x, hi.x), scaled(w[1], lo.y, hi.y), scaled(w[2], lo.z, hi.z)};
}
