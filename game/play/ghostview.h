// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The best runs on this seed, climbing beside the player: the player's own
// best and the autopilot's, each a pale see-through capsule where its run was
// at the same game time, and a dot on the map. They never touch anything.
// Each is drawn only as its proven run (game/files/provenghosts.h): the
// player's signed by the player's key as a person's, the autopilot's as its
// own, and replaying to its track.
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
    enum Which { kPlayers = 0, kAutopilots = 1 };
    static constexpr float kHiddenWithin = 1.5f;  // units from the camera
    static const std::array<glm::vec4, 2> kTints;  // by Which; alpha below 1

    GhostView();
    ~GhostView() override;

    // Reads the seed's ghosts and proves them; a file that is not its
    // owner's proven run has been said in one line and shows nothing.
    void load(unsigned seed);
    const Ghost* ghost(Which which) const;
    const ProvenRun* run(Which which) const;
    // Puts the ghosts where their runs were at the level's game time and on
    // its map; with `shown` false (GHOST OFF) nothing is drawn or marked.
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
    std::array<std::optional<glm::vec3>, 2> drawn;
    std::unique_ptr<GModel> capsule;  // made at the first draw, needing GL
};
