// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/boards/recordsserver.h"

#include <cstdlib>
#include <iostream>

#include "core/userdirs.h"
#include "game/files/settings.h"
#include "net/keyfiles.h"
#include "net/playerkey.h"

namespace {

// Settles which records server is asked and builds the client for it. The address comes from the
// environment first, then from the settings. A link then loads the known-hosts file and hands it
// to its client, with the player's public key if there is one.
constexpr size_t kLongestShown = 25;  // characters of the server's name on a line

std::unique_ptr<KnownHosts> knownHosts()
{
    auto known = std::make_unique<KnownHosts>(dataFolder().empty() ? "" : dataFolder() + "/known_hosts");
    std::string why;
    if (!known->path.empty() && !known->load(why))
        std::cout << known->path << " " << why << ": the records server's key is neither checked nor remembered"
                  << std::endl;
    return known;
}

std::optional<std::array<uint8_t, 32>> playerKey()
{
    const net::Identity* player = playerIdentity();
    if (!player)
        return std::nullopt;
    return player->publicKey();
}

}  // namespace

std::string recordsServerNamed()
{
    if (const char* text = std::getenv("QUORREL_RECORDS")) {
        if (validServerAddress(text))
            return text;
        if (*text)
            std::cout << "QUORREL_RECORDS \"" << text
                      << "\" is not HOST:PORT or HOST:PORT/FINGERPRINT: no records server is asked" << std::endl;
        // Set but empty or malformed ends here: the settings' server is no fallback.
        return "";
    }
    return gSettings.recordsServer;
}

std::unique_ptr<RecordsLink> RecordsLink::toNamedServer()
{
    const std::string named = recordsServerNamed();
    return named.empty() ? nullptr : std::make_unique<RecordsLink>(named);
}

RecordsLink::RecordsLink(const std::string& hostPort)
    : known(knownHosts()), client(hostPort, *known, playerKey())
{
}

// Defined here, where KnownHosts is complete, as deleting it through the unique_ptr requires.
RecordsLink::~RecordsLink() = default;

std::string RecordsLink::shownName() const
{
    const std::string name = client.hostPort.substr(0, client.hostPort.find('/'));
    // A 30-character name keeps its first 22 and gains three dots, 25 in all.
    return name.size() <= kLongestShown ? name : name.substr(0, kLongestShown - 3) + "...";
}
