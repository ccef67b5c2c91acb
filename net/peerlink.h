// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small UDP connection layer: greeting, confirmation (which tells each side
// how the other sees its address), keep-alives, loss detection and inbound
// queues of application packets. Every datagram is untrusted: connections
// created for strangers and queued packets are capped.
//
// A greeting's sender address may be forged, so a connection made for one is
// answer only: it gets one confirmation per greeting and nothing unsolicited
// (no keep-alives, no greetings of ours) until its address is shown to be the
// sender's: the application says so, or the peer echoes the cookie our
// confirmation carried (in its keep-alives), which only the real address saw.
//
// A real address is not yet a welcome one: anybody can greet and echo from
// as many ports as they like. Only a connection someone holds (one we made,
// or one the application took in) keeps its place; the others make room for
// each new greeting, and say nothing when they come and go.
#include <cstdint>
#include <functional>
#include <list>
#include <queue>
#include <random>

#include <SFML/Network.hpp>
#include <glm/glm.hpp>

enum PeerMessage : sf::Uint8 {
    kPeerGreeting = 0,
    kPeerConfirmation = 1,  // payload: the greeter's address (Uint32) and port (Uint16),
                            // then, to an answer-only connection's greeter, its cookie (2 x Uint32)
    kPeerKeepAlive = 2,     // payload: nothing, or the cookie the peer's confirmation carried
    kPeerApplication = 3,   // 3 and above: application data, delivered to inbound
    // 0xF0 and above: another protocol on the same socket (finding races),
    // handed to PeerLink::other and never read here.
    kPeerOther = 0xF0
};

// The received application packets of one connection, oldest first, with
// their total size kept, so that the link can cap what strangers can queue.
class InboundQueue {
public:
    bool empty() const { return packets.empty(); }
    size_t size() const { return packets.size(); }
    size_t bytes() const { return byteCount; }
    sf::Packet& front() { return packets.front(); }
    const sf::Packet& front() const { return packets.front(); }
    sf::Packet& back() { return packets.back(); }
    void push(const sf::Packet& p)
    {
        byteCount += p.getDataSize();
        packets.push(p);
    }
    void pop()
    {
        byteCount -= packets.front().getDataSize();
        packets.pop();
    }
    void clear()
    {
        packets = std::queue<sf::Packet>();
        byteCount = 0;
    }

private:
    std::queue<sf::Packet> packets;
    size_t byteCount = 0;
};

class PeerConnection {
public:
    PeerConnection();                              // owns a new socket on any free port
    explicit PeerConnection(sf::UdpSocket* shared);  // sends through the link's socket
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;
    ~PeerConnection();

    // Sends to remoteAddress:remotePort; a send the socket keeps refusing is
    // retried a bounded number of times, then dropped. Returns whether it went.
    bool send(sf::Packet& packet);

    static constexpr int kSendAttempts = 16;

    bool ownsSocket;
    sf::Clock lastHeard;
    bool lost = false;
    bool keepWhenLost = true;
    int id = 0;
    bool confirmed = false;
    InboundQueue inbound;
    sf::UdpSocket* socket;
    unsigned short remotePort = 0;
    sf::IpAddress remoteAddress = sf::IpAddress::None;
    bool ownedByLink = false;  // made by update for a greeting: nobody else holds it
    // Made for a greeting whose sender may be forged: the link sends it only
    // the confirmation of each greeting. Cleared by the application (or the
    // peer's echo of `cookie`) once the address has answered.
    bool answerOnly = false;
    // Kept by its holder: made by connect, or taken in by the application
    // (the race host holds a player's). A greeting beyond the link's room
    // never pushes it out, and its confirmation and loss are said.
    bool held = false;
    uint64_t cookie = 0;  // ours, in confirmations while answer only
    uint64_t echo = 0;    // the peer's, from its confirmation: sent back in keep-alives
};

class PeerLink {
public:
    PeerLink() = default;
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;
    ~PeerLink();

    static constexpr unsigned short kDefaultPort = 25565;

    void bind();
    void bind(unsigned short port);
    PeerConnection* connect(const sf::IpAddress& address, unsigned short port);
    void update();
    // Greets the peer again at once: one whose link forgot us (it lets a
    // silent connection go) makes a new one for the greeting and confirms it.
    void greet(PeerConnection& connection);
    PeerConnection* findConnection(int id);
    // Unlists the connection, deleting it when the link owns it.
    void disconnect(PeerConnection* connection);
    void clearInbound();
    // One datagram, as update handles each it reads (public for tests and fuzzing).
    void receive(sf::Packet& packet, const sf::IpAddress& sender, unsigned short port);
    size_t queuedBytes() const;

    std::list<PeerConnection*> connections;
    sf::UdpSocket* socket = nullptr;
    sf::Time keepAliveInterval = sf::seconds(1.0f);
    sf::Time timeout = sf::seconds(5.0f);
    sf::Clock keepAliveClock;
    sf::IpAddress publicAddress = sf::IpAddress::Any;  // 0 until a peer confirms
    unsigned short publicPort = 0;
    int lastId = 0;
    bool deleteLostConnections = false;
    // Beyond this a new greeting replaces a connection nobody holds: the
    // oldest of the address that has the most of them (so that one sender's
    // many ports push out their own), or is ignored when there is none.
    size_t maxConnections = 32;
    size_t maxInbound = 1024;    // per connection; newer packets beyond it are dropped
    size_t maxInboundBytes = 1 << 20;       // per connection, likewise
    size_t maxLinkInboundBytes = 8u << 20;  // across all connections, likewise
    int maxReceivesPerUpdate = 256;         // the rest wait for the next update
    // Takes the datagrams of another protocol (first byte kPeerOther and
    // above) that reach the socket; unset, they go the way of any stranger's.
    std::function<void(const uint8_t* data, size_t size, const sf::IpAddress& sender, unsigned short port)> other;

private:
    PeerConnection* match(const sf::IpAddress& address, unsigned short port, bool unconfirmedOnly);
    PeerConnection* answerGreeter(const sf::IpAddress& address, unsigned short port);
    std::list<PeerConnection*>::iterator pushedOut();
    void sendKeepAlives();

    std::random_device cookies;
};

extern PeerLink gPeerLink;

// Payload helpers: an address as its 32-bit integer, vectors as their floats.
void writeAddress(sf::Packet& packet, const sf::IpAddress& address);
bool readAddress(sf::Packet& packet, sf::IpAddress& address);
void writeVec3(sf::Packet& packet, const glm::vec3& v);
bool readVec3(sf::Packet& packet, glm::vec3& v);
void writeVec4(sf::Packet& packet, const glm::vec4& v);
bool readVec4(sf::Packet& packet, glm::vec4& v);
