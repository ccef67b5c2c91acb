// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/text.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>

#include "assets/filebuffer.h"
#include "gui/handler.h"

GText::GText(int texture) : maxWidth(std::numeric_limits<float>::infinity()), fontTexture(texture) {}

void GText::loadFont(const std::string& path)
{
    std::ifstream in(path);
    if (in)
        loadGlyphMetrics(in, path, font);
}

void GText::requireGlyphTiles(const std::string& imagePath, int slot) const
{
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
    h.setDrawColor(color.r, color.g, color.b, color.a);
    layoutGlyphs(true);
}

void GText::drawShape(GHandler& h)
{
    if (backing.a > 0.0f)
        drawBacking(h);  // a backed text is picked where it is seen
    layoutGlyphs(true);
}

void GText::drawBacking(GHandler& h)
{
    layoutGlyphs(false);  // the extent this frame's glyphs will have
    if (width <= 0.0f)
        return;  // nothing to read
    const float s = scale, m = backingMargin * scale;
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

void GText::layoutGlyphs(bool emit)
{
    GHandler& h = gHandler;  // measuring needs no caller's handler
    if (emit) {  // measuring alone touches no GL, so it works before any context
        h.translate(position.x, position.y, position.z);
        h.bindTextureArray(fontTexture);
    }
    width = 0.0f;
    height = 0.0f;
    float x = 0.0f, y = 0.0f;
    bool pendingSpace = false;
    const float s = scale;
    const float spaceWidth = glyphFor(font, ' ').glyphWidth;
    for (const std::string& word : words) {
        // Every character counts 5 units in the wrap test.
        if (s * (5.0f * static_cast<float>(word.size()) + x + 1.0f) > maxWidth) {
            x = 0.0f;
            y -= 9.0f;
            height = (9.0f - y) * s;
            pendingSpace = false;
        }
        for (const char c : word) {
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
            if (emit) {
                const float quad[6][4] = {
                    {x, y, 0.02f, 0.02f},         {x + 8, y, 0.98f, 0.02f},
                    {x, y + 8, 0.02f, 0.98f},     {x, y + 8, 0.02f, 0.98f},
                    {x + 8, y, 0.98f, 0.02f},     {x + 8, y + 8, 0.98f, 0.98f},
                };
                for (const auto& v : quad) {
                    h.setTexCoord(v[2], v[3], g.layer);
                    h.addVertex(s * v[0], s * v[1], 0.0f);
                }
            }
            x += g.glyphWidth + 1.0f;
            if (s * x > width)
                width = s * x;
        }
        pendingSpace = true;
    }
    depth = -y * s;
    if (emit)
        h.translate(-position.x, -position.y, -position.z);
}
