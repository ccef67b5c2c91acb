// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A game's side of finding races, on a socket of its own: FINDs to the
// network every kFindEvery seconds (broadcast, and this machine, over the
// race ports), the pages of a list of servers, and a FIND to each listed
// server for its round and ping. What answers is one list of hosts, in the
// order they were first heard of: one host heard on the network and on the
// list is shown once, as on the network.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/UdpSocket.hpp>

#include "race/finding/wire.h"

namespace race::finding {

struct Target {
    sf::IpAddress address;
    unsigned short port = 0;
};

// Where a game looks on its network: the broadcast address and this machine
// (whose own hosts a broadcast may not reach), on every race port.
std::vector<Target> networkTargets();

class Scanner {
public:
    static constexpr double kFindEvery = 2.0;
    static constexpr double kGoneAfter = 3 * kFindEvery;  // a host on the network not heard for this long
    static constexpr double kAskAgainAfter = 1.0;         // pages that did not come are asked for again
    static constexpr int kAsks = 3;                       // tries without a page: the list is silent
    static constexpr size_t kMostListed = 1000;           // entries taken from a list
    static constexpr long kMostOfAnAddress = 32;          // of them at one address
    static constexpr double kProbeEvery = 5.0;            // a listed server's FIND
    static constexpr double kWalkAgain = 30.0;            // the list is walked again, for who came and went
    static constexpr int kProbesPerUpdate = 16;

    struct Host {
        sf::IpAddress address;
        unsigned short port = 0;
        Listing listing;
        bool onNetwork = false;  // else from the list
        uint64_t instance = 0;   // 0 until it answered a FIND
        double ping = -1.0;      // seconds, the newest; below 0 while unknown
        double heardAt = 0.0;
        uint64_t order = 0;      // first heard of: the rows' order
    };
    enum class ListState { None, Asking, Done, Silent };

    // Binds a socket on any free port; `network` is where FINDs go.
    explicit Scanner(std::vector<Target> network);

    // Asks this list from the next update on (anew each call), and again
    // every kWalkAgain seconds: what it no longer holds then goes.
    void askList(const sf::IpAddress& address, unsigned short port);
    // Sends what is due and reads what came, on the caller's clock (seconds).
    void update(double now);

    // The hosts heard of, first heard first.
    std::vector<Host> hosts() const;
    ListState listState() const { return state; }
    uint32_t listTotal() const { return total; }
    unsigned short localPort() const { return socket.getLocalPort(); }

    // A hosting game's own instance: it does not list itself.
    uint64_t ownInstance = 0;
    // FINDs and QUERYs sent, for the tests' byte counts.
    long sent = 0;

private:
    void findOnNetwork(double now);
    void ask(double now);
    void probe(double now);
    void take(const uint8_t* data, size_t size, const sf::IpAddress& from, unsigned short port, double now);
    void takeFound(const Found& f, const sf::IpAddress& from, unsigned short port, double now);
    void takePage(const Page& p, const sf::IpAddress& from, unsigned short port, double now);
    void chain(double now);
    void walkAgain(double now);
    uint64_t nonceFor(double now);
    void sendTo(const Bytes& bytes, const sf::IpAddress& address, unsigned short port);

    sf::UdpSocket socket;
    std::vector<Target> network;
    double nextFind = 0.0;
    std::map<uint64_t, double> nonces;  // sent, with when; a few seconds' worth
    std::map<uint64_t, Host> onNetwork;  // by instance
    std::map<Place, Host> listed;        // by place
    std::map<Place, int> walkOf;         // the walk that last found each
    int walk = 0;
    size_t taken = 0;  // entries of this walk
    double walkedAt = 0.0;
    uint64_t firstHeard = 0;
    uint64_t nextNonce;

    sf::IpAddress list = sf::IpAddress::None;
    unsigned short listPort = 0;
    ListState state = ListState::None;
    uint64_t cookie = 0;
    Place cursor = 0;        // every entry up to here taken
    bool more = true;
    uint32_t total = 0;
    int asked = 0, gotOfAsk = 0, tries = 0;
    double askedAt = -1.0;
    bool askDue = false;
    std::map<Place, Page> early;  // pages of the ask that came before the one they follow
    std::map<Place, double> probedAt;
    Place probeCursor = 0;
};

}  // namespace race::finding
