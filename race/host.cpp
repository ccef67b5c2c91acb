// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/host.h"

#include <algorithm>
#include <iostream>
#include <random>

#include "net/peerlink.h"

namespace race {

namespace {

constexpr double kSayEvery = 5.0;          // joined/left and other-protocol lines, per player or address
constexpr int kLinesPerAddress = 8;        // joined/left lines of one address's ports in kSayEvery
constexpr size_t kVersionLinesKept = 64;   // addresses told of lately; beyond, a flood goes unsaid
constexpr int kReadsPerUpdate = 64;        // per connection; the rest of a flood is dropped unread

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
    // A host keeps its key on disk (the server's state folder, the player's
    // data folder); one that was given none has one for this run.
    if (!link.identity)
        link.identity = std::make_shared<net::Identity>(net::Identity::generate());
    std::random_device random;
    key[0] = randomWord(random);
    key[1] = randomWord(random);
    rounds.say = [this](const std::string& line) { tell(line); };
    rounds.nameOf = [this](int number) { return nameOf(number); };
    rounds.nextSeed = [] { return static_cast<uint32_t>(std::random_device()()); };
    // Room for every race number besides the sessions nobody holds yet
    // (greeters not yet admitted, and strangers), which an echo flood pushes
    // out in turn without touching a player's; as many of them may be
    // pending (no word yet since their echo).
    link.maxConnections = std::max(link.maxConnections, static_cast<size_t>(2 * kMaxNumber));
    link.maxPending = std::max(link.maxPending, static_cast<size_t>(kMaxNumber));
    // A game of an older protocol sends its HELLO in clear (its link seals
    // nothing): told in one VERSION, which its link takes from our address
    // and its game shows as another protocol. Smaller than the HELLO, and
    // nothing is kept.
    link.answerClear = [this](const uint8_t* data, size_t size, const sf::IpAddress& sender, unsigned short port) {
        if (size < 2 || data[0] != kHello || data[1] == kVersion)
            return net::Bytes();
        sayOtherVersion(sender, port, data[1], latestNow);
        const sf::Packet answer = encodeVersion();
        const auto* bytes = static_cast<const uint8_t*>(answer.getData());
        return net::Bytes(bytes, bytes + answer.getDataSize());
    };
}

Host::~Host()
{
    link.answerClear = nullptr;  // the link may outlive us (a game's, joining next)
}

uint64_t Host::tokenFor(const PeerConnection& connection, uint64_t helloSession, const std::string& name) const
{
    // Bound to the link's session (which moves with a joiner whose NAT gave
    // it a new port), and the name too, so that the JOIN that brings it back
    // cannot bring another.
    unsigned char bytes[17 + kMaxName];
    unsigned char* at = bytes;
    put(at, connection.sessionId(), 8);
    put(at, helloSession, 8);
    const size_t length = std::min(name.size(), kMaxName);
    put(at, length, 1);
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), at);
    return keyedHash(key, bytes, 17 + length);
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
    // One address coming and going as fast as it can must not fill the log,
    // from one port or from many.
    auto it = saidAbout.find(who);
    if (it != saidAbout.end() && now - it->second < kSayEvery)
        return;
    if (!mayTell(who.first, now))
        return;
    saidAbout[who] = now;
    tell(line);
}

bool Host::mayTell(uint32_t address, double now)
{
    auto& [since, lines] = toldOf[address];
    if (lines == 0 || now - since >= kSayEvery) {
        since = now;
        lines = 0;
    }
    return ++lines <= kLinesPerAddress;
}

std::string Host::uniqueName(const std::string& name, int number) const
{
    // Two players of one name would be one on the board: the second is NAME2,
    // the third NAME3, cut to fit.
    const auto taken = [&](const std::string& n) {
        return std::any_of(byNumber.begin(), byNumber.end(), [&](const auto& entry) {
            return entry.first != number && entry.second.name == n;
        });
    };
    const std::string shown = shownName(name, number);
    if (!taken(shown))
        return shown;
    for (int i = 2;; ++i) {
        const std::string suffix = std::to_string(i);
        std::string base = shown.substr(0, kMaxName - suffix.size());
        while (!base.empty() && base.back() == ' ')
            base.pop_back();
        if (!taken(base + suffix))
            return base + suffix;
    }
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

HostedPlayer* Host::playerOn(const PeerConnection& connection)
{
    for (auto& [number, p] : byNumber)
        if (p.connection != 0 && p.connection == connection.id)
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
    p.name = uniqueName(name, number);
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

void Host::localInputs(const InputRun& inputs, double now)
{
    // The hosting game's player is played like any joiner: by its inputs.
    if (auto it = byNumber.find(localNumber); it != byNumber.end())
        takeInputs(it->second, inputs, now);
}

void Host::update(double now)
{
    latestNow = now;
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
    simulate(now);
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
    case kJoin:
        join(connection, m, now);
        return;
    case kState:
    case kInputs:
    case kStart:
    case kLeft:
    case kPing:
    case kBye:
        break;
    default:
        ++dropped;  // a host's kind of packet, sent to the host
        return;
    }
    HostedPlayer* p = playerOn(connection);
    if (!p) {
        // Not admitted (or gone already: a BYE's copies come after it).
        if (m.type != kBye)
            ++dropped;
        return;
    }
    if (p->token != m.token) {
        ++dropped;
        return;
    }
    p->heardAt = now;
    // Where its connection is now: the link moves it with the joiner.
    p->address = connection.remoteAddress;
    p->port = connection.remotePort;
    act(*p, &connection, m, now);
}

void Host::hello(PeerConnection& connection, const Message& m, double now)
{
    if (m.session == session) {
        ++dropped;  // our own HELLO, come back: a game never races itself
        return;
    }
    if (m.build != build.substr(0, std::min(build.size(), kMaxBuild))) {
        refuseBuild(connection, m, now);
        return;
    }
    // Nothing is kept: the token alone lets the JOIN be checked. A HELLO
    // forged from a joiner's address, of another session or name, gets
    // another token, and leaves the joiner's alone.
    sf::Packet welcome = encodeWelcome(session, tokenFor(connection, m.session, m.name));
    connection.send(welcome);
}

void Host::join(PeerConnection& connection, const Message& m, double now)
{
    const Address from{connection.remoteAddress.toInteger(), connection.remotePort};
    if (m.token != tokenFor(connection, m.session, m.name) || m.session == session) {
        ++dropped;
        return;
    }
    if (HostedPlayer* p = playerOn(connection)) {
        // Repeated until the roster lists it: a JOIN again is only a sign of life.
        if (p->token == m.token) {
            p->heardAt = now;
        } else {
            ++dropped;  // its address, another session: the one admitted keeps its place
        }
        return;
    }
    if (move(connection, m, now))
        return;
    const int number = freeNumber();
    if (number == 0) {
        // Nothing is kept: its next JOIN after a place frees admits it.
        sf::Packet full = encodeFull();
        connection.send(full);
        return;
    }
    HostedPlayer& p = byNumber[number];
    p.number = number;
    p.name = uniqueName(m.name, number);
    p.connection = connection.id;
    p.address = connection.remoteAddress;
    p.port = connection.remotePort;
    p.token = m.token;
    p.session = m.session;
    p.heardAt = now;
    // Its connection's place in the link is kept from now on.
    connection.held = true;
    rosterChanged = true;
    tellAbout(from, "player " + std::to_string(number) + " (" + p.name + ") joined", now);
}

bool Host::move(PeerConnection& connection, const Message& m, double now)
{
    // The token was checked: it is bound to this connection's session, and
    // went only to it, sealed, so the sender holds that session's keys and
    // knows the race session, which no other player is ever told. A NAT's
    // new port is the link's to follow; this is a joiner that greeted anew
    // (its link had let ours go).
    const auto it = std::find_if(byNumber.begin(), byNumber.end(), [&](const auto& entry) {
        return entry.second.connection != 0 && entry.second.session == m.session;
    });
    if (it == byNumber.end())
        return false;
    HostedPlayer& p = it->second;
    if (now - p.heardAt < kMoveAfter) {
        ++dropped;  // still heard where it is: this JOIN is late, or a replay
        return true;
    }
    // Its place goes with it, unsaid: nobody joined or left. The address it
    // left is a stranger's from now on (adopt lets go of its connection).
    p.address = connection.remoteAddress;
    p.port = connection.remotePort;
    p.token = m.token;
    p.heardAt = now;
    adopt(p, connection);
    rosterChanged = true;  // the roster at once: it ends the joiner's JOINs
    return true;
}

void Host::adopt(HostedPlayer& p, PeerConnection& connection)
{
    // The link forgets a silent connection long before the host forgets the
    // player; the one it made when the player greeted again is the player's
    // now, held and talked to.
    if (p.connection == connection.id)
        return;
    if (PeerConnection* before = link.findConnection(p.connection))
        before->held = false;
    p.connection = connection.id;
    connection.held = true;
}

void Host::act(HostedPlayer& p, PeerConnection* connection, const Message& m, double now)
{
    switch (m.type) {
    case kState:
        break;  // where a game says it is moves nobody: its inputs do
    case kInputs:
        takeInputs(p, m.inputs, now);
        break;
    case kStart:
    case kLeft:
        // Repeated until the roster says it was taken; one older than the
        // newest taken comes late, and is no news.
        if (m.serial <= p.serial)
            break;
        p.serial = m.serial;
        p.ackDue = true;  // the acknowledgement, at once
        if (m.type == kStart)
            start(p, now);
        else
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
        p.startedAt = now;
    p.inLevel = true;
    rounds.start(p.number, now);
    latestRound = std::max(latestRound, rounds.info(now).round);  // its states may follow at once
}

void Host::leftLevel(HostedPlayer& p, double now)
{
    p.inLevel = false;
    p.waiting.reset();
    rounds.leave(p.number, now);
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
    // Its place in the link is free for the next greeter.
    if (PeerConnection* c = p.connection != 0 ? link.findConnection(p.connection) : nullptr)
        c->held = false;
    rosterChanged = true;
    if (number == localNumber)
        localNumber = 0;
    tellAbout({p.address.toInteger(), p.port}, "player " + std::to_string(number) + " (" + p.name + ") left", now);
}

void Host::checkPresence(double now)
{
    std::vector<int> gone;
    for (const auto& [number, p] : byNumber)
        if (p.connection != 0 && now - p.heardAt > kSilence)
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
    sayOtherVersion(connection.remoteAddress, connection.remotePort, version, now);
}

void Host::sayOtherVersion(const sf::IpAddress& from, unsigned short port, int version, double now)
{
    const uint32_t address = from.toInteger();
    auto it = versionSaid.find(address);
    if (it != versionSaid.end() ? now - it->second < kSayEvery : versionSaid.size() >= kVersionLinesKept)
        return;
    versionSaid[address] = now;
    std::cout << addressText(from, port) << " speaks protocol " << version
              << ", ignored" << std::endl;
}

void Host::sendToPlayers(double now)
{
    std::vector<RosterEntry> roster;
    for (const auto& [number, p] : byNumber)
        roster.push_back({number, p.name});
    RoundInfo info = rounds.info(now);
    const bool over = info.round == 0 && rounds.newest() != 0;
    if (over) {
        // No round under way: the last one is over, for any game that still
        // thinks itself in it (one whose LEFT went, or everyone's).
        info.round = rounds.newest();
        info.phase = Phase::Over;
    }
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

    for (auto& [number, p] : byNumber) {
        if (p.connection == 0)
            continue;
        PeerConnection* c = link.findConnection(p.connection);
        if (!c)
            continue;
        if (sendRoster || p.ackDue) {
            p.ackDue = false;
            sf::Packet packet = encodeRoster(p.token, number, p.serial, roster);
            c->send(packet);
        }
        // A structured binding cannot be captured in C++17 (clang refuses it).
        const int listed = number;
        const bool inRound = std::any_of(info.players.begin(), info.players.end(),
                                         [listed](const RoundEntry& e) { return e.number == listed; });
        if (sendRound && (inRound || over)) {
            sf::Packet packet = encodeRound(p.token, info);
            c->send(packet);
        }
        if (tick && p.inLevel) {
            sf::Packet packet = encodePlayers(p.token, now, nearest(number));
            c->send(packet);
            if (p.run && p.run->round == info.round) {
                // Our run of it: the inputs taken, and where they have it.
                sf::Packet ack =
                    encodeRun(p.token, {p.run->round, static_cast<uint32_t>(p.run->level.steps), p.run->level.eye});
                c->send(ack);
            }
        }
    }
}

Host::Held Host::held() const
{
    Held h;
    h.players = byNumber.size();
    for (const auto& [number, p] : byNumber) {
        h.runs += p.run ? 1 : 0;
        h.waiting += p.waiting ? 1 : 0;
    }
    h.saidAbout = saidAbout.size();
    h.toldOf = toldOf.size();
    h.versionSaid = versionSaid.size();
    h.formerNames = formerNames.size();
    h.levels = levels.ready();
    h.roundEntries = rounds.held();
    return h;
}

bool Host::Held::operator==(const Held& o) const
{
    return players == o.players && runs == o.runs && waiting == o.waiting && saidAbout == o.saidAbout &&
           toldOf == o.toldOf && versionSaid == o.versionSaid && formerNames == o.formerNames && levels == o.levels &&
           roundEntries == o.roundEntries;
}

void Host::forget(double now)
{
    for (auto it = saidAbout.begin(); it != saidAbout.end();)
        it = now - it->second >= kSayEvery ? saidAbout.erase(it) : std::next(it);
    for (auto it = versionSaid.begin(); it != versionSaid.end();)
        it = now - it->second >= kSayEvery ? versionSaid.erase(it) : std::next(it);
    for (auto it = toldOf.begin(); it != toldOf.end();)
        it = now - it->second.first >= kSayEvery ? toldOf.erase(it) : std::next(it);
    // A name of a player gone is kept while the round's board lists it, and
    // no longer: a number is soon another player's.
    const RoundInfo info = rounds.info(now);
    for (auto it = formerNames.begin(); it != formerNames.end();) {
        const int number = it->first;
        const bool listed = std::any_of(info.players.begin(), info.players.end(),
                                        [number](const RoundEntry& e) { return e.number == number; });
        it = listed ? std::next(it) : formerNames.erase(it);
    }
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
