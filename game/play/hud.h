// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the player reads while climbing: the running time top centre, the
// best on this seed under it, the split against the best run at each ten
// units of height, the seed and the height on the left, a crosshair at the
// centre, and PAUSED while the level waits for the focus. Every text sits on
// a dark backing, so it reads over the sky and the sunlit terrain alike; the
// layout follows the window, in the overlay's units (the UI scale).
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "game/play/crosshair.h"
#include "gui/widgets/banner.h"
#include "gui/widgets/form.h"
#include "gui/widgets/text.h"

class GamePlaying;

class GHud : public GForm {
public:
    static constexpr int kSplits = 6;             // at heights 10, 20 ... 60
    static constexpr float kSplitEvery = 10.0f;
    static constexpr double kSplitShown = 3.0;    // game seconds

    explicit GHud(unsigned seed);

    // Once a step, after it: the time, the height, a split when a height is
    // first reached. The first call reads the best on this seed from the
    // records (unless the level keeps none).
    void update(const GamePlaying& level);
    // The best run's game seconds on first reaching each height (NaN: not
    // known, no split there). Heights the player starts above show none.
    void setBestSplits(const std::array<double, kSplits>& secondsAtHeight);
    // The best time on this seed, or none (no line).
    void setBest(std::optional<double> seconds);
    // The timer stops at this time (a race's time as its host judged it).
    void stopAt(double seconds);
    void setPaused(bool paused);
    // The level again from its start (R): no split shown or reached, the
    // timer running, and the best read afresh (the last run may have set it).
    void restart();

    void draw(GHandler& h) override;
    void drawShape(GHandler&) override {}
    void notify(int code, GElement* sender) override;
    std::optional<GBox> drawnBox() const override { return std::nullopt; }  // its children alone

    const GText& timer() const { return *timerLine; }
    const GText& best() const { return *bestLine; }
    const GText& split() const { return *splitLine; }
    const GText& seed() const { return *seedLine; }
    const GText& height() const { return *heightLine; }
    const GText& paused() const { return *pausedLine; }
    const GCrosshair& crosshair() const { return *cross; }

private:
    std::unique_ptr<GText> text(float scale);
    void show(GText& line, const std::string& words);
    void layOutIn(float screenWidth, float screenHeight);

    std::unique_ptr<GText> timerLine, bestLine, splitLine, seedLine, heightLine;
    std::unique_ptr<GBanner> pausedLine;
    std::unique_ptr<GCrosshair> cross;
    std::array<double, kSplits> bestSplits;
    std::array<bool, kSplits> reached{};
    std::optional<double> stopped;
    double splitUntil = 0.0;
    float peak = 0.0f;  // the run's highest height: the win shows it, not where it slid to
    bool begun = false;
};
