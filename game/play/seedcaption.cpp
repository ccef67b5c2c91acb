// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/seedcaption.h"

#include "game/play/game.h"
#include "game/play/levelmap.h"
#include "gui/handler.h"

SeedCaption::SeedCaption(GamePlaying* owner, const std::string& text) : owner(owner), caption(new GBanner(3.0f))
{
    framesLeft = kFrames;
    caption->setText(text);
    caption->color = glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
    caption->backing = kDarkBacking;
    caption->anchor = glm::vec2(0.5f, 1.0f);
    caption->shift = glm::vec2(0.0f, -kRow);
    // Centred, it keeps as far from either edge as the map's column.
    caption->room = [](float screenWidth) { return screenWidth - 2.0f * GLevelMap::column(); };
    // Placed at once against the overlay box, so that it has its position before any layout notice
    // comes.
    caption->place(gHandler.overlayBox);
    caption->parent = this;
    children.push_back(caption.get());
}

SeedCaption::~SeedCaption()
{
    // The level's pointer is cleared so that it never outlives the caption; a null owner has let
    // go already and is left alone.
    if (owner)
        owner->seedCaption = nullptr;
}

void SeedCaption::notify(int code, GElement* sender)
{
    // The sender is the box to lay out in. Without one, or for any other code, the notice is the
    // fade's to handle.
    if (code == kNotifyLayout && sender)
        caption->place(*sender);
    else
        GFade::notify(code, sender);
}
