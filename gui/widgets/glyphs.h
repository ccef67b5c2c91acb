// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The glyph metrics table: per font, per character, the texture-array layer of
// its tile and its width, read from five-line records ("Font.txt").
#include <istream>
#include <string>

struct Glyph {
    float layer = 0.0f;
    float reserved1 = 0.0f;
    float reserved2 = 0.0f;
    float glyphWidth = 0.0f;
};

constexpr int kFonts = 4;
constexpr int kGlyphSlots = 255;  // character codes 0 to 254
// Drawn for bytes without a slot of their own (128 and up).
constexpr unsigned char kReplacementCharacter = '?';

extern Glyph glyphTable[kFonts][kGlyphSlots];

// The slot of a character; bytes without a slot of their own map to the replacement.
const Glyph& glyphFor(int font, char c);

// Reads records (a line whose first byte is the character, then layer, two
// reserved numbers and the width) into the table row of font. A record whose
// numbers are not finite or out of range is skipped with one line naming
// source and record; characters without a slot are skipped silently.
void loadGlyphMetrics(std::istream& in, const std::string& source, int font);

// The number of texture-array layers the font's glyphs draw from (the highest
// layer any glyph names, plus one).
int glyphLayersNeeded(int font);
