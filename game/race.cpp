/*
 * Runs a race from the local game's side. One Race lives in theRace, with gRace as the pointer
 * others use, and its frame() drives the rest. Each frame pumps the link, feeds waiting packets to
 * the roster and lets the roster apply them; only then is the level followed, the local state sent
 * and the peers shown, so all of these work from the same fresh roster. The roster decides who
 * counts as a player and in which slot, and that slot indexes the colours, capsules and sound
 * state here.
 */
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
#include "game/racecolours.h"
#include "game/settings.h"
#include "game/soundeffects.h"
#include "gui/handler.h"
#include "gui/widgets/text.h"
#include "net/peerlink.h"

Race* gRace = nullptr;

namespace {
std::unique_ptr<Race> theRace;
}

void startRaceIfWanted()
{
    // Safe to call repeatedly: with a race under way, only a peer text that differs from the last
    // one has an effect, and settings that no longer want a race do not end it.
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
    if (theRace && theRace->roster.dropped > 0)
        std::cout << "race: " << theRace->roster.dropped << " packets from peers dropped" << std::endl;
    // Destroying the race sends the goodbye and clears gRace, so the roster's count has to be read
    // before this.
    theRace.reset();
}

const std::array<glm::vec4, Race::kMaxShown> Race::kColours = [] {
    std::array<glm::vec4, kMaxShown> colours;
    for (int i = 0; i < kMaxShown; ++i)
        colours[static_cast<size_t>(i)] = raceColour(i + 1);
    return colours;
}();

namespace {

constexpr float kCapsuleRadius = 0.4f, kCapsuleCylinder = 2.0f;  // the player's own shape
constexpr double kCaptionSeconds = 4.0;

std::string upper(std::string text)
{
    // toupper is undefined for negative values, which a plain char can hold, hence the cast
    // through unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

RaceState stateOf(const GamePlaying& level)
{
    RaceState s;
    s.seed = level.seed;
    // Age is counted in steps, not clock time: 90 steps are 1.5 s even if the frames came slowly.
    s.age = static_cast<float>(level.steps) / 60.0f;
    s.position = level.eye;
    const glm::vec3 forward = glm::vec3(0.0f, 0.0f, -1.0f) * level.heading;
    // Zero when facing -z; facing -x gives atan2(1, 0), a quarter turn.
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
        // The order of the tests matters: at most five digits and nothing else reach stoul, so it
        // cannot throw. "0" and "65536" then fail the range, and the port and the settings' choice
        // stay as they were.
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
    // The variable replaces the field even when it is set but empty, which then means no peer.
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

Race::Race(PeerLink& link) : roster(link), link(link)
{
    roster.say = [this](const std::string& line) { say(line); };
}

std::optional<unsigned> Race::seedToJoin() const
{
    // Set only while followLevel constructs a level, so a question asked during that construction
    // gets the seed already chosen.
    if (joining)
        return joining;
    return roster.seedToJoin(now());
}

Race::~Race()
{
    if (wasPlaying)
        sendLeft();
    // The template and its buffer belong to the race, while the capsules belong to their level.
    // Deleting the buffer needs the GL context, so the race must end before the window does.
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
    // Returning here leaves caption null, which say() and frame() allow for, and no peer is
    // greeted.
    if (got == 0) {
        std::cout << "No UDP port could be bound: the game plays alone" << std::endl;
        return;
    }
    std::cout << "Racing on port " << got << std::endl;
    caption = std::make_unique<GText>(0);
    caption->scale = 2.0f;
    caption->color = glm::vec4(1.0f, 1.0f, 0.6f, 1.0f);
    caption->backing = kDarkBacking;  // light yellow alone is lost over the sunlit terrain
    caption->pickable = 0;
    caption->visible = false;
    gHandler.layerElements[4].push_back(caption.get());
    gEffects.loadPositioned(kMaxShown);
    if (!setup.peer.empty())
        connectTo(setup.peer);
}

void Race::connectTo(const std::string& peer)
{
    std::string host, why;
    unsigned short port = 0;
    if (!parseHostPort(peer, host, port, why))
        return;  // said by raceSetupFrom
    // A host name is looked up here, which blocks until the answer comes.
    const sf::IpAddress address(host);
    if (address == sf::IpAddress::None)
        std::cout << "Cannot find the host \"" << host << "\": the game joins no one" << std::endl;
    else if (PeerConnection* c = link.connect(address, port))
        c->ownedByLink = true;  // the race knows peers by id and holds no connection itself
}

void Race::frame()
{
    const double t = now();
    link.update();
    // Bounded work a frame whatever arrives: the first packets of each peer
    // are decoded, the rest of a flood dropped unread.
    for (PeerConnection* c : link.connections) {
        // The count is per peer: of 70 waiting packets, 64 go to the roster and 6 are only
        // counted.
        int n = 0;
        while (!c->inbound.empty()) {
            if (n++ < kMaxPacketsPerFrame)
                roster.receive(c->id, c->inbound.front(), t);
            else
                ++roster.dropped;
            c->inbound.pop();
        }
    }
    roster.update(t);
    if (gPlayState) {
        followLevel(t);
        // A level not yet stepped has no player in it to tell of.
        if (gPlayState->steps > 0 && (lastSent < 0.0 || t - lastSent >= kSendInterval)) {
            // Counted from this send, so a slow frame is not followed by a burst. The initial -1
            // lets the first state go at once.
            lastSent = t;
            sendState(stateOf(*gPlayState));
        }
        showPlayers(*gPlayState, t);
        wasPlaying = true;
    } else if (wasPlaying) {
        // wasPlaying makes this goodbye go out once, on the first frame without a level.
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
    // Layout comes before centring, which needs the new text's width.
    caption->layoutGlyphs(false);
    caption->position = glm::vec3(gHandler.width / 2.0f - caption->width / 2.0f, gHandler.height - 110.0f, 0.0f);
    caption->visible = true;
    captionUntil = now() + kCaptionSeconds;
}

void Race::followLevel(double t)
{
    GamePlaying* level = gPlayState;
    if (level->constructionStart == switchedLevelStart || !gGame)
        return;  // a level built to join another is not rebuilt again
    // With our level 3 s old on seed 50, a peer 12 s into seed 70 wins. Between two young levels
    // the lower seed wins, so both games settle on the same one.
    const auto seed = roster.seedToSwitchTo(level->seed, static_cast<float>(level->steps) / 60.0f, t);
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

void Race::sendState(const RaceState& state)
{
    for (PeerConnection* c : link.connections)
        if (c->confirmed) {
            // Encoded anew for each peer, so nothing done to a packet in sending carries over to
            // the next.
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
    // The start time is compared as well because a new level may be allocated at a deleted one's
    // address.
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
            // These hold no triangles themselves, so the count is copied and they are marked as
            // uploaded.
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
    // Hiding all first makes a player who left or changed level disappear without further
    // bookkeeping.
    for (GModel* m : capsules)
        m->visible = false;
    level.map->others.clear();
    for (const auto& [id, p] : roster.peers) {
        if (!p.joined || !p.tracked || p.slot < 0 || p.last.seed != level.seed)
            continue;
        const glm::vec3 at = RaceRoster::shownPosition(p, t);
        GModel* m = capsules[static_cast<size_t>(p.slot)];
        m->position = at;
        m->visible = true;
        // Channels go from 0..1 to bytes, cut rather than rounded: 0.5 becomes 127.
        const glm::vec4 c = kColours[static_cast<size_t>(p.slot)] * 255.0f;
        level.map->others.push_back({at, glm::u8vec4(c)});
        soundMoves(p.slot, p);
    }
}

void Race::soundMoves(int slot, const RemotePlayer& p)
{
    const size_t k = static_cast<size_t>(slot);
    // This runs every frame, but a state's arrival time changes only when a new one is applied, so
    // each is judged once.
    if (p.lastAt == heardAt[k])
        return;  // nothing new from this player
    heardAt[k] = p.lastAt;
    const float dAge = p.last.age - p.previous.age;
    if (dAge <= 0.0f)
        return;  // the first state of a level: no motion yet
    // Divided by the peer's own level time, so uneven arrival does not distort it: 0.4 units up in
    // 0.05 s is 8 units a second.
    const float speed = (p.last.position.y - p.previous.position.y) / dAge;
    // A take-off: from standing or walking to rising fast; a landing: from
    // falling fast to standing, as loud as a player's own.
    if (climb[k] < 1.0f && speed > 4.0f)
        gEffects.playAt(slot, Effect::Jump, p.last.position, 1.0f);
    else if (climb[k] < -FootSounds::kQuietFall && speed > -0.5f)
        gEffects.playAt(slot, Effect::Land, p.last.position, FootSounds::landingLoudness(-climb[k]));
    // Stored after the tests, which need the earlier speed. Once 8 is stored, a next speed of 6 is
    // no second take-off.
    climb[k] = speed;
}
