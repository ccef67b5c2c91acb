// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/racecolours.h"

namespace {

struct Rgb {
    float r, g, b;
};

constexpr Rgb bytes(int r, int g, int b)
{
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

// The first seven are the colours races have always shown, so a player's
// capsule keeps its colour. The rest were picked one by one as the colour
// farthest from all before it, among bright, saturated ones that keep clear
// of the sky, of the terrain's and pyramid's yellows as lit, and of the map's
// orange pyramid and red player: the earlier numbers, the more often seen,
// are the easiest to tell apart.
constexpr Rgb kTable[kRaceColours] = {
    {1.0f, 0.0f, 1.0f},    // magenta
    {0.0f, 1.0f, 1.0f},    // cyan
    {1.0f, 1.0f, 1.0f},    // white
    {0.55f, 0.0f, 1.0f},   // violet
    {0.0f, 0.8f, 0.0f},    // green
    {0.0f, 0.0f, 1.0f},    // blue
    {1.0f, 0.47f, 0.7f},   // pink
    bytes(96, 224, 128),   bytes(192, 0, 96),    bytes(96, 128, 224),  bytes(255, 96, 64),
    bytes(96, 255, 0),     bytes(0, 96, 192),    bytes(0, 255, 96),    bytes(192, 96, 255),
    bytes(96, 224, 255),   bytes(32, 192, 192),  bytes(64, 32, 192),   bytes(255, 32, 160),
    bytes(160, 64, 192),   bytes(32, 192, 64),   bytes(32, 64, 255),   bytes(192, 0, 192),
    bytes(192, 64, 128),   bytes(255, 64, 224),  bytes(0, 192, 128),   bytes(32, 255, 160),
    bytes(64, 255, 64),    bytes(96, 255, 192),  bytes(128, 64, 255),  bytes(0, 32, 192),
    bytes(64, 0, 255),
};

}  // namespace

glm::vec4 raceColour(int number)
{
    const int i = ((number - 1) % kRaceColours + kRaceColours) % kRaceColours;
    const Rgb& c = kTable[i];
    return glm::vec4(c.r, c.g, c.b, 1.0f);
}
