// SPDX-License-Identifier: GPL-3.0-or-later
// A hostile joiner for the end-to-end tests: greets a hosting game, says
// HELLO, takes the token it is given (JOIN), asks for a round (START), and once the
// round lists it floods the game for a while. A few of its packets are a
// real player's inputs (D held from its level's start: the game's run of it
// walks east from the start at 4 units a second once GO is past, sent 20
// times a second with every step not yet acknowledged) and thousands are
// not: states (NaN, huge, outside the level, far up, which move nobody),
// inputs of a round not begun, of another GO, of keys no game has, in
// another's name, cut short, of no type, a host's kind of packet. A second socket speaks another
// protocol version. Usage: race_flood PORT SECONDS
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include <SFML/Network.hpp>
#include <SFML/System.hpp>

#include "core/buildid.h"
#include "race/protocol.h"
#include "support/sealed_socket.h"

namespace {

constexpr float kStartX = 20.0f, kStartZ = -30.0f;
const sf::IpAddress kGame = sf::IpAddress::LocalHost;

// The race packets waiting at the socket, opened (its handshake answered on the way).
std::vector<race::Message> received(SealedSocket& socket)
{
    std::vector<race::Message> got;
    for (const sf::Packet& p : socket.receive())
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
// The packet with one byte replaced.
sf::Packet withByte(const sf::Packet& whole, size_t at, uint8_t value)
{
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(whole.getData()),
                               static_cast<const uint8_t*>(whole.getData()) + whole.getDataSize());
    bytes[at] = value;
    sf::Packet p;
    p.append(bytes.data(), bytes.size());
    return p;
}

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
    // Each with a session of its own: a liar holds real keys.
    SealedSocket liar(port, sf::IpAddress::Any, kGame), stranger(port, sf::IpAddress::Any, kGame);

    // Admitted and in a round: greeted, HELLO until WELCOME, START until the
    // round lists us (bounded: a game that never answers ends the flood).
    uint64_t token = 0;
    int number = 0;
    std::optional<uint32_t> round;
    int32_t goStep = 0;  // its level's, begun as the round is first seen
    sf::Clock waited;
    float lastAsked = -1.0f;
    while (!round && waited.getElapsedTime().asSeconds() < 120.0f) {
        const float t = waited.getElapsedTime().asSeconds();
        if (lastAsked < 0.0f || t - lastAsked > 0.5f) {
            lastAsked = t;
            if (!liar.keyed())
                liar.greet();
            sf::Packet ask = token == 0 ? race::encodeHello(0xf100d, "FLOOD", buildId()) : race::encodeJoin(token, 0xf100d, "FLOOD");
            liar.send(ask);
            if (token != 0) {
                sf::Packet start = race::encodeStart(token, 1);
                liar.send(start);
            }
        }
        for (const race::Message& m : received(liar)) {
            if (m.kind != race::Message::Good)
                continue;
            if (m.type == race::kWelcome && token == 0) {
                token = m.token;
                sf::Packet join = race::encodeJoin(token, 0xf100d, "FLOOD");
                sf::Packet start = race::encodeStart(token, 1);
                liar.send(join);
                liar.send(start);
            } else if (m.type == race::kRoster && m.token == token) {
                number = m.you;
            } else if (m.type == race::kRound && m.token == token && number != 0 &&
                       m.round.phase != race::Phase::Results) {
                for (const race::RoundEntry& e : m.round.players)
                    if (e.number == number) {
                        round = m.round.round;
                        goStep = static_cast<int32_t>(std::lround((m.round.go - m.round.hostTime) * 60.0));
                    }
            }
        }
        sf::sleep(sf::milliseconds(10));
    }
    if (!round) {
        std::printf("never got into a round\n");
        return 1;
    }
    for (int i = 0; i < 100 && !stranger.keyed(); ++i) {
        if (i % 10 == 0)
            stranger.greet();
        received(stranger);
        sf::sleep(sf::milliseconds(10));
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const uint32_t r = *round;
    sf::Clock clock;
    long sent = 0, honest = 0;
    float nextHonest = 0.0f;
    uint32_t acked = 0;  // steps the game's run of us has taken (its RUN)
    const auto steps = [&](uint32_t first, uint32_t count, int keys, uint32_t inRound, int32_t go) {
        race::InputRun run;
        run.round = inRound;
        run.go = go;
        run.first = first;
        run.steps.assign(std::max<uint32_t>(1, std::min<uint32_t>(count, race::kMaxSteps)),
                         race::WireStep{keys, 0, {}, {}});
        return race::encodeInputs(token, run);
    };
    while (clock.getElapsedTime().asSeconds() < seconds) {
        const float t = clock.getElapsedTime().asSeconds();
        const float time = 1.0f + t;
        const float x = kStartX + 4.0f * t;
        const auto due = static_cast<uint32_t>(t * 60.0f) + 1;
        sf::Packet p;
        if (t >= nextHonest) {
            nextHonest += 0.05f;
            p = steps(acked, due - std::min(due, acked), 8, r, goStep);  // D: east
            ++honest;
        } else {
            switch (sent % 12) {
            case 0: p = race::encodeState(token, stateAt(r, time, nan, 40.0f, kStartZ)); break;
            case 1: p = race::encodeState(token, stateAt(r, time, 3.0e38f, 3.0e38f, -3.0e38f)); break;
            case 2: p = race::encodeState(token, stateAt(r, time, 1000.0f, 40.0f, kStartZ)); break;
            case 3: p = race::encodeState(token, stateAt(r, time + 0.001f, -200.0f, 70.0f, 200.0f)); break;  // far up
            case 4: p = steps(acked, 8, 8, r, goStep + 600); break;  // another GO: the level's cannot change
            case 5: p = steps(0, 8, 1, r + 5, goStep); break;        // a round not begun
            case 6: p = race::encodeState(token ^ 0x5a5a, stateAt(r, time, 100.0f, 40.0f, 100.0f)); break;  // another's name
            case 7: p = cut(race::encodeState(token, stateAt(r, time, x, 40.0f, kStartZ)), 20); break;
            case 8: p << sf::Uint8(77) << race::kVersion << sf::Uint32(0); break;  // no such type
            case 9: p = race::encodeWelcome(0xf100d, token); break;                // a host's packet, to the host
            case 10: p = withByte(steps(acked, 1, 8, r, goStep), 23, 16); break;  // a key no game has
            default: p = race::encodeState(token, stateAt(r, time, x, 40.0f, kStartZ + 200.0f)); break;  // a jump aside
            }
        }
        liar.send(p);
        if (sent % 100 == 0) {
            sf::Packet other;
            other << sf::Uint8(race::kHello) << sf::Uint8(9);
            stranger.send(other);
        }
        ++sent;
        if (sent % 64 == 0) {
            // The game's answers, not read, would fill the socket; its RUN
            // tells what it took of our steps.
            for (const race::Message& m : received(liar))
                if (m.kind == race::Message::Good && m.type == race::kRun && m.token == token && m.run.round == r)
                    acked = std::max(acked, m.run.steps);
            received(stranger);
        }
        sf::sleep(sf::microseconds(400));
    }
    std::printf("sent %ld packets, %ld of them a player's\n", sent, honest);
    return 0;
}
