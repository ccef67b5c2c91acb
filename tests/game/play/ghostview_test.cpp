// SPDX-License-Identifier: GPL-3.0-or-later
// The best runs' ghosts on a built level: read from the data folder at the
// first step, moved by the level's steps, hidden around the camera and with
// GHOST OFF, and drawn see-through over the opaque scene.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/game.h"
#include "sim/convert.h"
#include "game/play/game.h"
#include "game/files/ghostfile.h"
#include "game/play/ghostview.h"
#include "game/play/levelmap.h"
#include "game/racing/racecolours.h"
#include "game/world/entity.h"
#include "assets/model.h"
#include "game/files/settings.h"
#include "gui/handler.h"
#include "support/gl_context.h"
#include "support/play_fixture.h"

namespace {

constexpr int kSteps = 1200;
constexpr float kPace = 1.0f;  // units a second the ghosts walk

// A run that walks from `from` along `direction` at kPace, the track as the
// recorder keeps it.
Ghost walkingGhost(const glm::vec3& from, const glm::vec3& direction)
{
    Ghost g;
    g.seed = 7;
    g.time = "20.0";
    g.build = "test";
    g.steps.resize(kSteps);
    for (long k = 0; k < (kSteps + 1) / 3 + 1; ++k) {
        const double t = static_cast<double>(std::min(3 * k + 1, static_cast<long>(kSteps))) / 60.0;
        g.track.push_back({from + direction * (kPace * static_cast<float>(t)), 0.0f});
    }
    return g;
}

class GhostLevel : public PlayFixture {
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        gSettings.ghost = true;
    }
    void TearDown() override
    {
        stop();
        for (bool autopilot : {false, true})
            std::filesystem::remove(ghostPath(7, autopilot));
        gSettings.ghost = true;
        PlayFixture::TearDown();
    }

    // Where the player stands after landing on the start, and the level at that step.
    glm::vec3 standOnTheStart()
    {
        for (int i = 0; i < 600 && !level->grounded; ++i)
            step();
        step(10);
        EXPECT_TRUE(level->grounded);
        return level->eye;
    }
    glm::vec3 ghostNow(const Ghost& g) const
    {
        return ghostAt(g, static_cast<double>(level->steps) / 60.0).position;
    }
    // The pixel (x, y from the bottom) a world point is drawn at.
    glm::ivec2 pixelOf(const glm::vec3& p) const
    {
        const glm::mat4 projection = glm::perspectiveFov(glm::radians(gHandler.fieldOfView), 1000.0f, 500.0f,
                                                         0.01f, 90000.0f);
        const glm::vec4 clip = projection * gHandler.layers[2].view * glm::vec4(p, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return glm::ivec2((ndc + 1.0f) * 0.5f * glm::vec2(1000.0f, 500.0f));
    }
};

}  // namespace

TEST_F(GhostLevel, GhostsFollowTheClockHideAroundTheCameraAndGoWithGhostOff)
{
    start();
    const glm::vec3 stand = standOnTheStart();
    stop();
    const Ghost players = walkingGhost(stand, {0, 0, -1});
    const Ghost autopilots = walkingGhost(stand, {1, 0, 0});
    ASSERT_TRUE(writeGhost(ghostPath(7, false), players));
    ASSERT_TRUE(writeGhost(ghostPath(7, true), autopilots));

    start();
    standOnTheStart();
    place(stand);
    step(60);
    ASSERT_NE(level->ghostView->ghost(GhostView::kPlayers), nullptr);
    for (int k = 0; k < 3; ++k) {
        for (auto [which, g] : {std::pair{GhostView::kPlayers, &players}, {GhostView::kAutopilots, &autopilots}}) {
            const auto at = level->ghostView->drawnAt(which);
            ASSERT_TRUE(at) << which;
            EXPECT_LT(glm::distance(*at, ghostNow(*g)), 1e-4f) << which << " at step " << level->steps;
        }
        step(45);
    }
    ASSERT_EQ(level->map->ghosts.size(), 2u);
    EXPECT_EQ(level->map->ghosts[1].colour, glm::u8vec4(255, 153, 204, 255));  // the autopilot's tint
    EXPECT_LT(glm::distance(level->map->ghosts[0].position, ghostNow(players)), 1e-4f);

    // Standing where the player's ghost is, the camera is inside it: not drawn,
    // while the autopilot's, walking the other way, is.
    place(ghostNow(players) + glm::vec3(0, 0, -1.0f / 60.0f));
    step();
    EXPECT_LT(glm::distance(ghostNow(players), level->camera()), GhostView::kHiddenWithin);
    EXPECT_FALSE(level->ghostView->drawnAt(GhostView::kPlayers));
    EXPECT_TRUE(level->ghostView->drawnAt(GhostView::kAutopilots));

    // R: the ghosts start over with the clock.
    level->restart();
    ASSERT_EQ(level->steps, 0);
    EXPECT_LT(glm::distance(*level->ghostView->drawnAt(GhostView::kPlayers), ghostNow(players)), 1e-4f);
    EXPECT_LT(glm::distance(ghostNow(players), stand), 0.02f);

    gSettings.ghost = false;
    step();
    EXPECT_FALSE(level->ghostView->drawnAt(GhostView::kPlayers));
    EXPECT_FALSE(level->ghostView->drawnAt(GhostView::kAutopilots));
    EXPECT_TRUE(level->map->ghosts.empty());
}

TEST_F(GhostLevel, TheGhostIsDrawnSeeThroughInItsTint)
{
    start();
    const glm::vec3 stand = standOnTheStart();
    stop();
    const Ghost players = walkingGhost(stand, {0, 0, -1});
    ASSERT_TRUE(writeGhost(ghostPath(7, false), players));

    // The same view, with and without the ghost three units ahead.
    const auto pictureAt = [&](bool shown, glm::ivec2& pixel) {
        gSettings.ghost = shown;
        start();
        standOnTheStart();
        place(stand);
        while (level->steps < 180)
            step();
        // The capsule's middle, a little below the eyes.
        pixel = pixelOf(ghostNow(players));
        frame();
        const Rgba rgba = readPixel(pixel.x, pixel.y);
        stop();
        return glm::vec3(rgba[0], rgba[1], rgba[2]) / 255.0f;
    };
    glm::ivec2 on{}, off{};
    const glm::vec3 with = pictureAt(true, on);
    const glm::vec3 without = pictureAt(false, off);
    ASSERT_EQ(on, off);
    ASSERT_GT(glm::distance(with, without), 0.1f) << "no ghost at " << on.x << " " << on.y;
    // Blended over the opaque picture: what was added is the tint, lit.
    const glm::vec4 tint = GhostView::kTints[GhostView::kPlayers];
    const glm::vec3 added = (with - (1.0f - tint.a) * without) / tint.a;
    const glm::vec3 shade = added / glm::vec3(tint);
    EXPECT_NEAR(shade.r, shade.b, 0.06f) << added.r << " " << added.g << " " << added.b;
    EXPECT_NEAR(shade.g, shade.b, 0.06f) << added.r << " " << added.g << " " << added.b;
    EXPECT_GT(shade.b, 0.2f);
}

TEST_F(GhostLevel, ARaceRoundShowsNoGhost)
{
    start();
    const glm::vec3 stand = standOnTheStart();
    stop();
    ASSERT_TRUE(writeGhost(ghostPath(7, false), walkingGhost(stand, {0, 0, -1})));
    start();
    level->held = [] { return false; };  // as a race makes its round
    step(120);
    EXPECT_EQ(level->ghostView->ghost(GhostView::kPlayers), nullptr);
    EXPECT_FALSE(level->ghostView->drawnAt(GhostView::kPlayers));
}

// The map's legend shows every kind of mark in the colour the map draws it
// with (read back from the picture: the map's dot, then the legend's swatch),
// each swatch framed in the map's high ground so that even the box's dark
// grey stands out on the legend's dark backing.
TEST_F(GhostLevel, TheLegendShowsEachMarkInTheColourTheMapDraws)
{
    start();
    const glm::vec3 stand = standOnTheStart();
    stop();
    ASSERT_TRUE(writeGhost(ghostPath(7, false), walkingGhost(stand + glm::vec3(0, 0, 30), {0, 0, 1})));
    ASSERT_TRUE(writeGhost(ghostPath(7, true), walkingGhost(stand + glm::vec3(30, 0, 0), {1, 0, 0})));
    start();
    step(30);
    place(stand + glm::vec3(-60, 40, 60));  // the player's mark away from the others
    step();
    level->actionPressed(Action::Map);
    ASSERT_EQ(level->map->ghosts.size(), 2u);
    frame();
    // Window pixels, from the lower left, of a point of the overlay: an
    // element's place (its parents' added) and a point within it, at the UI scale.
    const auto pixel = [](const GElement& e, const glm::vec2& within) {
        glm::vec2 at = within;
        for (const GElement* p = &e; p; p = p->parent)
            at += glm::vec2(p->position);
        return glm::ivec2(glm::floor(at * gHandler.uiScale));
    };
    const auto colourAt = [](const glm::ivec2& p) {
        const Rgba c = readPixel(p.x, p.y);
        return glm::ivec3(c[0], c[1], c[2]);
    };
    const GLevelMap& map = *level->map;
    const auto drawn = [&](const glm::vec3& world) {
        const glm::ivec2 origin = pixel(map, glm::vec2(0.0f));
        return colourAt(origin + GLevelMap::pixelOf(world, map.pictureSize()));
    };
    const GMapLegend& legend = map.key();
    const auto middle = [&](const GForm& f) { return pixel(f, glm::vec2(f.width, f.height) / 2.0f); };
    const auto swatch = [&](size_t line) { return colourAt(middle(*legend.swatch(line).front())); };
    const glm::ivec3 kinds[] = {
        drawn(level->eye), drawn(level->pyramid->position), drawn(level->towerCopies.at(0)->position),
        drawn(level->box->position), glm::ivec3(GLevelMap::dotColour(raceColour(1))),
        drawn(level->map->ghosts[0].position), drawn(level->map->ghosts[1].position),
    };
    const char* names[] = {"you", "goal", "towers", "box", "other players", "your ghost", "autopilot ghost"};
    const glm::ivec3 frameColour(GLevelMap::kHighGroundColour);
    for (size_t line = 0; line < 7; ++line) {
        EXPECT_EQ(swatch(line), kinds[line]) << names[line];
        // The frame's edge, a window pixel inside it.
        EXPECT_EQ(colourAt(pixel(legend.frame(line), glm::vec2(0.0f)) + glm::ivec2(0, 4)), frameColour)
            << names[line] << "'s frame";
    }
    // Other players in several of the race's colours, side by side.
    const std::vector<GForm*>& others = legend.swatch(4);
    ASSERT_EQ(others.size(), 4u);
    for (size_t k = 0; k < others.size(); ++k)
        EXPECT_EQ(colourAt(middle(*others[k])), glm::ivec3(GLevelMap::dotColour(raceColour(static_cast<int>(k) + 1))))
            << k;
    // The frame stands out from the backing beside it, and the box's swatch from its frame.
    const glm::ivec3 backing = colourAt(pixel(legend, glm::vec2(2.0f, legend.height / 2.0f)));
    EXPECT_GT(glm::length(glm::vec3(frameColour - backing)), 150.0f);
    EXPECT_GT(glm::length(glm::vec3(frameColour - swatch(3))), 150.0f);
}
