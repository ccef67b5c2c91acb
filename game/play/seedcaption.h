// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The level's seed, shown for the first seconds of play and then gone: a fade
// holding one caption. The handler destroys it when its frames are used up;
// the level drops it sooner when play ends first.
#include <memory>
#include <string>

#include "gui/widgets/effects.h"
#include "gui/widgets/text.h"

class GamePlaying;

class SeedCaption : public GFade {
public:
    static constexpr int kFrames = 240;

    SeedCaption(GamePlaying* owner, const std::string& text);
    ~SeedCaption() override;

    GamePlaying* owner;  // told when the caption goes; null once it let go
    std::unique_ptr<GText> caption;
};
