#include "game/raceroster.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "net/peerlink.h"

namespace {

// Whether s goes on from `from`: the same level, not started again.
bool continues(const RaceState& from, const RaceState& s)
{
    return s.seed == from.seed && s.age >= from.age - 1.0f;
}

}  // namespace

void RaceRoster::tell(const std::string& line)
{
    if (say)
        say(line);
    else
        std::cout << line << std::endl;
}

void RaceRoster::receive(int id, const sf::Packet& packet, double t)
{
    RemotePlayer& p = peers[id];
    p.id = id;
    if (p.ignored)
        return;
    const RaceMessage m = decodeRaceMessage(packet);
    switch (m.kind) {
    case RaceMessage::OtherVersion:
        p.ignored = true;
        std::cout << "player " << id << " speaks protocol " << m.version << ", ignored" << std::endl;
        if (p.joined)
            leave(p);
        return;
    case RaceMessage::Bad:
        drop(p, m.why);
        return;
    case RaceMessage::Left:
        if (p.joined)
            leave(p);
        return;
    case RaceMessage::State: {
        // Checked on arrival, so a liar's states cannot crowd out a player's;
        // of a burst the newest waits to be applied, on the level first heard of.
        bool stale = false;
        const std::string why = judge(p, m.state, t, stale);
        if (stale) {
            ++dropped;
        } else if (!why.empty()) {
            drop(p, why);
        } else if (!p.pending) {
            p.pending = m.state;
        } else {
            ++dropped;  // one of the two is never applied
            if (continues(*p.pending, m.state) && m.state.age > p.pending->age)
                p.pending = m.state;
        }
        return;
    }
    }
}

void RaceRoster::update(double t)
{
    // At most one state a peer at the rate states are sent; a newer one keeps
    // waiting (replacing the one before it) until its time comes.
    for (auto& [id, p] : peers)
        if (p.pending && !p.ignored && (!p.tracked || t - p.lastAt >= kMinApplyInterval)) {
            const RaceState s = *p.pending;
            p.pending.reset();
            apply(p, s, t);
        }
    checkPresence(t);
}

void RaceRoster::drop(RemotePlayer& p, const std::string& why)
{
    ++dropped;
    if (p.dropped++ == 0)
        std::cout << "player " << p.id << " sent a packet that cannot be used (" << why
                  << "): dropped, and so are any more like it" << std::endl;
}

int RaceRoster::freeSlot() const
{
    for (int slot = 0; slot < kMaxShown; ++slot) {
        bool taken = false;
        for (const auto& [id, p] : peers)
            taken = taken || (p.joined && p.slot == slot);
        if (!taken)
            return slot;
    }
    return -1;
}

std::string RaceRoster::judge(const RemotePlayer& p, const RaceState& s, double t, bool& stale) const
{
    stale = false;
    const bool awayFromStart =
        glm::distance(glm::vec2(s.position.x, s.position.z), glm::vec2(kStartX, kStartZ)) > 10.0f;
    if (p.tracked && continues(p.last, s)) {
        const float dAge = s.age - p.last.age;
        if (dAge <= 0.0f) {
            stale = true;  // a duplicate or late datagram
            return "late";
        }
        if (dAge > static_cast<float>(t - p.lastAt) + 0.5f)
            return "its time runs faster than ours";
        // Never faster than a player moves, in its time or ours: one glitch
        // does not freeze a peer for good, and a liar still cannot teleport.
        const float allowed = kMaxSpeed * std::max(dAge, static_cast<float>(t - p.lastAt)) + 1.0f;
        if (glm::distance(s.position, p.last.position) > allowed)
            return "a jump no player can make";
        if (p.last.won && !s.won)
            return "a win taken back";
        return "";
    }
    // Another level, or the same one started again: it begins at the start,
    // once the level before fell quiet. Only a peer's first state may be anywhere.
    if (p.tracked && t - p.lastAt < kQuietBeforeNewLevel)
        return "two levels at once";
    if (p.everTracked && awayFromStart)
        return "a new level away from the start";
    return "";
}

void RaceRoster::apply(RemotePlayer& p, const RaceState& s, double t)
{
    bool stale = false;
    const std::string why = judge(p, s, t, stale);
    if (stale) {
        ++dropped;
        return;
    }
    if (!why.empty()) {
        drop(p, why);
        return;
    }
    const bool sameTrack = p.tracked && continues(p.last, s);
    if (!p.joined) {
        const int slot = freeSlot();
        if (slot < 0) {
            p.ignored = true;
            std::cout << "player " << p.id << " ignored: " << kMaxShown << " players already race here" << std::endl;
            return;
        }
        p.joined = true;
        p.slot = slot;
        tell("player " + std::to_string(p.id) + " joined");
    }
    if (sameTrack) {
        p.previous = p.last;
        p.previousAt = p.lastAt;
    } else {
        p.previous = s;  // nothing to move from
        p.previousAt = t;
        p.wonSaid = false;
    }
    p.last = s;
    p.lastAt = t;
    p.tracked = p.everTracked = true;
    if (s.won && !p.wonSaid) {
        p.wonSaid = true;
        char line[80];
        std::snprintf(line, sizeof line, "player %d won after %.1f s", p.id, static_cast<double>(s.winTime));
        tell(line);
    }
}

void RaceRoster::leave(RemotePlayer& p)
{
    p.joined = false;
    p.tracked = false;
    p.slot = -1;
    tell("player " + std::to_string(p.id) + " left");
}

void RaceRoster::checkPresence(double t)
{
    for (auto it = peers.begin(); it != peers.end();) {
        RemotePlayer& p = it->second;
        const bool connected = link.findConnection(p.id) != nullptr;
        if (p.joined && (!connected || t - p.lastAt > kSilence))
            leave(p);
        // A gone connection never comes back (a new greeting gets a new id).
        it = connected ? std::next(it) : peers.erase(it);
    }
}

std::optional<unsigned> RaceRoster::seedToJoin(double t) const
{
    std::optional<unsigned> seed;
    double oldest = -1.0;
    for (const auto& [id, p] : peers)
        if (p.joined && p.tracked) {
            const double age = p.last.age + (t - p.lastAt);
            if (age > oldest) {
                oldest = age;
                seed = p.last.seed;
            }
        }
    return seed;
}

std::optional<unsigned> RaceRoster::seedToSwitchTo(unsigned seed, float age, double t) const
{
    if (age >= kYoungLevel)
        return std::nullopt;  // a level played for a while is never taken away
    std::optional<unsigned> oldLevel, lowerSeed;
    double oldest = -1.0;
    for (const auto& [id, p] : peers) {
        if (!p.joined || !p.tracked || p.last.seed == seed || t - p.lastAt > 1.0)
            continue;
        const double peerAge = p.last.age + (t - p.lastAt);
        if (peerAge >= kYoungLevel && peerAge > oldest) {
            oldest = peerAge;
            oldLevel = p.last.seed;
        } else if (peerAge < kYoungLevel && p.last.seed < seed && (!lowerSeed || p.last.seed < *lowerSeed)) {
            lowerSeed = p.last.seed;
        }
    }
    return oldLevel ? oldLevel : lowerSeed;
}

glm::vec3 RaceRoster::shownPosition(const RemotePlayer& p, double t)
{
    // One sending interval behind: from the previous state to the last over
    // the time they arrived apart.
    const double interval = std::clamp(p.lastAt - p.previousAt, 0.03, 0.2);
    const float f = static_cast<float>(std::clamp((t - p.lastAt) / interval, 0.0, 1.0));
    return glm::mix(p.previous.position, p.last.position, f);
}
