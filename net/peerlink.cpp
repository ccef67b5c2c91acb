// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/peerlink.h"

#include <algorithm>
#include <iostream>
#include <map>

PeerLink gPeerLink;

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

bool PeerConnection::send(sf::Packet& packet)
{
    if (!socket)
        return false;
    for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
        if (socket->send(packet, remoteAddress, remotePort) == sf::Socket::Done)
            return true;
    }
    return false;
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
    // connection sends through the new one from now on.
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
    sf::Packet greeting;
    greeting << static_cast<sf::Uint8>(kPeerGreeting);
    c->send(greeting);
    c->id = ++lastId;
    std::cout << "Connecting to " << address.toString() << ":" << port << std::endl;
    c->confirmed = false;
    return c;
}

PeerConnection* PeerLink::match(const sf::IpAddress& address, unsigned short port, bool unconfirmedOnly)
{
    PeerConnection* found = nullptr;  // the last one, if several match
    for (PeerConnection* c : connections)
        if (c->remoteAddress == address && c->remotePort == port && !(unconfirmedOnly && c->confirmed))
            found = c;
    return found;
}

void PeerLink::sendKeepAlives()
{
    for (PeerConnection* c : connections) {
        if (c->answerOnly)
            continue;
        sf::Packet keepAlive;
        keepAlive << static_cast<sf::Uint8>(kPeerKeepAlive);
        if (c->echo != 0)
            keepAlive << static_cast<sf::Uint32>(c->echo >> 32) << static_cast<sf::Uint32>(c->echo);
        c->send(keepAlive);
        if (!c->confirmed) {
            sf::Packet greeting;
            greeting << static_cast<sf::Uint8>(kPeerGreeting);
            c->send(greeting);  // greeted again at most once per interval
        }
    }
}

PeerConnection* PeerLink::answerGreeter(const sf::IpAddress& address, unsigned short port)
{
    if (!socket)
        return nullptr;
    if (connections.size() >= maxConnections) {
        // A flood of greetings (forged, or real ones that echo the cookie and
        // keep alive) fills the table with connections nobody holds; letting
        // the newest push out the oldest of the busiest address keeps a real
        // player's greeting from being refused, or pushed out before it is
        // taken in, for as long as the flood lasts.
        const auto gone = pushedOut();
        if (gone == connections.end())
            return nullptr;
        PeerConnection* c = *gone;
        connections.erase(gone);
        delete c;  // unheld connections are always the link's own
    }
    auto* c = new PeerConnection(socket);
    c->keepWhenLost = false;
    c->ownedByLink = true;
    c->answerOnly = true;
    c->cookie = (static_cast<uint64_t>(cookies()) << 32) | cookies();
    c->remoteAddress = address;
    c->remotePort = port;
    c->id = ++lastId;
    connections.push_back(c);
    return c;
}

std::list<PeerConnection*>::iterator PeerLink::pushedOut()
{
    std::map<uint32_t, int> unheld;
    uint32_t busiest = 0;
    int most = 0;
    for (const PeerConnection* c : connections) {
        if (c->held || !c->ownedByLink)
            continue;
        const int n = ++unheld[c->remoteAddress.toInteger()];
        if (n > most) {
            most = n;
            busiest = c->remoteAddress.toInteger();
        }
    }
    return std::find_if(connections.begin(), connections.end(), [&](const PeerConnection* c) {
        return !c->held && c->ownedByLink && c->remoteAddress.toInteger() == busiest;
    });
}

void PeerLink::receive(sf::Packet& packet, const sf::IpAddress& sender, unsigned short port)
{
    sf::Packet reader = packet;
    sf::Uint8 type = 0;
    if (!(reader >> type))
        return;  // empty datagram
    switch (type) {
    case kPeerGreeting: {
        PeerConnection* c = match(sender, port, false);
        if (!c)
            c = answerGreeter(sender, port);
        if (!c)
            return;
        sf::Packet confirmation;
        confirmation << static_cast<sf::Uint8>(kPeerConfirmation);
        writeAddress(confirmation, sender);
        confirmation << static_cast<sf::Uint16>(port);
        if (c->answerOnly)
            confirmation << static_cast<sf::Uint32>(c->cookie >> 32) << static_cast<sf::Uint32>(c->cookie);
        c->send(confirmation);
        break;
    }
    case kPeerConfirmation: {
        sf::IpAddress address;
        sf::Uint16 seenPort = 0;
        if (!readAddress(reader, address) || !(reader >> seenPort))
            return;  // truncated: confirms nothing
        PeerConnection* c = match(sender, port, true);
        if (!c)
            return;
        sf::Uint32 high = 0, low = 0;
        if (reader >> high >> low) {
            // Echoed at once and in every keep-alive, so that one lost
            // datagram does not leave the peer answer-only for good.
            c->echo = (static_cast<uint64_t>(high) << 32) | low;
            sf::Packet keepAlive;
            keepAlive << static_cast<sf::Uint8>(kPeerKeepAlive) << high << low;
            c->send(keepAlive);
        }
        c->confirmed = true;
        publicAddress = address;
        publicPort = seenPort;
        if (c->held)  // anyone can greet and echo: a line each would let them fill the log
            std::cout << "Connection to " << sender.toString() << ":" << port << " confirmed" << std::endl;
        c->lastHeard.restart();
        break;
    }
    case kPeerKeepAlive: {
        PeerConnection* c = match(sender, port, false);
        if (!c)
            return;
        c->lastHeard.restart();
        sf::Uint32 high = 0, low = 0;
        if (c->answerOnly && (reader >> high >> low) && ((static_cast<uint64_t>(high) << 32) | low) == c->cookie) {
            // The address saw our confirmation: a real peer, greeted back once
            // now (in answer to this datagram) rather than at the next interval.
            c->answerOnly = false;
            sf::Packet greeting;
            greeting << static_cast<sf::Uint8>(kPeerGreeting);
            c->send(greeting);
        }
        break;
    }
    default:
        // Application data: only from a peer we have a connection with, and it
        // causes no send (a stranger must not be able to make us talk).
        for (PeerConnection* c : connections) {
            if (c->remoteAddress == sender && c->remotePort == port) {
                const size_t size = packet.getDataSize();
                if (c->inbound.size() < maxInbound && c->inbound.bytes() + size <= maxInboundBytes &&
                    queuedBytes() + size <= maxLinkInboundBytes)
                    c->inbound.push(packet);
                c->lastHeard.restart();
            }
        }
        break;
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

void PeerLink::greet(PeerConnection& connection)
{
    sf::Packet greeting;
    greeting << static_cast<sf::Uint8>(kPeerGreeting);
    connection.send(greeting);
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
