// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/maplegend.h"

#include <algorithm>

#include "gui/widgets/text.h"

namespace {

struct Entry {
    const char* caption;
    glm::vec4 colour;
};

// The colours the map marks with.
const Entry kEntries[] = {
    {"YOU", {1.0f, 0.0f, 0.0f, 1.0f}},
    {"GOAL: THE PYRAMID, ABOVE 60", {1.0f, 160.0f / 255.0f, 0.0f, 1.0f}},
    {"TOWERS", {200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f}},
    {"BOX", {90.0f / 255.0f, 90.0f / 255.0f, 90.0f / 255.0f, 1.0f}},
    {"OTHER PLAYERS, GHOSTS", {0.55f, 0.75f, 1.0f, 1.0f}},
};
// In the captions' font pixels.
constexpr float kLine = 14.0f, kMargin = 6.0f, kSwatch = 8.0f, kGap = 4.0f;

}  // namespace

GMapLegend::GMapLegend()
{
    color = kDarkBacking;
    pickable = 0;
    for (const Entry& entry : kEntries) {
        auto swatch = std::make_unique<GForm>();
        swatch->color = entry.colour;
        swatch->pickable = 0;
        auto text = std::make_unique<GText>(0);
        text->setText(entry.caption);
        text->pickable = 0;
        swatches.push_back(swatch.get());
        texts.push_back(text.get());
        for (auto* e : {static_cast<GElement*>(swatch.get()), static_cast<GElement*>(text.get())}) {
            e->parent = this;
            children.push_back(e);
        }
        owned.push_back(std::move(swatch));
        owned.push_back(std::move(text));
    }
}

float GMapLegend::widthUnder(float mapWidth)
{
    // The captions' font pixel, as drawn: the whole layout follows it.
    GText probe(0);
    const float px = probe.drawnScale();
    float widest = 0.0f;
    for (const Entry& entry : kEntries) {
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
        swatches[i]->position = glm::vec3(kMargin * px, y, 0.0f);
        swatches[i]->width = swatches[i]->height = kSwatch * px;
        texts[i]->position = glm::vec3((kMargin + kSwatch + kGap) * px, y, 0.0f);
    }
}
