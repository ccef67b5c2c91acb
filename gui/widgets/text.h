// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text in the 8 x 8 bitmap font: every glyph is one tile (one texture-array
// layer) drawn as an 8 x 8 quad times the scale; the pen advances by the
// glyph's width from the metrics file plus one.
#include <string>
#include <vector>

#include "gui/widgets/form.h"
#include "gui/widgets/glyphs.h"

// A backing that keeps light text readable over any colour, bright or dark.
inline const glm::vec4 kDarkBacking(0.0f, 0.0f, 0.0f, 0.6f);

class GText : public GForm {
public:
    explicit GText(int fontTexture);

    void draw(GHandler& h) override;
    void drawShape(GHandler& h) override;

    // Reads five-line records (character, layer, two reserved numbers, width)
    // into row `font` of the glyph table. A missing file changes nothing.
    void loadFont(const std::string& path);
    // Ends the game (status 67, one line) when the image in the handler's
    // texture slot holds fewer tiles than the loaded font's glyphs draw from:
    // every text would draw as blank boxes.
    void requireGlyphTiles(const std::string& imagePath, int slot) const;
    void setText(const std::string& text);  // words split at spaces
    std::string getText() const;
    int textLength() const;
    // Recomputes width and height (and, with emit, draws the glyphs).
    void layoutGlyphs(bool emit);
    // The scale its glyphs are drawn at: scale, cut to whole window pixels
    // per font pixel at the UI scale (at least one), so that the font stays
    // sharp at any scale. Widths, depth and the backing's margin follow it.
    float drawnScale() const;
    // Its ink and backing, from its text as it is now.
    std::optional<GBox> drawnBox() const override;

    float maxWidth;
    int fontTexture;
    int font = 0;
    std::vector<std::string> words;
    float scale = 1.0f;  // the wanted scale; see drawnScale
    // A rectangle in this colour behind the glyphs, reaching backingMargin
    // font pixels (times the scale) past them on every side; alpha 0 (the
    // default) draws none.
    glm::vec4 backing{0.0f};
    float backingMargin = 2.0f;
    // How far below the first line the last one lies, in pixels (0 for a
    // single line); set with the width by layoutGlyphs.
    float depth = 0.0f;

private:
    struct Extent {
        float width = 0.0f, height = 0.0f, depth = 0.0f;
    };
    // Lays the glyphs out, handing each glyph's place (in font pixels) to
    // atGlyph, and returns the extent they take.
    template <typename AtGlyph>
    Extent walkGlyphs(AtGlyph&& atGlyph) const;
    void drawBacking(GHandler& h);
};
