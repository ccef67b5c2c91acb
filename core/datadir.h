#pragma once
// The game reads its data files from the working directory. When that holds
// none of them (started from the repository, the build folder, or installed),
// it moves into its own data directory first.
#include <string>
#include <vector>

const std::vector<std::string>& dataFileNames();

// Whether dir holds at least one of the game's data files.
bool holdsDataFiles(const std::string& dir);

// Leaves the working directory alone when it holds any data file (so a missing
// one still gets its own error); otherwise changes into the first candidate that
// holds some. Returns the directory now in use.
std::string enterDataDirectory(const std::vector<std::string>& candidates);

// Where an installed or freshly built game keeps its data, most specific first.
std::vector<std::string> defaultDataCandidates();
