// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The level's seed, shown for the first seconds of play and then gone: a fade
// holding one caption under the HUD's column of time, best and split, clear
// of the map's column. The handler destroys it when its frames are used up;
// the level drops it sooner when play ends first.
#include <memory>
#include <string>

#include "gui/widgets/banner.h"
#include "gui/widgets/effects.h"

class GamePlaying;

class SeedCaption : public GFade {
public:
    static constexpr int kFrames = 240;
    static constexpr float kRow = 150.0f;  // its baseline, in units below the window's top

    SeedCaption(GamePlaying* owner, const std::string& text);
    ~SeedCaption() override;
    // Its caption lays out on the screen (not in this element's own box).
    void notify(int code, GElement* sender) override;

    GamePlaying* owner;  // told when the caption goes; null once it let go
    std::unique_ptr<GBanner> caption;
};
