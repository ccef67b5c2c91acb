// SPDX-License-Identifier: GPL-3.0-or-later
// An attempt to lock new players out of a race server, and a real joiner
// that must get in all the same. From 127.0.0.2 (the loopback too, apart
// from the joiner's 127.0.0.1): 70 ordinary peer links that greet, echo the
// cookie and keep alive (greeting again when they are let go), and one port
// that greets and sends 7,000 HELLOs a second. Once the links have been
// answered, a race client (the game's own, race::Client) joins from
// 127.0.0.1, and the time it took is printed. Every datagram goes to the
// loopback, and the run ends by itself.
//   race_jam PORT SECONDS     (SECONDS: the whole run, at most 120)
// Prints "joined in X s as number N" (or "never joined in X s") and
// "sent N HELLOs from one port; M links greeted".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SFML/Network.hpp>
#include <SFML/System.hpp>

#include "core/buildid.h"
#include "net/peerlink.h"
#include "race/client.h"
#include "race/protocol.h"
#include "support/sealed_socket.h"

namespace {

constexpr int kLinks = 70;
constexpr int kHellosPerSecond = 7000;
const sf::IpAddress kAttacker(127, 0, 0, 2);

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: race_jam PORT SECONDS\n");
        return 2;
    }
    const int portNumber = std::atoi(argv[1]);
    const double seconds = std::atof(argv[2]);
    if (portNumber < 1 || portNumber > 65535 || !(seconds > 0.0 && seconds <= 120.0)) {
        std::fprintf(stderr, "race_jam: a port from 1 to 65535 and up to 120 seconds\n");
        return 2;
    }
    const auto port = static_cast<unsigned short>(portNumber);
    // The links' own lines (connecting, confirmed, lost) are not ours to print.
    std::ostringstream quiet;
    std::streambuf* out = std::cout.rdbuf(quiet.rdbuf());

    std::vector<std::unique_ptr<PeerLink>> links;
    for (int i = 0; i < kLinks; ++i) {
        auto link = std::make_unique<PeerLink>();
        link->socket = new sf::UdpSocket;
        if (link->socket->bind(sf::Socket::AnyPort, kAttacker) != sf::Socket::Done) {
            std::cout.rdbuf(out);
            std::fprintf(stderr, "race_jam: cannot bind to %s\n", kAttacker.toString().c_str());
            return 1;
        }
        link->socket->setBlocking(false);
        link->deleteLostConnections = true;
        links.push_back(std::move(link));
    }
    SealedSocket flood(port, kAttacker);
    if (!flood.ok()) {
        std::cout.rdbuf(out);
        std::fprintf(stderr, "race_jam: cannot bind to %s\n", kAttacker.toString().c_str());
        return 1;
    }
    const sf::IpAddress server = sf::IpAddress::LocalHost;
    flood.greet();

    PeerLink joinerLink;
    joinerLink.bind(0);
    race::Client joiner(joinerLink, 0x10e1ull, "JOINER");
    joiner.build = buildId();  // the server's: both of this tree
    std::vector<std::string> said;
    joiner.say = [&](const std::string& line) { said.push_back(line); };

    const auto start = std::chrono::steady_clock::now();
    double joinAt = -1.0, joinedAt = -1.0;
    long hellos = 0, greeted = 0;
    uint64_t session = 0xf100d00000000ull;
    while (since(start) < seconds) {
        const double t = since(start);
        // Links let go (lost) greet again, as a patient attacker's would.
        for (auto& link : links) {
            if (link->connections.empty()) {
                link->connect(server, port);
                ++greeted;
            }
            link->update();
        }
        // The flood keeps its pace, however long a turn of this loop took.
        for (; hellos < static_cast<long>(t * kHellosPerSecond); ++hellos) {
            sf::Packet hello = race::encodeHello(++session, "FLOOD", buildId());
            if (!flood.send(hello) && hellos % 100 == 0)
                flood.greet();  // not keyed yet: greeted again now and then
        }
        flood.receive();
        // The joiner comes once the jam has been going for a second.
        if (joinAt < 0.0 && t >= 1.0) {
            joinAt = t;
            joiner.join(server, port, t);
        }
        if (joinAt >= 0.0) {
            joiner.update(t);
            if (joinedAt < 0.0 && joiner.joined())
                joinedAt = t;
        }
        sf::sleep(sf::milliseconds(2));
    }
    // What connect made is ours while the link lists it (a lost one the link
    // deleted, as deleteLostConnections asks).
    for (auto& link : links) {
        std::vector<PeerConnection*> ours;
        for (PeerConnection* c : link->connections)
            if (!c->ownedByLink)
                ours.push_back(c);
        for (PeerConnection* c : ours) {
            link->disconnect(c);
            delete c;
        }
    }
    std::cout.rdbuf(out);
    if (joinedAt >= 0.0)
        std::printf("joined in %.3f s as number %d\n", joinedAt - joinAt, joiner.number());
    else
        std::printf("never joined in %.1f s\n", since(start) - joinAt);
    std::printf("sent %ld HELLOs from one port; %ld links greeted\n", hellos, greeted);
    for (const std::string& line : said)
        std::printf("joiner: %s\n", line.c_str());
    return 0;
}
