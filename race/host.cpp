// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/host.h"

#include <algorithm>
#include <iostream>
#include <random>

#include "net/peerlink.h"

namespace race {

namespace {

constexpr double kSayEvery = 5.0;          // joined/left and other-protocol lines, per player or address
constexpr size_t kGreetingsKept = 64;      // HELLOs awaiting their token; the oldest make room
constexpr double kGreetingKeptFor = 10.0;  // a joiner greets every 2 s until it is admitted
constexpr size_t kVersionLinesKept = 64;   // addresses told of lately; beyond, a flood goes unsaid
constexpr int kReadsPerUpdate = 64;        // per connection; the rest of a flood is dropped unread

// How a level may go on, as in the first race's rules: a player never moves
// faster than this (falls included), its level's time runs no faster than
// ours, and every level begins where every player starts, above the first
// tower (the game's kStartX, kStartZ).
constexpr float kMaxSpeed = 150.0f;
constexpr float kTimeSlack = 0.5f;
constexpr float kRestartSlack = 1.0f;  // time back by more than this: the level was started again
constexpr float kStartX = 20.0f, kStartZ = -30.0f, kNearStart = 10.0f;

uint64_t randomWord(std::random_device& random)
{
    return (static_cast<uint64_t>(random()) << 32) | random();
}

void put(unsigned char*& at, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        *at++ = static_cast<unsigned char>(value >> (8 * i));
}

std::string addressText(const sf::IpAddress& address, unsigned short port)
{
    return address.toString() + ":" + std::to_string(port);
}

}  // namespace

Host::Host(PeerLink& link, uint64_t session) : session(session), link(link)
{
    std::random_device random;
    key[0] = randomWord(random);
    key[1] = randomWord(random);
    rounds.say = [this](const std::string& line) { tell(line); };
    rounds.nameOf = [this](int number) { return nameOf(number); };
    rounds.nextSeed = [] { return static_cast<uint32_t>(std::random_device()()); };
    // Room for every race number besides answer-only connections (greeters
    // not yet admitted, and strangers), which a greeting flood pushes out
    // in turn without touching a player's.
    link.maxConnections = std::max(link.maxConnections, static_cast<size_t>(2 * kMaxNumber));
}

Host::~Host() = default;

uint64_t Host::tokenFor(const Address& from, uint64_t helloSession) const
{
    unsigned char bytes[14];
    unsigned char* at = bytes;
    put(at, from.first, 4);
    put(at, from.second, 2);
    put(at, helloSession, 8);
    return keyedHash(key, bytes, sizeof bytes);
}

void Host::tell(const std::string& line)
{
    if (say)
        say(line);
    else
        std::cout << line << std::endl;
}

void Host::tellAbout(const Address& who, const std::string& line, double now)
{
    // One address coming and going as fast as it can must not fill the log.
    auto it = saidAbout.find(who);
    if (it != saidAbout.end() && now - it->second < kSayEvery)
        return;
    saidAbout[who] = now;
    tell(line);
}

std::string Host::nameOf(int number) const
{
    const auto it = byNumber.find(number);
    if (it != byNumber.end())
        return it->second.name;
    const auto former = formerNames.find(number);
    return former != formerNames.end() ? former->second : shownName("", number);
}

int Host::freeNumber() const
{
    for (int number = 1; number <= kMaxNumber; ++number)
        if (byNumber.count(number) == 0)
            return number;
    return 0;
}

HostedPlayer* Host::playerAt(const Address& from)
{
    for (auto& [number, p] : byNumber)
        if (p.connection != 0 && p.address.toInteger() == from.first && p.port == from.second)
            return &p;
    return nullptr;
}

int Host::addLocalPlayer(const std::string& name, double now)
{
    const int number = freeNumber();
    if (number == 0)
        return 0;
    HostedPlayer& p = byNumber[number];
    p.number = number;
    p.name = shownName(name, number);
    p.heardAt = now;
    localNumber = number;
    rosterChanged = true;
    return number;
}

void Host::localStart(double now)
{
    if (auto it = byNumber.find(localNumber); it != byNumber.end())
        start(it->second, now);
}

void Host::localLeft(double now)
{
    if (auto it = byNumber.find(localNumber); it != byNumber.end())
        leftLevel(it->second, now);
}

void Host::localState(const PlayerState& state, double now)
{
    if (auto it = byNumber.find(localNumber); it != byNumber.end())
        takeState(it->second, state, now);
}

void Host::update(double now)
{
    link.update();
    for (PeerConnection* c : link.connections) {
        int read = 0;
        for (; !c->inbound.empty(); c->inbound.pop()) {
            if (read++ < kReadsPerUpdate)
                receive(*c, c->inbound.front(), now);
            else
                ++dropped;
        }
    }
    checkPresence(now);
    rounds.update(now);
    latestRound = std::max(latestRound, rounds.info(now).round);
    sendToPlayers(now);
    forget(now);
}

void Host::receive(PeerConnection& connection, const sf::Packet& packet, double now)
{
    const Message m = decode(packet);
    if (m.kind == Message::Bad) {
        ++dropped;
        return;
    }
    if (m.kind == Message::OtherVersion) {
        otherVersion(connection, m.version, now);
        return;
    }
    switch (m.type) {
    case kHello:
        hello(connection, m, now);
        return;
    case kState:
    case kStart:
    case kLeft:
    case kPing:
    case kBye:
        break;
    default:
        ++dropped;  // a host's kind of packet, sent to the host
        return;
    }
    const Address from{connection.remoteAddress.toInteger(), connection.remotePort};
    HostedPlayer* p = playerAt(from);
    if (p && p->token != m.token) {
        ++dropped;
        return;
    }
    if (!p) {
        if (m.type == kBye) {
            // Gone before it was admitted: its greeting is no use any more.
            greetings.erase(std::remove_if(greetings.begin(), greetings.end(),
                                           [&](const Greeting& g) {
                                               return g.from == from && tokenFor(from, g.session) == m.token;
                                           }),
                            greetings.end());
            return;
        }
        p = admit(connection, m.token, now);
        if (!p)
            return;
    }
    p->heardAt = now;
    act(*p, &connection, m, now);
}

void Host::hello(PeerConnection& connection, const Message& m, double now)
{
    if (m.session == session) {
        ++dropped;  // our own HELLO, come back: a game never races itself
        return;
    }
    const Address from{connection.remoteAddress.toInteger(), connection.remotePort};
    // Kept by sender and session, so that a forged HELLO from a joiner's
    // address cannot replace the one whose token the joiner holds.
    auto same = std::find_if(greetings.begin(), greetings.end(),
                             [&](const Greeting& g) { return g.from == from && g.session == m.session; });
    if (same != greetings.end())
        greetings.erase(same);
    greetings.push_back({from, m.session, m.name, now});
    if (greetings.size() > kGreetingsKept)
        greetings.pop_front();
    sf::Packet welcome = encodeWelcome(session, tokenFor(from, m.session));
    connection.send(welcome);
}

HostedPlayer* Host::admit(PeerConnection& connection, uint64_t token, double now)
{
    const Address from{connection.remoteAddress.toInteger(), connection.remotePort};
    auto greeting = std::find_if(greetings.begin(), greetings.end(), [&](const Greeting& g) {
        return g.from == from && tokenFor(from, g.session) == token;
    });
    if (greeting == greetings.end()) {
        ++dropped;
        return nullptr;
    }
    const int number = freeNumber();
    if (number == 0) {
        // Nothing is kept: its next packet after a place frees admits it.
        sf::Packet full = encodeFull();
        connection.send(full);
        return nullptr;
    }
    HostedPlayer& p = byNumber[number];
    p.number = number;
    p.name = shownName(greeting->name, number);
    p.connection = connection.id;
    p.address = connection.remoteAddress;
    p.port = connection.remotePort;
    p.token = token;
    p.heardAt = now;
    greetings.erase(std::remove_if(greetings.begin(), greetings.end(), [&](const Greeting& g) { return g.from == from; }),
                    greetings.end());
    // It has echoed its token, so the address is really its own: the link
    // may keep it alive from now on.
    connection.answerOnly = false;
    rosterChanged = true;
    tellAbout(from, "player " + std::to_string(number) + " (" + p.name + ") joined", now);
    return &p;
}

void Host::act(HostedPlayer& p, PeerConnection* connection, const Message& m, double now)
{
    switch (m.type) {
    case kState:
        takeState(p, m.state, now);
        break;
    case kStart:
        start(p, now);
        break;
    case kLeft:
        leftLevel(p, now);
        break;
    case kPing: {
        sf::Packet pong = encodePong(p.token, m.sentAt, now);
        connection->send(pong);
        break;
    }
    case kBye:
        leave(p.number, now);
        break;
    default:
        break;
    }
}

void Host::start(HostedPlayer& p, double now)
{
    // A START repeated while in the level (a joiner resends it until the
    // round lists it) begins nothing new.
    if (!p.inLevel)
        p.newLevel = true;
    p.inLevel = true;
    rounds.start(p.number, now);
    latestRound = std::max(latestRound, rounds.info(now).round);  // its states may follow at once
}

void Host::leftLevel(HostedPlayer& p, double now)
{
    p.inLevel = false;
    rounds.leave(p.number, now);
}

void Host::takeState(HostedPlayer& p, const PlayerState& s, double now)
{
    bool stale = false;
    const std::string why = judge(p, s, now, stale);
    if (stale) {
        ++late;
        return;
    }
    if (!why.empty()) {
        ++dropped;
        return;
    }
    p.state = s;
    p.stateAt = now;
    p.newLevel = false;
    if (s.round != 0 && s.round == rounds.info(now).round)
        rounds.moved(p.number, s.position, now);
}

std::string Host::judge(const HostedPlayer& p, const PlayerState& s, double now, bool& stale) const
{
    stale = false;
    if (!p.inLevel) {
        stale = true;  // sent before its LEFT, arriving after it
        return "not in a level";
    }
    if (s.round > latestRound)
        return "a round that has not begun";
    const bool hadState = p.stateAt >= 0.0 && !p.newLevel;
    if (hadState && s.round == p.state.round && s.time >= p.state.time - kRestartSlack) {
        const float dTime = s.time - p.state.time;
        const float since = static_cast<float>(now - p.stateAt);
        if (dTime <= 0.0f) {
            stale = true;  // a duplicate or late datagram
            return "late";
        }
        if (dTime > since + kTimeSlack)
            return "its time runs faster than ours";
        // Never faster than a player moves, in its time or ours: one glitch
        // does not freeze a player for good, and a liar still cannot teleport.
        if (glm::distance(s.position, p.state.position) > kMaxSpeed * std::max(dTime, since) + 1.0f)
            return "a jump no player can make";
        return "";
    }
    if (hadState && s.round != 0 && s.round < p.state.round) {
        stale = true;  // from the level of a round before
        return "late";
    }
    if (glm::distance(glm::vec2(s.position.x, s.position.z), glm::vec2(kStartX, kStartZ)) > kNearStart)
        return "a new level away from the start";
    return "";
}

void Host::leave(int number, double now)
{
    const auto it = byNumber.find(number);
    if (it == byNumber.end())
        return;
    const HostedPlayer p = it->second;
    // Out of the round first, while its name is still known to the board.
    rounds.leave(number, now);
    formerNames[number] = p.name;
    byNumber.erase(number);
    rosterChanged = true;
    if (number == localNumber)
        localNumber = 0;
    tellAbout({p.address.toInteger(), p.port}, "player " + std::to_string(number) + " (" + p.name + ") left", now);
}

void Host::checkPresence(double now)
{
    std::vector<int> gone;
    for (const auto& [number, p] : byNumber)
        if (p.connection != 0 && (now - p.heardAt > kSilence || !link.findConnection(p.connection)))
            gone.push_back(number);
    for (const int number : gone)
        leave(number, now);
}

void Host::otherVersion(PeerConnection& connection, int version, double now)
{
    // One small answer per packet and at most a line per address now and
    // then: nothing else is kept of it.
    sf::Packet answer = encodeVersion();
    connection.send(answer);
    const uint32_t address = connection.remoteAddress.toInteger();
    auto it = versionSaid.find(address);
    if (it != versionSaid.end() ? now - it->second < kSayEvery : versionSaid.size() >= kVersionLinesKept)
        return;
    versionSaid[address] = now;
    std::cout << addressText(connection.remoteAddress, connection.remotePort) << " speaks protocol " << version
              << ", ignored" << std::endl;
}

std::vector<RelayedPlayer> Host::nearest(int number) const
{
    const auto me = byNumber.find(number);
    if (me == byNumber.end() || !me->second.inLevel || me->second.stateAt < 0.0 || me->second.state.round == 0)
        return {};
    const HostedPlayer& p = me->second;
    std::vector<std::pair<float, const HostedPlayer*>> near;
    for (const auto& [n, q] : byNumber)
        if (n != number && q.inLevel && q.stateAt >= 0.0 && q.state.round == p.state.round)
            near.push_back({glm::distance(q.state.position, p.state.position), &q});
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second->number < b.second->number);
    });
    if (near.size() > static_cast<size_t>(kMaxRelayed))
        near.resize(kMaxRelayed);
    std::vector<RelayedPlayer> players;
    for (const auto& [distance, q] : near)
        players.push_back({q->number, q->state.position, q->state.yaw, q->state.pitch});
    return players;
}

void Host::sendToPlayers(double now)
{
    std::vector<RosterEntry> roster;
    for (const auto& [number, p] : byNumber)
        roster.push_back({number, p.name});
    RoundInfo info = rounds.info(now);
    RoundInfo asSent = info;
    asSent.hostTime = 0.0;
    const bool again = lastRoster < 0.0 || now - lastRoster >= kRosterEvery;
    const bool sendRoster = again || rosterChanged;
    const bool sendRound = info.round != 0 && (again || !roundSent || !(*roundSent == asSent));
    const bool tick = lastTick < 0.0 || now - lastTick >= kTick;
    if (again)
        lastRoster = now;
    if (tick)
        lastTick = now;
    rosterChanged = false;
    roundSent = asSent;

    for (const auto& [number, p] : byNumber) {
        if (p.connection == 0)
            continue;
        PeerConnection* c = link.findConnection(p.connection);
        if (!c)
            continue;
        if (sendRoster) {
            sf::Packet packet = encodeRoster(p.token, number, roster);
            c->send(packet);
        }
        // A structured binding cannot be captured in C++17 (clang refuses it).
        const int listed = number;
        const bool inRound = std::any_of(info.players.begin(), info.players.end(),
                                         [listed](const RoundEntry& e) { return e.number == listed; });
        if (sendRound && inRound) {
            sf::Packet packet = encodeRound(p.token, info);
            c->send(packet);
        }
        if (tick && p.inLevel) {
            sf::Packet packet = encodePlayers(p.token, now, nearest(number));
            c->send(packet);
        }
    }
}

void Host::forget(double now)
{
    while (!greetings.empty() && now - greetings.front().at > kGreetingKeptFor)
        greetings.pop_front();
    for (auto it = saidAbout.begin(); it != saidAbout.end();)
        it = now - it->second >= kSayEvery ? saidAbout.erase(it) : std::next(it);
    for (auto it = versionSaid.begin(); it != versionSaid.end();)
        it = now - it->second >= kSayEvery ? versionSaid.erase(it) : std::next(it);
}

namespace {

uint64_t rotate(uint64_t x, int bits)
{
    return (x << bits) | (x >> (64 - bits));
}

void sipRound(uint64_t v[4])
{
    v[0] += v[1];
    v[1] = rotate(v[1], 13) ^ v[0];
    v[0] = rotate(v[0], 32);
    v[2] += v[3];
    v[3] = rotate(v[3], 16) ^ v[2];
    v[0] += v[3];
    v[3] = rotate(v[3], 21) ^ v[0];
    v[2] += v[1];
    v[1] = rotate(v[1], 17) ^ v[2];
    v[2] = rotate(v[2], 32);
}

void absorb(uint64_t v[4], uint64_t m)
{
    v[3] ^= m;
    sipRound(v);
    sipRound(v);
    v[0] ^= m;
}

}  // namespace

uint64_t keyedHash(const uint64_t key[2], const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t v[4] = {key[0] ^ 0x736f6d6570736575ull, key[1] ^ 0x646f72616e646f6dull, key[0] ^ 0x6c7967656e657261ull,
                     key[1] ^ 0x7465646279746573ull};
    // Words little-endian, as the reference reads them, whatever the machine.
    auto word = [&](size_t at, size_t count) {
        uint64_t m = 0;
        for (size_t i = 0; i < count; ++i)
            m |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
        return m;
    };
    size_t at = 0;
    for (; at + 8 <= size; at += 8)
        absorb(v, word(at, 8));
    absorb(v, word(at, size - at) | (static_cast<uint64_t>(size) << 56));
    v[2] ^= 0xff;
    for (int i = 0; i < 4; ++i)
        sipRound(v);
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

}  // namespace race
