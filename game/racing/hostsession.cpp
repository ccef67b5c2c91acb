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
    host.update(now);
    // As often as the host tells its joiners where the others are, so that
    // the others glide alike on every screen.
    if (nearAt < 0.0 || now - nearAt >= race::Host::kTick) {
        near = host.nearest(me);
        nearAt = now;
    }
}

void HostSession::sendState(const race::PlayerState& state, double now)
{
    // As often as a joiner sends its own: more would only be judged late.
    if (now - stateSentAt < race::Client::kStateEvery - 1e-3)
        return;
    stateSentAt = now;
    host.localState(state, now);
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
