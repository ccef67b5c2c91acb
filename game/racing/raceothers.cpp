// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/raceothers.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "assets/mesh.h"
#include "assets/model.h"
#include "game/play/game.h"
#include "game/play/levelmap.h"
#include "game/racing/racecolours.h"
#include "gui/handler.h"
#include "race/simrun.h"

RaceOthers::~RaceOthers()
{
    // The capsules are not freed here, since their level owns them.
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

double RaceOthers::stampOf(const race::RelayedPlayer& p)
{
    return static_cast<double>(p.step) / race::kStepsPerSecond;
}

void RaceOthers::take(const std::vector<race::RelayedPlayer>& players, double at, double sentAt)
{
    if (sentAt == newestSentAt)
        return;  // a copy of the last picture
    if (sentAt < newestSentAt)
        clear();  // the host's clock started again: nothing heard before holds
    newestSentAt = sentAt;
    std::map<int, Track> kept;
    for (const race::RelayedPlayer& p : players) {
        if (kept.count(p.number) != 0)
            continue;  // twice in one picture: the first holds
        const double stamp = stampOf(p);
        auto it = tracks.find(p.number);
        if (it == tracks.end() || stamp < it->second.path.newest() - PlayoutClock::kNewClock) {
            // Someone new, or a run begun again: drawn from here.
            Track fresh;
            fresh.path.add(stamp, p.position);
            fresh.clock.arrived(stamp, at);
            fresh.last = p.position;
            fresh.stamp = stamp;
            fresh.slot = it == tracks.end() ? -1 : it->second.slot;
            kept[p.number] = std::move(fresh);
            continue;
        }
        Track& t = kept[p.number] = std::move(it->second);
        tracks.erase(it);
        // A place already heard (a run that has not moved on: its inputs
        // late, or its race over) tells nothing: the drawing goes on along
        // the motion a little and waits there.
        if (stamp <= t.stamp)
            continue;
        t.path.add(stamp, p.position);
        t.clock.arrived(stamp, at);
        if (auto cue = t.sounds.moved(t.last, t.stamp, p.position, stamp)) {
            if (t.heard.size() >= kHeardKept)
                t.heard.erase(t.heard.begin());
            t.heard.push_back({stamp, *cue, p.position});
        }
        t.last = p.position;
        t.stamp = stamp;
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
    newestSentAt = -1.0;
}

void RaceOthers::advance(double now)
{
    for (auto& [number, t] : tracks)
        t.path.forgetBefore(t.clock.advance(now));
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
    advance(now);
    const glm::vec3 camera = level.camera();
    std::string traced;
    for (auto& [number, t] : tracks) {
        const glm::vec3 at = shownPosition(t);
        const glm::vec4 colour = raceColour(number);
        level.map->others.push_back({at, GLevelMap::dotColour(colour)});
        auto heard = t.heard.begin();
        for (; heard != t.heard.end() && heard->stamp <= t.clock.stamp(); ++heard)
            if (t.slot >= 0)
                gEffects.playAt(t.slot, heard->cue.effect, heard->where, heard->cue.gain);
        t.heard.erase(t.heard.begin(), heard);
        if (t.slot < 0 || glm::distance(at, camera) < kHiddenWithin)
            continue;
        GModel* m = capsules[static_cast<size_t>(t.slot)];
        m->position = at;
        m->color = colour;
        m->visible = true;
        if (level.trace) {
            char line[96];
            std::snprintf(line, sizeof line, "other %d %.4f %.3f %.3f %.3f\n", number, now, static_cast<double>(at.x),
                          static_cast<double>(at.y), static_cast<double>(at.z));
            traced += line;
        }
    }
    // One write a frame, whatever the number of others.
    if (!traced.empty())
        std::cout << traced << std::flush;
}
