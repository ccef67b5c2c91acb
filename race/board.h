// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines every game prints about a round's wins and its board: the host
// from its rounds, a joiner from the host's ROUND and roster. Both build them
// here, so that a win or a board reads the same, byte for byte, everywhere.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "race/protocol.h"
#include "race/rounds.h"

namespace race {

// Best first: winners by time (equal times share a place, in order of
// number), then everyone else (DNF, place 0) in order of number.
std::vector<BoardLine> boardOf(const std::vector<RoundEntry>& players, const std::function<std::string(int)>& nameOf);
// "round R results: 1. NAME 12.3 s; 2. NAME DNF"
std::string resultsLine(uint32_t round, const std::vector<BoardLine>& board);
// "player N (NAME) won after 12.3 s"
std::string wonLine(int number, const std::string& name, float time);

}  // namespace race
