// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small UDP connection layer: a handshake that keys each connection,
// keep-alives, loss detection and inbound queues of application packets,
// every datagram after the first greeting sealed (net/securechannel.h). Every
// datagram is untrusted: connections created for strangers and queued
// packets are capped.
//
// A link with an identity (a host) answers greetings: a GREETING gets a
// RETRY whose cookie only the greeter's address saw, and nothing is kept
// until an ECHO brings it back; then the connection is made, keyed and
// signed for (ACCEPT). A link without one only greets (a joiner). A
// connection is its session, not its address: a sealed datagram of it that
// authenticates from another address or port is taken, and the connection
// moves there once that address has echoed a challenge sent to it (a NAT
// that gave the joiner a new port), never before. A challenge goes at most
// once per probeEvery, whatever the address, and only in answer to a
// datagram no smaller than it; a joiner answers only the challenges that
// come from its host's own address, so that no one can relay one to it and
// replay its answer from elsewhere.
//
// A real greeter is not yet a welcome one: anybody can greet and echo from
// as many ports as they like. Only a connection someone holds (one we made,
// or one the application took in) keeps its place; the others make room for
// each new echo, and say nothing when they come and go. A session nothing
// sealed has come in yet is pending (a greeter's link confirms it at once):
// at most maxPending of them are kept, so that a flood of echoes takes the
// places of its own pending sessions and no others'.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <queue>
#include <random>

#include <SFML/Network.hpp>
#include <glm/glm.hpp>

#include "net/handshakebudget.h"
#include "net/securechannel.h"

// The first byte of a sealed body: the link's own, or (3 and above)
// application data, delivered to inbound as it is.
enum PeerMessage : sf::Uint8 {
    kPeerKeepAlive = 0,   // 8 zeros: as large as a challenge, which one may get
    kPeerChallenge = 1,   // u64: to an address a connection's datagrams came from
    kPeerResponse = 2,    // u64: the challenge's, echoed
    kPeerApplication = 3
};
// A datagram's first byte from here up is another protocol's on the same
// socket (finding races), handed to PeerLink::other and never read here.
constexpr sf::Uint8 kPeerOther = 0xF0;
constexpr size_t kPeerProbeBody = 9;  // a keep-alive's, a challenge's and a response's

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

    // Seals an application packet and sends it to remoteAddress:remotePort;
    // before the handshake has keyed the connection it waits (the newest
    // kWaiting), and goes once it has. A send the socket keeps refusing is
    // retried a bounded number of times, then dropped. Returns whether it
    // went (or waits).
    bool send(sf::Packet& packet);
    // The link's own datagrams: as they are, and sealed.
    bool sendRaw(const void* data, size_t size);
    bool sendRaw(const void* data, size_t size, const sf::IpAddress& address, unsigned short port);
    bool sendSealed(const net::Bytes& body);
    // The session's id (0 until keyed): what the application may bind to it.
    uint64_t sessionId() const { return secure ? secure->id() : 0; }

    static constexpr int kSendAttempts = 16;
    static constexpr size_t kWaiting = 32;

    bool ownsSocket;
    sf::Clock lastHeard;
    bool lost = false;
    bool keepWhenLost = true;
    int id = 0;
    bool confirmed = false;  // keyed: the handshake is done
    InboundQueue inbound;
    sf::UdpSocket* socket;
    unsigned short remotePort = 0;
    sf::IpAddress remoteAddress = sf::IpAddress::None;
    bool ownedByLink = false;  // made by update for an echo: nobody else holds it
    bool pending = false;      // made for an echo, and nothing sealed heard from it yet
    // Kept by its holder: made by connect, or taken in by the application
    // (the race host holds a player's). An echo beyond the link's room
    // never pushes it out, and its confirmation and loss are said.
    bool held = false;

    // Ours (made by connect): the handshake under way, whether the host's
    // key is one to race with (unset: any), the key its ACCEPT was signed
    // by, and whether that key was refused (nothing more is sent then).
    std::unique_ptr<net::Initiator> handshake;
    std::function<bool(const net::PublicKey&)> trusts;
    std::optional<net::PublicKey> peerKey;
    bool refused = false;
    // A greeter's (made for its echo): its ephemeral key and our ACCEPT,
    // sent again for a repeated echo (ours was lost) instead of a new session.
    net::PublicKey greeterKey{};
    net::Bytes accepted;
    std::unique_ptr<net::Session> secure;
    std::vector<net::Bytes> waiting;
    // A move under way: the address challenged, the challenge and when.
    sf::IpAddress probeAddress = sf::IpAddress::None;
    unsigned short probePort = 0;
    uint64_t probe = 0;
    sf::Clock probedAt;
    bool probedBefore = false;
    int moves = 0;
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
    // Greets the peer again at once, with a new handshake: one whose link
    // forgot us (it lets a silent connection go) keys a new session.
    void greet(PeerConnection& connection);
    // Sends the greeting under way again (a new one if there is none), for
    // a holder that repeats itself on its own clock; nothing once keyed.
    void greetAgain(PeerConnection& connection);
    PeerConnection* findConnection(int id);
    // Unlists the connection, deleting it when the link owns it.
    void disconnect(PeerConnection* connection);
    void clearInbound();
    // One datagram, as update handles each it reads (public for tests and fuzzing).
    void receive(sf::Packet& packet, const sf::IpAddress& sender, unsigned short port);
    size_t queuedBytes() const;

    std::list<PeerConnection*> connections;
    sf::UdpSocket* socket = nullptr;
    // The host's long-term key: greetings are answered only with one.
    std::shared_ptr<const net::Identity> identity;
    sf::Time keepAliveInterval = sf::seconds(1.0f);
    sf::Time timeout = sf::seconds(5.0f);
    // The least time between two challenges of a connection, to any address.
    sf::Time probeEvery = sf::seconds(0.2f);
    sf::Clock keepAliveClock;
    int lastId = 0;
    bool deleteLostConnections = false;
    // Datagrams dropped for failing the handshake's or the seal's checks.
    long refusedDatagrams = 0;
    // Beyond this a new echo replaces a connection nobody holds: the
    // oldest of the address that has the most of them (so that one sender's
    // many ports push out their own), or is ignored when there is none.
    size_t maxConnections = 32;
    // Beyond this many pending sessions a new echo replaces the oldest
    // pending one of the address that has the most (and never another).
    size_t maxPending = 16;
    // The handshakes each address may have us make (an echo whose cookie
    // checks beyond it is dropped; its greeter tries again).
    net::HandshakeBudget handshakes;
    size_t maxInbound = 1024;    // per connection; newer packets beyond it are dropped
    size_t maxInboundBytes = 1 << 20;       // per connection, likewise
    size_t maxLinkInboundBytes = 8u << 20;  // across all connections, likewise
    int maxReceivesPerUpdate = 256;         // the rest wait for the next update
    // A clear datagram of no kind of ours (an older game's link sends its
    // application data so): what to answer it, if anything. Sent only when
    // it is no larger than what it answers; nothing is kept.
    std::function<net::Bytes(const uint8_t* data, size_t size, const sf::IpAddress& sender, unsigned short port)>
        answerClear;
    // Takes the datagrams of another protocol (first byte kPeerOther and
    // above) that reach the socket; unset, they go the way of any stranger's.
    std::function<void(const uint8_t* data, size_t size, const sf::IpAddress& sender, unsigned short port)> other;

private:
    PeerConnection* greeting(const sf::IpAddress& address, unsigned short port);
    PeerConnection* answerGreeter(const sf::IpAddress& address, unsigned short port);
    void accept(const uint8_t* data, size_t size, const sf::IpAddress& sender, unsigned short port);
    void echo(const uint8_t* data, size_t size, const sf::IpAddress& sender, unsigned short port);
    void sealed(const uint8_t* data, size_t size, const sf::IpAddress& sender, unsigned short port);
    void challenge(PeerConnection& c, size_t size, const sf::IpAddress& sender, unsigned short port);
    void deliver(PeerConnection& c, const net::Bytes& body, bool fromItsAddress);
    std::list<PeerConnection*>::iterator pushedOut(bool pendingOnly);
    void sendKeepAlives();
    uint32_t seconds() const;

    net::CookieJar cookies;
    sf::Clock clock;  // the cookies' time
    std::random_device probes;
};

extern PeerLink gPeerLink;

// Payload helpers: an address as its 32-bit integer, vectors as their floats.
void writeAddress(sf::Packet& packet, const sf::IpAddress& address);
bool readAddress(sf::Packet& packet, sf::IpAddress& address);
void writeVec3(sf::Packet& packet, const glm::vec3& v);
bool readVec3(sf::Packet& packet, glm::vec3& v);
void writeVec4(sf::Packet& packet, const glm::vec4& v);
bool readVec4(sf::Packet& packet, glm::vec4& v);
