// SPDX-License-Identifier: GPL-3.0-or-later
// Screenshot files: names by the moment with a counter, right way up, the
// folder made, and a folder that cannot be used reported; every pixel kept,
// opaque; a write that fails said, and leaving nothing behind; a pipe where
// the file would go never opened.
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

std::filesystem::path freshFolder(const std::string& name)
{
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("quorrel-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    return base;
}

size_t filesIn(const std::filesystem::path& folder)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A picture of varied pixels, bottom row first: every filter and byte of
// the file shows in it.
std::vector<uint8_t> noise(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
    unsigned v = 12345;
    for (uint8_t& p : pixels) {
        v = v * 1103515245u + 12345u;
        p = static_cast<uint8_t>(v >> 16);
    }
    return pixels;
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

TEST(Screenshots, EveryPixelIsKeptAndTheFileIsOpaque)
{
    const std::filesystem::path folder = freshFolder("shots-pixels");
    const int w = 37, h = 9;
    const std::vector<uint8_t> pixels = noise(w, h);
    std::string why;
    const std::string path = saveScreenshot(folder.string(), noon(), w, h, pixels, why);
    ASSERT_FALSE(path.empty()) << why;
    sf::Image image;
    ASSERT_TRUE(image.loadFromFile(path));
    ASSERT_EQ(image.getSize(), sf::Vector2u(w, h));
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &pixels[static_cast<size_t>(((h - 1 - y) * w + x) * 4)];
            wrong += image.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)) != sf::Color(p[0], p[1], p[2], 255);
        }
    EXPECT_EQ(wrong, 0) << "of " << w * h << " pixels";
    std::filesystem::remove_all(folder);
}

// The disk filling up mid-write is mimicked by a file size limit (its signal
// ignored, a write past it fails as one on a full disk does).
TEST(Screenshots, AWriteThatFailsIsSaidAndLeavesNoFile)
{
    const std::filesystem::path folder = freshFolder("shots-full");
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    rlimit small = kept;
    small.rlim_cur = 1000;  // the picture takes several times that
    const auto keptSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    const std::string path = saveScreenshot(folder.string(), noon(), 64, 64, noise(64, 64), why);
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, keptSignal);
    EXPECT_EQ(path, "");
    EXPECT_NE(why.find("File too large"), std::string::npos) << why;
    EXPECT_EQ(filesIn(folder), 0u) << "no empty or partial file is left";

    // A folder it may not write into (root may write anywhere).
    if (geteuid() != 0) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(saveScreenshot(folder.string(), noon(), 2, 2, noise(2, 2), why), "");
        EXPECT_NE(why.find("Permission denied"), std::string::npos) << why;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        EXPECT_EQ(filesIn(folder), 0u);
    }
    std::filesystem::remove_all(folder);
}

// A pipe at the moment's name is never opened (that would wait for a reader
// for good): the picture takes the next name.
TEST(Screenshots, APipeWhereTheFileWouldGoIsLeftAlone)
{
    const std::filesystem::path folder = freshFolder("shots-pipe");
    const std::string pipe = (folder / "quorrel-20261215-123456.png").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    std::string why;
    const std::string path = saveScreenshot(folder.string(), noon(), 2, 2, noise(2, 2), why);
    EXPECT_EQ(path, (folder / "quorrel-20261215-123456-2.png").string()) << why;
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(filesIn(folder), 2u);
    std::filesystem::remove_all(folder);
}
