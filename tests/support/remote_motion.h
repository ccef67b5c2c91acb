// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How smoothly another player is seen to move: a player walks at a steady
// speed, the host relays it 20 times a second in PLAYERS, each place stamped
// with the step the host's run of it has reached, the pictures cross a lossy
// path, and a game takes them as a racing game does (the newest a frame,
// none older than the newest) and
// draws 60 frames a second, all on a simulated clock. Drawn the game's way
// (RaceOthers), or the way it once was: from the picture before to the
// newest over the time they arrived apart.
#include <cstdint>

#include "support/lossy_link.h"

enum class Drawing {
    OnArrival,  // the former way, kept to measure against
    Stamped,    // RaceOthers
};

struct MotionFigures {
    int frames = 0;            // drawn and measured
    double still = 0.0;        // the share of frames it stood (moved under a tenth of its step)
    double largestStep = 0.0;  // the largest move in one frame, over the mean move
    double guessed = 0.0;      // the share of frames drawn past the newest state
    double meanLag = 0.0;      // seconds the drawn player is behind the walker, on average
    double largestLag = 0.0;
};

constexpr double kWalkSpeed = 6.0;  // units a second, about a player's

// `path` is the host's to the game watching. The walker's own states reach
// the host over `uplink`, 20 a second, and the host relays the newest it
// has: a perfect uplink (the default) is a host relaying where the walker
// truly is at each stamp.
MotionFigures watchWalker(const LossyPath& path, uint64_t seed, Drawing drawing, double seconds = 60.0,
                          const LossyPath& uplink = LossyPath());
