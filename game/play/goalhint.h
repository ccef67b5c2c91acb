// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line that tells a first-time player the goal and the keys, as bound:
// shown over the first level until the player first walks or jumps, then
// faded out, and never again on this install (the player's data folder keeps
// a note that it was shown).
#include <string>

#include "gui/widgets/text.h"

class GamePlaying;

// "CLIMB ABOVE 60 — W A S D, SPACE, M MAP, R RESTART, P PAUSE", the keys as
// bound now.
std::string goalAndKeysText();

// $XDG_DATA_HOME/quorrel/goal-hint-shown (or empty without a data folder):
// there once the line was shown.
std::string goalHintNotePath();
bool goalHintShown();

class GGoalHint : public GText {
public:
    static constexpr int kFadeSteps = 60;  // a game second

    GGoalHint();
    // After every step: from the first that walked or jumped on, fades out
    // (and the note is written then); faded, hides.
    void step(const GamePlaying& level);
    void draw(GHandler& h) override;

    bool fading() const { return fadeLeft < kFadeSteps; }

private:
    int fadeLeft = kFadeSteps;
};
