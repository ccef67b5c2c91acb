// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/goalhint.h"

#include <cctype>
#include <cmath>

#include <sys/stat.h>

#include "core/userdirs.h"
#include "game/files/textfile.h"
#include "game/input/bindings.h"
#include "game/input/keynames.h"
#include "game/play/game.h"
#include "gui/handler.h"

namespace {

std::string keyOf(Action a)
{
    std::string name = keyName(boundKey(a));
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

constexpr float kFromBottom = 90.0f;  // units: above the notices' line (GNotice::kFromBottom)
constexpr float kSideMargin = 12.0f;  // units left clear at either side

}  // namespace

std::string goalAndKeysText()
{
    const std::string pause = keyOf(Action::Pause) + " PAUSE";
    return "CLIMB ABOVE 60 \xE2\x80\x94 " + keyOf(Action::Forward) + " " + keyOf(Action::Left) + " " +
           keyOf(Action::Back) + " " + keyOf(Action::Right) + ", " + keyOf(Action::Jump) + ", " +
           keyOf(Action::Map) + " MAP, " + keyOf(Action::Restart) + " RESTART, " + pause;
}

std::string goalHintNotePath()
{
    const std::string folder = dataFolder();
    return folder.empty() ? "" : folder + "/goal-hint-shown";
}

bool goalHintShown()
{
    const std::string path = goalHintNotePath();
    struct stat st{};
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

GGoalHint::GGoalHint() : GText(0)
{
    pickable = 0;
    scale = 2.0f;
    color = glm::vec4(1.0f);
    backing = kDarkBacking;
    setText(goalAndKeysText());
    layoutGlyphs(false);
}

void GGoalHint::step(const GamePlaying& level)
{
    if (!visible)
        return;
    const bool moved = level.lastInputs.keys != 0 || level.lastInputs.spacePresses > 0 ||
                       level.lastInputs.walk != glm::vec2(0.0f);
    if (!fading() && !moved)
        return;
    if (!fading()) {
        // Seen and acted on: the note is kept now (without a data folder, or
        // where it cannot be written, the line comes again at the next start).
        const std::string path = goalHintNotePath();
        if (!path.empty())
            writeFileAtomically(path, "The first level's line of the goal and the keys was shown.\n");
    }
    --fadeLeft;
    const float left = static_cast<float>(fadeLeft) / static_cast<float>(kFadeSteps);
    color.a = left;
    backing.a = kDarkBacking.a * left;
    visible = fadeLeft > 0;
}

void GGoalHint::draw(GHandler& h)
{
    // Laid out at every frame, in the overlay's units: the window may have
    // changed size. Too wide for it at the body text's size, the line is
    // drawn at half that.
    scale = 2.0f;
    layoutGlyphs(false);
    if (width > h.overlayBox.width - 2.0f * kSideMargin) {
        scale = 1.0f;
        layoutGlyphs(false);
    }
    const float ink = width > 0.0f ? width - scale : 0.0f;
    position = glm::vec3(std::floor((h.overlayBox.width - ink) / 2.0f), kFromBottom, 0.0f);
    GText::draw(h);
}
