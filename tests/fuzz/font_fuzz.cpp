// SPDX-License-Identifier: GPL-3.0-or-later
// Glyph metric records in: the table holds only finite, bounded numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "gui/widgets/glyphs.h"

// Reads the input as metrics text into table 1, then aborts on a bad value so that the fuzzer
// records a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs on the first input only; cout then stays failed and drops its output.
    static const bool quiet = [] {
        std::cout.setstate(std::ios::failbit);
        return true;
    }();
    (void)quiet;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    loadGlyphMetrics(in, "fuzz.txt", 1);
    // A NaN compares false with the 65536 bound, so isfinite must catch it.
    for (const Glyph& g : glyphTable[1])
        for (const float v : {g.layer, g.reserved1, g.reserved2, g.glyphWidth})
            if (!std::isfinite(v) || std::fabs(v) > 65536.0f)
                std::abort();
    return 0;
}
