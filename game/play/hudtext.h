// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words and colours of the level's HUD, apart from the elements that
// show them: the running time, and a split against the best run.
#include <string>

#include <glm/glm.hpp>

// "M:SS.T": minutes (as many digits as they take), seconds, tenths. The
// tenths are cut, never rounded, so the clock never shows a moment not yet
// reached. Below zero, or not a number: "0:00.0".
std::string clockText(double seconds);

// A split against the best run at the same height, one decimal and its sign
// always: "-1.4" ahead of it, "+0.8" behind.
std::string splitText(double difference);
// Green ahead of the best run, red level with or behind it (as the sign reads).
glm::vec4 splitColour(double difference);
