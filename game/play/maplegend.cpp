// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/maplegend.h"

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
constexpr float kLine = 14.0f, kMargin = 6.0f, kSwatch = 8.0f, kGap = 4.0f;

}  // namespace

GMapLegend::GMapLegend(float mapWidth)
{
    constexpr int lines = static_cast<int>(sizeof kEntries / sizeof kEntries[0]);
    width = mapWidth;
    height = lines * kLine + 2.0f * kMargin - (kLine - kSwatch);
    position = glm::vec3(0.0f, -height - kGap, 0.0f);
    color = kDarkBacking;
    pickable = 0;
    for (int i = 0; i < lines; ++i) {
        const float y = height - kMargin - kSwatch - static_cast<float>(i) * kLine;
        auto swatch = std::make_unique<GForm>();
        swatch->position = glm::vec3(kMargin, y, 0.0f);
        swatch->width = swatch->height = kSwatch;
        swatch->color = kEntries[i].colour;
        swatch->pickable = 0;
        auto text = std::make_unique<GText>(0);
        text->setText(kEntries[i].caption);
        text->position = glm::vec3(kMargin + kSwatch + kGap, y, 0.0f);
        text->pickable = 0;
        for (auto* e : {static_cast<GElement*>(swatch.get()), static_cast<GElement*>(text.get())}) {
            e->parent = this;
            children.push_back(e);
        }
        owned.push_back(std::move(swatch));
        owned.push_back(std::move(text));
    }
}
