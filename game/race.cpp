#include "game/race.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "assets/model.h"
#include "core/game.h"
#include "game/game.h"
#include "game/levelmap.h"
#include "game/settings.h"
#include "gui/handler.h"
#include "gui/widgets/text.h"
#include "net/peerlink.h"

Race* gRace = nullptr;

namespace {
std::unique_ptr<Race> theRace;
}

void startRaceIfWanted()
{
    const RaceSetup setup = raceSetupFrom(gSettings);
    if (!setup.wanted)
        return;
    if (!theRace) {
        theRace = std::make_unique<Race>(gPeerLink);
        gRace = theRace.get();
        theRace->start(setup);
        theRace->peerJoined = setup.peer;
    } else if (!setup.peer.empty() && setup.peer != theRace->peerJoined) {
        theRace->peerJoined = setup.peer;
        theRace->connectTo(setup.peer);
    }
}

void endRace()
{
    if (theRace && theRace->dropped > 0)
        std::cout << "race: " << theRace->dropped << " packets from peers dropped" << std::endl;
    theRace.reset();
}

const std::array<glm::vec4, Race::kMaxShown> Race::kColours = {
    glm::vec4(1.0f, 0.0f, 1.0f, 1.0f),    // magenta
    glm::vec4(0.0f, 1.0f, 1.0f, 1.0f),    // cyan
    glm::vec4(1.0f, 1.0f, 1.0f, 1.0f),    // white
    glm::vec4(0.55f, 0.0f, 1.0f, 1.0f),   // violet
    glm::vec4(0.0f, 0.8f, 0.0f, 1.0f),    // green
    glm::vec4(0.0f, 0.0f, 1.0f, 1.0f),    // blue
    glm::vec4(1.0f, 0.47f, 0.7f, 1.0f),   // pink
};

namespace {

constexpr float kCapsuleRadius = 0.4f, kCapsuleCylinder = 2.0f;  // the player's own shape
constexpr double kCaptionSeconds = 4.0;

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

RaceState stateOf(const GamePlaying& level)
{
    RaceState s;
    s.seed = level.seed;
    s.age = static_cast<float>(level.steps) / 60.0f;
    s.position = level.eye;
    const glm::vec3 forward = glm::vec3(0.0f, 0.0f, -1.0f) * level.heading;
    s.yaw = std::atan2(-forward.x, -forward.z);
    s.pitch = level.pitch;
    s.won = level.won;
    s.winTime = level.won ? static_cast<float>(level.winSeconds) : 0.0f;
    return s;
}

}  // namespace

RaceSetup raceSetupFrom(const Settings& settings)
{
    RaceSetup setup;
    setup.wanted = settings.race;
    if (const char* text = std::getenv("QUORREL_PORT")) {
        const std::string t = text;
        if (!t.empty() && t.size() <= 5 && t.find_first_not_of("0123456789") == std::string::npos &&
            std::stoul(t) >= 1 && std::stoul(t) <= 65535) {
            setup.wanted = true;
            setup.port = static_cast<unsigned short>(std::stoul(t));
        } else {
            std::cout << "QUORREL_PORT \"" << t << "\" is not a port from 1 to 65535: ignored" << std::endl;
        }
    }
    std::string peer = settings.peer;
    const char* source = "RACE WITH";
    if (const char* text = std::getenv("QUORREL_PEER")) {
        peer = text;
        source = "QUORREL_PEER";
    }
    if (!peer.empty()) {
        std::string host, why;
        unsigned short port = 0;
        if (parseHostPort(peer, host, port, why)) {
            setup.wanted = true;
            setup.peer = peer;
        } else {
            std::cout << source << " \"" << peer << "\" is " << why << ": the game joins no one" << std::endl;
        }
    }
    return setup;
}

Race::~Race()
{
    if (wasPlaying)
        sendLeft();
    if (capsuleTemplate) {
        glDeleteBuffers(1, &capsuleTemplate->vbo);
        delete capsuleTemplate;
    }
    if (gRace == this)
        gRace = nullptr;
}

double Race::now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
}

void Race::start(const RaceSetup& setup)
{
    link.bind(setup.port);
    const unsigned short got = link.socket ? link.socket->getLocalPort() : 0;
    if (got == 0) {
        std::cout << "No UDP port could be bound: the game plays alone" << std::endl;
        return;
    }
    std::cout << "Racing on port " << got << std::endl;
    caption = std::make_unique<GText>(0);
    caption->scale = 2.0f;
    caption->color = glm::vec4(1.0f, 1.0f, 0.6f, 1.0f);
    caption->pickable = 0;
    caption->visible = false;
    gHandler.layerElements[4].push_back(caption.get());
    if (!setup.peer.empty())
        connectTo(setup.peer);
}

void Race::connectTo(const std::string& peer)
{
    std::string host, why;
    unsigned short port = 0;
    if (!parseHostPort(peer, host, port, why))
        return;  // said by raceSetupFrom
    const sf::IpAddress address(host);
    if (address == sf::IpAddress::None)
        std::cout << "Cannot find the host \"" << host << "\": the game joins no one" << std::endl;
    else
        link.connect(address, port);
}

void Race::frame()
{
    const double t = now();
    link.update();
    // Bounded work a frame whatever arrives: the newest packets of a flood are
    // decoded, the rest dropped unread.
    for (PeerConnection* c : link.connections) {
        int n = 0;
        while (!c->inbound.empty()) {
            if (n++ < kMaxPacketsPerFrame)
                receive(c->id, c->inbound.front(), t);
            else
                ++dropped;
            c->inbound.pop();
        }
    }
    update(t);
    if (gPlayState) {
        followLevel(t);
        // A level not yet stepped has no player in it to tell of.
        if (gPlayState->steps > 0 && (lastSent < 0.0 || t - lastSent >= kSendInterval)) {
            lastSent = t;
            sendState(stateOf(*gPlayState));
        }
        showPlayers(*gPlayState, t);
        wasPlaying = true;
    } else if (wasPlaying) {
        sendLeft();
        wasPlaying = false;
    }
    if (caption && caption->visible && t > captionUntil)
        caption->visible = false;
}

void Race::say(const std::string& line)
{
    std::cout << line << std::endl;
    if (!caption)
        return;
    caption->setText(upper(line));
    caption->layoutGlyphs(false);
    caption->position = glm::vec3(gHandler.width / 2.0f - caption->width / 2.0f, gHandler.height - 110.0f, 0.0f);
    caption->visible = true;
    captionUntil = now() + kCaptionSeconds;
}

void Race::receive(int id, const sf::Packet& packet, double t)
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
    case RaceMessage::State:
        // The newest of a burst waits to be applied.
        if (p.pending)
            ++dropped;  // one of the two is never applied
        if (!p.pending || p.pending->seed != m.state.seed || m.state.age > p.pending->age)
            p.pending = m.state;
        return;
    }
    (void)t;
}

void Race::update(double t)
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

void Race::drop(RemotePlayer& p, const std::string& why)
{
    ++dropped;
    if (p.dropped++ == 0)
        std::cout << "player " << p.id << " sent a packet that cannot be used (" << why
                  << "): dropped, and so are any more like it" << std::endl;
}

int Race::freeSlot() const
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

void Race::apply(RemotePlayer& p, const RaceState& s, double t)
{
    const bool sameTrack = p.tracked && s.seed == p.last.seed && s.age >= p.last.age - 1.0f;
    if (sameTrack) {
        const float dAge = s.age - p.last.age;
        if (dAge <= 0.0f) {
            ++dropped;  // a duplicate or late datagram
            return;
        }
        if (dAge > static_cast<float>(t - p.lastAt) + 0.5f) {
            drop(p, "its time runs faster than ours");
            return;
        }
        // Never faster than a player moves, in its time or ours: one glitch
        // does not freeze a peer for good, and a liar still cannot teleport.
        const float allowed = kMaxSpeed * std::max(dAge, static_cast<float>(t - p.lastAt)) + 1.0f;
        if (glm::distance(s.position, p.last.position) > allowed) {
            drop(p, "a jump no player can make");
            return;
        }
        if (p.last.won && !s.won) {
            drop(p, "a win taken back");
            return;
        }
    } else if (p.everTracked && glm::distance(glm::vec2(s.position.x, s.position.z), glm::vec2(kStartX, kStartZ)) > 10.0f) {
        // A new level (or the same one started again) begins at the start;
        // anything else is a teleport. Only a peer's first state may be anywhere.
        drop(p, "a new level away from the start");
        return;
    }
    if (!p.joined) {
        const int slot = freeSlot();
        if (slot < 0) {
            p.ignored = true;
            std::cout << "player " << p.id << " ignored: " << kMaxShown << " players already race here" << std::endl;
            return;
        }
        p.joined = true;
        p.slot = slot;
        say("player " + std::to_string(p.id) + " joined");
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
        say(line);
    }
}

void Race::leave(RemotePlayer& p)
{
    p.joined = false;
    p.tracked = false;
    p.slot = -1;
    say("player " + std::to_string(p.id) + " left");
}

void Race::checkPresence(double t)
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

std::optional<unsigned> Race::seedToJoin() const
{
    if (joining)
        return joining;
    const double t = now();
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

std::optional<unsigned> Race::seedToSwitchTo(unsigned seed, float age, double t) const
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

void Race::followLevel(double t)
{
    GamePlaying* level = gPlayState;
    if (level->constructionStart == switchedLevelStart || !gGame)
        return;  // a level built to join another is not rebuilt again
    const auto seed = seedToSwitchTo(level->seed, static_cast<float>(level->steps) / 60.0f, t);
    if (!seed)
        return;
    std::cout << "joining the level of seed " << *seed << " that others play" << std::endl;
    joining = seed;
    auto* next = new GamePlaying();
    joining.reset();
    switchedLevelStart = next->constructionStart;
    gGame->setState(next);
    gGame->retired.push_back(level);
}

glm::vec3 Race::shownPosition(const RemotePlayer& p, double t)
{
    // One sending interval behind: from the previous state to the last over
    // the time they arrived apart.
    const double interval = std::clamp(p.lastAt - p.previousAt, 0.03, 0.2);
    const float f = static_cast<float>(std::clamp((t - p.lastAt) / interval, 0.0, 1.0));
    return glm::mix(p.previous.position, p.last.position, f);
}

void Race::sendState(const RaceState& state)
{
    for (PeerConnection* c : link.connections)
        if (c->confirmed) {
            sf::Packet packet = encodeRaceState(state);
            c->send(packet);
        }
}

void Race::sendLeft()
{
    for (PeerConnection* c : link.connections)
        if (c->confirmed) {
            sf::Packet packet = encodeRaceLeft();
            c->send(packet);
        }
}

void Race::showPlayers(GamePlaying& level, double t)
{
    if (&level != capsuleLevel || level.constructionStart != capsuleLevelStart) {
        // A new level: capsules of its own (the level owns them), all drawing
        // the one buffer, tinted by their colour.
        capsuleLevel = &level;
        capsuleLevelStart = level.constructionStart;
        if (!capsuleTemplate) {
            capsuleTemplate = new GModel();
            appendCapsule(capsuleTemplate->triangles, glm::vec4(1.0f), kCapsuleRadius, kCapsuleCylinder, 12);
            capsuleTemplate->drawShape(gHandler);
        }
        for (int i = 0; i < kMaxShown; ++i) {
            auto* m = new GModel(capsuleTemplate->vbo);
            m->uploaded = true;
            m->triangleCount = capsuleTemplate->triangleCount;
            m->color = kColours[static_cast<size_t>(i)];
            m->visible = false;
            m->pickable = 0;
            level.addElement(m, 2, true);
            capsules[static_cast<size_t>(i)] = m;
        }
    }
    for (GModel* m : capsules)
        m->visible = false;
    level.map->others.clear();
    for (const auto& [id, p] : peers) {
        if (!p.joined || !p.tracked || p.slot < 0 || p.last.seed != level.seed)
            continue;
        const glm::vec3 at = shownPosition(p, t);
        GModel* m = capsules[static_cast<size_t>(p.slot)];
        m->position = at;
        m->visible = true;
        const glm::vec4 c = kColours[static_cast<size_t>(p.slot)] * 255.0f;
        level.map->others.push_back({at, glm::u8vec4(c)});
    }
}

void appendCapsule(TriangleList& list, const glm::vec4& colour, float radius, float cylinder, int segments)
{
    // Rings from the bottom pole to the top one: a hemisphere, the cylinder, a hemisphere.
    constexpr float kPi = 3.14159265358979f;
    const int capRings = segments / 3;
    std::vector<glm::vec2> rings;  // (radius, height)
    for (int k = 0; k <= capRings; ++k) {
        const float a = -kPi / 2 + kPi / 2 * static_cast<float>(k) / static_cast<float>(capRings);
        rings.emplace_back(radius * std::cos(a), -cylinder / 2 + radius * std::sin(a));
    }
    for (int k = 0; k <= capRings; ++k) {
        const float a = kPi / 2 * static_cast<float>(k) / static_cast<float>(capRings);
        rings.emplace_back(radius * std::cos(a), cylinder / 2 + radius * std::sin(a));
    }
    const glm::vec3 untextured(-1.0f, -1.0f, 0.0f);
    auto corner = [&](size_t ring, int s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        return glm::vec3(rings[ring].x * std::cos(a), rings[ring].y, rings[ring].x * std::sin(a));
    };
    auto add = [&](const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
        if (glm::length(glm::cross(b - a, c - a)) < 1e-6f)
            return;  // the corners at a pole
        Triangle t = makeTriangle(a, untextured, colour, b, untextured, colour, c, untextured, colour);
        computeFlatNormal(t);
        const glm::vec3 centre = (a + b + c) / 3.0f;
        const glm::vec3 out = centre - glm::vec3(0.0f, std::clamp(centre.y, -cylinder / 2, cylinder / 2), 0.0f);
        if (glm::dot(t.v[0].normal, out) < 0.0f) {  // wound inwards: turn it round
            std::swap(t.v[1], t.v[2]);
            computeFlatNormal(t);
        }
        list.push_back(t);
    };
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < segments; ++s) {
            const glm::vec3 a = corner(r, s), b = corner(r, s + 1), c = corner(r + 1, s), d = corner(r + 1, s + 1);
            add(a, b, d);
            add(a, d, c);
        }
}
