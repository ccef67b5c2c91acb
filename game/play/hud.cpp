// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/hud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/play/game.h"
#include "game/play/hudtext.h"
#include "game/play/levelmap.h"
#include "game/files/ghostfile.h"
#include "game/files/provenghosts.h"
#include "game/files/records.h"
#include "gui/handler.h"
#include "net/playerkey.h"

namespace {

const glm::vec4 kLight(1.0f, 1.0f, 1.0f, 1.0f);
const glm::vec4 kBestColour(1.0f, 0.9f, 0.5f, 1.0f);
constexpr float kLeft = 12.0f;       // the left column's edge

// The rows' first lines, in units below the window's top; backed, they
// leave room for a race's caption under the centre one.
constexpr float kTimerRow = 36.0f, kBestRow = 62.0f, kSplitRow = 86.0f;
constexpr float kSeedRow = 56.0f, kHeightRow = 80.0f;

// The player's proven best: a records line alone is no best.
std::optional<double> bestOnRecord(unsigned seed)
{
    const std::string path = recordsPath();
    if (path.empty())
        return std::nullopt;
    const net::Identity* key = playerIdentity();
    return playersBest(ghostPath(seed, false), path, seed,
                       key ? std::optional<PlayerKey>(key->publicKey()) : std::nullopt);
}

// The ink's width: the last glyph's advance leaves a spare column.
float ink(const GText& t)
{
    return t.width > 0.0f ? t.width - t.drawnScale() : 0.0f;
}

}  // namespace

GHud::GHud(unsigned seed)
    : timerLine(text(3.0f)), bestLine(text(2.0f)), splitLine(text(2.0f)), seedLine(text(2.0f)),
      heightLine(text(2.0f)), pausedLine(std::make_unique<GBanner>(6.0f))
{
    pausedLine->color = kLight;
    pausedLine->backing = kDarkBacking;
    pausedLine->pickable = 0;
    // Over the middle, clear of the map's column.
    pausedLine->room = [](float screenWidth) { return screenWidth - 2.0f * GLevelMap::column(); };
    pickable = 0;
    bestSplits.fill(std::numeric_limits<double>::quiet_NaN());
    bestLine->color = kBestColour;
    bestLine->visible = splitLine->visible = pausedLine->visible = false;
    cross = std::make_unique<GCrosshair>();
    cross->parent = this;
    children.push_back(cross.get());
    // The texts after the plus: PAUSED covers it.
    for (GText* t : {timerLine.get(), bestLine.get(), splitLine.get(), seedLine.get(), heightLine.get(),
                     static_cast<GText*>(pausedLine.get())}) {
        t->parent = this;
        children.push_back(t);
    }
    seedLine->setText("SEED " + std::to_string(seed));
    timerLine->setText(clockText(0.0));
    heightLine->setText(heightText(0.0f));
    pausedLine->setText("PAUSED");
    layOutIn(gHandler.overlayBox.width, gHandler.overlayBox.height);
}

std::unique_ptr<GText> GHud::text(float scale)
{
    auto t = std::make_unique<GText>(0);
    t->scale = scale;
    t->color = kLight;
    t->backing = kDarkBacking;
    t->pickable = 0;
    return t;
}

void GHud::update(const GamePlaying& level)
{
    const double now = level.roundClock ? level.roundClock() : static_cast<double>(level.steps) / 60.0;
    const float height = level.eye.y;
    if (!begun) {
        begun = true;
        peak = height;
        if (level.keepRecords)
            setBest(bestOnRecord(level.seed));
        // Where the player starts is no climb.
        for (int k = 0; k < kSplits; ++k)
            reached[k] = height >= kSplitEvery * static_cast<float>(k + 1);
    }
    for (int k = 0; k < kSplits; ++k) {
        if (reached[k] || height < kSplitEvery * static_cast<float>(k + 1))
            continue;
        reached[k] = true;
        if (std::isnan(bestSplits[k]))
            continue;
        const double difference = now - bestSplits[k];
        splitLine->color = splitColour(difference);
        show(*splitLine, splitText(difference));
        splitUntil = now + kSplitShown;
    }
    if (splitLine->visible && now >= splitUntil)
        splitLine->visible = false;

    // The win's time as it was printed (a race's, as far as this game knows it).
    if (level.won && !stopped)
        stopped = level.roundClock ? now : level.winSeconds;
    show(*timerLine, clockText(stopped ? *stopped : now));
    peak = std::max(peak, height);
    show(*heightLine, heightText(level.won ? peak : height));
    // At the win its text takes the centre.
    cross->visible = !level.won;
}

void GHud::restart()
{
    reached.fill(false);
    stopped.reset();
    splitUntil = 0.0;
    splitLine->visible = false;
    // Makes the next update read the records and mark the starting heights again. The best splits
    // stay as they were last set.
    begun = false;
}

void GHud::setBestSplits(const std::array<double, kSplits>& secondsAtHeight)
{
    bestSplits = secondsAtHeight;
}

void GHud::setBest(std::optional<double> seconds)
{
    if (seconds)
        show(*bestLine, "BEST " + clockText(*seconds));
    // With no time the line is only hidden; its old words remain in it.
    bestLine->visible = seconds.has_value();
}

void GHud::stopAt(double seconds)
{
    // Replaces a time update has already taken from the win, and later updates keep showing this
    // one.
    stopped = seconds;
    show(*timerLine, clockText(seconds));
}

void GHud::setPaused(bool paused)
{
    pausedLine->visible = paused;
}

void GHud::show(GText& line, const std::string& words)
{
    line.visible = true;
    if (words == line.getText())
        return;  // the same words: no new layout
    line.setText(words);
    layOutIn(gHandler.overlayBox.width, gHandler.overlayBox.height);
}

void GHud::draw(GHandler& h)
{
    drawChildren(h);
}

void GHud::notify(int code, GElement* sender)
{
    GForm::notify(code, sender);
    if (code == kNotifyLayout && sender)
        layOutIn(sender->width, sender->height);
}

void GHud::layOutIn(float screenWidth, float screenHeight)
{
    // Whole pixels: the font's pixels stay sharp.
    const auto centred = [&](GText& t, float fromTop) {
        t.layoutGlyphs(false);
        t.position = glm::vec3(std::floor((screenWidth - ink(t)) / 2.0f), screenHeight - fromTop, 0.0f);
    };
    const auto left = [&](GText& t, float fromTop) {
        t.layoutGlyphs(false);
        t.position = glm::vec3(kLeft, screenHeight - fromTop, 0.0f);
    };
    centred(*timerLine, kTimerRow);
    centred(*bestLine, kBestRow);
    centred(*splitLine, kSplitRow);
    left(*seedLine, kSeedRow);
    left(*heightLine, kHeightRow);
    // Its middle on the window's: the baseline half its height below it.
    pausedLine->place(screenWidth, screenHeight);
    pausedLine->position.y = std::floor((screenHeight - 8.0f * pausedLine->drawnScale()) / 2.0f);
    cross->position = glm::vec3(std::floor(screenWidth / 2.0f), std::floor(screenHeight / 2.0f), 0.0f);
}
