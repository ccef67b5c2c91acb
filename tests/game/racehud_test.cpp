// What a race round draws over the screen, read back in pixels over a bright
// yellow ground: the count to GO.
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "game/countdown.h"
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
    // The extent of the darkened pixels along a row or a column through a point.
    std::pair<int, int> darkAlongRow(int y) const { return extent(1000, [&](int x) { return dark(x, y); }); }
    std::pair<int, int> darkAlongColumn(int x) const { return extent(500, [&](int y) { return dark(x, y); }); }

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
