// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The best runs on this seed, climbing beside the player: the player's own
// best and the autopilot's, and a run of a records server's board chosen on
// the RECORDS screen, each a pale see-through capsule where its run was at
// the same game time, and a dot on the map. They never touch anything.
// The player's and the autopilot's are drawn only as their proven runs
// (game/files/provenghosts.h): the player's signed by the player's key as a
// person's, the autopilot's as its own, and replaying to its track; the
// board's as the records server kept it, having replayed it.
// A capsule around the camera is not drawn (a ghost starts where the player
// does).
#include <array>
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "game/files/provenghosts.h"
#include "gui/element.h"

class GamePlaying;
class GModel;

class GhostView : public GElement {
public:
    enum Which { kPlayers = 0, kAutopilots = 1, kBoards = 2 };
    static constexpr size_t kKinds = 3;
    static constexpr float kHiddenWithin = 1.5f;  // units from the camera
    static const std::array<glm::vec4, kKinds> kTints;  // by Which; alpha below 1

    GhostView();
    ~GhostView() override;

    // Reads the seed's ghosts and proves them; a file that is not its
    // owner's proven run has been said in one line and shows nothing.
    void load(unsigned seed);
    // A board's run to race beside the player's own ghost: kept for the
    // level's life, and shown with GHOST OFF too, since it was chosen.
    void raceBeside(Ghost board);
    const Ghost* ghost(Which which) const;
    const ProvenRun* run(Which which) const;
    // Puts the ghosts where their runs were at the level's game time and on
    // its map; with `shown` false (GHOST OFF) only the board's run is drawn
    // and marked.
    void place(GamePlaying& level, bool shown);
    // Where a ghost's capsule is drawn this frame, if it is.
    std::optional<glm::vec3> drawnAt(Which which) const { return drawn[which]; }

    // Leaves the capsules for the end of the layer: see-through, they go over
    // everything opaque, and write no depth.
    void draw(GHandler& h) override;
    void drawShape(GHandler&) override {}

private:
    void drawSeeThrough(GHandler& h);

    std::array<std::optional<ProvenGhost>, 2> ghosts;
    std::optional<Ghost> board;  // a records board's run, raced by choice
    std::array<std::optional<glm::vec3>, kKinds> drawn;
    std::unique_ptr<GModel> capsule;  // made at the first draw, needing GL
};
