// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The random draws a level is built from, owned by the build: the GNU C
// library's rand() as srand(seed) starts it, and GLM's linearRand over it,
// draw for draw. The levels were always built from the process-wide rand();
// a generator of their own keeps them bit for bit what they were, while
// letting a level be built on any thread beside anything else that draws.
#include <cstdint>

#include <glm/glm.hpp>

class LevelRandom {
public:
    explicit LevelRandom(unsigned seed);

    // What rand() returns next: 0 to 2^31 - 1.
    int32_t next();

    // glm::linearRand's: a float from lo to hi, an integer from lo to hi
    // (both included), and each component of a vector so.
    float uniform(float lo, float hi);
    int uniform(int lo, int hi);
    glm::vec2 uniform(const glm::vec2& lo, const glm::vec2& hi);
    glm::vec3 uniform(const glm::vec3& lo, const glm::vec3& hi);

private:
    // Words of four byte draws for `count` components.
    void words(uint32_t* w, int count);

    static constexpr int kDegree = 31, kSeparation = 3;
    uint32_t state[kDegree];
    int front = kSeparation, rear = 0;
};
