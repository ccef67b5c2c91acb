// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keys a racing program keeps: a host's own key pair (its seed, in a
// file only its owner reads, made at the first start), and the hosts a
// joiner has met (a known-hosts file: HOST:PORT and the key, one a line).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/securechannel.h"

// The host's key from `path`, made and written there (mode 0600,
// atomically) when the file is missing; `made` says which. Nothing, with
// the reason, when the file is there but not a key, or cannot be written:
// a host must never start with a key other than its own.
std::optional<net::Identity> loadOrMakeIdentity(const std::string& path, bool& made, std::string& why);

// The known-hosts file: what it said when loaded, and the hosts remembered since.
class KnownHosts {
public:
    static constexpr size_t kMaxBytes = 1 << 20;

    explicit KnownHosts(std::string path) : path(std::move(path)) {}
    // False, with the reason, for a file that cannot be read. A line is
    // taken only when it is HOST:PORT and a key (64 hex digits) and nothing
    // more; any other is not read, but kept as it is when the file is written.
    bool load(std::string& why);
    std::optional<net::PublicKey> find(const std::string& hostPort) const;
    // Reads the file again (another game may have written it since), adds
    // (or replaces) the host and writes it atomically; false when it could not.
    bool remember(const std::string& hostPort, const net::PublicKey& key);

    const std::string path;

private:
    std::map<std::string, net::PublicKey> keys;
    std::vector<std::string> unread;
};
