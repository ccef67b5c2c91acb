// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Personal best times per level seed, kept in the player's data folder as
// "SEED = SECONDS" lines (records.ini). A line counts only as far as the
// player's ghost of the seed replays to it (game/files/provenghosts.h).
#include <map>
#include <optional>
#include <string>

constexpr size_t kMaxRecordsBytes = 1024 * 1024;

struct WinResult {
    double best = 0.0;     // the best time for the seed, this win included
    bool newBest = false;  // this win set it
    bool known = true;     // false: no records to compare with (no folder, or a file that cannot be read)
    bool saved = true;     // false: a time to keep that the file does not hold (not known, or not written)
};

// $XDG_DATA_HOME/quorrel/records.ini (~/.local/share/... when unset), or empty.
std::string recordsPath();

// The file's records. A missing file has none. A line that cannot be used is
// named on standard output (the first ten, then how many more) and skipped;
// of a seed given twice the faster time is kept. A file that cannot be read
// as a small regular file is said in one line and sets *readable to false.
std::map<unsigned, double> loadRecords(const std::string& path, bool* readable = nullptr);
bool saveRecords(const std::string& path, const std::map<unsigned, double>& records);

// A win on a seed after so many seconds of game time, against the best so
// far (a run that replays to it, game/files/provenghosts.h; none yet:
// nullopt): the time kept as the seed's line when it is the best, over
// whatever the file said of the seed, which proves nothing. The file is read
// afresh, and never written over when it could not be read.
WinResult noteWin(const std::string& path, unsigned seed, double seconds, std::optional<double> bestSoFar);
