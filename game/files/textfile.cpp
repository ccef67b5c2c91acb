// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/files/textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates every missing folder of the file's path.
bool makeParents(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string dir = path.substr(0, at);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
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

bool readSmallTextFile(const std::string& path, size_t maxBytes, std::string& text, std::string& why)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;  // no file there: nothing to lose
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    // Checked before opening: a pipe would block the open, a device never end.
    if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        why = "is larger than " + std::to_string(maxBytes / 1024) + " KiB";
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::string("cannot be read (") + std::strerror(errno) + ")";
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > maxBytes) {  // grew since it was measured
            why = "is larger than " + std::to_string(maxBytes / 1024) + " KiB";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& text, std::string* why, unsigned mode)
{
    // The first step that failed says why.
    const auto failed = [why](const char* step) {
        if (why)
            *why = std::string(step) + " (" + std::strerror(errno) + ")";
        return false;
    };
    if (!makeParents(path))
        return failed("cannot be written: its folder cannot be made");
    // A file made here and now, never one found: at a fixed name a pipe would
    // block the open for good, a link lead the text elsewhere, and a failure
    // remove what somebody else left there.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
        return failed("cannot be written");
    // mkostemp leaves it to its owner alone: the saved file is made as the
    // player's other files are, as it always was.
    bool ok = fchmod(fd, static_cast<mode_t>(mode) & ~creationMask()) == 0 || failed("cannot be written");
    size_t written = 0;
    while (ok && written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;  // a write that takes nothing and says nothing: no room
        ok = n > 0 || failed("cannot be written");
        if (ok)
            written += static_cast<size_t>(n);
    }
    // Flushed to the disk and closed before the rename: a crash then leaves
    // the old file or the new one, never an empty one.
    ok = ok && (fsync(fd) == 0 || failed("cannot be written"));
    ok = (close(fd) == 0 || !ok || failed("cannot be written")) && ok;
    ok = ok && (std::rename(temporary.c_str(), path.c_str()) == 0 || failed("cannot be put in place"));
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}
