// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/resultsboard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "gui/handler.h"
#include "gui/uiscale.h"
#include "race/protocol.h"

namespace {

// In font pixels, times the lines' scale.
constexpr float kPitch = 11.0f;   // a line's 8 rows and 3 between lines
constexpr float kMargin = 6.0f;   // the panel past its lines
constexpr float kRoom = 0.9f;     // of the screen the panel may take
const glm::vec4 kPanelColour(0.0f, 0.0f, 0.0f, 0.7f);

float panelHeight(size_t lines, float scale)
{
    // The last line has no gap below it, hence the 3 taken off: two lines at scale 1 need 22 - 3 +
    // 12 = 31.
    return lines == 0 ? 0.0f : (static_cast<float>(lines) * kPitch - 3.0f + 2.0f * kMargin) * scale;
}

}  // namespace

std::string resultText(const RaceResult& result)
{
    char time[32] = "DNF";
    if (result.seconds == static_cast<double>(race::kLaggedOut))
        std::snprintf(time, sizeof time, "LAGGED OUT");
    if (std::isfinite(result.seconds) && result.seconds >= 0.0)
        std::snprintf(time, sizeof time, "%.1f s", result.seconds);
    return std::to_string(result.place) + ". " + result.name + " " + time;
}

GResultsBoard::GResultsBoard()
{
    color = kPanelColour;
    pickable = 0;
}

void GResultsBoard::setResults(const std::vector<RaceResult>& given)
{
    results.assign(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(given.size(), kMaxLines)));
    layOutIn(gHandler.overlayBox.width, gHandler.overlayBox.height);
}

void GResultsBoard::notify(int code, GElement* sender)
{
    GForm::notify(code, sender);
    // The sender's size is taken as the screen's.
    if (code == kNotifyLayout && sender)
        layOutIn(sender->width, sender->height);
}

void GResultsBoard::layOutIn(float screenWidth, float screenHeight)
{
    shown.clear();  // each leaves the children as it goes
    // The widest line's ink at scale 1 (its last advance leaves a spare column).
    float widest = 0.0f;
    for (const RaceResult& r : results) {
        GText probe(0);
        probe.setText(resultText(r));
        probe.layoutGlyphs(false);
        widest = std::max(widest, probe.width / probe.drawnScale() - 1.0f);  // in font pixels
    }
    // The largest scale that fits, as the lines are drawn: whole window
    // pixels a font pixel.
    const float roomWidth = kRoom * screenWidth, roomHeight = kRoom * screenHeight;
    float wanted = kMaxScale, scale = drawnTextScale(wanted, gHandler.uiScale);
    while (wanted > 1.0f && (panelHeight(results.size(), scale) > roomHeight ||
                             (widest + 2.0f * kMargin) * scale > roomWidth)) {
        wanted -= 1.0f;
        scale = drawnTextScale(wanted, gHandler.uiScale);
    }
    size_t count = results.size();
    while (count > 0 && panelHeight(count, scale) > roomHeight)
        --count;

    width = count == 0 ? 0.0f : (widest + 2.0f * kMargin) * scale;
    height = panelHeight(count, scale);
    for (size_t i = 0; i < count; ++i) {
        auto line = std::make_unique<GText>(0);
        line->setText(resultText(results[i]));
        line->scale = wanted;
        line->color = results[i].colour;
        line->pickable = 0;
        line->position = glm::vec3(kMargin * scale, height - (kMargin + 8.0f + kPitch * static_cast<float>(i)) * scale, 0.0f);
        line->parent = this;
        children.push_back(line.get());
        shown.push_back(std::move(line));
    }
    position = glm::vec3(std::floor((screenWidth - width) / 2.0f), std::floor((screenHeight - height) / 2.0f), 0.0f);
}
