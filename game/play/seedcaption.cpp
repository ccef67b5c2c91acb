// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/seedcaption.h"

#include "game/play/game.h"
#include "gui/handler.h"

SeedCaption::SeedCaption(GamePlaying* owner, const std::string& text) : owner(owner), caption(new GText(0))
{
    framesLeft = kFrames;
    caption->setText(text);
    caption->scale = 3.0f;
    caption->color = glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
    caption->backing = kDarkBacking;
    caption->layoutGlyphs(false);
    // Under the HUD's column of time, best and split.
    caption->position = glm::vec3(gHandler.width / 2.0f - caption->width / 2.0f, gHandler.height - 150.0f, 0.0f);
    caption->parent = this;
    children.push_back(caption.get());
}

SeedCaption::~SeedCaption()
{
    if (owner)
        owner->seedCaption = nullptr;
}
