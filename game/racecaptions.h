#pragma once
// What a race writes over every screen: a caption for a few seconds when a
// player joins, leaves or wins, the countdown to GO over the level, the
// board of a round's results, and a status line on the title while the game
// waits for its round. Each is a text of its own in the top layer (which
// the screens leave empty), on a dark backing so that it reads over the sky
// and the sunlit terrain alike; each piece can be swapped for a richer
// element without the race noticing.
#include <memory>
#include <string>
#include <vector>

#include "race/rounds.h"

class GText;

class RaceCaptions {
public:
    static constexpr double kCaptionShown = 4.0;
    static constexpr double kBoardShown = race::kResultsShown;

    RaceCaptions();
    ~RaceCaptions();
    RaceCaptions(const RaceCaptions&) = delete;
    RaceCaptions& operator=(const RaceCaptions&) = delete;

    // A line about a player, in capitals, for kCaptionShown seconds.
    void caption(const std::string& line, double now);
    // "3", "2", "1", "GO", or empty for none.
    void countdown(const std::string& text);
    // The round's board, best first, for kBoardShown seconds.
    void board(uint16_t round, const std::vector<race::BoardLine>& lines, double now);
    // The title's line while waiting, or empty for none.
    void status(const std::string& text);
    // Takes down what has been up long enough.
    void update(double now);

    GText* captionText() const { return captionLine.get(); }
    GText* countdownText() const { return count.get(); }
    GText* boardText() const { return boardLines.get(); }
    GText* statusText() const { return statusLine.get(); }

private:
    std::unique_ptr<GText> captionLine, count, boardLines, statusLine;
    double captionUntil = 0.0, boardUntil = 0.0;
    std::string counted, stated;
};

// A line as captions show it: in capitals (the font's letters).
std::string upperCase(std::string text);
// The board as the text shows it: a heading, then a line a player.
std::string boardCaption(uint16_t round, const std::vector<race::BoardLine>& lines);
