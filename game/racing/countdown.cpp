// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/countdown.h"

#include <algorithm>
#include <cmath>

#include "game/play/seedcaption.h"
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
    centreIn(gHandler.overlayBox.width, gHandler.overlayBox.height);
}

void GCountdown::notify(int code, GElement* sender)
{
    GText::notify(code, sender);
    if (code == kNotifyLayout && sender)
        centreIn(sender->width, sender->height);
}

void GCountdown::centreIn(float screenWidth, float screenHeight)
{
    // Between the seed's caption under the HUD's top lines and as far from
    // the bottom (in a race both show as the level starts): 8 font pixels
    // and a margin of 2 each side, 12 times the scale, at most.
    const float room = screenHeight - 2.0f * (SeedCaption::kRow + kClearOfTheCaption);
    scale = std::clamp(std::floor(room / 12.0f), 1.0f, kScale);
    layoutGlyphs(false);
    // The ink's width is the text's less the last advance's spare column.
    const float s = drawnScale(), ink = width > 0.0f ? width - s : 0.0f;
    position = glm::vec3(std::floor((screenWidth - ink) / 2.0f), std::floor((screenHeight - 8.0f * s) / 2.0f), 0.0f);
}
