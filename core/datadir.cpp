/*
 * Finds the data directory by probing for regular files with known names, then changes the
 * process's working directory to the first candidate that passes. Candidates derive from the
 * executable's own path, then from a path fixed at build time.
 */
#include "core/datadir.h"

#include <climits>
#include <unistd.h>

#include <sys/stat.h>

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
        // stat follows symbolic links, so a link to a regular file counts, while a directory of
        // that name does not.
        if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return true;
    }
    return false;
}

std::string enterDataDirectory(const std::vector<std::string>& candidates)
{
    if (holdsDataFiles("."))
        return ".";
    for (const std::string& dir : candidates) {
        // An empty entry is skipped because "" + "/" + name would probe the root directory.
        if (!dir.empty() && holdsDataFiles(dir) && chdir(dir.c_str()) == 0)
            return dir;
    }
    return ".";
}

std::vector<std::string> defaultDataCandidates()
{
    std::vector<std::string> candidates;
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        // readlink writes no terminating null, so the returned length bounds the string.
        std::string dir(exe, static_cast<size_t>(n));
        dir = dir.substr(0, dir.find_last_of('/'));
        candidates.push_back(dir + "/../share/quorrel");  // installed layout
        candidates.push_back(dir + "/data");
    }
#ifdef QUORREL_SOURCE_DATA_DIR
    candidates.push_back(QUORREL_SOURCE_DATA_DIR);  // a build tree runs from the sources' data
#endif
    return candidates;
}
