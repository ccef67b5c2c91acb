// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/maplegend.h"

#include <algorithm>
#include <cmath>

#include "game/play/ghostview.h"
#include "game/play/levelmap.h"
#include "game/racing/racecolours.h"
#include "gui/widgets/text.h"

namespace {

struct Entry {
    const char* caption;
    std::vector<glm::u8vec4> colours;  // side by side: more than one when the map draws that kind in several
};

glm::vec4 floats(const glm::u8vec4& c)
{
    return glm::vec4(c) / 255.0f;
}

// Each kind the map draws, in the colours it draws it with.
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> list = [] {
        std::vector<glm::u8vec4> others;
        for (int number = 1; number <= 4; ++number)
            others.push_back(GLevelMap::dotColour(raceColour(number)));
        return std::vector<Entry>{
            {"YOU", {GLevelMap::kPlayerColour}},
            {"GOAL: THE PYRAMID, ABOVE 60", {GLevelMap::kGoalColour}},
            {"TOWERS", {GLevelMap::kTowerColour}},
            {"BOX", {GLevelMap::kBoxColour}},
            {"OTHER PLAYERS", others},
            {"YOUR GHOST", {GLevelMap::dotColour(GhostView::kTints[GhostView::kPlayers])}},
            {"AUTOPILOT GHOST", {GLevelMap::dotColour(GhostView::kTints[GhostView::kAutopilots])}},
            {"RECORDS GHOST", {GLevelMap::dotColour(GhostView::kTints[GhostView::kBoards])}},
        };
    }();
    return list;
}
// In the captions' font pixels.
constexpr float kLine = 14.0f, kMargin = 6.0f, kSwatch = 8.0f, kGap = 4.0f, kFrame = 1.0f;

}  // namespace

GMapLegend::GMapLegend()
{
    color = kDarkBacking;
    pickable = 0;
    const auto add = [this](std::unique_ptr<GElement> e) {
        e->parent = this;
        e->pickable = 0;
        children.push_back(e.get());
        owned.push_back(std::move(e));
    };
    const auto form = [](const glm::vec4& colour) {
        auto f = std::make_unique<GForm>();
        f->color = colour;
        return f;
    };
    for (const Entry& entry : entries()) {
        // Framed in the map's high ground, as the marks lie on the map: a
        // dark mark (the box) then shows on the dark backing too.
        auto frame = form(floats(GLevelMap::kHighGroundColour));
        frames.push_back(frame.get());
        add(std::move(frame));
        swatches.emplace_back();
        for (const glm::u8vec4& colour : entry.colours) {
            auto stripe = form(floats(colour));
            swatches.back().push_back(stripe.get());
            add(std::move(stripe));
        }
        auto text = std::make_unique<GText>(0);
        text->setText(entry.caption);
        texts.push_back(text.get());
        add(std::move(text));
    }
}

float GMapLegend::widthUnder(float mapWidth)
{
    // The captions' font pixel, as drawn: the whole layout follows it.
    GText probe(0);
    const float px = probe.drawnScale();
    float widest = 0.0f;
    for (const Entry& entry : entries()) {
        probe.setText(entry.caption);
        probe.layoutGlyphs(false);
        widest = std::max(widest, probe.width - px);  // the last advance leaves a spare column
    }
    return std::max(mapWidth, (2.0f * kMargin + kSwatch + kGap) * px + widest);
}

void GMapLegend::arrange(float mapWidth)
{
    // The captions' font pixel, as drawn: the whole layout follows it.
    const float px = texts.front()->drawnScale();
    for (GText* t : texts)
        t->layoutGlyphs(false);
    const float lines = static_cast<float>(texts.size());
    width = widthUnder(mapWidth);
    height = (lines * kLine + 2.0f * kMargin - (kLine - kSwatch)) * px;
    position = glm::vec3(mapWidth - width, -height - kGap * px, 0.0f);
    for (size_t i = 0; i < texts.size(); ++i) {
        const float y = height - (kMargin + kSwatch + static_cast<float>(i) * kLine) * px;
        frames[i]->position = glm::vec3((kMargin - kFrame) * px, y - kFrame * px, 0.0f);
        frames[i]->width = frames[i]->height = (kSwatch + 2.0f * kFrame) * px;
        const std::vector<GForm*>& stripes = swatches[i];
        // Whole pixels each: the stripes share the swatch's width.
        const float stripe = std::floor(kSwatch * px / static_cast<float>(stripes.size()));
        for (size_t k = 0; k < stripes.size(); ++k) {
            const bool last = k + 1 == stripes.size();
            const float x = kMargin * px + stripe * static_cast<float>(k);
            stripes[k]->position = glm::vec3(x, y, 0.0f);
            stripes[k]->width = last ? kMargin * px + kSwatch * px - x : stripe;
            stripes[k]->height = kSwatch * px;
        }
        texts[i]->position = glm::vec3((kMargin + kSwatch + kGap) * px, y, 0.0f);
    }
}
