// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/glyphs.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <iostream>

Glyph glyphTable[kFonts][kGlyphSlots];

namespace {

// Layers and widths of a real font are far below this.
constexpr float kMaxMetric = 65536.0f;

bool hasSlot(unsigned char code)
{
    return code < 128;  // looked up as a signed byte: 128 and up would fall outside the row
}

int fontRow(int font)
{
    return font >= 0 && font < kFonts ? font : 0;
}

}  // namespace

const Glyph& glyphFor(int font, char c)
{
    const unsigned char code = static_cast<unsigned char>(c);
    return glyphTable[fontRow(font)][hasSlot(code) ? code : kReplacementCharacter];
}

void loadGlyphMetrics(std::istream& in, const std::string& source, int font)
{
    Glyph* row = glyphTable[fontRow(font)];
    int record = 0;
    while (in && !in.eof()) {
        std::string lines[5];
        for (std::string& line : lines)
            std::getline(in, line);
        ++record;
        const unsigned char code = lines[0].empty() ? 0 : static_cast<unsigned char>(lines[0][0]);
        if (!hasSlot(code))
            continue;
        float values[4];
        bool sane = true;
        for (int i = 0; i < 4; ++i) {
            values[i] = static_cast<float>(std::atof(lines[i + 1].c_str()));
            // A NaN or huge number would put every later glyph at a NaN position.
            sane = sane && std::isfinite(values[i]) && std::fabs(values[i]) <= kMaxMetric;
        }
        if (!sane) {
            std::cout << "Skipping record " << record << " (character " << static_cast<int>(code)
                      << ") of \"" << source << "\": its numbers must be finite and within "
                      << kMaxMetric << std::endl;
            continue;
        }
        Glyph& g = row[code];
        g.layer = values[0];
        g.reserved1 = values[1];
        g.reserved2 = values[2];
        g.glyphWidth = values[3];
    }
}

int glyphLayersNeeded(int font)
{
    float highest = 0.0f;
    for (const Glyph& g : glyphTable[font])
        highest = std::max(highest, g.layer);
    return static_cast<int>(highest) + 1;
}
