// SPDX-License-Identifier: GPL-3.0-or-later
// A hostile network around a dedicated race server, for the end-to-end tests.
//
// Honest players (the game's own joiner, race::Client) join, press START and
// from GO send their steps' inputs (W held and a turn), which the server
// plays into circles near the start; an observer,
// one more player, records from every PLAYERS packet it gets where each
// honest player is shown. Meanwhile sockets of our own flood the server with
// malformed packets and, unless --no-spoof, a raw socket sends datagrams
// whose source is an honest player's own address and port: LEFT, BYE, START,
// PING and STATE with wrong tokens, a packet of protocol 9, HELLOs of
// garbage, the peer link's own kinds; and greetings and garbage from made-up
// loopback addresses.
//
// The run goes in stretches, each ended by what the observer saw (enough
// PLAYERS packets, and every honest player seen to move), never by a clock:
// one before the hostile traffic, five with a burst of it each, one after.
// Then it prints what the observer saw and what was sent, for the script:
//   honest player N (NAME) shown in S of T PLAYERS packets, moved D units,
//     moving in A of B stretches, at a forged place in F, listed in L of R
//     ROSTER packets, number N to the end
//   spoofed packets sent K, W of them with wrong tokens ...
//   flood packets sent F from P ports, G of them for the server to drop; ...
//   hostile traffic lasted S s
//
//   race_spoof PORT [--no-spoof]
// Exits 77 when raw sockets are not permitted (and spoofing was asked for),
// 1 when the players never got going, 2 on bad arguments.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <SFML/Network.hpp>
#include <SFML/System.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/buildid.h"
#include "net/peerlink.h"
#include "race/client.h"
#include "race/protocol.h"
#include "support/sealed_socket.h"
#include "race/rounds.h"

namespace {

constexpr float kStartX = 20.0f, kStartZ = -30.0f;  // where every level starts
constexpr float kWalkY = 40.0f;                     // the observer's said height (ignored)
constexpr float kForgedY = 70.0f;                   // above the winning height: a forged state taken would win
constexpr int kHonestPlayers = 2;
constexpr uint64_t kObserverSession = 0x0b5e7e00ull;
constexpr int kBursts = 5;
constexpr int kCopies = 10;              // of each forged kind, per honest player and burst
constexpr int kFloodPorts = 16;
constexpr int kFloodPerPlayers = 100;    // flood packets for each PLAYERS packet the observer gets
constexpr int kFloodPerPoll = 5;         // sent at once, at most: a burst all at once would
                                         // overflow the server's socket, not test the server
constexpr int kStrangersPerBurst = 100;  // made-up addresses, each a greeting and a packet
constexpr int kStretchPackets = 10;      // PLAYERS packets a stretch lasts at least
constexpr float kStretchMove = 1.0f;     // units each honest player is seen to move in a stretch
constexpr int kStretchMostPackets = 200; // past this, the stretch ends and counts as not moving
constexpr long kMostPolls = 30000;       // of a millisecond's sleep or more, for any one wait

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Where no honest player ever is: above the winning height (the forged
// states' height); the honest ones walk circles near the start.
bool forgedPlace(const glm::vec3& p)
{
    return p.y > race::kWinningHeight;
}

std::vector<uint8_t> bytesOf(const sf::Packet& p)
{
    const auto* data = static_cast<const uint8_t*>(p.getData());
    return std::vector<uint8_t>(data, data + p.getDataSize());
}

void putU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putU64(std::vector<uint8_t>& b, uint64_t v)
{
    putU32(b, static_cast<uint32_t>(v >> 32));
    putU32(b, static_cast<uint32_t>(v));
}

// Datagrams with any source: a raw socket writing its own IPv4 and UDP
// headers, to the server on the loopback.
class RawSender {
public:
    ~RawSender()
    {
        if (fd >= 0)
            close(fd);
    }

    // 0 when it may send, else the errno of what failed. The probe is an
    // empty datagram, which the server's link ignores.
    int open(unsigned short serverPort)
    {
        fd = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
        if (fd < 0)
            return errno;
        port = serverPort;
        return send(INADDR_LOOPBACK, 9, {}) ? 0 : errno;
    }

    bool send(uint32_t from, unsigned short fromPort, const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> d;
        const size_t total = 20 + 8 + payload.size();
        d.push_back(0x45);  // IPv4, a header of five words
        d.push_back(0);
        d.push_back(static_cast<uint8_t>(total >> 8));
        d.push_back(static_cast<uint8_t>(total));
        d.insert(d.end(), {0, 0, 0, 0});  // identification (the kernel fills it), no fragments
        d.push_back(64);                  // time to live
        d.push_back(IPPROTO_UDP);
        d.insert(d.end(), {0, 0});        // header checksum: the kernel's
        putU32(d, from);
        putU32(d, INADDR_LOOPBACK);
        const size_t udp = 8 + payload.size();
        d.push_back(static_cast<uint8_t>(fromPort >> 8));
        d.push_back(static_cast<uint8_t>(fromPort));
        d.push_back(static_cast<uint8_t>(port >> 8));
        d.push_back(static_cast<uint8_t>(port));
        d.push_back(static_cast<uint8_t>(udp >> 8));
        d.push_back(static_cast<uint8_t>(udp));
        d.insert(d.end(), {0, 0});  // no UDP checksum: allowed over IPv4
        d.insert(d.end(), payload.begin(), payload.end());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(d.size());
    }

private:
    int fd = -1;
    unsigned short port = 0;
};

struct Honest {
    Honest(int k, unsigned short serverPort, double now) : k(k), name("HONEST" + std::to_string(k + 1))
    {
        link.bind(0);
        port = link.socket->getLocalPort();
        client = std::make_unique<race::Client>(link, 0x4f4e45535400ull + static_cast<uint64_t>(k), name);
        client->build = buildId();  // the server's: both of this tree
        client->say = [this](const std::string& line) { std::printf("%s hears: %s\n", this->name.c_str(), line.c_str()); };
        client->join(sf::IpAddress::LocalHost, serverPort, now);
        client->start(now);
    }

    void update(double now)
    {
        client->update(now);
        // Its steps from GO (its level begins there), W held and a turn of
        // its own: the server's run of it walks a circle; nothing it says of
        // itself moves it.
        const auto& round = client->round();
        if (!round || client->hostTime(now) < round->go)
            return;
        const auto due = static_cast<uint32_t>(std::floor((client->hostTime(now) - round->go) * 60.0)) + 1;
        for (; steps < due; ++steps)
            client->sendStep(round->round, 0, steps, race::WireStep{1, 0, glm::vec2(4.0f + 2.0f * k, 0.0f), {}},
                             glm::vec3(0.0f));
    }

    int k;
    uint32_t steps = 0;
    std::string name;
    PeerLink link;  // before the client, which uses it to the end
    std::unique_ptr<race::Client> client;
    unsigned short port = 0;
    int number = 0;  // as first joined
    double nextState = 0.0;
};

// What the observer saw of one honest player.
struct Track {
    bool seen = false;
    long shown = 0, packets = 0;  // PLAYERS packets since it was first seen
    long forged = 0;
    long listed = 0, rosters = 0;  // ROSTER packets since it was first seen
    double moved = 0.0, movedInStretch = 0.0;
    glm::vec3 last{0.0f};
    int stretchesMoving = 0;
};

// A player that stands still near the start and writes down, from each
// PLAYERS packet, where the honest players are.
class Observer {
public:
    Observer(unsigned short serverPort) : socket(serverPort) {}

    ~Observer()
    {
        if (token != 0)
            send(race::encodeBye(token));
    }

    void update(double now)
    {
        for (const sf::Packet& packet : socket.receive())
            take(race::decode(packet));
        if (token == 0 && now >= nextGreeting) {
            nextGreeting = now + 0.5;
            if (!socket.keyed())
                socket.greet();
            send(race::encodeHello(kObserverSession, "OBSERVER", buildId()));
        }
        if (token != 0 && you == 0 && now >= nextJoin) {
            nextJoin = now + 0.5;  // until the roster lists us
            send(race::encodeJoin(token, kObserverSession, "OBSERVER"));
            send(race::encodeStart(token, 1));
        }
        if (token != 0 && now >= nextState) {
            nextState = now + race::Client::kStateEvery;
            race::PlayerState s;
            s.round = round;
            s.time = static_cast<float>(now);
            s.position = glm::vec3(kStartX, kWalkY, kStartZ + 8.0f);
            send(race::encodeState(token, s));
        }
    }

    bool joined() const { return token != 0 && you != 0; }

    std::map<int, Track> tracks;  // by race number, once the honest players have theirs
    long playersPackets = 0;

private:
    void take(const race::Message& m)
    {
        if (m.kind != race::Message::Good)
            return;
        if (m.type == race::kWelcome) {
            if (token == 0) {
                token = m.token;
                send(race::encodeJoin(token, kObserverSession, "OBSERVER"));  // admits us
                send(race::encodeStart(token, 1));                            // and asks for a round
            }
            return;
        }
        if (token == 0 || m.token != token)
            return;
        switch (m.type) {
        case race::kRoster:
            you = m.you;
            for (auto& [number, t] : tracks) {
                if (!t.seen)
                    continue;
                ++t.rosters;
                if (std::any_of(m.roster.begin(), m.roster.end(), [&](const race::RosterEntry& e) { return e.number == number; }))
                    ++t.listed;
            }
            break;
        case race::kRound:
            round = m.round.round;
            break;
        case race::kPlayers:
            ++playersPackets;
            for (auto& [number, t] : tracks) {
                const auto it = std::find_if(m.players.begin(), m.players.end(),
                                             [&](const race::RelayedPlayer& p) { return p.number == number; });
                if (it == m.players.end()) {
                    if (t.seen)
                        ++t.packets;
                    continue;
                }
                if (t.seen) {
                    const double step = glm::distance(it->position, t.last);
                    t.moved += step;
                    t.movedInStretch += step;
                }
                t.seen = true;
                ++t.packets;
                ++t.shown;
                if (forgedPlace(it->position))
                    ++t.forged;
                t.last = it->position;
            }
            break;
        default:
            break;
        }
    }

    void send(sf::Packet packet) { socket.send(packet); }

    SealedSocket socket;
    uint64_t token = 0;
    int you = 0;
    uint32_t round = 0;
    double nextGreeting = 0.0, nextJoin = 0.0, nextState = 0.0;
};

// Malformed packets (and a few a stranger may send) from ports of our own,
// each a session of its own keyed first, so that what follows reaches the
// host (a liar holds real keys).
class Flood {
public:
    explicit Flood(unsigned short serverPort)
    {
        for (int i = 0; i < kFloodPorts; ++i)
            sockets.push_back(std::make_unique<SealedSocket>(serverPort));
    }

    // Greetings from every port not keyed, one entry of the queue each.
    void greet(std::deque<std::function<void()>>& queue)
    {
        for (auto& s : sockets)
            queue.push_back([socket = s.get()] {
                if (!socket->keyed())
                    socket->greet();
            });
    }

    // The next of the flood's packets, from the next port. `mustDrop`: one
    // that the host, having it, counts as dropped.
    std::vector<uint8_t> next(bool& mustDrop)
    {
        std::vector<uint8_t> b;
        mustDrop = true;
        const uint64_t token = random64();
        switch (n++ % 14) {
        case 0:  // a STATE cut short
            b = {race::kState, race::kVersion, 1, 2, 3, 4, 5};
            break;
        case 1: {  // a STATE at no number
            race::PlayerState s;
            s.position = glm::vec3(std::numeric_limits<float>::quiet_NaN(), kWalkY, kStartZ);
            b = bytesOf(race::encodeState(token, s));
            break;
        }
        case 2: {  // a STATE outside the level
            race::PlayerState s;
            s.position = glm::vec3(1000.0f, kWalkY, kStartZ);
            b = bytesOf(race::encodeState(token, s));
            break;
        }
        case 3:  // a HELLO whose name is longer than any
            b = {race::kHello, race::kVersion};
            putU64(b, token);
            b.push_back(200);
            for (int i = 0; i < 200; ++i)
                b.push_back('A');
            break;
        case 4:  // a HELLO whose name is not as long as it says
            b = {race::kHello, race::kVersion};
            putU64(b, token);
            b.insert(b.end(), {5, 'E', 'V', 'E', '!', '!', '!', '!', '!'});
            break;
        case 5:  // no such type
            b = {99, race::kVersion, 0, 0, 0, 0};
            break;
        case 6:  // a host's packets, sent to the host
            b = bytesOf(race::encodeRoster(token, 1, 1, {{1, "EVE"}}));
            break;
        case 7:
            b = bytesOf(race::encodePlayers(token, 1.0, {{1, glm::vec3(kStartX, kForgedY, kStartZ), 0.0f, 0.0f}}));
            break;
        case 8:
            b = bytesOf(race::encodeStart(token, 1));
            break;
        case 9: {  // garbage of any length a datagram here takes
            b = {static_cast<uint8_t>(30 + rng() % 200), race::kVersion};
            const size_t size = 3 + rng() % 1397;
            while (b.size() < size)
                b.push_back(static_cast<uint8_t>(rng()));
            break;
        }
        case 10:
            b = bytesOf(race::encodePing(token, 1.0));
            break;
        case 11:  // another protocol: answered, not dropped
            b = {race::kLeft, 9};
            putU64(b, token);
            mustDrop = false;
            break;
        case 12:  // a HELLO never followed by its token: answered, not dropped
            b = bytesOf(race::encodeHello(token, "EVE"));
            mustDrop = false;
            break;
        default:  // nothing at all
            mustDrop = false;
            break;
        }
        return b;
    }

    void sendNext()
    {
        bool mustDrop = false;
        const std::vector<uint8_t> b = next(mustDrop);
        send(*sockets[static_cast<size_t>(n) % sockets.size()], b);
        if (mustDrop)
            ++toDrop;
    }

    // The server's answers so far in each flood port's session (a stranger
    // to it): the race's packets as they were sealed. The handshake's own
    // answers, each smaller than what it answers, and keep-alives are not
    // counted.
    void drain()
    {
        for (auto& s : sockets)
            for (const sf::Packet& p : s->receive()) {
                ++answers;
                largestAnswer = std::max(largestAnswer, p.getDataSize());
            }
    }

    uint64_t random64() { return (static_cast<uint64_t>(rng()) << 32) | rng(); }

    std::mt19937 rng{2024};
    long sent = 0, toDrop = 0, answers = 0;
    size_t largestAnswer = 0;

private:
    void send(SealedSocket& s, const std::vector<uint8_t>& b)
    {
        if (s.sendBody(b) || (b.empty() && s.keyed()))
            ++sent;
    }

    std::vector<std::unique_ptr<SealedSocket>> sockets;
    long n = 0;
};

// Datagrams in an honest player's name, and strangers from made-up addresses,
// put in a queue that the run sends a few at a time.
class Spoofer {
public:
    Spoofer(RawSender& raw, Flood& flood, std::deque<std::function<void()>>& queue)
        : raw(raw), flood(flood), queue(queue)
    {
    }

    void burst(const Honest& h, double now)
    {
        const uint32_t from = INADDR_LOOPBACK;
        race::PlayerState forged;
        forged.round = h.client->round() ? h.client->round()->round : 0;
        forged.time = static_cast<float>(now + 0.3);  // a little ahead of the player's own
        forged.position = glm::vec3(kStartX, kForgedY, kStartZ);
        for (int copy = 0; copy < kCopies; ++copy) {
            const uint64_t token = flood.random64();
            for (const sf::Packet& p : {race::encodeLeft(token, 1000), race::encodeBye(token), race::encodeStart(token, 1000),
                                        race::encodePing(token, now), race::encodeState(token, forged)})
                send(from, h.port, bytesOf(p), true);
            // A HELLO of garbage: a name of bytes no name holds, and one
            // longer than it says.
            std::vector<uint8_t> name;
            for (int i = 0; i < 12; ++i)
                name.push_back(static_cast<uint8_t>(1 + flood.rng() % 255));
            std::vector<uint8_t> hello = {race::kHello, race::kVersion};
            putU64(hello, flood.random64());
            hello.push_back(12);
            hello.insert(hello.end(), name.begin(), name.end());
            send(from, h.port, hello, false);
            hello[10] = 250;
            send(from, h.port, hello, true);
            std::vector<uint8_t> other = {race::kLeft, 9};
            putU64(other, token);
            send(from, h.port, other, false);
            // The link's own: a greeting, an echo of a cookie never given,
            // and a sealed datagram of a made-up session, of garbage.
            send(from, h.port, net::Initiator().greeting(), false);
            std::vector<uint8_t> echo(net::kEchoSize, static_cast<uint8_t>(flood.rng()));
            echo[0] = net::kEcho;
            echo[1] = net::kLinkVersion;
            send(from, h.port, echo, false);
            std::vector<uint8_t> sealed = {net::kSealed};
            putU64(sealed, flood.random64());
            putU64(sealed, flood.random64());
            for (int i = 0; i < 40; ++i)
                sealed.push_back(static_cast<uint8_t>(flood.rng()));
            send(from, h.port, sealed, false);
        }
    }

    void strangers()
    {
        for (int i = 0; i < kStrangersPerBurst; ++i) {
            const uint32_t from = INADDR_LOOPBACK + 1 + flood.rng() % 250;
            const unsigned short port = static_cast<unsigned short>(1024 + flood.rng() % 64000);
            bool mustDrop = false;
            const std::vector<uint8_t> b = flood.next(mustDrop);
            queue.push_back([this, from, port, b] {
                if (raw.send(from, port, net::Initiator().greeting()) && raw.send(from, port, b))
                    strangersSent += 2;
            });
        }
    }

    long sent = 0, wrongTokens = 0, strangersSent = 0;

private:
    void send(uint32_t from, unsigned short port, const std::vector<uint8_t>& b, bool mustDrop)
    {
        queue.push_back([this, from, port, b, mustDrop] {
            if (!raw.send(from, port, b))
                return;
            ++sent;
            if (mustDrop)
                ++wrongTokens;
        });
    }

    RawSender& raw;
    Flood& flood;
    std::deque<std::function<void()>>& queue;
};

}  // namespace

int main(int argc, char** argv)
{
    bool spoof = true;
    unsigned long portNumber = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-spoof")
            spoof = false;
        else if (portNumber == 0 && !arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos &&
                 arg.size() <= 5)
            portNumber = std::stoul(arg);
        else
            portNumber = 70000;
    }
    if (portNumber < 1 || portNumber > 65535) {
        std::fprintf(stderr, "usage: race_spoof PORT [--no-spoof]\n");
        return 2;
    }
    const auto serverPort = static_cast<unsigned short>(portNumber);

    RawSender raw;
    if (spoof) {
        if (const int error = raw.open(serverPort)) {
            std::fprintf(stderr, "race_spoof: raw sockets are not permitted here (%s): nothing spoofed\n",
                         std::strerror(error));
            return 77;
        }
    }
    std::printf("spoofing from a raw socket: %s\n", spoof ? "on" : "off");

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Honest>> honest;
    for (int k = 0; k < kHonestPlayers; ++k)
        honest.push_back(std::make_unique<Honest>(k, serverPort, secondsSince(start)));
    auto observer = std::make_unique<Observer>(serverPort);
    Flood flood(serverPort);
    std::deque<std::function<void()>> queue;  // a burst's datagrams, sent before the flood goes on
    Spoofer spoofer(raw, flood, queue);

    const auto poll = [&] {
        const double now = secondsSince(start);
        for (auto& h : honest)
            h->update(now);
        observer->update(now);
        flood.drain();
    };

    // Everyone joins; the honest players are tracked once they have numbers.
    bool going = false;
    for (long i = 0; i < kMostPolls && !going; ++i) {
        poll();
        const bool allJoined = observer->joined() && std::all_of(honest.begin(), honest.end(), [](auto& h) {
                                   return h->client->joined();
                               });
        if (allJoined && observer->tracks.empty())
            for (auto& h : honest) {
                h->number = h->client->number();
                observer->tracks[h->number];
            }
        going = allJoined && std::all_of(observer->tracks.begin(), observer->tracks.end(),
                                         [](auto& t) { return t.second.shown >= kStretchPackets; });
        sf::sleep(sf::milliseconds(1));
    }
    if (!going) {
        std::printf("the players never got going: observer %s", observer->joined() ? "joined" : "not joined");
        for (auto& h : honest)
            std::printf(", %s %s, shown %ld times", h->name.c_str(), h->client->joined() ? "joined" : "not joined",
                        observer->tracks.count(h->number) ? observer->tracks[h->number].shown : 0L);
        std::printf("\n");
        return 1;
    }

    // The stretches: one before, one for each burst, one after.
    double hostileFrom = 0.0, hostileTo = 0.0;
    const int stretches = kBursts + 2;
    for (int s = 0; s < stretches; ++s) {
        const bool hostile = s >= 1 && s <= kBursts;
        const double now = secondsSince(start);
        if (s == 1)
            hostileFrom = now;
        if (hostile) {
            if (spoof)
                spoofer.strangers();
            flood.greet(queue);  // again, after the strangers, who may have pushed its ports out
            if (spoof)
                for (auto& h : honest)
                    spoofer.burst(*h, now);
        }
        for (auto& [number, t] : observer->tracks)
            t.movedInStretch = 0.0;
        const long from = observer->playersPackets;
        long budget = 0;
        for (long i = 0; i < kMostPolls; ++i) {
            const long before = observer->playersPackets;
            poll();
            if (hostile) {
                budget += (observer->playersPackets - before) * kFloodPerPlayers;
                for (int k = 0; k < kFloodPerPoll && (!queue.empty() || budget > 0); ++k) {
                    if (!queue.empty()) {
                        queue.front()();
                        queue.pop_front();
                    } else {
                        flood.sendNext();
                        --budget;
                    }
                }
            }
            const long got = observer->playersPackets - from;
            const bool allMoved = std::all_of(observer->tracks.begin(), observer->tracks.end(),
                                              [](auto& t) { return t.second.movedInStretch >= kStretchMove; });
            if ((got >= kStretchPackets && allMoved && queue.empty()) || got >= kStretchMostPackets)
                break;
            sf::sleep(sf::milliseconds(1));
        }
        for (auto& [number, t] : observer->tracks)
            if (t.movedInStretch >= kStretchMove)
                ++t.stretchesMoving;
        if (hostile)
            hostileTo = secondsSince(start);
    }

    for (auto& h : honest) {
        const Track& t = observer->tracks[h->number];
        std::printf("honest player %d (%s) shown in %ld of %ld PLAYERS packets, moved %.1f units, moving in %d of %d "
                    "stretches, at a forged place in %ld, listed in %ld of %ld ROSTER packets, number %d to the end\n",
                    h->number, h->name.c_str(), t.shown, t.packets, t.moved, t.stretchesMoving, stretches, t.forged,
                    t.listed, t.rosters, h->client->joined() && h->client->number() == h->number ? h->number : 0);
        std::printf("%s, from 127.0.0.1:%u, dropped %ld packets from the server's address (answers to packets forged in "
                    "its name)\n",
                    h->name.c_str(), h->port, h->client->dropped + h->link.refusedDatagrams);
    }
    std::printf("spoofed packets sent %ld, %ld of them for the server to drop, in the honest players' names; "
                "%ld more from made-up addresses\n",
                spoofer.sent, spoofer.wrongTokens, spoofer.strangersSent);
    std::printf("flood packets sent %ld from %d ports, %ld of them for the server to drop; it answered with %ld "
                "packets, the largest %zu bytes before the seal's %zu\n",
                flood.sent, kFloodPorts, flood.toDrop, flood.answers, flood.largestAnswer, net::kSealedOverhead);
    std::printf("hostile traffic lasted %.1f s\n", hostileTo - hostileFrom);
    std::fflush(stdout);
    return 0;
}
