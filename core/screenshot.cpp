// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/screenshot.h"

#include "core/pngencode.h"
#include "core/userdirs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const std::string& path)
{
    // lstat looks at the name itself, so a symbolic link that leads nowhere counts as taken too;
    // link() would fail on it.
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

// Makes the folder and every missing folder above it.
bool makeFolders(const std::string& folder, std::string& why)
{
    // The search starts at 1 to pass over an absolute path's leading slash: "/a/b" makes "/a",
    // then "/a/b".
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = at == std::string::npos ? folder : folder.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            why = "cannot make \"" + part + "\" (" + std::strerror(errno) + ")";
            return false;
        }
        if (at == std::string::npos)
            break;
    }
    // mkdir says EEXIST for a plain file of that name as well, so the finished path is checked to
    // be a folder.
    struct stat st{};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "\"" + folder + "\" is not a folder";
        return false;
    }
    return true;
}

// The process's file creation mask. Reading it means setting it, so it is put
// back at once (no thread of the game makes files meanwhile).
mode_t creationMask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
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
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> topDown(bottomUp.size());
    for (size_t y = 0; y < static_cast<size_t>(height); ++y)
        std::memcpy(&topDown[y * rowBytes], &bottomUp[(static_cast<size_t>(height) - 1 - y) * rowBytes], rowBytes);
    const std::vector<uint8_t> png = encodePngRgb(width, height, topDown);
    if (png.empty()) {
        why = "the picture could not be encoded";
        return "";
    }

    // A file made here and now (O_EXCL through mkostemps), never one found:
    // a pipe at a fixed name would block the open for good.
    std::string temporary = folder + "/.quorrel-screenshot-XXXXXX.png";
    const int fd = mkostemps(&temporary[0], 4, O_CLOEXEC);
    if (fd < 0) {
        why = "cannot write into \"" + folder + "\" (" + std::strerror(errno) + ")";
        return "";
    }
    int error = fchmod(fd, 0644 & ~creationMask()) == 0 ? 0 : errno;
    for (size_t written = 0; error == 0 && written < png.size();) {
        const ssize_t n = write(fd, png.data() + written, png.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : ENOSPC;
        else
            written += static_cast<size_t>(n);
    }
    // On the disk before it is named: some file systems report a full disk
    // only when the data goes out.
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        why = "cannot write into \"" + folder + "\" (" + std::strerror(error) + ")";
        return "";
    }
    // link() never replaces a file: a name taken meanwhile just fails, and
    // the next free one is tried.
    std::string path;
    for (int attempt = 0; attempt < 5; ++attempt) {
        path = folder + "/" + screenshotName(folder, t);
        if (link(temporary.c_str(), path.c_str()) == 0)
            break;
        error = errno;
        path.clear();
        if (error != EEXIST)
            break;
    }
    unlink(temporary.c_str());
    if (path.empty())
        why = "cannot name the file in \"" + folder + "\" (" + std::strerror(error) + ")";
    return path;
}
