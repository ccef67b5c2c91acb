// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/files/records.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include "core/userdirs.h"
#include "game/files/textfile.h"

namespace {

// Reads and writes the best times per seed as a small text file, and settles whether a win becomes
// a new line in it. loadRecords() turns the text into a map through trim(), parseSeed() and
// parseSeconds(), and reports lines it could not use. noteWin() loads that map afresh, compares
// the win with the best its caller hands in rather than with the file's line, changes one entry
// and has saveRecords() write the whole map back. A file that could not be read ends noteWin()
// before the save.
constexpr double kLongestTime = 1e7;  // seconds: longer is no time a level took
constexpr size_t kNamedLines = 10;

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Ten digits at most always fit the 64-bit value, so 4294967296 is caught by the range test rather
// than wrapping to 0. Leading zeros pass: "007" and "7" are the same seed.
bool parseSeed(const std::string& text, unsigned& seed)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (v > 0xffffffffull)
        return false;
    seed = static_cast<unsigned>(v);
    return true;
}

// strtod also accepts "inf" and "nan" and stops at the first character it cannot use; the finite
// test and the end test turn those away, so "42.3s" fails. seconds may be changed even when the
// result is false.
bool parseSeconds(const std::string& text, double& seconds)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    seconds = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(seconds) && seconds > 0.0 &&
           seconds <= kLongestTime;
}

std::string timeText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

}  // namespace

std::string recordsPath()
{
    const std::string folder = dataFolder();
    return folder.empty() ? "" : folder + "/records.ini";
}

std::map<unsigned, double> loadRecords(const std::string& path, bool* readable)
{
    std::map<unsigned, double> records;
    if (readable)
        *readable = true;
    std::string text, why;
    if (!readSmallTextFile(path, kMaxRecordsBytes, text, why)) {
        if (readable)
            *readable = false;
        std::cout << "Records file \"" << path << "\" " << why << ": no best times are shown or kept" << std::endl;
        return records;
    }
    std::vector<std::string> complaints;
    std::istringstream in(text);
    std::string line;
    // The count moves on for blank and comment lines too, so the number matches what an editor
    // shows.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        const size_t eq = t.find('=');
        unsigned seed = 0;
        double seconds = 0.0;
        // The test for '=' has to come first: without it npos + 1 would wrap to 0, and a bare "42"
        // would read as seed 42 with 42 seconds.
        if (eq == std::string::npos || !parseSeed(trim(t.substr(0, eq)), seed) ||
            !parseSeconds(trim(t.substr(eq + 1)), seconds)) {
            complaints.push_back("line " + std::to_string(number) +
                                 ": not \"SEED = SECONDS\" (a seed from 0 to 4294967295, a time above 0); skipped");
            continue;
        }
        const auto found = records.find(seed);
        if (found != records.end()) {
            complaints.push_back("line " + std::to_string(number) + ": seed " + std::to_string(seed) +
                                 " again; the faster time is kept");
            found->second = std::min(found->second, seconds);
        } else {
            records[seed] = seconds;
        }
    }
    for (size_t i = 0; i < complaints.size() && i < kNamedLines; ++i)
        std::cout << "Records file \"" << path << "\", " << complaints[i] << std::endl;
    if (complaints.size() > kNamedLines)
        std::cout << "Records file \"" << path << "\": " << complaints.size() - kNamedLines
                  << " more lines that cannot be used, skipped" << std::endl;
    return records;
}

// Only the map goes out, in order of seed: comments and skipped lines of the old file are not in
// the new one.
bool saveRecords(const std::string& path, const std::map<unsigned, double>& records)
{
    std::string text;
    for (const auto& [seed, seconds] : records)
        text += std::to_string(seed) + " = " + timeText(seconds) + "\n";
    const bool ok = !path.empty() && writeFileAtomically(path, text);
    if (!ok)
        std::cout << "Best time not kept: cannot write \"" << path << "\"" << std::endl;
    return ok;
}

WinResult noteWin(const std::string& path, unsigned seed, double seconds, std::optional<double> bestSoFar)
{
    WinResult result{seconds, true};
    if (path.empty()) {
        std::cout << "Best times are not kept: neither XDG_DATA_HOME nor HOME names a folder for them" << std::endl;
        return WinResult{seconds, false, false, false};
    }
    bool readable = true;
    std::map<unsigned, double> records = loadRecords(path, &readable);
    if (!readable)
        return WinResult{seconds, false, false, false};
    // Times are kept as they are shown and printed: to a tenth, as "%.1f" rounds.
    const double shown = std::strtod(timeText(seconds).c_str(), nullptr);
    // A win of 42.26 s is shown as 42.3, so it does not beat a best of 42.3.
    if (bestSoFar && *bestSoFar <= shown)
        return WinResult{*bestSoFar, false};
    records[seed] = shown;
    result.saved = saveRecords(path, records);
    return result;
}
