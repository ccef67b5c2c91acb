// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/uiscale.h"

#include <algorithm>
#include <cmath>

namespace {

// A product meant to be whole may come out a hair below it.
constexpr float kSlack = 1e-3f;

}  // namespace

float uiScaleFor(int windowWidth, int windowHeight)
{
    const float fits = std::min(static_cast<float>(windowWidth) / kUiMinWidth,
                                static_cast<float>(windowHeight) / kUiMinHeight);
    return std::max(1.0f, std::floor(2.0f * fits + kSlack)) / 2.0f;
}

float drawnTextScale(float scale, float uiScale)
{
    if (!(uiScale > 0.0f))
        return scale;
    return std::max(1.0f, std::floor(scale * uiScale + kSlack)) / uiScale;
}

float snapToPixel(float units, float scale)
{
    return std::floor(units * scale + 0.5f + kSlack);
}
