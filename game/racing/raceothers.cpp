// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/raceothers.h"

#include <algorithm>

#include "assets/mesh.h"
#include "assets/model.h"
#include "game/play/game.h"
#include "game/play/levelmap.h"
#include "game/racing/racecolours.h"
#include "gui/handler.h"

RaceOthers::~RaceOthers()
{
    if (capsuleTemplate) {
        glDeleteBuffers(1, &capsuleTemplate->vbo);
        delete capsuleTemplate;
    }
}

int RaceOthers::freeSlot() const
{
    for (int slot = 0; slot < kShown; ++slot)
        if (std::none_of(tracks.begin(), tracks.end(), [&](const auto& t) { return t.second.slot == slot; }))
            return slot;
    return -1;
}

void RaceOthers::take(const std::vector<race::RelayedPlayer>& players, double at, double sentAt)
{
    std::map<int, Track> kept;
    for (const race::RelayedPlayer& p : players) {
        auto it = tracks.find(p.number);
        if (it != tracks.end()) {
            kept.insert(tracks.extract(it));
        } else if (kept.count(p.number) == 0) {
            Track fresh;
            fresh.previous = fresh.last = p.position;
            fresh.previousAt = fresh.lastAt = at;
            fresh.sentAt = sentAt;
            fresh.slot = -1;
            kept[p.number] = fresh;
            continue;
        }
        Track& t = kept[p.number];
        t.previous = t.last;
        t.previousAt = t.lastAt;
        t.last = p.position;
        t.lastAt = at;
        if (auto cue = t.sounds.moved(t.previous, t.sentAt, t.last, sentAt))
            t.heard = cue;
        t.sentAt = sentAt;
    }
    // Slots stay with the players who keep them, so a capsule never jumps to
    // another player's place, nor a sound is cut off by another's.
    tracks = std::move(kept);
    for (auto& [number, t] : tracks)
        if (t.slot < 0)
            t.slot = freeSlot();
}

void RaceOthers::clear()
{
    tracks.clear();
}

glm::vec3 RaceOthers::shownPosition(const Track& t, double now)
{
    const double interval = std::clamp(t.lastAt - t.previousAt, 0.03, 0.2);
    const float f = static_cast<float>(std::clamp((now - t.lastAt) / interval, 0.0, 1.0));
    return glm::mix(t.previous, t.last, f);
}

void RaceOthers::show(GamePlaying& level, double now)
{
    if (&level != capsuleLevel || level.constructionStart != capsuleLevelStart) {
        // A new level: capsules of its own (the level owns them), all drawing
        // the one buffer, tinted by their colour.
        capsuleLevel = &level;
        capsuleLevelStart = level.constructionStart;
        if (!capsuleTemplate) {
            capsuleTemplate = new GModel();
            appendCapsule(capsuleTemplate->triangles, glm::vec4(1.0f), kPlayerRadius, kPlayerCylinder, 12);
            capsuleTemplate->drawShape(gHandler);
        }
        for (int i = 0; i < kShown; ++i) {
            auto* m = new GModel(capsuleTemplate->vbo);
            m->uploaded = true;
            m->triangleCount = capsuleTemplate->triangleCount;
            m->visible = false;
            m->pickable = 0;
            level.addElement(m, 2, true);
            capsules[static_cast<size_t>(i)] = m;
        }
    }
    for (GModel* m : capsules)
        m->visible = false;
    level.map->others.clear();
    const glm::vec3 camera = level.camera();
    for (auto& [number, t] : tracks) {
        const glm::vec3 at = shownPosition(t, now);
        const glm::vec4 colour = raceColour(number);
        level.map->others.push_back({at, glm::u8vec4(colour * 255.0f)});
        if (t.heard) {
            gEffects.playAt(t.slot, t.heard->effect, t.last, t.heard->gain);
            t.heard.reset();
        }
        if (t.slot < 0 || glm::distance(at, camera) < kHiddenWithin)
            continue;
        GModel* m = capsules[static_cast<size_t>(t.slot)];
        m->position = at;
        m->color = colour;
        m->visible = true;
    }
}
