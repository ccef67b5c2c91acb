// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a small text file over the old one: whatever else stands in the
// folder is never opened nor removed, and a failed save leaves the old file
// and nothing of its own.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/files/textfile.h"
#include "support/files.h"

namespace {

class TextFile : public testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("quorrel-textfile-" + std::to_string(getpid()));
        path = (dir / "settings.ini").string();
        stray = path + ".tmp";  // where saves once wrote first
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // An empty folder holding only the old file.
    void startOver()
    {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(path) << "old\n";
    }
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            found.insert(entry.path().filename().string());
        return found;
    }
    std::filesystem::file_type strayType() const { return std::filesystem::symlink_status(stray).type(); }

    std::filesystem::path dir;
    std::string path, stray;
};

// While it lives, writing a file past this many bytes fails (EFBIG): a save
// failing halfway, which root cannot write past either.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
};

mode_t creationMask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

TEST_F(TextFile, WhatStandsBesideTheFileIsNeitherOpenedNorRemoved)
{
    const std::string elsewhere = (dir / "elsewhere").string();
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* strayText;  // what reading through it gives, when it is read at all
    };
    const Case cases[] = {
        {"a pipe", [&] { mkfifo(stray.c_str(), 0644); }, nullptr},
        {"a folder", [&] { std::filesystem::create_directory(stray); }, nullptr},
        {"a file of somebody's", [&] { std::ofstream(stray) << "theirs\n"; }, "theirs\n"},
        {"a link to a file elsewhere",
         [&] {
             std::ofstream(elsewhere) << "theirs\n";
             std::filesystem::create_symlink(elsewhere, stray);
         },
         "theirs\n"},
        {"a link to nothing", [&] { std::filesystem::create_symlink(elsewhere, stray); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        c.make();
        const std::set<std::string> before = names();
        const std::filesystem::file_type type = strayType();
        // Somebody reading at the pipe: a save opening it writes into it
        // rather than blocking this test for good.
        const int reader = type == std::filesystem::file_type::fifo
                               ? open(stray.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                               : -1;
        EXPECT_TRUE(writeFileAtomically(path, "new\n"));
        EXPECT_EQ(readWholeFile(path), "new\n");
        EXPECT_EQ(names(), before);  // nothing taken away, no file of the save's left
        EXPECT_EQ(strayType(), type);
        if (c.strayText) {
            EXPECT_EQ(readWholeFile(stray), c.strayText);
        }
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(read(reader, &byte, 1), 0);
            close(reader);
        }
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644 & ~creationMask());
    }
}

// A save that fails says so, and why, and leaves the folder as it was: the
// old file whole, nothing of its own, and whatever else was there.
TEST_F(TextFile, AFailedSaveLeavesTheFolderAsItWas)
{
    struct Case {
        const char* name;
        std::function<bool(std::string*)> save;
        const char* why;
    };
    const std::string large(4096, '#');
    const Case cases[] = {
        {"the disk takes only the first bytes",
         [&](std::string* why) {
             FileSizeLimit limit(16);
             return writeFileAtomically(path, large, why);
         },
         "cannot be written (File too large)"},
        {"a file where its folder should be",
         [&](std::string* why) { return writeFileAtomically(path + "/records.txt", large, why); },
         "cannot be written (Not a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        std::ofstream(stray) << "theirs\n";
        const std::set<std::string> before = names();
        std::string why;
        EXPECT_FALSE(c.save(&why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(readWholeFile(path), "old\n");
        EXPECT_EQ(readWholeFile(stray), "theirs\n");
        EXPECT_EQ(names(), before);
    }
}
