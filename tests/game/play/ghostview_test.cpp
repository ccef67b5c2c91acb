// SPDX-License-Identifier: GPL-3.0-or-later
// The best runs' ghosts on a built level: read from the data folder at the
// first step, drawn only as the runs they replay to and as their owners',
// moved by the level's steps, hidden around the camera and with GHOST OFF,
// and drawn see-through over the opaque scene. The runs are the autopilot's
// real climbs of seed 7, one kept as the player's.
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
#include "game/play/hud.h"
#include "game/play/levelmap.h"
#include "game/racing/racecolours.h"
#include "game/world/entity.h"
#include "assets/model.h"
#include "game/files/settings.h"
#include "gui/handler.h"
#include "support/gl_context.h"
#include "support/capture_out.h"
#include "support/facing.h"
#include "support/piloted_run.h"
#include "support/play_fixture.h"

namespace {

// The player's best: the climb begun at once; the autopilot's: the same
// begun after 120 still steps, two seconds behind.
Ghost playersRun()
{
    return signedByThePlayer(runOfSeven(0), false);
}

Ghost autopilotsRun()
{
    return signedByThePlayer(runOfSeven(120), true);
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
    const Ghost players = playersRun();
    const Ghost autopilots = autopilotsRun();
    ASSERT_TRUE(writeGhost(ghostPath(7, false), players));
    ASSERT_TRUE(writeGhost(ghostPath(7, true), autopilots));

    start();
    step();
    // The player away from where the runs go.
    const glm::vec3 away = level->eye + glm::vec3(15.0f, 0.0f, 15.0f);
    place(away);
    step(59);
    ASSERT_NE(level->ghostView->ghost(GhostView::kPlayers), nullptr);
    ASSERT_NE(level->ghostView->ghost(GhostView::kAutopilots), nullptr);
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
    // while the autopilot's, two seconds behind, is.
    place(ghostAt(players, static_cast<double>(level->steps + 1) / 60.0).position);
    step();
    EXPECT_LT(glm::distance(ghostNow(players), level->camera()), GhostView::kHiddenWithin);
    EXPECT_FALSE(level->ghostView->drawnAt(GhostView::kPlayers));
    EXPECT_TRUE(level->ghostView->drawnAt(GhostView::kAutopilots));

    // R: the ghosts start over with the clock.
    level->restart();
    ASSERT_EQ(level->steps, 0);
    EXPECT_EQ(level->map->ghosts.at(0).position, players.track.front().position);
    EXPECT_EQ(level->map->ghosts.at(1).position, autopilots.track.front().position);

    gSettings.ghost = false;
    step();
    EXPECT_FALSE(level->ghostView->drawnAt(GhostView::kPlayers));
    EXPECT_FALSE(level->ghostView->drawnAt(GhostView::kAutopilots));
    EXPECT_TRUE(level->map->ghosts.empty());

    // A records board's run raced by choice climbs with GHOST OFF too, in
    // its own tint on the map, and starts over with R as the others do.
    const Ghost& board = runOfSeven(120);
    level->ghostView->raceBeside(board);
    place(away);
    step(180);
    const auto at = level->ghostView->drawnAt(GhostView::kBoards);
    ASSERT_TRUE(at);
    EXPECT_LT(glm::distance(*at, ghostNow(board)), 1e-4f);
    ASSERT_EQ(level->map->ghosts.size(), 1u);
    EXPECT_EQ(level->map->ghosts[0].colour, GLevelMap::dotColour(GhostView::kTints[GhostView::kBoards]));
    level->restart();
    EXPECT_EQ(level->map->ghosts.at(0).position, board.track.front().position);
}

// A ghost is drawn only as its owner's run, replaying to its file: the
// autopilot's run kept as the player's, a track moved, a run signed by
// another key, none is drawn, and each is said in one line.
TEST_F(GhostLevel, OnlyTheOwnersProvenRunIsDrawn)
{
    Ghost moved = playersRun();
    for (GhostPoint& p : moved.track)
        p.position.y += 30.0f;
    signGhost(moved, *playerIdentity());
    Ghost others = runOfSeven(0);
    others.player = "TESTER";
    signGhost(others, net::Identity::fromSeed({42}));
    const struct {
        const char* name;
        Ghost players, autopilots;
        const char* said;
    } cases[] = {
        {"the autopilot's copied as the player's", autopilotsRun(), autopilotsRun(),
         "is not the player's: it is the autopilot's run"},
        {"a track 30 higher", moved, autopilotsRun(), "is refused: its track point 0 is at ("},
        {"another player's, by the same name", others, autopilotsRun(),
         "is not the player's: it is signed by another key than this player's (as \"TESTER\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeGhost(ghostPath(7, false), c.players));
        ASSERT_TRUE(writeGhost(ghostPath(7, true), c.autopilots));
        CaptureOut out;
        start();
        step(120);
        const std::string said = out.str();
        EXPECT_EQ(level->ghostView->ghost(GhostView::kPlayers), nullptr);
        EXPECT_FALSE(level->ghostView->drawnAt(GhostView::kPlayers));
        // The autopilot's own, its dot the only one.
        EXPECT_NE(level->ghostView->ghost(GhostView::kAutopilots), nullptr);
        ASSERT_EQ(level->map->ghosts.size(), 1u);
        EXPECT_EQ(level->map->ghosts[0].colour, glm::u8vec4(255, 153, 204, 255));
        EXPECT_FALSE(level->hud->split().visible);
        const std::string line = "Ghost file \"" + ghostPath(7, false) + "\" " + c.said;
        EXPECT_NE(said.find(line), std::string::npos) << said;
        EXPECT_EQ(said.find("Ghost file", said.find(line) + 1), std::string::npos) << said;  // once
        stop();
    }
}

TEST_F(GhostLevel, TheGhostIsDrawnSeeThroughInItsTint)
{
    start();
    const glm::vec3 stand = standOnTheStart();
    stop();
    const Ghost players = playersRun();
    ASSERT_TRUE(writeGhost(ghostPath(7, false), players));

    // The same view, with and without the ghost, looking at where it is
    // two seconds in: on the start's tower, a few units off.
    const glm::vec3 there = ghostAt(players, 2.0).position;
    ASSERT_GT(glm::distance(there, stand), 3.0f);
    const auto pictureAt = [&](bool shown, glm::ivec2& pixel) {
        gSettings.ghost = shown;
        start();
        standOnTheStart();
        place(stand);
        level->heading = facing(there - stand);
        while (level->steps < 120)
            step();
        // The capsule's middle, a little below the eyes.
        pixel = pixelOf(ghostNow(players));
        frame();
        const Rgba rgba = readPixel(pixel.x, pixel.y);
        stop();
        return glm::vec3(rgba[0], rgba[1], rgba[2]) / 255.0f;
    };    glm::ivec2 on{}, off{};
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
    ASSERT_TRUE(writeGhost(ghostPath(7, false), playersRun()));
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
    // Ten seconds in, the runs four seconds apart are well apart.
    ASSERT_TRUE(writeGhost(ghostPath(7, false), playersRun()));
    ASSERT_TRUE(writeGhost(ghostPath(7, true), signedByThePlayer(runOfSeven(240), true)));
    start();
    // A records board's run, drawn as it comes: the player's climb, moved
    // well away from both.
    Ghost board = runOfSeven(0);
    for (GhostPoint& p : board.track)
        p.position.x -= 60.0f;
    level->ghostView->raceBeside(board);
    step(599);
    place(stand + glm::vec3(-60, 40, 60));  // the player's mark away from the others
    step();
    level->actionPressed(Action::Map);
    ASSERT_EQ(level->map->ghosts.size(), 3u);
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
        drawn(level->map->ghosts[2].position),
    };
    const char* names[] = {"you",         "goal",       "towers",          "box",
                           "other players", "your ghost", "autopilot ghost", "a records board's ghost"};
    const glm::ivec3 frameColour(GLevelMap::kHighGroundColour);
    ASSERT_EQ(legend.captions().size(), 8u);
    for (size_t line = 0; line < 8; ++line) {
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
