// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the game reads its data files (shaders, font, models, music), and the
// move into that folder: the game opens them by their bare names.
//
// In order:
//  1. QUORREL_DATA, when set: that folder and no other.
//  2. An installed game (its data folder at the installed place beside its
//     programs): that folder, whatever the working directory holds, so a file
//     of the same name in $HOME (where launchers start games) changes nothing.
//  3. A build tree: the working directory when it holds any of the data files
//     (run from a data folder; a missing one then gets its own error), else the
//     build folder's data link to the sources' data.
#include <string>
#include <vector>

const std::vector<std::string>& dataFileNames();

// Whether dir holds at least one of the game's data files.
bool holdsDataFiles(const std::string& dir);

struct DataPlaces {
    std::string chosen;     // QUORREL_DATA, or empty
    std::string installed;  // the installed data folder beside the program, or empty
    std::vector<std::string> buildTree;  // where a build tree's data may be, in order
};

// The places of this program: from QUORREL_DATA and where the running program lies.
DataPlaces defaultDataPlaces();

// The folder to read the data from ("." for the working directory), by the order above.
std::string chooseDataDirectory(const DataPlaces& places);

// Changes into the chosen folder. On failure (QUORREL_DATA names no folder
// that can be entered) says why in one line on standard error and returns false.
bool enterDataDirectory(const DataPlaces& places);
