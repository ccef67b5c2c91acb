// SPDX-License-Identifier: GPL-3.0-or-later
// OBJ text in, triangles out: never a crash, never a non-finite vertex.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "assets/objloader.h"

namespace {

bool finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// Each input is parsed six times, at three scales with flat off and on, into a fresh list each
// time, so no triangles carry over between parses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs on the first call only, so the stream is silenced once per
    // process.
    static const bool quiet = [] {
        std::cerr.setstate(std::ios::failbit);  // one rejection line per input is noise here
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const float scale : {1.0f, 8.0f, 130.0f})
        for (const bool flat : {false, true}) {
            TriangleList triangles;
            const bool accepted = parseOBJ(text, "fuzz.obj", scale, flat, triangles);
            // A rejected text must leave the list empty; an accepted text with no triangles
            // passes.
            if (!accepted && !triangles.empty())
                std::abort();
            for (const Triangle& t : triangles)
                for (const Vertex& v : t.v)
                    if (!finite(v.position) || !finite(v.normal) || !finite(v.texCoord))
                        std::abort();
        }
    return 0;
}
