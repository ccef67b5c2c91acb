// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/peerlink.h"

#include <algorithm>
#include <iostream>
#include <map>

#include <sodium.h>

PeerLink gPeerLink;

namespace {

net::Bytes bytesOf(const sf::Packet& packet)
{
    const auto* data = static_cast<const uint8_t*>(packet.getData());
    return net::Bytes(data, data + packet.getDataSize());
}

uint64_t wordAt(const net::Bytes& body, size_t at)
{
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i)
        value = (value << 8) | body[at + i];
    return value;
}

net::Bytes probeBody(PeerMessage type, uint64_t value)
{
    net::Bytes body(kPeerProbeBody);
    body[0] = type;
    for (int i = 0; i < 8; ++i)
        body[1 + i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    return body;
}

// Whether a body is the response to `probe`: compared in constant time,
// as the challenge is a secret only its address was sent.
bool answers(const net::Bytes& body, uint64_t probe)
{
    if (probe == 0 || body.size() != kPeerProbeBody || body[0] != kPeerResponse)
        return false;
    const net::Bytes expected = probeBody(kPeerResponse, probe);
    return sodium_memcmp(body.data() + 1, expected.data() + 1, kPeerProbeBody - 1) == 0;
}

}  // namespace

PeerConnection::PeerConnection() : ownsSocket(true), socket(new sf::UdpSocket)
{
    socket->bind(sf::Socket::AnyPort);
    socket->setBlocking(false);
}

PeerConnection::PeerConnection(sf::UdpSocket* shared) : ownsSocket(false), socket(shared) {}

PeerConnection::~PeerConnection()
{
    if (ownsSocket)
        delete socket;
}

bool PeerConnection::sendRaw(const void* data, size_t size, const sf::IpAddress& address, unsigned short port)
{
    if (!socket)
        return false;
    for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
        if (socket->send(data, size, address, port) == sf::Socket::Done)
            return true;
    }
    return false;
}

bool PeerConnection::sendRaw(const void* data, size_t size)
{
    return sendRaw(data, size, remoteAddress, remotePort);
}

bool PeerConnection::sendSealed(const net::Bytes& body)
{
    if (!secure)
        return false;
    const net::Bytes datagram = secure->seal(body.data(), body.size());
    return !datagram.empty() && sendRaw(datagram.data(), datagram.size());
}

bool PeerConnection::send(sf::Packet& packet)
{
    if (!socket)
        return false;
    if (packet.getDataSize() == 0 || static_cast<const uint8_t*>(packet.getData())[0] < kPeerApplication)
        return false;  // the link's own kinds are not the application's to send
    if (secure)
        return sendSealed(bytesOf(packet));
    if (!handshake || refused)
        return false;
    // Said before the handshake is done (a joiner's first HELLO): kept for it.
    if (waiting.size() >= kWaiting)
        waiting.erase(waiting.begin());
    waiting.push_back(bytesOf(packet));
    return true;
}

PeerLink::~PeerLink()
{
    for (PeerConnection* c : connections) {
        if (c->ownedByLink)
            delete c;
        else if (!c->ownsSocket)
            c->socket = nullptr;  // a holder's connection must not send through the freed socket
    }
    delete socket;
}

void PeerLink::bind()
{
    bind(kDefaultPort);
}

void PeerLink::bind(unsigned short port)
{
    // A second bind replaces and releases the first socket; every listed
    // connection sends through the new one from now on (from a new port:
    // its sessions go on, and their hosts move them).
    sf::UdpSocket* previous = socket;
    socket = new sf::UdpSocket;
    for (PeerConnection* c : connections)
        if (c->socket == previous)
            c->socket = socket;
    delete previous;
    if (socket->bind(port) != sf::Socket::Done) {
        if (socket->bind(sf::Socket::AnyPort) == sf::Socket::Done)
            std::cout << "Bound to port " << socket->getLocalPort() << " instead." << std::endl;
    }
    socket->setBlocking(false);
}

uint32_t PeerLink::seconds() const
{
    return static_cast<uint32_t>(clock.getElapsedTime().asSeconds()) + net::kCookieLife;
}

PeerConnection* PeerLink::connect(const sf::IpAddress& address, unsigned short port)
{
    if (!socket)
        return nullptr;
    if (address == sf::IpAddress::LocalHost && port == socket->getLocalPort()) {
        std::cout << "Error: Attempted to bind socket to self" << std::endl;
        return nullptr;
    }
    auto* c = new PeerConnection(socket);
    c->held = true;
    c->keepWhenLost = !deleteLostConnections;
    c->remoteAddress = address;
    c->remotePort = port;
    connections.push_back(c);
    c->id = ++lastId;
    std::cout << "Connecting to " << address.toString() << ":" << port << std::endl;
    greet(*c);
    return c;
}

void PeerLink::greet(PeerConnection& connection)
{
    connection.secure.reset();
    connection.confirmed = false;
    connection.refused = false;
    connection.handshake = std::make_unique<net::Initiator>();
    const net::Bytes g = connection.handshake->greeting();
    connection.sendRaw(g.data(), g.size());
}

void PeerLink::greetAgain(PeerConnection& connection)
{
    if (connection.secure || connection.refused)
        return;
    if (!connection.handshake) {
        greet(connection);
        return;
    }
    const net::Bytes g = connection.handshake->greeting();
    connection.sendRaw(g.data(), g.size());
}

PeerConnection* PeerLink::greeting(const sf::IpAddress& address, unsigned short port)
{
    // Ours to this address, still greeting: the one a RETRY or an ACCEPT
    // from it answers.
    for (PeerConnection* c : connections)
        if (c->handshake && !c->secure && !c->refused && c->remoteAddress == address && c->remotePort == port)
            return c;
    return nullptr;
}

void PeerLink::sendKeepAlives()
{
    const net::Bytes alive = probeBody(kPeerKeepAlive, 0);
    for (PeerConnection* c : connections) {
        if (c->secure) {
            c->sendSealed(alive);
        } else if (c->handshake && !c->refused) {
            // Greeted again at most once per interval, with the same key:
            // a RETRY or an ACCEPT that was lost is simply asked for again.
            const net::Bytes g = c->handshake->greeting();
            c->sendRaw(g.data(), g.size());
        }
    }
}

PeerConnection* PeerLink::answerGreeter(const sf::IpAddress& address, unsigned short port)
{
    if (!socket)
        return nullptr;
    const size_t pending = static_cast<size_t>(std::count_if(
        connections.begin(), connections.end(), [](const PeerConnection* c) { return c->pending && !c->held; }));
    if (pending >= maxPending || connections.size() >= maxConnections) {
        // A flood of echoes (real ones: their cookies checked) fills the
        // table with connections nobody holds; letting the newest push out
        // the oldest of the busiest address keeps a real player's greeting
        // from being refused, or pushed out before it is taken in, for as
        // long as the flood lasts. Echoes that say nothing after (pending)
        // take only each other's places once there are maxPending of them.
        const auto gone = pushedOut(pending >= maxPending);
        if (gone == connections.end())
            return nullptr;
        PeerConnection* c = *gone;
        connections.erase(gone);
        delete c;  // unheld connections are always the link's own
    }
    auto* c = new PeerConnection(socket);
    c->keepWhenLost = false;
    c->ownedByLink = true;
    c->remoteAddress = address;
    c->remotePort = port;
    c->id = ++lastId;
    connections.push_back(c);
    return c;
}

std::list<PeerConnection*>::iterator PeerLink::pushedOut(bool pendingOnly)
{
    const auto candidate = [pendingOnly](const PeerConnection* c) {
        return !c->held && c->ownedByLink && (c->pending || !pendingOnly);
    };
    std::map<uint32_t, int> unheld;
    uint32_t busiest = 0;
    int most = 0;
    for (const PeerConnection* c : connections) {
        if (!candidate(c))
            continue;
        const int n = ++unheld[c->remoteAddress.toInteger()];
        if (n > most) {
            most = n;
            busiest = c->remoteAddress.toInteger();
        }
    }
    return std::find_if(connections.begin(), connections.end(), [&](const PeerConnection* c) {
        return candidate(c) && c->remoteAddress.toInteger() == busiest;
    });
}

void PeerLink::receive(sf::Packet& packet, const sf::IpAddress& sender, unsigned short port)
{
    const auto* data = static_cast<const uint8_t*>(packet.getData());
    const size_t size = packet.getDataSize();
    if (size == 0)
        return;  // empty datagram
    switch (data[0]) {
    case net::kGreeting: {
        // Answered with one RETRY no larger than it, and nothing kept.
        if (!identity)
            return;
        const net::Bytes retry =
            net::answerGreeting(data, size, sender.toInteger(), port, cookies, seconds());
        if (retry.empty()) {
            ++refusedDatagrams;
            return;
        }
        for (int attempt = 0; attempt < PeerConnection::kSendAttempts; ++attempt)
            if (socket->send(retry.data(), retry.size(), sender, port) == sf::Socket::Done)
                break;
        return;
    }
    case net::kRetry:
        if (PeerConnection* c = greeting(sender, port)) {
            const net::Bytes e = c->handshake->echo(data, size);
            if (!e.empty())
                c->sendRaw(e.data(), e.size());
            else
                ++refusedDatagrams;
        } else {
            ++refusedDatagrams;  // asked for by nobody here (a greeting forged in our name)
        }
        return;
    case net::kEcho:
        echo(data, size, sender, port);
        return;
    case net::kAccept:
        accept(data, size, sender, port);
        return;
    case net::kSealed:
        sealed(data, size, sender, port);
        return;
    default:
        ++refusedDatagrams;
        if (answerClear && identity) {
            const net::Bytes answer = answerClear(data, size, sender, port);
            if (!answer.empty() && answer.size() <= size)
                for (int attempt = 0; attempt < PeerConnection::kSendAttempts; ++attempt)
                    if (socket->send(answer.data(), answer.size(), sender, port) == sf::Socket::Done)
                        break;
        }
        return;
    }
}

void PeerLink::echo(const uint8_t* data, size_t size, const sf::IpAddress& sender, unsigned short port)
{
    if (!identity)
        return;
    const std::optional<net::PublicKey> key = net::echoKey(data, size);
    if (!key) {
        ++refusedDatagrams;
        return;
    }
    for (PeerConnection* c : connections)
        if (!c->accepted.empty() && c->greeterKey == *key && c->remoteAddress == sender && c->remotePort == port) {
            // Our ACCEPT was lost: the same again, no larger than the echo.
            c->sendRaw(c->accepted.data(), c->accepted.size());
            return;
        }
    // The cookie first (a MAC: cheap), then the address's budget, and only
    // then the key exchange and the signature.
    if (!net::echoCookieChecks(data, size, sender.toInteger(), port, cookies, seconds())) {
        ++refusedDatagrams;
        return;
    }
    if (!handshakes.take(sender.toInteger(), clock.getElapsedTime().asSeconds())) {
        ++refusedDatagrams;
        return;
    }
    std::optional<net::Accepted> a = net::acceptEcho(data, size, sender.toInteger(), port, cookies, *identity, seconds());
    if (!a) {
        ++refusedDatagrams;
        return;
    }
    PeerConnection* c = answerGreeter(sender, port);
    if (!c)
        return;
    c->greeterKey = a->greeterKey;
    c->accepted = a->accept;
    c->pending = true;
    c->secure = std::make_unique<net::Session>(a->keys);
    c->confirmed = true;
    c->lastHeard.restart();
    c->sendRaw(c->accepted.data(), c->accepted.size());
}

void PeerLink::accept(const uint8_t* data, size_t size, const sf::IpAddress& sender, unsigned short port)
{
    PeerConnection* c = greeting(sender, port);
    if (!c) {
        ++refusedDatagrams;
        return;
    }
    net::PublicKey hostKey;
    const std::optional<net::SessionKeys> keys = c->handshake->accept(data, size, hostKey);
    if (!keys) {
        ++refusedDatagrams;
        return;
    }
    c->peerKey = hostKey;
    if (c->trusts && !c->trusts(hostKey)) {
        // Not the host we meant: nothing more goes to it (the application says why).
        c->refused = true;
        c->waiting.clear();
        return;
    }
    c->handshake.reset();
    c->secure = std::make_unique<net::Session>(*keys);
    c->confirmed = true;
    c->lastHeard.restart();
    if (c->held)  // anyone can greet and echo: a line each would let them fill the log
        std::cout << "Connection to " << sender.toString() << ":" << port << " confirmed" << std::endl;
    // Whatever waited confirms the session at once (a keep-alive when
    // nothing did), so that it is not left pending at the host.
    if (c->waiting.empty())
        c->sendSealed(probeBody(kPeerKeepAlive, 0));
    for (const net::Bytes& body : c->waiting)
        c->sendSealed(body);
    c->waiting.clear();
}

void PeerLink::sealed(const uint8_t* data, size_t size, const sf::IpAddress& sender, unsigned short port)
{
    const std::optional<uint64_t> id = net::sealedSession(data, size);
    PeerConnection* c = nullptr;
    if (id)
        for (PeerConnection* each : connections)
            if (each->secure && each->secure->id() == *id)
                c = each;
    std::optional<net::Bytes> body = c ? c->secure->open(data, size) : std::nullopt;
    if (!body || body->empty()) {
        ++refusedDatagrams;
        return;
    }
    c->lastHeard.restart();
    c->pending = false;
    const bool elsewhere = !(sender == c->remoteAddress && port == c->remotePort);
    if (elsewhere && !c->accepted.empty()) {
        // Our greeter's session, from a new address: its own (a NAT moved
        // it) or a copy re-sent by someone on the path. Taken, but nothing
        // of ours goes there until it echoes what only it can read.
        if (answers(*body, c->probe) && sender == c->probeAddress && port == c->probePort) {
            c->remoteAddress = sender;
            c->remotePort = port;
            c->probe = 0;
            ++c->moves;
            return;
        }
        challenge(*c, size, sender, port);
    }
    deliver(*c, *body, !elsewhere);
}

void PeerLink::challenge(PeerConnection& c, size_t size, const sf::IpAddress& sender, unsigned short port)
{
    // At most one a probeEvery, to whichever address comes first (a copier
    // sending what it caught from many ports gets one challenge in all),
    // and only for a datagram no smaller than the challenge.
    if (size < net::kSealedOverhead + kPeerProbeBody)
        return;
    if (c.probedBefore && c.probedAt.getElapsedTime() < probeEvery)
        return;
    c.probe = (static_cast<uint64_t>(probes()) << 32) | probes() | 1;
    c.probeAddress = sender;
    c.probePort = port;
    c.probedAt.restart();
    c.probedBefore = true;
    const net::Bytes body = probeBody(kPeerChallenge, c.probe);
    const net::Bytes datagram = c.secure->seal(body.data(), body.size());
    if (!datagram.empty())
        c.sendRaw(datagram.data(), datagram.size(), sender, port);
}

void PeerLink::deliver(PeerConnection& c, const net::Bytes& body, bool fromItsAddress)
{
    switch (body[0]) {
    case kPeerKeepAlive:
    case kPeerResponse:
        return;
    case kPeerChallenge:
        // The host asks whether we receive where we now send from: answered
        // from there, sealed. Only a challenge from the host's own address:
        // one relayed to us from elsewhere would have our answer replayed
        // from there, and the session moved to its sender.
        if (body.size() == kPeerProbeBody && fromItsAddress && c.accepted.empty())
            c.sendSealed(probeBody(kPeerResponse, wordAt(body, 1)));
        return;
    default: {
        // Application data: authenticated, and it causes no send (a
        // stranger must not be able to make us talk).
        const size_t size = body.size();
        if (c.inbound.size() < maxInbound && c.inbound.bytes() + size <= maxInboundBytes &&
            queuedBytes() + size <= maxLinkInboundBytes) {
            sf::Packet packet;
            packet.append(body.data(), body.size());
            c.inbound.push(packet);
        }
        return;
    }
    }
}

void PeerLink::update()
{
    if (!socket)
        return;
    sf::Packet packet;
    sf::IpAddress sender;
    unsigned short port = 0;
    for (int n = 0; n < maxReceivesPerUpdate && socket->receive(packet, sender, port) == sf::Socket::Done; ++n) {
        const auto* data = static_cast<const uint8_t*>(packet.getData());
        if (other && packet.getDataSize() > 0 && data[0] >= kPeerOther)
            other(data, packet.getDataSize(), sender, port);
        else
            receive(packet, sender, port);
    }

    if (keepAliveClock.getElapsedTime() >= keepAliveInterval) {
        keepAliveClock.restart();
        sendKeepAlives();
    }

    for (auto it = connections.begin(); it != connections.end();) {
        PeerConnection* c = *it;
        if (c->lastHeard.getElapsedTime() < timeout) {
            ++it;
            continue;
        }
        c->lost = true;
        if (c->held)  // a stranger's greeting is not worth a line each
            std::cout << "Connection to " << c->remoteAddress.toString() << ":" << c->remotePort << " lost!"
                      << std::endl;
        it = connections.erase(it);
        if (!c->keepWhenLost || c->ownedByLink)
            delete c;
        else if (!c->ownsSocket)
            c->socket = nullptr;  // unlisted: a later bind or the link's end would leave it dangling
    }
}

PeerConnection* PeerLink::findConnection(int id)
{
    for (PeerConnection* c : connections)
        if (c->id == id)
            return c;
    return nullptr;
}

void PeerLink::disconnect(PeerConnection* connection)
{
    connections.remove(connection);
    if (connection->ownedByLink)
        delete connection;
}

void PeerLink::clearInbound()
{
    for (PeerConnection* c : connections)
        c->inbound.clear();
}

size_t PeerLink::queuedBytes() const
{
    size_t total = 0;
    for (const PeerConnection* c : connections)
        total += c->inbound.bytes();
    return total;
}

void writeAddress(sf::Packet& packet, const sf::IpAddress& address)
{
    packet << static_cast<sf::Uint32>(address.toInteger());
}

bool readAddress(sf::Packet& packet, sf::IpAddress& address)
{
    sf::Uint32 value = 0;
    if (!(packet >> value))
        return false;
    address = sf::IpAddress(value);
    return true;
}

void writeVec3(sf::Packet& packet, const glm::vec3& v)
{
    packet << v.x << v.y << v.z;
}

bool readVec3(sf::Packet& packet, glm::vec3& v)
{
    return static_cast<bool>(packet >> v.x >> v.y >> v.z);
}

void writeVec4(sf::Packet& packet, const glm::vec4& v)
{
    packet << v.x << v.y << v.z << v.w;
}

bool readVec4(sf::Packet& packet, glm::vec4& v)
{
    return static_cast<bool>(packet >> v.x >> v.y >> v.z >> v.w);
}
