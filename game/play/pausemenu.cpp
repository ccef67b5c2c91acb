// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/pausemenu.h"

#include <cmath>

#include "core/game.h"
#include "game/screens/screenlayout.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/centred.h"
#include "gui/widgets/text.h"

namespace {

const glm::vec4 kVeil(0.0f, 0.0f, 0.0f, 0.55f);
// In the screens' 1000 x 500 design box: the caption, then a button every 50
// down from RESUME, as wide as the title's.
constexpr float kCaptionY = 380.0f, kFirstButtonY = 300.0f, kButtonStep = 50.0f;
constexpr float kButtonX = 250.0f, kButtonWidth = 500.0f, kButtonHeight = 25.0f;

}  // namespace

PauseMenu::PauseMenu(GameState& screen, ButtonHook* hook, bool racing) : racing(racing)
{
    // The veil over the whole window, under the menu; it takes no clicks.
    auto* veil = new GForm();
    veil->color = kVeil;
    veil->relX = veil->relY = 0.0f;
    veil->relWidth = veil->relHeight = 1.0f;
    veil->pickable = 0;
    screen.addElement(veil, 3, true);
    parts.push_back(veil);

    auto* centre = new GCentred(kScreenDesignWidth, kScreenDesignHeight);
    auto* title = new GText(0);
    title->setText(caption());
    title->scale = racing ? 3.0f : 6.0f;
    title->layoutGlyphs(false);
    title->position = glm::vec3(std::floor((kScreenDesignWidth - title->width) / 2.0f), kCaptionY, 0.0f);
    title->color = racing ? glm::vec4(1.0f, 0.85f, 0.3f, 1.0f) : glm::vec4(1.0f);
    title->backing = kDarkBacking;
    title->pickable = 0;
    screen.addElement(title, 3, true);
    centre->add(title);
    parts.push_back(title);

    struct Row {
        const char* caption;
        glm::vec3 colour;
        int id;
    };
    const Row rows[] = {
        {"RESUME", {0.0f, 1.0f, 0.0f}, kResumeId},
        {"RESTART", {1.0f, 0.5f, 0.0f}, kRestartId},
        {"OPTIONS", {0.0f, 0.5f, 1.0f}, kOptionsId},
        {"TITLE", {1.0f, 0.0f, 0.0f}, kTitleId},
    };
    float y = kFirstButtonY;
    for (const Row& row : rows) {
        if (racing && row.id == kRestartId)
            continue;
        GButton* b = makeButtonAt(kButtonX, y, kButtonWidth, kButtonHeight, row.caption, row.colour.r,
                                  row.colour.g, row.colour.b, hook, row.id);
        screen.addElement(b, 3, true);
        centre->add(b);
        parts.push_back(b);
        buttons.push_back(b);
        y -= kButtonStep;
    }
    screen.addElement(centre, 3, true);
    parts.push_back(centre);
    // Laid out now: the screen is already shown, and the next layout notice
    // comes only when the window changes size.
    veil->notify(kNotifyLayout, &gHandler.overlayBox);
    centre->notify(kNotifyLayout, &gHandler.overlayBox);
    show(false);
}

const char* PauseMenu::caption() const
{
    return racing ? "THE RACE GOES ON" : "PAUSED";
}

void PauseMenu::show(bool shown)
{
    open = shown;
    for (GElement* e : parts)
        e->visible = shown;
}

GButton* PauseMenu::button(int id) const
{
    for (GButton* b : buttons)
        if (b->id == id)
            return b;
    return nullptr;
}
