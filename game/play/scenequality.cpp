// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/scenequality.h"

#include "core/renderer.h"
#include "game/files/settings.h"
#include "gui/handler.h"

std::string chooseAntialiasingByRenderer(Settings& s, const std::string& renderer)
{
    // A choice already made stands, and the empty line tells the caller there is nothing to
    // report.
    if (s.antialiasingChosen)
        return "";
    const bool software = isSoftwareRenderer(renderer);
    s.antialiasing = software ? 0 : 4;
    s.antialiasingChosen = true;
    // A name the driver gave is quoted in the line; an empty one reads as unknown, without quotes.
    const std::string name = renderer.empty() ? "unknown" : "\"" + renderer + "\"";
    if (software)
        return "The renderer " + name +
               " draws in software: ANTIALIASING starts OFF for speed (OPTIONS can turn it on)";
    return "The renderer " + name + " is not a software one: ANTIALIASING starts at 4X";
}

std::vector<int> offeredAntialiasing(const std::function<int(int)>& given)
{
    std::vector<int> offered;
    // A count stays only if the driver gives exactly that many: one that answers 4 to both
    // requests passes 4, fails 2, and the list ends as 4, 0.
    for (int samples : {4, 2})
        if (given(samples) == samples)
            offered.push_back(samples);
    offered.push_back(0);
    return offered;
}

void SceneQuality::apply(GHandler& h) const
{
    h.sceneSamples = gSettings.antialiasing;
    // A fixed setting goes through as it is; only AUTO asks the controller, for 100, 75 or 50.
    h.sceneScalePercent = gSettings.renderScale == kAutoRenderScale ? controller.scale() : gSettings.renderScale;
}
