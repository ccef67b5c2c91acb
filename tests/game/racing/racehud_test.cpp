// SPDX-License-Identifier: GPL-3.0-or-later
// What a race round draws over the screen, read back in pixels over a bright
// yellow ground: the count to GO, the results board, the title's line.
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "core/game.h"
#include "game/racing/countdown.h"
#include "game/racing/racecolours.h"
#include "game/racing/resultsboard.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "support/gl_context.h"
#include "support/quad.h"

namespace {

const Rgba kYellow{230, 230, 77, 255};

// The whole frame, rows from the bottom.
class Picture {
public:
    Picture() : pixels(1000 * 500 * 4) { glReadPixels(0, 0, 1000, 500, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); }
    Rgba at(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * 1000 + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // Pixels of exactly this colour (alpha aside) in a rectangle.
    int count(int x0, int y0, int w, int h, const Rgba& c) const
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const Rgba p = at(x, y);
                n += p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
            }
        return n;
    }
    // The yellow ground darkened by a backing.
    bool dark(int x, int y) const
    {
        const Rgba p = at(x, y);
        return p[0] > 0 && p[0] < kYellow[0] / 2 && p[1] < kYellow[1] / 2 && p[2] <= kYellow[2] / 2;
    }
    bool operator==(const Picture& o) const { return pixels == o.pixels; }
    // The extent of the darkened pixels along a row or a column through a point.
    std::pair<int, int> darkAlongRow(int y) const { return extent(1000, [&](int x) { return dark(x, y); }); }
    // Of a column, rows up to `below` only.
    std::pair<int, int> darkAlongColumn(int x, int below = 500) const
    {
        return extent(below, [&](int y) { return dark(x, y); });
    }

private:
    template <typename Test>
    static std::pair<int, int> extent(int n, Test test)
    {
        int first = -1, last = -1;
        for (int i = 0; i < n; ++i)
            if (test(i)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        return {first, last};
    }
    std::vector<uint8_t> pixels;
};

class RaceHud : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        gHandler.layerElements[3] = {&ground};
    }
    TestQuad ground{0, 0, 1000, 500, glm::vec4(230 / 255.0f, 230 / 255.0f, 77 / 255.0f, 1)};
};

}  // namespace

// 3 in white over a dark box in the middle of the screen, then GO in green,
// then nothing but the ground.
TEST_F(RaceHud, TheCountdownInTheMiddle)
{
    GCountdown countdown;
    gHandler.layerElements[4] = {&countdown};
    countdown.show(2.5);
    ASSERT_TRUE(countdown.visible);
    frame();
    Picture three;
    EXPECT_GT(three.count(400, 150, 200, 200, {255, 255, 255, 255}), 1000);  // 5 x 8 font pixels of 12 x 12
    // The box is centred (within a font pixel), about 96 + 48 high.
    const auto [left, right] = three.darkAlongRow(250 - 40);
    const auto [bottom, top] = three.darkAlongColumn(left + 2);
    EXPECT_NEAR((left + right) / 2.0, 500.0, 6.0) << left << " " << right;
    EXPECT_NEAR((bottom + top) / 2.0, 250.0, 6.0) << bottom << " " << top;
    EXPECT_NEAR(top - bottom + 1, 96 + 48, 2);
    EXPECT_EQ(three.at(left - 3, 250), kYellow);
    EXPECT_EQ(three.at(500, top + 3), kYellow);

    countdown.show(-0.5);
    frame();
    Picture go;
    EXPECT_GT(go.count(350, 150, 300, 200, {76, 255, 76, 255}), 1000);
    EXPECT_EQ(go.count(350, 150, 300, 200, {255, 255, 255, 255}), 0);
    EXPECT_TRUE(go.dark(500, go.darkAlongColumn(500).first + 2));

    countdown.show(-1.5);
    EXPECT_FALSE(countdown.visible);
    frame();
    EXPECT_EQ(Picture().count(0, 0, 1000, 500, kYellow), 1000 * 500);
}

namespace {

std::vector<RaceResult> racers(int n)
{
    std::vector<RaceResult> results;
    for (int i = 1; i <= n; ++i)
        results.push_back({i, raceColour(i), "RACER" + std::to_string(i), i < n ? 10.0 + i : -1.0});
    return results;
}

Rgba bytesOf(const glm::vec4& c)
{
    return {static_cast<uint8_t>(c.r * 255.0f + 0.5f), static_cast<uint8_t>(c.g * 255.0f + 0.5f),
            static_cast<uint8_t>(c.b * 255.0f + 0.5f), 255};
}

}  // namespace

// A dark panel in the middle, each line in its player's colour; as many lines
// as there are, up to 32, fit in the 1000 x 500 window; a screen too small for
// them shows the first that fit.
TEST_F(RaceHud, TheResultsBoard)
{
    GResultsBoard board;
    gHandler.layerElements[4] = {&board};
    const std::vector<RaceResult> three = {{1, raceColour(1), "ANN", 12.34},
                                           {2, raceColour(2), "BOB", 15.0},
                                           {3, raceColour(3), "CAT", -1.0}};
    board.setResults(three);
    ASSERT_EQ(board.lines().size(), 3u);
    EXPECT_EQ(board.lines()[0]->getText(), "1. ANN 12.3 s");
    EXPECT_EQ(board.lines()[2]->getText(), "3. CAT DNF");
    frame();
    Picture p;
    const auto [left, right] = p.darkAlongRow(static_cast<int>(board.position.y) + 2);
    const auto [bottom, top] = p.darkAlongColumn(left + 2);
    EXPECT_NEAR((left + right) / 2.0, 500.0, 2.0) << left << " " << right;
    EXPECT_NEAR((bottom + top) / 2.0, 250.0, 2.0) << bottom << " " << top;
    EXPECT_EQ(p.at(left - 2, 250), kYellow);
    EXPECT_EQ(p.at(500, top + 2), kYellow);
    // Each line's band holds its own colour and neither of the others'.
    for (size_t i = 0; i < three.size(); ++i) {
        const GText& line = *board.lines()[i];
        const int y = static_cast<int>(board.position.y + line.position.y), h = static_cast<int>(8 * line.scale);
        EXPECT_GE(y, bottom);
        EXPECT_LE(y + h, top);
        for (size_t j = 0; j < three.size(); ++j) {
            const int n = p.count(left, y, right - left, h, bytesOf(three[j].colour));
            if (i == j)
                EXPECT_GT(n, 100) << "line " << i << " in its colour";
            else
                EXPECT_EQ(n, 0) << "line " << i << " in " << j << "'s colour";
        }
    }

    // 32 lines, the most there are, in the window: all of them, on the screen.
    board.setResults(racers(40));
    ASSERT_EQ(board.lines().size(), static_cast<size_t>(GResultsBoard::kMaxLines));
    EXPECT_EQ(board.lines().back()->getText(), "32. RACER32 42.0 s");
    frame();
    Picture all;
    const auto [allBottom, allTop] = all.darkAlongColumn(500);
    EXPECT_GT(allBottom, 0);
    EXPECT_LT(allTop, 499);
    const GText& last = *board.lines().back();
    const int lastY = static_cast<int>(board.position.y + last.position.y);
    EXPECT_GT(all.count(400, lastY, 200, static_cast<int>(8 * last.scale), bytesOf(raceColour(32))), 10);

    // A screen 100 high: the first lines, as many as fit.
    GElement small;
    small.width = 400;
    small.height = 100;
    board.notify(kNotifyLayout, &small);
    ASSERT_GT(board.lines().size(), 3u);
    ASSERT_LT(board.lines().size(), 32u);
    EXPECT_LE(board.height, 90.0f);
    EXPECT_GE(board.position.y, 0.0f);
    for (size_t i = 0; i < board.lines().size(); ++i)
        EXPECT_EQ(board.lines()[i]->getText(), resultText(racers(40)[i]));
}

// The title's line under its buttons: the race's state, centred on a dark
// backing; with nothing to say, the title is drawn exactly as it always was.
TEST_F(RaceHud, TheTitlesRaceStatus)
{
    Game game;
    auto* title = new GameTitle;
    game.setState(title);
    frame();
    const Picture plain;
    EXPECT_EQ(plain.count(0, 0, 1000, 148, kYellow), 1000 * 148);  // below RECORDS, the ground alone
    std::string status;
    GameTitle::raceStatus = [&status] { return status; };
    frame();
    EXPECT_TRUE(Picture() == plain);

    status = "2 PLAYERS WAITING";
    frame();
    const Picture shown;
    EXPECT_GT(shown.count(300, 100, 400, 40, bytesOf(glm::vec4(0.85f))), 200);
    const auto [left, right] = shown.darkAlongRow(109);
    const auto [bottom, top] = shown.darkAlongColumn(left + 2, 148);  // the buttons' frames above are dark too
    EXPECT_NEAR((left + right) / 2.0, 500.0, 2.0) << left << " " << right;
    EXPECT_GT(bottom, 95);
    EXPECT_LT(top, 145);
    EXPECT_EQ(shown.count(0, 0, 1000, bottom, kYellow), 1000 * bottom);
    EXPECT_EQ(shown.count(0, top + 1, 1000, 500 - top - 1, kYellow), plain.count(0, top + 1, 1000, 500 - top - 1, kYellow));

    // Asked again every frame: another text, then none.
    status = "RACE ON";
    frame();
    const auto [newLeft, newRight] = Picture().darkAlongRow(109);
    EXPECT_NEAR((newLeft + newRight) / 2.0, 500.0, 2.0);
    EXPECT_LT(newRight - newLeft, (right - left) / 2);
    status.clear();
    frame();
    EXPECT_TRUE(Picture() == plain);
    GameTitle::raceStatus = nullptr;
    game.setState(nullptr);
    game.update();
    delete title;
}
