// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/hostlookup.h"
#include "game/racing/racesession.h"

JoinSession::JoinSession(PeerLink& link, uint64_t session, const std::string& name, const Say& say,
                         const std::string& peer)
    : client(link, session, name), say(say)
{
    client.say = say;
    std::string host, why;
    race::parseHostPort(peer, host, port, why);
    lookup = std::make_unique<HostLookup>(host);
}

JoinSession::~JoinSession() = default;

void JoinSession::update(double now)
{
    if (lookup) {
        switch (lookup->poll()) {
        case HostLookup::Status::Waiting:
            break;
        case HostLookup::Status::Found:
            client.join(lookup->address, port, now);
            lookup.reset();
            break;
        case HostLookup::Status::Failed:
            say("Cannot find the host \"" + lookup->host + "\": " + lookup->why + ": the game plays alone");
            failed = true;
            lookup.reset();
            break;
        }
    }
    client.update(now);
}

std::string JoinSession::nameOf(int number) const
{
    const auto& names = client.roster();
    const auto it = names.find(number);
    return it != names.end() ? it->second : race::shownName("", number);
}
