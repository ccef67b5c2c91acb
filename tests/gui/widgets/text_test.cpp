// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "gui/handler.h"
#include "gui/widgets/text.h"
#include "support/gl_context.h"
#include "support/quad.h"

namespace {

constexpr int kTestFont = 2;  // leaves the game's font 0 alone

// Metrics for the test font: every printable glyph 5 wide on its own tile,
// "i" 3 wide, a space of 4.
void loadTestMetrics()
{
    const std::string path = "/tmp/quorrel-test-font.txt";
    std::ofstream out(path);
    for (int c = 33; c < 127; ++c)
        out << static_cast<char>(c) << "\n" << c - 32 << "\n0\n0\n" << (c == 'i' ? 3 : 5) << "\n";
    out << " \n0\n0\n0\n4\n";
    out << "\xA3\n7\n0\n0\n50\n";  // no slot for this byte: skipped
    out.close();
    GText loader(0);
    loader.font = kTestFont;
    loader.loadFont(path);
}

struct Layout {
    std::vector<glm::vec2> quads;  // lower-left corner of every glyph quad
    std::vector<float> layers;
    float width, height;
};

Layout layOut(const std::string& text, float scale = 1.0f, float maxWidth = 1e9f)
{
    GText t(0);
    t.font = kTestFont;
    t.scale = scale;
    t.maxWidth = maxWidth;
    t.setText(text);
    gHandler.batch.clear();
    t.layoutGlyphs(true);
    Layout l{{}, {}, t.width, t.height};
    for (size_t i = 0; i < gHandler.batch.size(); i += 2) {
        l.quads.push_back(glm::vec2(gHandler.batch[i].v[0].position));
        l.layers.push_back(gHandler.batch[i].v[0].texCoord.z);
    }
    gHandler.batch.clear();
    // Measuring alone gives the same size.
    t.layoutGlyphs(false);
    EXPECT_EQ(t.width, l.width);
    EXPECT_EQ(t.height, l.height);
    EXPECT_TRUE(gHandler.batch.empty());
    return l;
}

class Text : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        loadTestMetrics();
    }
};

}  // namespace

TEST_F(Text, WordsAndLengths)
{
    struct Case {
        std::string text, joined;
        int length;
    };
    for (const Case& c : {Case{"ab cd", "ab cd", 5}, Case{"ab   cd", "ab cd", 5}, Case{"", "", 0},
                          Case{"    ", "", 0}, Case{" a\nb ", "a\nb", 3}}) {
        GText t(0);
        t.setText(c.text);
        EXPECT_EQ(t.getText(), c.joined);
        EXPECT_EQ(t.textLength(), c.length);
    }
}

TEST_F(Text, LayoutCases)
{
    struct Case {
        const char* name;
        std::string text;
        float scale, maxWidth;
        std::vector<glm::vec2> quads;
        float width, height;
    };
    const Case cases[] = {
        {"empty", "", 1, 1e9f, {}, 0, 0},
        {"only spaces", "   ", 1, 1e9f, {}, 0, 0},
        {"scale 2 pen positions", "ai", 2, 1e9f, {{0, 0}, {12, 0}}, 20, 0},
        {"space width between words", "a  a", 1, 1e9f, {{0, 0}, {10, 0}}, 16, 0},
        {"two four-letter words wrap at 40", "aaaa aaaa", 1, 40, {{0, 0}, {6, 0}, {12, 0}, {18, 0},
                                                               {0, -9}, {6, -9}, {12, -9}, {18, -9}}, 24, 18},
        {"line feed: x = 0, a line down, height unchanged", "a\na", 1, 1e9f, {{0, 0}, {0, -9}}, 6, 0},
        {"carriage return draws and advances nothing", "a\ra", 1, 1e9f, {{0, 0}, {6, 0}}, 12, 0},
        {"byte without a slot draws the replacement", "\xA3", 1, 1e9f, {{0, 0}}, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout l = layOut(c.text, c.scale, c.maxWidth);
        EXPECT_EQ(l.quads, c.quads);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
    }
    // The first word alone: "aaaa" fits at 40 (20 + 0 + 1); at 20 it moves down a line, unbroken.
    EXPECT_EQ(layOut("aaaa", 1, 40).quads.front(), glm::vec2(0, 0));
    const Layout longWord = layOut("aaaaaa", 1, 20);
    EXPECT_EQ(longWord.quads.front(), glm::vec2(0, -9));
    EXPECT_EQ(longWord.quads.back(), glm::vec2(30, -9));
    EXPECT_EQ(longWord.height, 18);
    // Tiles follow the metrics: "A" is layer 33; the replacement is "?".
    EXPECT_EQ(layOut("A").layers, std::vector<float>{33});
    EXPECT_EQ(layOut("\xA3").layers, std::vector<float>{'?' - 32});
}

TEST_F(Text, MetricsRecords)
{
    const std::string path = "/tmp/quorrel-test-metrics.txt";
    std::ofstream(path) << "AB\n65\n1.5\n2\n5\nC\n  3junk\nx\n\n";  // the second record is cut short
    GText t(0);
    t.font = 3;
    t.loadFont(path);
    EXPECT_EQ(glyphTable[3]['A'].layer, 65);
    EXPECT_EQ(glyphTable[3]['A'].reserved1, 1.5f);
    EXPECT_EQ(glyphTable[3]['A'].glyphWidth, 5);
    EXPECT_EQ(glyphTable[3]['B'].glyphWidth, 0);  // only the first letter of a glyph line
    EXPECT_EQ(glyphTable[3]['C'].layer, 3);
    EXPECT_EQ(glyphTable[3]['C'].glyphWidth, 0);
    t.loadFont("/tmp/quorrel-no-such-metrics.txt");  // changes nothing
    EXPECT_EQ(glyphTable[3]['A'].layer, 65);

    // Records with numbers that are not finite or out of range are skipped, each
    // with one line naming the file and the record; the records around them load.
    std::ofstream(path) << "D\nnan\n0\n0\n4\nE\n7\n0\n0\ninf\nF\n1e39\n0\n0\n4\n"
                           "G\n-1e30\n0\n0\n4\nH\n8\n0\n0\n3\n";
    testing::internal::CaptureStdout();
    t.loadFont(path);
    const std::string out = testing::internal::GetCapturedStdout();
    for (char c : {'D', 'E', 'F', 'G'})
        EXPECT_EQ(glyphTable[3][static_cast<int>(c)].layer, 0) << c;
    EXPECT_EQ(glyphTable[3]['H'].layer, 8);
    EXPECT_EQ(glyphTable[3]['H'].glyphWidth, 3);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;
    EXPECT_NE(out.find("Skipping record 2 (character 69) of \"" + path + "\""), std::string::npos) << out;
}

TEST_F(Text, DrawnGlyphPixelsTakeTheTextColour)
{
    GText t(0);
    t.setText("A");
    t.scale = 10;
    t.position = glm::vec3(100, 100, 0);
    t.setColor(1, 0, 0, 1);
    gHandler.layerElements[3].push_back(&t);
    glClear(GL_COLOR_BUFFER_BIT);
    gHandler.drawFrame();
    // With the game's font: the crossbar of "A" (row 3 from the top), and its hollow.
    EXPECT_EQ(readPixel(125, 145), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(125, 165)[0], 0);
    EXPECT_FLOAT_EQ(t.width, 60);  // "A" is 5 wide in our font, plus one
}

// A dark backing keeps text readable over a bright colour: the box around the
// glyphs, margin included, is darkened; the glyphs keep their colour; beyond
// the box, and without a backing, the colour under it shows unchanged.
TEST_F(Text, ABackingDarkensTheBoxBehindTheText)
{
    const Rgba yellow{230, 230, 77, 255};
    TestQuad ground(0, 0, 1000, 500, glm::vec4(230 / 255.0f, 230 / 255.0f, 77 / 255.0f, 1));
    GText one(0), two(0);
    one.setText("A");
    two.setText("A\nA");  // two lines: the box reaches down to the second
    for (GText* t : {&one, &two}) {
        t->scale = 10;
        t->color = glm::vec4(1);
        t->backing = kDarkBacking;
    }
    // "A" is 5 wide: ink from x 0 to 50, rows 0 to 80; a margin of 20.
    one.position = glm::vec3(100, 100, 0);
    two.position = glm::vec3(400, 200, 0);
    gHandler.layerElements[3] = {&ground, &one, &two};
    frame();
    const auto darkened = [&](const Rgba& p) {
        return p[0] < yellow[0] / 2 && p[1] < yellow[1] / 2 && p[2] < yellow[2] / 2 + 1 && p[0] > 0;
    };
    struct Probe {
        const char* where;
        int x, y;
        bool dark;
    };
    const Probe probes[] = {
        {"the hollow of the A", 125, 165, true},   {"the left margin", 85, 140, true},
        {"left of the box", 75, 140, false},        {"the right margin", 165, 140, true},
        {"right of the box", 175, 140, false},      {"the top margin", 125, 195, true},
        {"above the box", 125, 205, false},         {"the bottom margin", 125, 85, true},
        {"below the box", 125, 75, false},          {"the second line's hollow", 425, 175, true},
        {"below the second line", 425, 95, true},   {"below its margin", 425, 85, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.where);
        const Rgba seen = readPixel(p.x, p.y);
        if (p.dark)
            EXPECT_TRUE(darkened(seen)) << int(seen[0]) << " " << int(seen[1]) << " " << int(seen[2]);
        else
            EXPECT_EQ(seen, yellow);
    }
    EXPECT_EQ(readPixel(125, 145), (Rgba{255, 255, 255, 255}));  // the crossbar keeps the text's colour
    EXPECT_FLOAT_EQ(two.depth, 90);

    one.backing = glm::vec4(0.0f);
    frame();
    EXPECT_EQ(readPixel(125, 165), yellow);
    EXPECT_EQ(readPixel(125, 145), (Rgba{255, 255, 255, 255}));
    gHandler.layerElements[3].clear();
}
