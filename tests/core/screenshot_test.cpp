// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshot files: names by the moment with a counter, right way up, the
// folder made, and a folder that cannot be used reported.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/screenshot.h"

namespace {

std::time_t noon()
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 15;
    t.tm_hour = 12;
    t.tm_min = 34;
    t.tm_sec = 56;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace

TEST(Screenshots, SavedRightWayUpUnderFreshNamesInAFolderMadeForThem)
{
    const std::filesystem::path base = std::filesystem::temp_directory_path() / ("quorrel-shots-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    const std::string folder = (base / "quorrel" / "screenshots").string();
    // 2 x 2: bottom row red, top row blue, as GL reads them (bottom row first).
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::string why;
    const std::string first = saveScreenshot(folder, noon(), 2, 2, pixels, why);
    EXPECT_EQ(first, folder + "/quorrel-20261215-123456.png") << why;
    const std::string second = saveScreenshot(folder, noon(), 2, 2, pixels, why);
    EXPECT_EQ(second, folder + "/quorrel-20261215-123456-2.png") << why;
    EXPECT_EQ(screenshotName(folder, noon()), "quorrel-20261215-123456-3.png");
    sf::Image image;
    ASSERT_TRUE(image.loadFromFile(first));
    EXPECT_EQ(image.getSize(), sf::Vector2u(2, 2));
    EXPECT_EQ(image.getPixel(0, 0), sf::Color::Blue);  // the top row first in the file
    EXPECT_EQ(image.getPixel(1, 1), sf::Color::Red);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);  // no temporary left

    // A file where the folder should be: nothing written, and why.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    std::ofstream(base / "quorrel") << "not a folder";
    EXPECT_EQ(saveScreenshot(folder, noon(), 2, 2, pixels, why), "");
    EXPECT_NE(why.find("cannot make"), std::string::npos) << why;
    EXPECT_EQ(saveScreenshot("", noon(), 2, 2, pixels, why), "");
    EXPECT_NE(why.find("XDG_DATA_HOME"), std::string::npos) << why;
    std::filesystem::remove_all(base);

    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(screenshotFolder(), "/data/home/quorrel/screenshots");
    unsetenv("XDG_DATA_HOME");
}
