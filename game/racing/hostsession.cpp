// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "game/racing/racesession.h"

HostSession::HostSession(PeerLink& link, uint64_t session, const std::string& name, const Say& say, double now)
    : host(link, session)
{
    host.say = say;
    me = host.addLocalPlayer(name, now);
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
