// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a race writes over every screen: a caption for a few seconds when a
// player joins, leaves or wins, the countdown to GO over the level, the
// board of a round's results, and a status line on the title while the game
// waits for its round. Each is an element of its own in the top layer (which
// the screens leave empty), on a dark backing so that it reads over the sky
// and the sunlit terrain alike.
#include <memory>
#include <string>
#include <vector>

#include "race/rounds.h"

#include "game/racing/resultsboard.h"
#include "gui/widgets/banner.h"

class GCountdown;

class RaceCaptions {
public:
    static constexpr double kCaptionShown = 4.0;
    static constexpr float kCaptionRow = 110.0f;  // the caption's baseline, in units below the window's top
    static constexpr double kBoardShown = race::kResultsShown;

    RaceCaptions();
    ~RaceCaptions();
    RaceCaptions(const RaceCaptions&) = delete;
    RaceCaptions& operator=(const RaceCaptions&) = delete;

    // A line about a player, in capitals, for kCaptionShown seconds.
    void caption(const std::string& line, double now);
    // 3, 2, 1, GO by the seconds left to GO (not a number: none).
    void countdown(double secondsToGo);
    // The round's board, best first, each player in its colour, for kBoardShown seconds.
    void board(const std::vector<race::BoardLine>& lines, double now);
    // The title's line while waiting, or empty for none.
    void status(const std::string& text);
    // Takes down what has been up long enough.
    void update(double now);

    const GText* captionText() const { return captionLine.get(); }
    const GText* countdownText() const;
    const GResultsBoard* boardShown() const { return boardPanel.get(); }
    // What the title's status line says.
    const std::string& statusShown() const { return stated; }

private:
    std::unique_ptr<GBanner> captionLine;
    std::unique_ptr<GCountdown> count;
    std::unique_ptr<GResultsBoard> boardPanel;
    double captionUntil = 0.0, boardUntil = 0.0;
    std::string stated;
};

// A line as captions show it: in capitals (the font's letters).
std::string upperCase(std::string text);
// The board's lines as shown: best first, names in capitals, each in its
// player's colour; DNF lines have no place of their own, and the list counts on.
std::vector<RaceResult> boardResults(const std::vector<race::BoardLine>& lines);
