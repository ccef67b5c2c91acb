// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/playerkey.h"

#include <iostream>
#include <memory>

#include "core/userdirs.h"
#include "net/keyfiles.h"

// Locates the player's key file, loads or creates the key on first request, and keeps it in a
// function-local static that later calls share.
std::string playerKeyPath()
{
    const std::string folder = dataFolder();
    return folder.empty() ? "" : folder + "/player_key";
}

const net::Identity* playerIdentity()
{
    // The data folder moves only in tests, which start the game afresh.
    static std::string readFrom;
    static std::unique_ptr<net::Identity> identity;
    static bool asked = false;
    const std::string path = playerKeyPath();
    // A failure is remembered too: identity stays null, so later calls with the same path neither
    // retry nor print again.
    if (asked && path == readFrom)
        return identity.get();
    asked = true;
    readFrom = path;
    // Ends the life of any key returned for an earlier path; without this, a failure below would
    // leave that old key for the next call to return.
    identity.reset();
    if (path.empty()) {
        std::cout << "No player key: neither XDG_DATA_HOME nor HOME names a folder for it; ghosts are not kept"
                  << std::endl;
        return nullptr;
    }
    bool made = false;
    std::string why;
    const std::optional<net::Identity> key = loadOrMakeIdentity(path, made, why);
    if (!key) {
        std::cout << "No player key at " << path << ": " << why << "; ghosts are not kept" << std::endl;
        return nullptr;
    }
    identity = std::make_unique<net::Identity>(*key);
    if (made)
        std::cout << "Player key " << net::fingerprint(key->publicKey()) << " made at " << path << std::endl;
    return identity.get();
}
