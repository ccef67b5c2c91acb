/*
 * Reads and writes the player's settings as text lines and holds the ones in use in gSettings.
 * Loading checks the file's kind and size, reads it whole, then takes it line by line, so a bad
 * line costs only its own setting. Saving writes a complete new file beside the old one and
 * renames it into place. loadUserSettings has to run before saveUserSettings: it sets the flag
 * that permits saving, so a file that could not be read is not overwritten with defaults.
 */
#include "game/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Settings gSettings;

namespace {

// Carriage returns go too, so a file with CRLF line ends reads the same as one without.
std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    // Both ends are indexes of kept characters, hence the + 1: " 60 " has a = 1 and b = 2, so two
    // characters are taken.
    return s.substr(a, b - a + 1);
}

// Base 10 throughout, so "060" is 60. out is written even when the parse fails, so callers test
// the result before using it.
bool parseInt(const std::string& text, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success; a leftover error would make
    // a good number fail.
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    // The whole value: "60\0garbage" is not 60.
    return end == text.c_str() + text.size() && errno == 0;
}

bool oneOf(long v, std::initializer_list<long> allowed)
{
    for (long a : allowed)
        if (v == a)
            return true;
    return false;
}

// Creates every missing folder of the file's path.
bool makeParents(const std::string& path)
{
    // Starting at 1 skips the root slash. "/a/b/c.ini" makes "/a", then "/a/b"; the file's own
    // name has no slash after it and is not made.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string dir = path.substr(0, at);
        // A name that exists passes even if it is a plain file; the next mkdir, or opening the
        // file below it, then fails.
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

}  // namespace

// Ten characters at most, leading zeros included, so the conversion below cannot overflow:
// "4294967296" fits the length and is turned down by its value.
bool validSeed(const std::string& text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::strtoull(text.c_str(), nullptr, 10) <= 0xffffffffull;
}

std::string settingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // An empty or relative value is passed over, and HOME is tried instead.
    if (config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        return "";  // no folder of the player's: a shared one like /tmp is no place for it
    return base + "/quorrel/settings.ini";
}

namespace {

// The whole file, if it is a regular file the game may read and small enough;
// otherwise why not. A missing file reads as empty.
bool readSettingsText(const std::string& path, std::string& text, std::string& why)
{
    // stat follows links, so a link to a regular file is accepted.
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
    if (static_cast<unsigned long long>(st.st_size) > kMaxSettingsBytes) {
        why = "is larger than " + std::to_string(kMaxSettingsBytes / 1024) + " KiB";
        return false;
    }
    // The path may have changed since the check: O_NONBLOCK keeps this open from waiting on a
    // pipe.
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
        // Pieces collect here as they come, so after a failure text may hold part of the file;
        // loadSettings drops it.
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxSettingsBytes) {  // grew since it was measured
            why = "is larger than " + std::to_string(kMaxSettingsBytes / 1024) + " KiB";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

// One decimal matches the spellings loadSettings compares with: 0.2f, which is not quite 0.2, is
// still written as "0.2".
std::string sensitivityText(float v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return text;
}

// The line the file holds for a setting, as it is written.
std::string settingLine(const std::string& key, const Settings& s)
{
    if (key == "sensitivity")
        return "sensitivity = " + sensitivityText(s.sensitivity);
    if (key == "invert_y")
        return std::string("invert_y = ") + (s.invertY ? "1" : "0");
    if (key == "fov")
        return "fov = " + std::to_string(s.fov);
    if (key == "volume")
        return "volume = " + std::to_string(s.volume);
    // Any other key ends up here, so callers pass known keys only. A new setting needs a line
    // above as well as entries in knownKey, loadSettings and the list in saveSettings.
    return "seed = " + s.seed;
}

bool knownKey(const std::string& key)
{
    return key == "sensitivity" || key == "invert_y" || key == "fov" || key == "volume" || key == "seed";
}

}  // namespace

// readable may be null. It becomes false when something is at the path but cannot be used; a
// missing file leaves it true, so that a first save can create the file.
Settings loadSettings(const std::string& path, bool* readable)
{
    // Starts at the defaults, and each good line overwrites its field. With "fov = 60" followed by
    // "fov = 50", 60 stays and is the value the message names.
    Settings s;
    if (readable)
        *readable = true;
    std::string text;
    std::string why;
    if (!readSettingsText(path, text, why)) {
        if (readable)
            *readable = false;
        std::cout << "Settings file \"" << path << "\" " << why
                  << ": the defaults are used and the file is left as it is" << std::endl;
        return s;
    }
    struct BadLine {
        int number;
        std::string key;  // a known key whose value cannot be used, else empty
    };
    std::vector<BadLine> bad;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines and comments are skipped, so the number matches what an
        // editor shows.
        ++number;
        const std::string trimmed = trim(line);
        // A # starts a comment only at the front of a line: "fov = 60 # wide" is a bad value.
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        const size_t eq = trimmed.find('=');
        const std::string key = eq == std::string::npos ? trimmed : trim(trimmed.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : trim(trimmed.substr(eq + 1));
        long v = 0;
        bool ok = eq != std::string::npos;
        if (ok && key == "sensitivity") {
            // Compared as text, so "0.20" is refused even though it is the same number.
            if (value == "0.1" || value == "0.2" || value == "0.3" || value == "0.5")
                s.sensitivity = std::strtof(value.c_str(), nullptr);
            else
                ok = false;
        } else if (ok && key == "invert_y") {
            ok = parseInt(value, v) && (v == 0 || v == 1);
            if (ok)
                s.invertY = v == 1;
        } else if (ok && key == "fov") {
            ok = parseInt(value, v) && oneOf(v, {45, 60, 75, 90});
            if (ok)
                s.fov = static_cast<int>(v);
        } else if (ok && key == "volume") {
            ok = parseInt(value, v) && oneOf(v, {0, 25, 50, 75, 100});
            if (ok)
                s.volume = static_cast<int>(v);
        } else if (ok && key == "seed") {
            // Unlike the other settings, an empty value is good here: it asks for a random level.
            ok = value.empty() || validSeed(value);
            if (ok)
                s.seed = value;
        } else {
            ok = false;
        }
        // A known key without an equals sign is reported as not a known setting.
        if (!ok)
            bad.push_back({number, eq != std::string::npos && knownKey(key) ? key : ""});
    }
    // Named once the whole file is read, so each says the value really in use.
    for (size_t i = 0; i < bad.size() && i < static_cast<size_t>(kMaxNamedLines); ++i) {
        std::cout << "Settings file \"" << path << "\", line " << bad[i].number << ": ";
        if (bad[i].key.empty())
            std::cout << "not a known setting; ignored";
        else
            std::cout << "not a value " << bad[i].key << " can take; \"" << settingLine(bad[i].key, s)
                      << "\" is used";
        std::cout << std::endl;
    }
    // The test also keeps the unsigned subtraction below from wrapping around.
    if (bad.size() > static_cast<size_t>(kMaxNamedLines))
        std::cout << "Settings file \"" << path << "\": " << bad.size() - kMaxNamedLines
                  << " more lines that cannot be used, ignored" << std::endl;
    return s;
}

bool saveSettings(const std::string& path, const Settings& s)
{
    // In the same folder as the real file, so the rename stays on one file system and can replace
    // the old file in one step.
    const std::string temporary = path + ".tmp";
    std::string text;
    for (const char* key : {"sensitivity", "invert_y", "fov", "volume", "seed"})
        text += settingLine(key, s) + "\n";
    // From here ok carries the outcome: each step runs only if those before it worked, and
    // failures meet in one place at the end.
    bool ok = !path.empty() && makeParents(path);
    if (ok) {
        // Flushed to the disk and closed before the rename: a crash then
        // leaves the old file or the new one, never an empty one.
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        ok = fd >= 0;
        size_t written = 0;
        while (ok && written < text.size()) {
            // write may take only part of the text; the next turn goes on from what was written.
            const ssize_t n = write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            // Writing nothing counts as failure, or the loop could turn forever.
            ok = n > 0;
            if (ok)
                written += static_cast<size_t>(n);
        }
        ok = ok && fsync(fd) == 0;
        // close comes first in the condition so that the descriptor is released even when an
        // earlier step failed.
        if (fd >= 0)
            ok = close(fd) == 0 && ok;
        ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        // With an empty path the temporary name would be a bare ".tmp" in the current folder,
        // which is not ours to remove.
        if (!path.empty())
            std::remove(temporary.c_str());
        std::cout << "Settings not saved: cannot write \"" << path << "\"" << std::endl;
    }
    return ok;
}

namespace {
// Starts false, so a save before any load does nothing.
bool userFileWritable = false;  // set by loadUserSettings
}

void loadUserSettings()
{
    const std::string path = settingsPath();
    if (path.empty()) {
        userFileWritable = false;
        std::cout << "Settings are not kept: neither XDG_CONFIG_HOME nor HOME names a folder for them"
                  << std::endl;
        gSettings = Settings();
        return;
    }
    gSettings = loadSettings(path, &userFileWritable);
}

void saveUserSettings()
{
    // The result is dropped because saveSettings has already printed any failure.
    if (userFileWritable)
        saveSettings(settingsPath(), gSettings);
}
