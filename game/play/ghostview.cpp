// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/ghostview.h"

#include "assets/mesh.h"
#include "assets/model.h"
#include "game/play/game.h"
#include "game/play/levelmap.h"
#include "gui/handler.h"
#include "net/playerkey.h"

// Pale enough to read as ghosts over the sky and the terrain, and apart from
// the first race colours and from each other: the player's white-blue, the
// autopilot's pink, a board's run's turquoise.
const std::array<glm::vec4, GhostView::kKinds> GhostView::kTints = {
    glm::vec4(0.8f, 0.9f, 1.0f, 0.55f), glm::vec4(1.0f, 0.6f, 0.8f, 0.55f), glm::vec4(0.45f, 1.0f, 0.85f, 0.55f)};

GhostView::GhostView()
{
    pickable = 0;
}

GhostView::~GhostView()
{
    // The capsule exists only once something was drawn, so a view that never drew makes no GL call
    // here.
    if (capsule)
        glDeleteBuffers(1, &capsule->vbo);
}

void GhostView::load(unsigned seed)
{
    const net::Identity* key = playerIdentity();
    const std::optional<PlayerKey> mine = key ? std::optional<PlayerKey>(key->publicKey()) : std::nullopt;
    for (Which which : {kPlayers, kAutopilots}) {
        const std::string path = ghostPath(seed, which == kAutopilots);
        ghosts[which].reset();
        if (!path.empty())
            proveGhost(path, seed, which == kPlayers ? GhostOwner::Player : GhostOwner::Autopilot, mine,
                       ghosts[which]);
        // Drawn where the replay went (the file's track is the same, bit for bit).
        if (ghosts[which])
            ghosts[which]->ghost.track = ghosts[which]->run.track;
    }
}

void GhostView::raceBeside(Ghost run)
{
    board = std::move(run);
}

const Ghost* GhostView::ghost(Which which) const
{
    if (which == kBoards)
        return board ? &*board : nullptr;
    return ghosts[which] ? &ghosts[which]->ghost : nullptr;
}

const ProvenRun* GhostView::run(Which which) const
{
    if (which == kBoards)
        return nullptr;  // drawn as the server proved it, not replayed here
    return ghosts[which] ? &ghosts[which]->run : nullptr;
}

void GhostView::place(GamePlaying& level, bool shown)
{
    level.map->ghosts.clear();
    const double seconds = static_cast<double>(level.steps) / 60.0;
    const glm::vec3 camera = level.camera();
    for (Which which : {kPlayers, kAutopilots}) {
        drawn[which].reset();
        if (!shown || !ghosts[which])
            continue;
        const glm::vec3 at = ghostAt(ghosts[which]->ghost, seconds).position;
        level.map->ghosts.push_back({at, GLevelMap::dotColour(kTints[which])});
        if (glm::distance(at, camera) >= kHiddenWithin)
            drawn[which] = at;
    }
    // A board's run was chosen to race: GHOST OFF leaves it on.
    drawn[kBoards].reset();
    if (board) {
        const glm::vec3 at = ghostAt(*board, seconds).position;
        level.map->ghosts.push_back({at, GLevelMap::dotColour(kTints[kBoards])});
        if (glm::distance(at, camera) >= kHiddenWithin)
            drawn[kBoards] = at;
    }
}

void GhostView::draw(GHandler& h)
{
    if (drawn[kPlayers] || drawn[kAutopilots] || drawn[kBoards])
        h.atLayerEnd([this, &h] { drawSeeThrough(h); });
}

void GhostView::drawSeeThrough(GHandler& h)
{
    if (!capsule) {
        capsule = std::make_unique<GModel>();
        appendCapsule(capsule->triangles, glm::vec4(1.0f), kPlayerRadius, kPlayerCylinder, 12);
        capsule->pickable = 0;
    }
    // The layer may draw opaque; what it had is put back for the frame's rest.
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (Which which : {kPlayers, kAutopilots, kBoards}) {
        if (!drawn[which])
            continue;
        capsule->position = *drawn[which];
        capsule->color = kTints[which];
        capsule->draw(h);
    }
    glDepthMask(GL_TRUE);
    if (!blending)
        glDisable(GL_BLEND);
}
