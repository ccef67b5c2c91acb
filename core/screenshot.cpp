// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/screenshot.h"

#include "core/userdirs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sstream>

#include <SFML/Graphics/Image.hpp>
#include <SFML/System/Err.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

// Makes the folder and every missing folder above it.
bool makeFolders(const std::string& folder, std::string& why)
{
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = at == std::string::npos ? folder : folder.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            why = "cannot make \"" + part + "\" (" + std::strerror(errno) + ")";
            return false;
        }
        if (at == std::string::npos)
            break;
    }
    struct stat st{};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "\"" + folder + "\" is not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::string screenshotFolder()
{
    const std::string folder = dataFolder();
    return folder.empty() ? "" : folder + "/screenshots";
}

std::string screenshotName(const std::string& folder, std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "quorrel-%Y%m%d-%H%M%S", &local);
    std::string name = std::string(stamp) + ".png";
    for (int k = 2; exists(folder + "/" + name); ++k)
        name = std::string(stamp) + "-" + std::to_string(k) + ".png";
    return name;
}

std::string saveScreenshot(const std::string& folder, std::time_t t, int width, int height,
                           const std::vector<uint8_t>& bottomUp, std::string& why)
{
    if (folder.empty()) {
        why = "neither XDG_DATA_HOME nor HOME names a folder for it";
        return "";
    }
    if (width <= 0 || height <= 0 || bottomUp.size() != static_cast<size_t>(width) * height * 4) {
        why = "no picture";
        return "";
    }
    if (!makeFolders(folder, why))
        return "";
    sf::Image image;
    image.create(static_cast<unsigned>(width), static_cast<unsigned>(height), bottomUp.data());
    image.flipVertically();
    // The image library picks the format by the name's extension. Its own
    // complaint is kept quiet: the caller says it in one line.
    const std::string temporary = folder + "/.quorrel-screenshot-" + std::to_string(getpid()) + ".png";
    std::ostringstream libraryMessage;
    std::streambuf* previous = sf::err().rdbuf(libraryMessage.rdbuf());
    const bool saved = image.saveToFile(temporary);
    sf::err().rdbuf(previous);
    if (!saved) {
        std::remove(temporary.c_str());
        why = "cannot write into \"" + folder + "\"";
        return "";
    }
    const std::string path = folder + "/" + screenshotName(folder, t);
    // link() never replaces a file: a name taken meanwhile just fails.
    if (link(temporary.c_str(), path.c_str()) != 0) {
        why = "cannot name the file \"" + path + "\" (" + std::strerror(errno) + ")";
        std::remove(temporary.c_str());
        return "";
    }
    std::remove(temporary.c_str());
    return path;
}
