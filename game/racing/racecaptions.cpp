// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/racecaptions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "game/play/levelmap.h"
#include "game/racing/countdown.h"
#include "game/racing/racecolours.h"
#include "game/racing/resultsboard.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/banner.h"

namespace {

// Hides the element, makes it unpickable and lists it in layer 4. The layer gets a bare pointer
// while the caller keeps the ownership, so whoever holds the element must take it off the layer
// before it dies, as the destructor below does.
template <typename T>
std::unique_ptr<T> onTop(std::unique_ptr<T> element)
{
    element->pickable = 0;
    element->visible = false;
    gHandler.layerElements[4].push_back(element.get());
    return element;
}

std::unique_ptr<GBanner> makeBanner(float scale, const glm::vec4& colour)
{
    auto text = std::make_unique<GBanner>(scale);
    text->color = colour;
    text->backing = kDarkBacking;
    return onTop(std::move(text));
}

}  // namespace

std::string upperCase(std::string text)
{
    // Through unsigned char, since toupper is undefined for a negative char, as bytes beyond ASCII
    // can be.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

RaceCaptions::RaceCaptions()
    : captionLine(makeBanner(2.0f, glm::vec4(1.0f, 1.0f, 0.6f, 1.0f))),
      count(onTop(std::make_unique<GCountdown>())),
      boardPanel(onTop(std::make_unique<GResultsBoard>()))
{
    // Under the HUD's centre column, and clear of the map's at the right.
    captionLine->anchor = glm::vec2(0.5f, 1.0f);
    captionLine->shift = glm::vec2(0.0f, -kCaptionRow);
    // The line is centred, so the map's column is taken off both sides: a screen 1000 wide with a
    // column of 200 leaves 600.
    captionLine->room = [](float screenWidth) { return screenWidth - 2.0f * GLevelMap::column(); };
    // The title asks for its line every frame it draws.
    GameTitle::raceStatus = [this] { return stated; };
}

RaceCaptions::~RaceCaptions()
{
    // The hook holds `this`, and the title would otherwise call it after the captions are gone.
    GameTitle::raceStatus = nullptr;
    auto& layer = gHandler.layerElements[4];
    for (GElement* e : {static_cast<GElement*>(captionLine.get()), static_cast<GElement*>(count.get()),
                        static_cast<GElement*>(boardPanel.get())})
        layer.erase(std::remove(layer.begin(), layer.end(), e), layer.end());
}

// A new line replaces the one shown and starts its time afresh; an empty one hides the banner.
void RaceCaptions::caption(const std::string& line, double now)
{
    const std::string words = upperCase(line);
    captionLine->setText(words);
    captionLine->place(gHandler.overlayBox);
    captionLine->visible = !words.empty();
    captionUntil = now + kCaptionShown;
}

// Race gives this NaN when it lets go of the level.
void RaceCaptions::countdown(double secondsToGo)
{
    count->show(secondsToGo);
}

// A line without a place is numbered by its row: after places 1 and 2, a third line with place 0
// gets 3. Its time is kept only if it is kLaggedOut, and is otherwise -1.
std::vector<RaceResult> boardResults(const std::vector<race::BoardLine>& lines)
{
    std::vector<RaceResult> results;
    for (size_t i = 0; i < lines.size(); ++i) {
        const race::BoardLine& l = lines[i];
        const int place = l.place > 0 ? l.place : static_cast<int>(i) + 1;
        results.push_back({place, raceColour(l.number), upperCase(l.name),
                           l.place > 0 ? l.time : (l.time == race::kLaggedOut ? race::kLaggedOut : -1.0)});
    }
    return results;
}

const GText* RaceCaptions::countdownText() const
{
    return count.get();
}

void RaceCaptions::board(const std::vector<race::BoardLine>& lines, double now)
{
    boardPanel->setResults(boardResults(lines));
    boardPanel->visible = true;
    boardUntil = now + kBoardShown;
}

// Only stored here; the title fetches it through the hook set in the constructor.
void RaceCaptions::status(const std::string& text)
{
    stated = upperCase(text);
}

// `now` must be of the same clock as the times given to caption() and board(), whose ends are
// compared with it. What has run out is hidden but stays in its layer, ready to be shown again.
void RaceCaptions::update(double now)
{
    if (captionLine->visible && now > captionUntil)
        captionLine->visible = false;
    if (boardPanel->visible && now > boardUntil)
        boardPanel->visible = false;
}
