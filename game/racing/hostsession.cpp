// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "game/racing/racesession.h"
#include "net/peerlink.h"

HostSession::HostSession(PeerLink& link, uint64_t session, const std::string& name, const Say& say, double now)
    : host(link, session),
      beacon(race::finding::HostKind::Game, session,
             [&link](const race::finding::Bytes& bytes, const sf::IpAddress& to, unsigned short port) {
                 if (link.socket)
                     link.socket->send(bytes.data(), bytes.size(), to, port);
             }),
      link(link)
{
    host.say = say;
    me = host.addLocalPlayer(name, now);
    beacon.listing = [this] {
        race::finding::Listing l;
        l.players = static_cast<int>(host.players().size());
        l.phase = race::finding::phaseOf(host.roundInfo(lastUpdate), host.rounds.underWay());
        l.name = nameOf(me);
        // So that a game joining from the list pins this game's key.
        if (this->link.identity)
            l.fingerprint = net::fingerprint(this->link.identity->publicKey());
        return l;
    };
    link.other = [this](const uint8_t* data, size_t size, const sf::IpAddress& from, unsigned short port) {
        beacon.receive(data, size, from, port, lastUpdate);
    };
}

HostSession::~HostSession()
{
    link.other = nullptr;
}

void HostSession::update(double now)
{
    lastUpdate = now;
    host.update(now);
    // As often as the host tells its joiners where the others are, so that
    // the others glide alike on every screen.
    if (nearAt < 0.0 || now - nearAt >= race::Host::kTick) {
        near = host.nearest(me);
        nearAt = now;
    }
}

void HostSession::sendStep(uint32_t round, int32_t go, uint32_t number, const race::WireStep& step, const glm::vec3&)
{
    // Straight to the host, on the clock of the last update: its run of our
    // level is the one that counts, as for a joiner.
    race::InputRun run;
    run.round = round;
    run.go = go;
    run.first = number;
    run.steps.push_back(step);
    host.localInputs(run, lastUpdate);
}

std::optional<race::RoundInfo> HostSession::round(double now) const
{
    race::RoundInfo info = host.roundInfo(now);
    if (info.round == 0)
        return std::nullopt;
    return info;
}

std::string HostSession::nameOf(int number) const
{
    const auto& players = host.players();
    const auto it = players.find(number);
    return it != players.end() ? it->second.name : race::shownName("", number);
}
