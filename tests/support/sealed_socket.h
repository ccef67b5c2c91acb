// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A raw socket that speaks the link's handshake and seals its packets, for
// the tools and benches that play many joiners or lie to a host: each one
// a session of its own, its bytes its own to choose (as a liar's would be).
#include <memory>
#include <vector>

#include <SFML/Network.hpp>

#include "net/peerlink.h"
#include "net/securechannel.h"

class SealedSocket {
public:
    explicit SealedSocket(unsigned short hostPort, const sf::IpAddress& from = sf::IpAddress::Any,
                          const sf::IpAddress& host = sf::IpAddress::LocalHost)
        : hostAddress(host), hostPort(hostPort)
    {
        bound = socket.bind(sf::Socket::AnyPort, from) == sf::Socket::Done;
        socket.setBlocking(false);
    }
    bool ok() const { return bound; }
    bool keyed() const { return session != nullptr; }
    // Sends the greeting (again); the answers are taken by receive().
    void greet() { sendRaw(hello.greeting()); }
    // Every application packet waiting, opened; the handshake's answers are
    // answered on the way. `bytes` adds up what came, as it came.
    std::vector<sf::Packet> receive(long* bytes = nullptr, long* datagrams = nullptr)
    {
        std::vector<sf::Packet> got;
        static thread_local uint8_t data[65536];
        std::size_t n = 0;
        sf::IpAddress from;
        unsigned short port = 0;
        while (socket.receive(data, sizeof data, n, from, port) == sf::Socket::Done) {
            if (bytes)
                *bytes += static_cast<long>(n);
            if (datagrams)
                ++*datagrams;
            if (n == 0)
                continue;
            if (data[0] == net::kRetry && !session) {
                sendRaw(hello.echo(data, n));
            } else if (data[0] == net::kAccept && !session) {
                net::PublicKey key;
                if (const auto keys = hello.accept(data, n, key)) {
                    session = std::make_unique<net::Session>(*keys);
                    hostKey = key;
                }
            } else if (data[0] == net::kSealed && session) {
                const auto body = session->open(data, n);
                if (!body || body->empty())
                    continue;
                if ((*body)[0] == kPeerChallenge && body->size() == 9) {
                    net::Bytes response = *body;
                    response[0] = kPeerResponse;
                    sendBody(response);
                } else if ((*body)[0] >= kPeerApplication) {
                    sf::Packet p;
                    p.append(body->data(), body->size());
                    got.push_back(p);
                }
            }
        }
        return got;
    }
    // Sealed; false before the handshake is done. Returns the datagram's size.
    size_t send(const sf::Packet& packet)
    {
        const auto* data = static_cast<const uint8_t*>(packet.getData());
        return sendBody(net::Bytes(data, data + packet.getDataSize()));
    }
    size_t sendBody(const net::Bytes& body)
    {
        if (!session)
            return 0;
        return sendRaw(session->seal(body.data(), body.size()));
    }
    size_t sendRaw(const net::Bytes& bytes)
    {
        return socket.send(bytes.data(), bytes.size(), hostAddress, hostPort) == sf::Socket::Done ? bytes.size() : 0;
    }
    unsigned short port() const { return socket.getLocalPort(); }

    sf::UdpSocket socket;
    net::PublicKey hostKey{};

private:
    sf::IpAddress hostAddress;
    unsigned short hostPort;
    bool bound = false;
    net::Initiator hello;
    std::unique_ptr<net::Session> session;
};
