// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/hudtext.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

std::string clockText(double seconds)
{
    if (!(seconds > 0.0))
        seconds = 0.0;
    // The margin keeps a time given as a decimal (7.3 is 7.2999...) on its
    // own tenth; it is far below anything a step can add.
    const long long tenths = static_cast<long long>(std::floor(seconds * 10.0 + 1e-6));
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

std::string splitText(double difference)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", difference);
    return text;
}

glm::vec4 splitColour(double difference)
{
    return splitText(difference)[0] == '-' ? glm::vec4(0.3f, 1.0f, 0.3f, 1.0f) : glm::vec4(1.0f, 0.3f, 0.3f, 1.0f);
}

std::string heightText(float height)
{
    return "HEIGHT " + std::to_string(std::max(0, static_cast<int>(std::floor(height)))) + " / 60";
}

std::string winTimeText(unsigned seed, double seconds, const WinResult& result)
{
    std::string line = "SEED " + std::to_string(seed) + "  TIME " + clockText(seconds);
    if (result.known)
        line += result.newBest ? "  NEW BEST" : "  BEST " + clockText(result.best);
    return line;
}
