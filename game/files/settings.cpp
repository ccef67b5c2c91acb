// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/files/settings.h"

#include "game/files/textfile.h"
#include "game/input/keynames.h"
#include "net/securechannel.h"
#include "race/protocol.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Keeps the player's settings between runs: a text file is parsed into a Settings value, and that
// value is written back as lines of the same form. loadUserSettings() has to come first, since it
// fills gSettings and notes whether the file could be read; saveUserSettings() writes gSettings
// only if it could. Key bindings take a path of their own: loadSettings() gathers them as claims,
// and resolveKeys() settles them after the last line, when clashes between lines can be seen.
// settingLine() makes the text both for the file and for the messages about unusable lines.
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

// out is written even when the result is false, so callers test the result before they use it.
// errno is cleared first because strtol sets it when a number does not fit but never resets it.
bool parseInt(const std::string& text, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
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

}  // namespace

// The limit of ten digits keeps strtoull from overflowing, so the comparison sees the true number:
// 4294967295 passes and 4294967296 does not. An empty text is no seed here; loadSettings() allows
// it separately.
bool validSeed(const std::string& text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::strtoull(text.c_str(), nullptr, 10) <= 0xffffffffull;
}

// Takes a host and port, optionally followed by a slash and a fingerprint. Without a slash,
// substr(0, npos) hands the whole text to the parser. What is parsed is thrown away; only the
// verdict counts.
bool validServerAddress(const std::string& text)
{
    const size_t slash = text.find('/');
    std::string host, why, fingerprint;
    unsigned short port = 0;
    if (slash != std::string::npos && !net::parseFingerprint(text.substr(slash + 1), fingerprint))
        return false;
    return race::parseHostPort(text.substr(0, slash), host, port, why);
}

bool validName(const std::string& text)
{
    if (text.empty() || text.size() > kMaxNameLength || text.find_first_not_of(' ') == std::string::npos)
        return false;
    // Where char is signed, a byte above 127 is negative and fails the first test; where it is
    // unsigned it fails the second. UTF-8 letters outside ASCII are therefore refused either way.
    for (const char c : text)
        if (c < 32 || c > 126)
            return false;
    return true;
}

// Drops the characters validName() would refuse and raises the rest to capitals: "zoë" in UTF-8
// loses both bytes of its last letter and becomes "ZO".
std::string playerNameFrom(const std::string& login)
{
    std::string name;
    for (const char c : login)
        if (c >= 32 && c <= 126)
            name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // Spaces at its ends would not come back from the settings file, which
    // trims its values; a cut may leave one.
    name = trim(trim(name).substr(0, kMaxNameLength));
    return name.empty() ? "PLAYER" : name;
}

std::string defaultPlayerName()
{
    // A USER that is set but has no usable character ends here as "PLAYER"; the password database
    // is asked only when USER is unset or empty.
    if (const char* user = std::getenv("USER"); user && *user)
        return playerNameFrom(user);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
        return playerNameFrom(entry->pw_name);
    return playerNameFrom("");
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
        return "";  // no folder of the player's: a shared one like /tmp is no place for it
    return base + "/quorrel/settings.ini";
}

namespace {

// Every setting the file holds but the keys, in the order it is written.
const char* const kKeys[] = {"sensitivity", "invert_y", "fov",  "volume", "effects", "fullscreen",
                             "name",        "race",     "peer", "seed",   "ghost",  "pad_sensitivity",
                             "antialiasing", "render_scale", "server_list", "records_server", "submit_runs"};

// The action a "key_..." setting binds.
std::optional<Action> keySetting(const std::string& key)
{
    for (Action a : kActions)
        if (key == actionSetting(a))
            return a;
    return std::nullopt;
}

// loadSettings() takes a sensitivity only as the exact text "0.1", "0.2", "0.3" or "0.5", so one
// decimal is needed: the float nearest 0.3 must come out as "0.3".
std::string sensitivityText(float v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return text;
}

// The line the file holds for a setting, as it is written.
std::string settingLine(const std::string& key, const Settings& s)
{
    if (const auto action = keySetting(key))
        return key + " = " + keyName(s.keys[static_cast<size_t>(*action)]);
    if (key == "sensitivity")
        return "sensitivity = " + sensitivityText(s.sensitivity);
    if (key == "invert_y")
        return std::string("invert_y = ") + (s.invertY ? "1" : "0");
    if (key == "fov")
        return "fov = " + std::to_string(s.fov);
    if (key == "volume")
        return "volume = " + std::to_string(s.volume);
    if (key == "effects")
        return "effects = " + std::to_string(s.effects);
    if (key == "fullscreen")
        return std::string("fullscreen = ") + (s.fullscreen ? "1" : "0");
    if (key == "name")
        return "name = " + s.name;
    if (key == "race")
        return std::string("race = ") + (s.race ? "1" : "0");
    if (key == "peer")
        return "peer = " + s.peer;
    if (key == "ghost")
        return std::string("ghost = ") + (s.ghost ? "1" : "0");
    if (key == "pad_sensitivity")
        return "pad_sensitivity = " + std::to_string(s.padSensitivity);
    if (key == "antialiasing")
        return "antialiasing = " + std::to_string(s.antialiasing);
    if (key == "server_list")
        return "server_list = " + s.serverList;
    if (key == "records_server")
        return "records_server = " + s.recordsServer;
    if (key == "submit_runs")
        return std::string("submit_runs = ") + (s.submitRuns ? "1" : "0");
    if (key == "render_scale")
        return "render_scale = " +
               (s.renderScale == kAutoRenderScale ? std::string("auto") : std::to_string(s.renderScale));
    // Whatever matched nothing above is written as the seed. A name added to kKeys therefore needs
    // a branch of its own here, or the file gets a second seed line.
    return "seed = " + s.seed;
}

bool knownKey(const std::string& key)
{
    for (const char* k : kKeys)
        if (key == k)
            return true;
    return keySetting(key).has_value();
}

// A key line that could be used: where it is and the key it names.
struct KeyClaim {
    int line = 0;  // 0: none
    int key = -1;
};

// key and note choose between the three messages loadSettings() prints: no key means the line is
// ignored, a key with a note means a clash of bindings, and a key alone means a bad value.
struct BadLine {
    int number;
    std::string key;   // a known setting whose line cannot be used as it is, else empty
    std::string note;  // why, when not for its value
};

// The keys the lines claim, made distinct and complete (see loadSettings);
// each line that could not have its way is added to bad.
Bindings resolveKeys(const std::array<KeyClaim, kActionCount>& claims, std::vector<BadLine>& bad)
{
    const auto index = [](Action a) { return static_cast<size_t>(a); };
    std::vector<Action> claimed;
    for (Action a : kActions)
        if (claims[index(a)].line)
            claimed.push_back(a);
    // Claims are indexed by action, so they are put back in file order here; when two lines want
    // the same key, the earlier line gets it.
    std::sort(claimed.begin(), claimed.end(),
              [&](Action x, Action y) { return claims[index(x)].line < claims[index(y)].line; });
    Bindings b;
    b.fill(-1);
    for (Action a : claimed) {
        const KeyClaim& c = claims[index(a)];
        // The loser stays at -1 and gets a key in the second pass; the note names the line that
        // holds the key it asked for.
        if (const auto holder = actionOf(b, c.key))
            bad.push_back({c.line, actionSetting(a),
                           keyName(c.key) + " is already " + actionSetting(*holder) + "'s (line " +
                               std::to_string(claims[index(*holder)].line) + ")"});
        else
            b[index(a)] = c.key;
    }
    // Neither a key bound already nor the default of an action still without
    // a key is free: that action comes for its own first.
    const auto free = [&](int key) {
        if (actionOf(b, key))
            return false;
        const auto owner = actionWithDefaultKey(key);
        return !owner || b[index(*owner)] >= 0;
    };
    // Say A claims B's default key and nothing else is set. When B's turn comes its default is
    // taken, and the one default free is A's, since A is bound already, so the two swap keys.
    for (Action a : kActions) {
        if (b[index(a)] >= 0)
            continue;
        // One is always free: of the keys bound so far, one is this
        // action's default, so fewer of them than the actions bound are
        // their defaults.
        int key = defaultKey(a);
        if (actionOf(b, key))
            for (Action other : kActions)
                if (free(defaultKey(other))) {
                    key = defaultKey(other);
                    break;
                }
        // Looked up before a is given its key: afterwards an action that got its default would
        // find itself as the taker.
        const auto taker = actionOf(b, defaultKey(a));
        b[index(a)] = key;
        // Said only for an action with no line of its own; one whose claim lost was reported in
        // the first pass. The complaint carries the taker's line number, as that line caused it.
        if (!claims[index(a)].line && taker && claims[index(*taker)].line)
            bad.push_back({claims[index(*taker)].line, actionSetting(a),
                           "takes " + keyName(defaultKey(a)) + " from " + actionSetting(a)});
    }
    return b;
}

}  // namespace

// Starts from the defaults and lets usable lines change them, so of a setting given twice the last
// usable line counts, and a bad value leaves the field as it was.
Settings loadSettings(const std::string& path, bool* readable)
{
    Settings s;
    if (readable)
        *readable = true;
    std::string text;
    std::string why;
    if (!readSmallTextFile(path, kMaxSettingsBytes, text, why)) {
        // This reaches userFileWritable through loadUserSettings() and so stops later saves from
        // replacing a file that could not be read.
        if (readable)
            *readable = false;
        std::cout << "Settings file \"" << path << "\" " << why
                  << ": the defaults are used and the file is left as it is" << std::endl;
        return s;
    }
    std::vector<BadLine> bad;
    std::array<KeyClaim, kActionCount> claims{};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string trimmed = trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        // Split at the first '=', so a value may hold more of them. A line with none keeps ok
        // false, falls through to the last branch and is reported as ignored.
        const size_t eq = trimmed.find('=');
        const std::string key = eq == std::string::npos ? trimmed : trim(trimmed.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : trim(trimmed.substr(eq + 1));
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
        } else if (ok && key == "effects") {
            ok = parseInt(value, v) && oneOf(v, {0, 25, 50, 75, 100});
            if (ok)
                s.effects = static_cast<int>(v);
        } else if (ok && key == "fullscreen") {
            ok = parseInt(value, v) && (v == 0 || v == 1);
            if (ok)
                s.fullscreen = v == 1;
        } else if (ok && key == "name") {
            ok = validName(value);
            if (ok)
                s.name = value;
        } else if (ok && key == "race") {
            ok = parseInt(value, v) && (v == 0 || v == 1);
            if (ok)
                s.race = v == 1;
        } else if (ok && key == "peer") {
            ok = value.empty() || validServerAddress(value);
            if (ok)
                s.peer = value;
        } else if (ok && key == "records_server") {
            ok = value.empty() || validServerAddress(value);
            if (ok)
                s.recordsServer = value;
        } else if (ok && key == "submit_runs") {
            ok = parseInt(value, v) && (v == 0 || v == 1);
            if (ok)
                s.submitRuns = v == 1;
        } else if (ok && key == "server_list") {
            std::string host, why;
            unsigned short port = 0;
            ok = value.empty() || race::parseHostPort(value, host, port, why);
            if (ok)
                s.serverList = value;
        } else if (ok && key == "ghost") {
            ok = parseInt(value, v) && (v == 0 || v == 1);
            if (ok)
                s.ghost = v == 1;
        } else if (ok && key == "pad_sensitivity") {
            ok = parseInt(value, v) && oneOf(v, {60, 90, 120, 180, 240});
            if (ok)
                s.padSensitivity = static_cast<int>(v);
        } else if (ok && key == "antialiasing") {
            ok = parseInt(value, v) && oneOf(v, {4, 2, 0});
            if (ok) {
                s.antialiasing = static_cast<int>(v);
                s.antialiasingChosen = true;
            }
        } else if (ok && key == "render_scale") {
            ok = value == "auto" || (parseInt(value, v) && oneOf(v, {100, 75, 50}));
            if (ok)
                s.renderScale = value == "auto" ? kAutoRenderScale : static_cast<int>(v);
        } else if (ok && key == "seed") {
            ok = value.empty() || validSeed(value);
            if (ok)
                s.seed = value;
        } else if (const auto action = keySetting(key); ok && action) {
            // Only noted here, since another line may want the same key. A second usable line for
            // the same action replaces the first claim and its line number.
            const auto named = keyFromName(value);
            ok = named.has_value();
            if (ok)
                claims[static_cast<size_t>(*action)] = {number, *named};
        } else {
            ok = false;
        }
        // The key is kept only if there is a value in use to show for it; an unknown name or a
        // line without '=' leaves it empty.
        if (!ok)
            bad.push_back({number, eq != std::string::npos && knownKey(key) ? key : "", ""});
    }
    s.keys = resolveKeys(claims, bad);
    // resolveKeys() adds its complaints after those of the parsing, so they are sorted into line
    // order; the stable sort keeps complaints about one line in the order they arose.
    std::stable_sort(bad.begin(), bad.end(), [](const BadLine& a, const BadLine& b) { return a.number < b.number; });
    // Named once the whole file is read, so each says the value really in use.
    for (size_t i = 0; i < bad.size() && i < static_cast<size_t>(kMaxNamedLines); ++i) {
        std::cout << "Settings file \"" << path << "\", line " << bad[i].number << ": ";
        if (bad[i].key.empty())
            std::cout << "not a known setting; ignored";
        else if (!bad[i].note.empty())
            std::cout << bad[i].note << "; \"" << settingLine(bad[i].key, s) << "\" is used";
        else
            std::cout << "not a value " << bad[i].key << " can take; \"" << settingLine(bad[i].key, s)
                      << "\" is used";
        std::cout << std::endl;
    }
    if (bad.size() > static_cast<size_t>(kMaxNamedLines))
        std::cout << "Settings file \"" << path << "\": " << bad.size() - kMaxNamedLines
                  << " more lines that cannot be used, ignored" << std::endl;
    return s;
}

// Builds the file anew from s, so comments and unknown lines of the old one are gone after a save.
// An empty path fails before any write.
bool saveSettings(const std::string& path, const Settings& s, bool sayFailure)
{
    std::string text;
    for (const char* key : kKeys)
        text += settingLine(key, s) + "\n";
    for (Action a : kActions)
        text += settingLine(actionSetting(a), s) + "\n";
    const bool ok = !path.empty() && writeFileAtomically(path, text);
    if (!ok && sayFailure)
        std::cout << "Settings not saved: cannot write \"" << path << "\"" << std::endl;
    return ok;
}

namespace {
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

bool saveUserSettings(bool sayFailure)
{
    // The && ends here when the file could not be read or no folder was found; no line is printed
    // then, even with sayFailure, as loadUserSettings() has told why.
    return userFileWritable && saveSettings(settingsPath(), gSettings, sayFailure);
}
