// SPDX-License-Identifier: GPL-3.0-or-later
// F12's picture against the frame as shown: a multisampled window's
// antialiased edge and translucent colours, read back the way F12 reads
// them and saved, compared with a resolve of the same frame.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/framecapture.h"
#include "core/screenshot.h"
#include "gui/handler.h"
#include "support/gl_context.h"

namespace {

constexpr int kWidth = 1000, kHeight = 500;

// One flat triangle, slanted edges across the window.
struct SlantedTriangle : GElement {
    void draw(GHandler& h) override
    {
        h.setDrawColor(color.r, color.g, color.b, color.a);
        h.setTexCoord(-1.0f, -1.0f);
        h.addVertex(20.0f, 10.0f, 0.0f);
        h.addVertex(950.0f, 60.0f, 0.0f);
        h.addVertex(310.0f, 470.0f, 0.0f);
    }
};


// The colours of one row (y from the bottom), alpha left out.
std::set<uint32_t> rowColours(const std::vector<uint8_t>& pixels, int y)
{
    std::set<uint32_t> colours;
    for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &pixels[static_cast<size_t>((y * kWidth + x) * 4)];
        colours.insert(static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
    }
    return colours;
}

class FrameCapture : public RendererTest {};

}  // namespace

TEST_F(FrameCapture, F12SavesTheFrameAsShownResolvedAndOpaque)
{
    ASSERT_EQ(gHandler.windowSamples, 4) << "the test window is made with 4 samples, as the game's";
    SlantedTriangle triangle;
    // Translucent, as the HUD's backings are: the frame's alpha is then
    // neither 0 nor 1 where it lies (and 0 around it, the clear's).
    triangle.color = glm::vec4(1.0f, 0.8f, 0.2f, 0.7f);
    gHandler.layerElements[3].push_back(&triangle);
    frame();

    const std::vector<uint8_t> reference = resolvedWindow(kWidth, kHeight);
    // Resolved, a row across the triangle holds black, the triangle's
    // colour, and at its edges the mixes of the samples covered.
    ASSERT_GT(rowColours(reference, 200).size(), 2u) << "the frame has no antialiased edge to compare";
    const std::vector<uint8_t> read = readShownFrame(kWidth, kHeight);
    ASSERT_EQ(read.size(), reference.size());
    int wrongColour = 0, notOpaque = 0;
    for (size_t i = 0; i < read.size(); i += 4) {
        wrongColour += read[i] != reference[i] || read[i + 1] != reference[i + 1] || read[i + 2] != reference[i + 2];
        notOpaque += read[i + 3] != 255;
    }
    EXPECT_EQ(wrongColour, 0) << "pixels not as shown, of " << kWidth * kHeight;
    EXPECT_EQ(notOpaque, 0) << "pixels not opaque";
    EXPECT_EQ(rowColours(read, 200), rowColours(reference, 200));

    // And so the file, right way up.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorrel-capture-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::string why;
    const std::string path = saveScreenshot(folder.string(), 0, kWidth, kHeight, read, why);
    ASSERT_FALSE(path.empty()) << why;
    sf::Image saved;
    ASSERT_TRUE(saved.loadFromFile(path));
    ASSERT_EQ(saved.getSize(), sf::Vector2u(kWidth, kHeight));
    int wrongInFile = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &reference[static_cast<size_t>(((kHeight - 1 - y) * kWidth + x) * 4)];
            wrongInFile += saved.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)) !=
                           sf::Color(p[0], p[1], p[2], 255);
        }
    EXPECT_EQ(wrongInFile, 0) << "pixels of the file not as shown";
    std::filesystem::remove_all(folder);
}
