// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/countdown.h"

#include <cmath>

#include "gui/handler.h"

namespace {

const glm::vec4 kDigitColour(1.0f, 1.0f, 1.0f, 1.0f);
const glm::vec4 kGoColour(0.3f, 1.0f, 0.3f, 1.0f);

}  // namespace

std::string countdownText(double secondsToGo)
{
    if (secondsToGo > 0.0 && secondsToGo <= 3.0)
        return std::to_string(static_cast<int>(std::ceil(secondsToGo)));
    if (secondsToGo <= 0.0 && secondsToGo > -1.0)
        return "GO";
    return "";  // NaN fails every comparison and lands here too
}

GCountdown::GCountdown() : GText(0)
{
    scale = kScale;
    backing = kDarkBacking;
    pickable = 0;
    visible = false;
}

void GCountdown::show(double secondsToGo)
{
    const std::string text = countdownText(secondsToGo);
    visible = !text.empty();
    if (text == getText())
        return;  // the same text: no new layout
    setText(text);
    color = text == "GO" ? kGoColour : kDigitColour;
    layoutGlyphs(false);
    centreIn(gHandler.width, gHandler.height);
}

void GCountdown::notify(int code, GElement* sender)
{
    GText::notify(code, sender);
    if (code == kNotifyLayout && sender)
        centreIn(sender->width, sender->height);
}

void GCountdown::centreIn(float screenWidth, float screenHeight)
{
    // The ink's width is the text's less the last advance's spare column.
    const float ink = width > 0.0f ? width - scale : 0.0f;
    position = glm::vec3(std::floor((screenWidth - ink) / 2.0f), std::floor((screenHeight - 8.0f * scale) / 2.0f), 0.0f);
}
