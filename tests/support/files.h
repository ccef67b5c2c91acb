// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole file as text (empty when it cannot be read), for tests of the files
// the game writes; and a data folder of a test's own.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// XDG_DATA_HOME in a new empty folder for as long as it lives, so that what a
// test writes there (a race's known hosts, a host key) is never the user's,
// nor another test's. Put back as it was after.
class ScopedDataHome {
public:
    ScopedDataHome()
    {
        static int made = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("quorrel-data-" + std::to_string(getpid()) + "-" + std::to_string(++made));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            before = old;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;
    ~ScopedDataHome()
    {
        if (before)
            setenv("XDG_DATA_HOME", before->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // The game's data folder inside it.
    std::string quorrel() const { return (folder / "quorrel").string(); }

private:
    std::filesystem::path folder;
    std::optional<std::string> before;
};
