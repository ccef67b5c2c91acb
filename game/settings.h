#pragma once
// The player's settings, kept in $XDG_CONFIG_HOME/quorrel/settings.ini
// (~/.config/quorrel/settings.ini without it) as plain "key = value" lines.
#include <string>

struct Settings {
    float sensitivity = 0.2f;  // degrees per pixel: 0.1, 0.2, 0.3 or 0.5
    bool invertY = false;
    int fov = 45;              // degrees: 45, 60, 75 or 90
    int volume = 100;          // per cent: 0, 25, 50, 75 or 100
    std::string seed;          // digits, or empty for a random level

    bool operator==(const Settings& o) const
    {
        return sensitivity == o.sensitivity && invertY == o.invertY && fov == o.fov && volume == o.volume &&
               seed == o.seed;
    }
    bool operator!=(const Settings& o) const { return !(*this == o); }
};

// The settings in use; the game loads them at start-up.
extern Settings gSettings;

std::string settingsPath();
// Reads the file: a missing file gives the defaults silently; a line that
// cannot be used is named in one line on standard output and leaves that
// setting at its default. Never fails.
Settings loadSettings(const std::string& path);
// Writes all settings through a temporary file renamed over the old one.
// Returns false (after one line saying so) when that was not possible.
bool saveSettings(const std::string& path, const Settings& s);
// Whether a seed text is a usable level seed (digits, at most 4294967295).
bool validSeed(const std::string& text);
