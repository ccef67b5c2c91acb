// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/text.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>

#include "assets/filebuffer.h"
#include "gui/handler.h"
#include "gui/uiscale.h"

namespace {

// The one character past ASCII the font draws: the em dash, from the slot of code 127.
constexpr char kEmDash[] = "\xE2\x80\x94";
constexpr char kEmDashSlot = '\x7f';

}  // namespace

GText::GText(int texture) : maxWidth(std::numeric_limits<float>::infinity()), fontTexture(texture) {}

// Fills the table row that font names at the time of the call, so font must be set first.
void GText::loadFont(const std::string& path)
{
    std::ifstream in(path);
    if (in)
        loadGlyphMetrics(in, path, font);
}

void GText::requireGlyphTiles(const std::string& imagePath, int slot) const
{
    // font must be 0 to 3 here: glyphLayersNeeded indexes the table without the fallback to row 0
    // that glyphFor has.
    const int needed = glyphLayersNeeded(font);
    const int held = gHandler.layerCount(slot);
    if (held >= needed)
        return;
    std::cerr << "Image \"" << imagePath << "\" holds " << held << " glyph tiles; the font needs " << needed
              << std::endl;
    std::exit(67);
}

void GText::setText(const std::string& text)
{
    words = splitToVector(text, " ");
}

std::string GText::getText() const
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            text += ' ';
        text += words[i];
    }
    return text;
}

// Matches the length of getText without building the string: "ab" and "c" give 3 + 1 = 4.
int GText::textLength() const
{
    int length = 0;
    for (const std::string& w : words)
        length += static_cast<int>(w.size());
    return words.empty() ? 0 : length + static_cast<int>(words.size()) - 1;
}

void GText::draw(GHandler& h)
{
    if (backing.a > 0.0f) {
        h.setDrawColor(backing.r, backing.g, backing.b, backing.a);
        drawBacking(h);
    }
    // Must follow the backing, which changes the draw colour.
    h.setDrawColor(color.r, color.g, color.b, color.a);
    layoutGlyphs(true);
}

void GText::drawShape(GHandler& h)
{
    if (backing.a > 0.0f)
        drawBacking(h);  // a backed text is picked where it is seen
    layoutGlyphs(true);
}

float GText::drawnScale() const
{
    return drawnTextScale(scale, gHandler.uiScale);
}

std::optional<GBox> GText::drawnBox() const
{
    const Extent e = walkGlyphs([](float, float, const Glyph&) {});
    if (e.width <= 0.0f)
        return std::nullopt;
    const float s = drawnScale(), m = backing.a > 0.0f ? backingMargin * s : 0.0f;
    // The last glyph's advance leaves a pixel column of space after its ink.
    return GBox{position.x - m, position.y - e.depth - m, position.x + e.width - s + m, position.y + 8.0f * s + m};
}

void GText::drawBacking(GHandler& h)
{
    layoutGlyphs(false);  // the extent this frame's glyphs will have
    if (width <= 0.0f)
        return;  // nothing to read
    const float s = drawnScale(), m = backingMargin * s;
    // The last glyph's advance leaves a pixel column of space (times the
    // scale) after its ink: the box ends as far from the ink as it starts.
    const float left = -m, right = width - s + m, bottom = -depth - m, top = 8.0f * s + m;
    h.translate(position.x, position.y, position.z);
    h.setTexCoord(-1.0f, -1.0f);
    const float corners[6][2] = {{left, bottom}, {right, bottom}, {left, top},
                                 {left, top},    {right, bottom}, {right, top}};
    for (const auto& c : corners)
        h.addVertex(c[0], c[1], 0.0f);
    h.translate(-position.x, -position.y, -position.z);
}

template <typename AtGlyph>
GText::Extent GText::walkGlyphs(AtGlyph&& atGlyph) const
{
    Extent e;
    float x = 0.0f, y = 0.0f;
    bool pendingSpace = false;
    const float s = drawnScale();
    const float spaceWidth = glyphFor(font, ' ').glyphWidth;
    for (const std::string& word : words) {
        // Every character counts 5 units in the wrap test.
        if (s * (5.0f * static_cast<float>(word.size()) + x + 1.0f) > maxWidth) {
            x = 0.0f;
            y -= 9.0f;
            e.height = (9.0f - y) * s;
            pendingSpace = false;
        }
        for (size_t i = 0; i < word.size(); ++i) {
            char c = word[i];
            if (word.compare(i, sizeof kEmDash - 1, kEmDash) == 0) {
                c = kEmDashSlot;  // its three bytes, one glyph
                i += sizeof kEmDash - 2;
            }
            if (pendingSpace || c == ' ') {
                x += spaceWidth;
                pendingSpace = false;
            }
            if (c == '\n') {
                x = 0.0f;
                y -= 9.0f;
                pendingSpace = false;
                continue;
            }
            if (c == ' ' || c == '\r')
                continue;
            const Glyph& g = glyphFor(font, c);
            atGlyph(x, y, g);
            x += g.glyphWidth + 1.0f;
            if (s * x > e.width)
                e.width = s * x;
        }
        pendingSpace = true;
    }
    e.depth = -y * s;
    return e;
}

void GText::layoutGlyphs(bool emit)
{
    GHandler& h = gHandler;  // measuring needs no caller's handler
    if (!emit) {  // measuring alone touches no GL, so it works before any context
        const Extent e = walkGlyphs([](float, float, const Glyph&) {});
        width = e.width;
        height = e.height;
        depth = e.depth;
        return;
    }
    h.translate(position.x, position.y, position.z);
    h.bindTextureArray(fontTexture);
    const float s = drawnScale();
    const Extent e = walkGlyphs([&h, s](float x, float y, const Glyph& g) {
        // The whole tile: each of its 8 x 8 texels covers s x s window
        // pixels exactly (a tile is a layer of its own, so nothing bleeds in).
        const float quad[6][4] = {
            {x, y, 0.0f, 0.0f},         {x + 8, y, 1.0f, 0.0f},
            {x, y + 8, 0.0f, 1.0f},     {x, y + 8, 0.0f, 1.0f},
            {x + 8, y, 1.0f, 0.0f},     {x + 8, y + 8, 1.0f, 1.0f},
        };
        for (const auto& v : quad) {
            h.setTexCoord(v[2], v[3], g.layer);
            h.addVertex(s * v[0], s * v[1], 0.0f);
        }
    });
    width = e.width;
    height = e.height;
    depth = e.depth;
    h.translate(-position.x, -position.y, -position.z);
}
