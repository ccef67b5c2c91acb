// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "assets/filebuffer.h"

namespace {

// Checks FileBuffer on real files in a temporary directory, and both split functions against one
// shared table. Each file test declares its TempDir before the buffer, so the buffer is destroyed
// before the directory is removed. What is left on disk is checked with stat or a plain stream, so
// those results don't depend on FileBuffer.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array.
        char pattern[] = "/tmp/quorrel-fb-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir()
    {
        if (std::system(("rm -rf " + path).c_str()) != 0)
            ADD_FAILURE() << "could not remove " << path;
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(FileBuffer, MissingFileIsEmptyAndNotCreated)
{
    TempDir dir;
    FileBuffer buffer;
    EXPECT_FALSE(buffer.open(dir.file("absent.shader")));
    EXPECT_EQ(buffer.length(), 0u);
    EXPECT_EQ(buffer.toString(), "");
    // Closing comes before the existence check, so a file created by either call would be noticed.
    buffer.close();
    EXPECT_FALSE(exists(dir.file("absent.shader")));
}

TEST(FileBuffer, ReadsWholeFileKeepsNulsAndNeverWritesBack)
{
    TempDir dir;
    // The explicit length keeps both NULs; read as a C string the content would end after "ab".
    const std::string content("ab\0cd\0", 6);
    std::ofstream(dir.file("data.bin"), std::ios::binary) << content;

    FileBuffer buffer;
    ASSERT_TRUE(buffer.open(dir.file("data.bin")));
    ASSERT_EQ(buffer.length(), 6u);
    EXPECT_EQ(buffer.toString(), content);
    char head[3];
    buffer.readBytes(head, 3);
    EXPECT_EQ(std::string(head, 3), std::string("ab\0", 3));
    buffer.close();

    // Opening again resets the cursor; a directory reads as nothing.
    ASSERT_TRUE(buffer.open(dir.file("data.bin")));
    char all[6];
    buffer.readBytes(all, 6);
    EXPECT_EQ(std::string(all, 6), content);
    // The buffer still holds 6 bytes here, so the failed open must also bring the length back to
    // 0.
    EXPECT_FALSE(buffer.open(dir.path));
    EXPECT_EQ(buffer.length(), 0u);

    std::ifstream in(dir.file("data.bin"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
}

TEST(FileBuffer, EmptyFileOpensWithZeroLength)
{
    TempDir dir;
    std::ofstream(dir.file("empty.txt")).close();
    FileBuffer buffer;
    EXPECT_TRUE(buffer.open(dir.file("empty.txt")));
    EXPECT_EQ(buffer.length(), 0u);
}

TEST(Split, Cases)
{
    struct Case {
        std::string text, delimiters;
        std::vector<std::string> tokens;
    };
    // Runs of delimiters and those at either end give no empty tokens, and each character of the
    // delimiter string splits by itself: "\n\r" removes the CR that "\n" alone leaves on the
    // token. A NUL ends the text, so "three" is never reached.
    const Case cases[] = {
        {"ab  cd", " ", {"ab", "cd"}},
        {"//7", "/", {"7"}},
        {"1//3", "/", {"1", "3"}},
        {"", " ", {}},
        {"   ", " ", {}},
        {" lead trail ", " ", {"lead", "trail"}},
        {"v 1\r\nf 2\r\nlast", "\n", {"v 1\r", "f 2\r", "last"}},
        {"v 1\r\nf 2\r\n", "\n\r", {"v 1", "f 2"}},
        {std::string("one two\0three", 13), " ", {"one", "two"}},
        {"a\tb c", " ", {"a\tb", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitToVector(c.text, c.delimiters), c.tokens);
        const std::list<std::string> list = splitToList(c.text, c.delimiters);
        EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.tokens);
    }
}
