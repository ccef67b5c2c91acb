// SPDX-License-Identifier: GPL-3.0-or-later
// A hostile joiner for the end-to-end tests: greets a hosting game, says
// HELLO, takes the token it is given (JOIN), asks for a round (START), and once the
// round lists it floods the game for a while. A few of its packets are a
// real player's states (walking east from the start at 4 units a second, 20
// a second) and thousands are not: NaN, huge, outside the level, a teleport,
// a clock that runs fast, a round not begun, in another's name, cut short,
// of no type, a host's kind of packet. A second socket speaks another
// protocol version. Usage: race_flood PORT SECONDS
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include <SFML/Network.hpp>
#include <SFML/System.hpp>

#include "core/buildid.h"
#include "race/protocol.h"

namespace {

constexpr float kStartX = 20.0f, kStartZ = -30.0f;
const sf::IpAddress kGame = sf::IpAddress::LocalHost;

// The race packets waiting at the socket (the link's own have types below 3).
std::vector<race::Message> received(sf::UdpSocket& socket)
{
    std::vector<race::Message> got;
    sf::Packet p;
    sf::IpAddress from;
    unsigned short port = 0;
    while (socket.receive(p, from, port) == sf::Socket::Done)
        if (p.getDataSize() > 0 && static_cast<const sf::Uint8*>(p.getData())[0] >= 3)
            got.push_back(race::decode(p));
    return got;
}

race::PlayerState stateAt(uint32_t round, float time, float x, float y, float z)
{
    race::PlayerState s;
    s.round = round;
    s.time = time;
    s.position = {x, y, z};
    return s;
}

// The first `bytes` of a packet.
sf::Packet cut(const sf::Packet& whole, size_t bytes)
{
    sf::Packet p;
    p.append(whole.getData(), std::min(bytes, whole.getDataSize()));
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: race_flood PORT SECONDS\n");
        return 2;
    }
    const unsigned short port = static_cast<unsigned short>(std::atoi(argv[1]));
    const float seconds = static_cast<float>(std::atof(argv[2]));
    sf::UdpSocket liar, stranger;
    liar.bind(sf::Socket::AnyPort);
    stranger.bind(sf::Socket::AnyPort);
    liar.setBlocking(false);
    stranger.setBlocking(false);
    sf::Packet greeting;
    greeting << sf::Uint8(0);

    // Admitted and in a round: greeted, HELLO until WELCOME, START until the
    // round lists us (bounded: a game that never answers ends the flood).
    uint64_t token = 0;
    int number = 0;
    std::optional<uint32_t> round;
    sf::Clock waited;
    float lastAsked = -1.0f;
    while (!round && waited.getElapsedTime().asSeconds() < 120.0f) {
        const float t = waited.getElapsedTime().asSeconds();
        if (lastAsked < 0.0f || t - lastAsked > 0.5f) {
            lastAsked = t;
            liar.send(greeting, kGame, port);
            sf::Packet ask = token == 0 ? race::encodeHello(0xf100d, "FLOOD", buildId()) : race::encodeJoin(token, 0xf100d, "FLOOD");
            liar.send(ask, kGame, port);
            if (token != 0) {
                sf::Packet start = race::encodeStart(token, 1);
                liar.send(start, kGame, port);
            }
        }
        for (const race::Message& m : received(liar)) {
            if (m.kind != race::Message::Good)
                continue;
            if (m.type == race::kWelcome && token == 0) {
                token = m.token;
                sf::Packet join = race::encodeJoin(token, 0xf100d, "FLOOD");
                sf::Packet start = race::encodeStart(token, 1);
                liar.send(join, kGame, port);
                liar.send(start, kGame, port);
            } else if (m.type == race::kRoster && m.token == token) {
                number = m.you;
            } else if (m.type == race::kRound && m.token == token && number != 0 &&
                       m.round.phase != race::Phase::Results) {
                for (const race::RoundEntry& e : m.round.players)
                    if (e.number == number)
                        round = m.round.round;
            }
        }
        sf::sleep(sf::milliseconds(10));
    }
    if (!round) {
        std::printf("never got into a round\n");
        return 1;
    }
    stranger.send(greeting, kGame, port);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const uint32_t r = *round;
    sf::Clock clock;
    long sent = 0, honest = 0;
    float nextHonest = 0.0f;
    while (clock.getElapsedTime().asSeconds() < seconds) {
        const float t = clock.getElapsedTime().asSeconds();
        const float time = 1.0f + t;
        const float x = kStartX + 4.0f * t;
        sf::Packet p;
        if (t >= nextHonest) {
            nextHonest += 0.05f;
            p = race::encodeState(token, stateAt(r, time, x, 40.0f, kStartZ));
            ++honest;
        } else {
            switch (sent % 11) {
            case 0: p = race::encodeState(token, stateAt(r, time, nan, 40.0f, kStartZ)); break;
            case 1: p = race::encodeState(token, stateAt(r, time, 3.0e38f, 3.0e38f, -3.0e38f)); break;
            case 2: p = race::encodeState(token, stateAt(r, time, 1000.0f, 40.0f, kStartZ)); break;
            case 3: p = race::encodeState(token, stateAt(r, time + 0.001f, -200.0f, 40.0f, 200.0f)); break;  // a teleport
            case 4: p = race::encodeState(token, stateAt(r, time + 5000.0f, 150.0f, 40.0f, 150.0f)); break;  // its time runs fast
            case 5: p = race::encodeState(token, stateAt(r + 5, time, -100.0f, 40.0f, -100.0f)); break;  // a round not begun
            case 6: p = race::encodeState(token ^ 0x5a5a, stateAt(r, time, 100.0f, 40.0f, 100.0f)); break;  // another's name
            case 7: p = cut(race::encodeState(token, stateAt(r, time, x, 40.0f, kStartZ)), 20); break;
            case 8: p << sf::Uint8(77) << race::kVersion << sf::Uint32(0); break;  // no such type
            case 9: p = race::encodeWelcome(0xf100d, token); break;                // a host's packet, to the host
            default: p = race::encodeState(token, stateAt(r, time, x, 40.0f, kStartZ + 200.0f)); break;  // a jump aside
            }
        }
        liar.send(p, kGame, port);
        if (sent % 100 == 0) {
            sf::Packet other;
            other << sf::Uint8(race::kHello) << sf::Uint8(9);
            stranger.send(other, kGame, port);
        }
        ++sent;
        if (sent % 64 == 0) {
            received(liar);  // the game's answers, not read, would fill the socket
            received(stranger);
        }
        sf::sleep(sf::microseconds(400));
    }
    std::printf("sent %ld packets, %ld of them a player's\n", sent, honest);
    return 0;
}
