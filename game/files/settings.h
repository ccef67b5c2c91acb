// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player's settings, kept in $XDG_CONFIG_HOME/quorrel/settings.ini
// (~/.config/quorrel/settings.ini without it) as plain "key = value" lines.
#include <string>

#include "game/input/bindings.h"
#include "sim/stepinputs.h"

// The longest name a player is shown by.
constexpr size_t kMaxNameLength = 12;
// The name a player is shown by when none was chosen: the login name
// (USER, else the password database) made a name that can be shown.
std::string defaultPlayerName();

// render_scale = auto: the scale follows the frame times (game/play/renderscale.h).
constexpr int kAutoRenderScale = 0;

struct Settings {
    float sensitivity = kDefaultSensitivity;  // degrees per pixel: 0.1, 0.2, 0.3 or 0.5
    bool invertY = false;
    int fov = 45;              // degrees: 45, 60, 75 or 90
    int volume = 100;          // music, per cent: 0, 25, 50, 75 or 100
    int effects = 100;         // sound effects, per cent, the same steps
    bool fullscreen = false;   // the window covers the screen (F11)
    std::string name = defaultPlayerName();  // shown to the others in a race
    bool race = false;         // listen for other games to race
    std::string peer;          // HOST:PORT of a game to race with, or empty
    std::string seed;          // digits, or empty for a random level
    bool ghost = true;         // the best runs shown as ghosts
    int padSensitivity = 120;  // degrees per second a pad's right stick turns at full tilt: 60, 90, 120, 180 or 240
    Bindings keys = defaultBindings();  // distinct, each one bindable
    int antialiasing = 4;      // samples per pixel of the 3D layers: 4, 2 or 0 (none)
    // Whether antialiasing is the player's (or was kept from a first start):
    // set when the file named it. Unset, the game chooses it by the renderer
    // at its start (game/play/scenequality.h). Not compared: it tells where
    // the value came from, not what it is.
    bool antialiasingChosen = false;
    int renderScale = kAutoRenderScale;  // the 3D layers' scale, per cent: 100, 75 or 50, or AUTO
    std::string serverList;    // HOST:PORT of a list of race servers (quorrel_list), or empty
    std::string recordsServer;  // HOST:PORT (or HOST:PORT/FINGERPRINT) of a records server, or empty
    bool submitRuns = false;    // a win on a seed that server ranks is sent to it

    bool operator==(const Settings& o) const
    {
        return sensitivity == o.sensitivity && invertY == o.invertY && fov == o.fov && volume == o.volume &&
               effects == o.effects && fullscreen == o.fullscreen && name == o.name && race == o.race &&
               peer == o.peer && seed == o.seed && ghost == o.ghost && keys == o.keys &&
               padSensitivity == o.padSensitivity && antialiasing == o.antialiasing &&
               renderScale == o.renderScale && serverList == o.serverList && recordsServer == o.recordsServer &&
               submitRuns == o.submitRuns;
    }
    bool operator!=(const Settings& o) const { return !(*this == o); }
};

// The settings in use; the game loads them at start-up.
extern Settings gSettings;

// The file's path, or empty when neither XDG_CONFIG_HOME nor HOME says where
// the player's configuration lives.
std::string settingsPath();
// Reads the file: a missing file gives the defaults silently; a line that
// cannot be used is named on standard output (the first kMaxNamedLines of
// them, then how many more) with the value really used. Only a regular file
// of at most kMaxSettingsBytes is read; anything else there (a folder, a
// device, a pipe, a file it may not read) is said in one line, gives the
// defaults and sets *readable to false: such a file must never be written over.
// No two actions may share a key: the key lines are taken in the file's
// order, and one naming a key an earlier line took is refused. An action
// left without a key (its line refused, or none and its default taken) gets
// its default, else the first free one of the other actions' defaults; the
// line that took its default says so.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
constexpr int kMaxNamedLines = 10;
Settings loadSettings(const std::string& path, bool* readable = nullptr);
// Writes all settings to a temporary file, flushed to the disk and closed,
// then renamed over the old one. Returns false (after one line saying so,
// unless told to be quiet) when that was not possible.
bool saveSettings(const std::string& path, const Settings& s, bool sayFailure = true);

// The player's settings at start-up and when they change: where no file can
// be kept (no configuration folder known) or the file there could not be
// read, this is said once and nothing is ever written. False when the
// settings were not kept, for whichever reason (the screen says so).
void loadUserSettings();
bool saveUserSettings(bool sayFailure = true);
// Whether a text names a server: HOST:PORT, or HOST:PORT/FINGERPRINT to
// take only the key with that fingerprint (as a host prints it).
bool validServerAddress(const std::string& text);
// Whether a seed text is a usable level seed (digits, at most 4294967295).
bool validSeed(const std::string& text);
// Whether a text can be a player's name: 1 to kMaxNameLength printable ASCII
// characters, not only spaces.
bool validName(const std::string& text);
// A login name as a player's name: printable ASCII in capitals, without
// spaces at its ends, at most kMaxNameLength long; "PLAYER" when nothing is left.
std::string playerNameFrom(const std::string& login);
