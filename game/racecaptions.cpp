/*
 * Keeps four texts in the top 2D layer for a race: a caption, a countdown, a results board and a
 * status line. They are created hidden, and each call lays out new words and shows them, or hides
 * the text when the words are empty. Caption and board also record an end time that update
 * compares with the caller's clock, so every call must use the same clock. Countdown and status
 * stay up until other text replaces them.
 */
#include "game/racecaptions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "gui/handler.h"
#include "gui/widgets/text.h"

namespace {

std::unique_ptr<GText> makeText(float scale, const glm::vec4& colour)
{
    auto text = std::make_unique<GText>(0);
    text->scale = scale;
    text->color = colour;
    text->backing = kDarkBacking;
    text->pickable = 0;
    text->visible = false;
    // The layer holds a bare pointer while the caller owns the text, so it must be taken out
    // before the text is freed.
    gHandler.layerElements[4].push_back(text.get());
    return text;
}

// Sets the text and centres it across the window, its first line `fromTop`
// pixels below the window's top (the 2D layer counts y upwards).
void place(GText& text, const std::string& words, float fromTop)
{
    text.setText(words);
    // Laid out before the width is read, so that the centring uses the new words.
    text.layoutGlyphs(false);
    text.position = glm::vec3(gHandler.width / 2.0f - text.width / 2.0f, gHandler.height - fromTop, 0.0f);
    text.visible = !words.empty();
}

}  // namespace

std::string upperCase(std::string text)
{
    // The cast to unsigned char matters: toupper is undefined for negative char values other than
    // EOF.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string boardCaption(uint16_t round, const std::vector<race::BoardLine>& lines)
{
    std::string text = "ROUND " + std::to_string(round) + " RESULTS";
    for (size_t i = 0; i < lines.size(); ++i) {
        const race::BoardLine& l = lines[i];
        char time[32];
        std::snprintf(time, sizeof time, "%.1f S", static_cast<double>(l.time));
        // DNF lines have no place of their own; the list counts on.
        const int place = l.place > 0 ? l.place : static_cast<int>(i) + 1;
        // Place 0 at index 2 gives "3. NAME DNF"; place 1 with time 12.34 gives "1. NAME 12.3 S".
        text += "\n" + std::to_string(place) + ". " + upperCase(l.name) + " " + (l.place > 0 ? time : "DNF");
    }
    return text;
}

RaceCaptions::RaceCaptions()
    : captionLine(makeText(2.0f, glm::vec4(1.0f, 1.0f, 0.6f, 1.0f))),
      count(makeText(8.0f, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f))),
      boardLines(makeText(2.0f, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f))),
      statusLine(makeText(2.0f, glm::vec4(1.0f, 1.0f, 0.6f, 1.0f)))
{
}

RaceCaptions::~RaceCaptions()
{
    // Runs before the members are destroyed, so the layer is never left with dangling pointers.
    for (GText* t : {captionLine.get(), count.get(), boardLines.get(), statusLine.get()}) {
        auto& layer = gHandler.layerElements[4];
        layer.erase(std::remove(layer.begin(), layer.end(), t), layer.end());
    }
}

void RaceCaptions::caption(const std::string& line, double now)
{
    place(*captionLine, upperCase(line), 110.0f);
    captionUntil = now + kCaptionShown;
}

void RaceCaptions::countdown(const std::string& text)
{
    if (text == counted)
        return;  // laid out once per change, not every frame
    counted = text;
    // At height 720 and scale 8, fromTop is 392 and y is 328, half a 64-pixel glyph below the
    // middle.
    place(*count, text, gHandler.height / 2.0f + 4.0f * count->scale);  // in the middle of the window
}

void RaceCaptions::board(uint16_t round, const std::vector<race::BoardLine>& lines, double now)
{
    place(*boardLines, boardCaption(round, lines), 160.0f);
    boardUntil = now + kBoardShown;
}

void RaceCaptions::status(const std::string& text)
{
    if (text == stated)
        return;
    stated = text;
    place(*statusLine, upperCase(text), 320.0f);
}

void RaceCaptions::update(double now)
{
    if (captionLine->visible && now > captionUntil)
        captionLine->visible = false;
    if (boardLines->visible && now > boardUntil)
        boardLines->visible = false;
}
