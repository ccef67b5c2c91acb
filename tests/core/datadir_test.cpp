/*
 * Runs enterDataDirectory against a throwaway tree in /tmp that holds an empty work folder and a
 * data folder with one shader file. Each test changes into work, passes candidate paths and checks
 * both the returned path and where the process ended up. The fixture stores the starting directory
 * because the working directory belongs to the whole process.
 */
#include <cstdlib>
#include <fstream>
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

class DataDir : public testing::Test {
protected:
    void SetUp() override
    {
        original = cwd();
        char pattern[] = "/tmp/quorrel-dd-XXXXXX";
        root = mkdtemp(pattern);
        ASSERT_EQ(system(("mkdir -p " + root + "/work " + root + "/data").c_str()), 0);
        std::ofstream(root + "/data/Frag.shader") << "x";
    }
    void TearDown() override
    {
        // Step out of the tree before deleting it, or later tests would start in a removed
        // directory, where getcwd fails.
        ASSERT_EQ(chdir(original.c_str()), 0);
        ASSERT_EQ(system(("rm -rf " + root).c_str()), 0);
    }
    std::string original, root;
};

}  // namespace

TEST_F(DataDir, MovesIntoDataDirectoryOnlyWhenWorkingDirectoryHasNone)
{
    ASSERT_EQ(chdir((root + "/work").c_str()), 0);
    EXPECT_EQ(enterDataDirectory({root + "/missing", root + "/data"}), root + "/data");
    EXPECT_EQ(cwd(), root + "/data");
}

TEST_F(DataDir, WorkingDirectoryWithSomeFilesIsKept)
{
    ASSERT_EQ(chdir((root + "/work").c_str()), 0);
    std::ofstream("tower.obj") << "";  // one file is enough: the others get their own errors
    EXPECT_EQ(enterDataDirectory({root + "/data"}), ".");
    EXPECT_EQ(cwd(), root + "/work");
}

TEST_F(DataDir, NoCandidateLeavesWorkingDirectory)
{
    ASSERT_EQ(chdir((root + "/work").c_str()), 0);
    EXPECT_EQ(enterDataDirectory({root + "/missing"}), ".");
    EXPECT_EQ(cwd(), root + "/work");
}
