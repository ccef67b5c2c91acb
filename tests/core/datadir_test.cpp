// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <climits>
#include <unistd.h>

#include "core/datadir.h"

namespace {

std::string cwd()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// A working folder and three data folders: the installed one, a build tree's,
// and one a player names; each can be given a data file or left empty.
class DataDir : public testing::Test {
protected:
    void SetUp() override
    {
        original = cwd();
        char pattern[] = "/tmp/quorrel-dd-XXXXXX";
        root = mkdtemp(pattern);
        reset();
    }
    // Every folder empty again, the working one entered.
    void reset()
    {
        ASSERT_EQ(chdir(root.c_str()), 0);
        ASSERT_EQ(system("rm -rf work installed build chosen && mkdir work installed build chosen"), 0);
        ASSERT_EQ(chdir((root + "/work").c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(original.c_str()), 0);
        ASSERT_EQ(system(("rm -rf " + root).c_str()), 0);
    }
    // One file is enough: the others then get their own errors.
    void give(const std::string& folder) { std::ofstream(root + "/" + folder + "/Frag.shader") << "x"; }
    DataPlaces places(bool chosen) const
    {
        return {chosen ? root + "/chosen" : "", root + "/installed", {root + "/missing", root + "/build"}};
    }
    std::string original, root;
};

}  // namespace

TEST_F(DataDir, ChoosesByOrder)
{
    struct Case {
        const char* what;
        bool chosen;            // QUORREL_DATA set
        const char* withFiles;  // the folders that hold a data file
        const char* expected;   // "." for the working folder
    };
    const Case cases[] = {
        {"QUORREL_DATA wins over everything", true, "installed build work", "chosen"},
        {"QUORREL_DATA is taken even without data files", true, "installed", "chosen"},
        {"an installed game ignores the working folder", false, "installed work build", "installed"},
        {"a build tree keeps a working folder with data", false, "work build", "."},
        {"else the build tree's data", false, "build", "build"},
        {"nothing anywhere leaves the working folder", false, "", "."},
    };
    for (const Case& c : cases) {
        reset();
        std::istringstream folders(c.withFiles);
        for (std::string folder; folders >> folder;)
            give(folder);
        const std::string expected = std::string(c.expected) == "." ? "." : root + "/" + c.expected;
        EXPECT_EQ(chooseDataDirectory(places(c.chosen)), expected) << c.what;
    }
}

TEST_F(DataDir, EntersTheChosenFolder)
{
    give("installed");
    give("work");
    EXPECT_TRUE(enterDataDirectory(places(false)));
    EXPECT_EQ(cwd(), root + "/installed");
}

TEST_F(DataDir, AFolderThatCannotBeEnteredIsSaidInOneLine)
{
    testing::internal::CaptureStderr();
    const bool entered = enterDataDirectory({root + "/nowhere", "", {}});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(entered);
    EXPECT_EQ(cwd(), root + "/work");
    EXPECT_NE(said.find(root + "/nowhere\" (QUORREL_DATA) cannot be entered"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}
