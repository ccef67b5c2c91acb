#include "game/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

Settings gSettings;

namespace {

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool parseInt(const std::string& text, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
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
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string dir = path.substr(0, at);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

}  // namespace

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
    if (config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return base + "/quorrel/settings.ini";
}

Settings loadSettings(const std::string& path)
{
    Settings s;
    std::ifstream in(path);
    if (!in)
        return s;  // no file yet: the defaults
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        const size_t eq = text.find('=');
        const std::string key = eq == std::string::npos ? text : trim(text.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : trim(text.substr(eq + 1));
        long v = 0;
        bool ok = eq != std::string::npos;
        if (ok && key == "sensitivity") {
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
            ok = value.empty() || validSeed(value);
            if (ok)
                s.seed = value;
        } else {
            ok = false;
        }
        if (!ok)
            std::cout << "Settings file \"" << path << "\", line " << number
                      << ": not a known setting with a value in range; its default is used" << std::endl;
    }
    return s;
}

bool saveSettings(const std::string& path, const Settings& s)
{
    const std::string temporary = path + ".tmp";
    bool ok = makeParents(path);
    if (ok) {
        std::ofstream out(temporary, std::ios::trunc);
        char sensitivity[16];
        std::snprintf(sensitivity, sizeof sensitivity, "%.1f", static_cast<double>(s.sensitivity));
        out << "sensitivity = " << sensitivity << "\n"
            << "invert_y = " << (s.invertY ? 1 : 0) << "\n"
            << "fov = " << s.fov << "\n"
            << "volume = " << s.volume << "\n"
            << "seed = " << s.seed << "\n";
        out.flush();
        ok = static_cast<bool>(out);
        out.close();
        ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        std::remove(temporary.c_str());
        std::cout << "Settings not saved: cannot write \"" << path << "\"" << std::endl;
    }
    return ok;
}
