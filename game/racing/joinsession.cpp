// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/userdirs.h"
#include "game/racing/hostlookup.h"
#include "game/racing/racesession.h"
#include "game/racing/racesetup.h"

JoinSession::JoinSession(PeerLink& link, uint64_t session, const std::string& name, const Say& say,
                         const std::string& peer, HostLookup::Resolver resolver)
    : client(link, session, name), say(say), resolver(std::move(resolver))
{
    client.say = say;
    std::string why, hostPort;
    parseRacePeer(peer, hostPort, client.pin.fingerprint);
    race::parseHostPort(hostPort, host, port, why);
    // The key met there before pins it, like SSH's known hosts; a
    // fingerprint given with the address pins it ahead of any meeting.
    known = std::make_unique<KnownHosts>(dataFolder().empty() ? "" : dataFolder() + "/known_hosts");
    if (!known->path.empty() && known->load(why)) {
        knownAs = hostPort;
        if (client.pin.fingerprint.empty())
            client.pin.key = known->find(knownAs);
    } else if (!known->path.empty()) {
        // Never written over: what it says is not ours to lose.
        say(known->path + " " + why + ": the host's key is neither checked nor remembered");
    }
    lookup = std::make_unique<HostLookup>(host, this->resolver);
}

JoinSession::~JoinSession() = default;

void JoinSession::update(double now)
{
    if (!lookup && !found && now >= lookAgainAt)
        lookup = std::make_unique<HostLookup>(host, resolver);
    if (lookup) {
        switch (lookup->poll()) {
        case HostLookup::Status::Waiting:
            break;
        case HostLookup::Status::Found:
            found = true;
            client.join(lookup->address, port, now);
            lookup.reset();
            break;
        case HostLookup::Status::Failed:
            // A name server that was down, or a name not yet known, may answer
            // later: asked again and again, said once per reason.
            if (lookup->why != failedWhy)
                say("Cannot find the host \"" + lookup->host + "\": " + lookup->why + ": trying again every " +
                    std::to_string(static_cast<int>(kLookAgainAfter)) + " s");
            failedWhy = lookup->why;
            lookAgainAt = now + kLookAgainAfter;
            lookup.reset();
            break;
        }
    }
    client.update(now);
    // The first key met there is remembered (written once), and so is one
    // whose fingerprint was typed with the address, over the one known.
    if (!knownAs.empty() && !client.pin.key && client.joined() && client.hostKey()) {
        client.pin.key = client.hostKey();
        if (known->find(knownAs) != client.pin.key && !known->remember(knownAs, *client.pin.key))
            say("Cannot write " + known->path + ": the host's key is not remembered");
    }
}

std::string JoinSession::nameOf(int number) const
{
    const auto& names = client.roster();
    const auto it = names.find(number);
    return it != names.end() ? it->second : race::shownName("", number);
}
