// A hostile peer for the end-to-end tests: greets a racing game, plays fair for
// half a second, then floods it for a while with race states, a few of them a
// real player's (walking east from the start at 4 units a second, 20 a
// second) and thousands of them not:
// NaN, huge, outside the level, teleporting, of no type; a second socket
// speaks another protocol version. Usage: race_flood PORT SECONDS SEED
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <SFML/Network.hpp>
#include <SFML/System.hpp>

namespace {

constexpr float kStartX = 20.0f, kStartZ = -30.0f;

sf::Packet state(uint32_t seed, float age, float x, float y, float z)
{
    sf::Packet p;
    p << sf::Uint8(3) << sf::Uint8(1) << sf::Uint32(seed) << age << x << y << z << 0.0f << 0.0f << sf::Uint8(0)
      << 0.0f;
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: race_flood PORT SECONDS SEED\n");
        return 2;
    }
    const unsigned short port = static_cast<unsigned short>(std::atoi(argv[1]));
    const float seconds = static_cast<float>(std::atof(argv[2]));
    const uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const sf::IpAddress game = sf::IpAddress::LocalHost;
    sf::UdpSocket liar, stranger;
    liar.bind(sf::Socket::AnyPort);
    stranger.bind(sf::Socket::AnyPort);
    sf::Packet greeting;
    greeting << sf::Uint8(0);
    liar.send(greeting, game, port);
    stranger.send(greeting, game, port);
    sf::sleep(sf::milliseconds(300));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    sf::Clock clock;
    long sent = 0, honest = 0;
    float nextHonest = 0.0f;
    while (clock.getElapsedTime().asSeconds() < seconds) {
        const float t = clock.getElapsedTime().asSeconds();
        const float age = 1.0f + t;
        sf::Packet p;
        if (t >= nextHonest || t < 0.5f) {
            if (t < nextHonest) {
                sf::sleep(sf::milliseconds(5));
                continue;
            }
            nextHonest += 0.05f;
            p = state(seed, age, kStartX + 4.0f * t, 40.0f, kStartZ);
            ++honest;
        } else {
            switch (sent % 7) {
            case 0: p = state(seed, age, nan, 40.0f, kStartZ); break;
            case 1: p = state(seed, age, 3.0e38f, 3.0e38f, -3.0e38f); break;
            case 2: p = state(seed, age, 1000.0f, 40.0f, kStartZ); break;
            case 3: p = state(seed, age + 0.001f, -200.0f, 40.0f, 200.0f); break;          // a teleport
            case 4: p = state(seed, age + 5000.0f, 150.0f, 40.0f, 150.0f); break;         // its time runs fast
            case 5: p << sf::Uint8(77) << sf::Uint8(1) << sf::Uint32(0); break;          // no such type
            default: p = state(seed + 1, 0.5f, -100.0f, 40.0f, -100.0f); break;       // another level, away from the start
            }
        }
        liar.send(p, game, port);
        if (sent % 100 == 0) {
            sf::Packet other;
            other << sf::Uint8(3) << sf::Uint8(9);
            stranger.send(other, game, port);
        }
        ++sent;
        sf::sleep(sf::microseconds(400));
    }
    std::printf("sent %ld packets, %ld of them a player's\n", sent, honest);
    return 0;
}
