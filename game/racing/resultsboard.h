// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The results of a race round: a line a player, "1. NAME 12.3 s" in the
// player's colour ("DNF" for one who did not finish), on a dark panel in the
// middle of the screen.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "gui/widgets/form.h"
#include "gui/widgets/text.h"

struct RaceResult {
    int place = 0;
    glm::vec4 colour{1.0f};
    std::string name;
    double seconds = -1.0;  // the time taken; negative or not finite: did not finish
};

// "PLACE. NAME 12.3 s", or "PLACE. NAME DNF".
std::string resultText(const RaceResult& result);

class GResultsBoard : public GForm {
public:
    static constexpr int kMaxLines = 32;
    static constexpr int kMaxScale = 3;

    GResultsBoard();

    // The lines to show, in this order; those beyond kMaxLines are left out.
    // The lines take the largest scale (up to kMaxScale) at which all of them
    // fit in the screen; when even scale 1 is too large, the first that fit.
    void setResults(const std::vector<RaceResult>& results);
    // Lays the board out again for a resized screen.
    void notify(int code, GElement* sender) override;

    // The lines as shown, top first.
    const std::vector<std::unique_ptr<GText>>& lines() const { return shown; }

private:
    void layOutIn(float screenWidth, float screenHeight);

    std::vector<RaceResult> results;
    std::vector<std::unique_ptr<GText>> shown;
};
