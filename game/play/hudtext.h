// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words and colours of the level's HUD, apart from the elements that
// show them: the running time, a split against the best run, the height and
// the win's time line.
#include <string>

#include <glm/glm.hpp>

#include "game/files/records.h"

// "M:SS.T": minutes (as many digits as they take), seconds, tenths. The
// tenths are cut, never rounded, so the clock never shows a moment not yet
// reached. Below zero, or not a number: "0:00.0".
std::string clockText(double seconds);

// A split against the best run at the same height, one decimal and its sign
// always: "-1.4" ahead of it, "+0.8" behind.
std::string splitText(double difference);
// Green ahead of the best run, red level with or behind it (as the sign reads).
glm::vec4 splitColour(double difference);

// "HEIGHT H / 60": whole units, cut, never below 0.
std::string heightText(float height);

// The line under the win text, every time on the clock's "M:SS.T": the seed
// and the win's time, then NEW BEST, or the best so far, or nothing when no
// records are known.
std::string winTimeText(unsigned seed, double seconds, const WinResult& result);
