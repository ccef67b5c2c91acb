// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/keyfiles.h"

#include <sstream>

#include "game/files/textfile.h"

namespace {

const char kKeyHeader[] = "quorrel host key 1";

}  // namespace

std::optional<net::Identity> loadOrMakeIdentity(const std::string& path, bool& made, std::string& why)
{
    made = false;
    std::string text;
    if (!readSmallTextFile(path, 4096, text, why))
        return std::nullopt;
    if (!text.empty()) {
        std::istringstream in(text);
        std::string header, seedHex;
        std::getline(in, header);
        std::getline(in, seedHex);
        std::array<uint8_t, 32> seed{};
        if (header != kKeyHeader || !net::fromHex(seedHex, seed.data(), seed.size())) {
            why = "it is not a host key";
            return std::nullopt;
        }
        return net::Identity::fromSeed(seed);
    }
    net::Identity identity = net::Identity::generate();
    const std::string seedHex = net::toHex(identity.seed().data(), identity.seed().size());
    std::string failed;
    if (!writeFileAtomically(path, std::string(kKeyHeader) + "\n" + seedHex + "\n", &failed, 0600)) {
        why = "it " + failed;
        return std::nullopt;
    }
    made = true;
    return identity;
}

bool KnownHosts::load(std::string& why)
{
    std::string text;
    if (!readSmallTextFile(path, kMaxBytes, text, why))
        return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string hostPort, keyHex;
        net::PublicKey key;
        if (line.empty() || line[0] == '#' || !(words >> hostPort >> keyHex) ||
            !net::fromHex(keyHex, key.data(), key.size()))
            continue;
        keys[hostPort] = key;
    }
    return true;
}

std::optional<net::PublicKey> KnownHosts::find(const std::string& hostPort) const
{
    const auto it = keys.find(hostPort);
    if (it == keys.end())
        return std::nullopt;
    return it->second;
}

bool KnownHosts::remember(const std::string& hostPort, const net::PublicKey& key)
{
    keys[hostPort] = key;
    std::string text = "# The race hosts this game has met: HOST:PORT and the host's key.\n";
    for (const auto& [name, k] : keys)
        text += name + " " + net::toHex(k.data(), k.size()) + "\n";
    return writeFileAtomically(path, text);
}
