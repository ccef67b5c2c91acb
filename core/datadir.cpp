// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/datadir.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include <sys/stat.h>

#include "datalayout.h"  // generated at configuration: the installed data folder, relative to the programs

// Settles which folder the data files come from and makes it the working directory.
// defaultDataPlaces gathers the candidates, chooseDataDirectory tries them in order with
// holdsDataFiles, and enterDataDirectory moves into the result. The move has to come before a data
// file is opened by its bare name, and it changes what other relative paths mean from then on.
const std::vector<std::string>& dataFileNames()
{
    static const std::vector<std::string> names = {
        "Vert.shader", "Frag.shader", "Post.shader", "VertLighting.shader", "Font.png",
        "Font.txt",    "pyramid.obj", "tower.obj",   "music.ogg"};
    return names;
}

bool holdsDataFiles(const std::string& dir)
{
    for (const std::string& name : dataFileNames()) {
        struct stat st;
        // stat follows links, so a link to a regular file counts, but a folder that bears one of
        // the names does not.
        if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return true;
    }
    return false;
}

DataPlaces defaultDataPlaces()
{
    DataPlaces places;
    if (const char* chosen = std::getenv("QUORREL_DATA"))
        places.chosen = chosen;
    char exe[PATH_MAX];
    // readlink adds no terminating null, so the string below is built from the returned length.
    // When it fails (-1), installed and buildTree stay empty.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<size_t>(n));
        dir = dir.substr(0, dir.find_last_of('/'));
        // A relative path only: the package holds no path of the machine that built it.
        places.installed = dir + "/" QUORREL_INSTALLED_DATA_FROM_PROGRAMS;
        places.buildTree.push_back(dir + "/data");  // the build folder's link to the sources' data
    }
    return places;
}

std::string chooseDataDirectory(const DataPlaces& places)
{
    // Taken without asking holdsDataFiles, so a mistaken QUORREL_DATA is not silently replaced by
    // another folder. An empty value counts as unset.
    if (!places.chosen.empty())
        return places.chosen;
    if (!places.installed.empty() && holdsDataFiles(places.installed))
        return places.installed;
    if (holdsDataFiles("."))
        return ".";
    for (const std::string& dir : places.buildTree) {
        if (!dir.empty() && holdsDataFiles(dir))
            return dir;
    }
    return ".";
}

bool enterDataDirectory(const DataPlaces& places)
{
    const std::string dir = chooseDataDirectory(places);
    if (dir == "." || chdir(dir.c_str()) == 0)
        return true;
    std::cerr << "The data folder \"" << dir << "\"" << (dir == places.chosen ? " (QUORREL_DATA)" : "")
              << " cannot be entered: " << std::strerror(errno) << std::endl;
    return false;
}
