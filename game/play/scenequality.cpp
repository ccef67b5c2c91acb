// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/scenequality.h"

#include "game/files/settings.h"
#include "gui/handler.h"

void SceneQuality::apply(GHandler& h) const
{
    h.sceneSamples = gSettings.antialiasing;
    h.sceneScalePercent = gSettings.renderScale == kAutoRenderScale ? controller.scale() : gSettings.renderScale;
}
