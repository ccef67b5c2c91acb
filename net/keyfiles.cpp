// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/keyfiles.h"

#include <sstream>

#include <sys/stat.h>

#include "game/files/textfile.h"

namespace {

const char kKeyHeader[] = "quorrel host key 1";

bool exists(const std::string& path)
{
    struct stat st{};
    // lstat looks at the link itself, so a symbolic link to nothing still counts as there and no
    // key is made in its place.
    return lstat(path.c_str(), &st) == 0;
}

// HOST:PORT and the key in hex, and nothing else.
bool readKnownLine(const std::string& line, std::string& hostPort, net::PublicKey& key)
{
    std::istringstream words(line);
    std::string keyHex, more;
    return (words >> hostPort >> keyHex) && !(words >> more) && hostPort.find(':') != std::string::npos &&
           net::fromHex(keyHex, key.data(), key.size());
}

}  // namespace

std::optional<net::Identity> loadOrMakeIdentity(const std::string& path, bool& made, std::string& why)
{
    made = false;
    std::string text;
    if (!readSmallTextFile(path, 4096, text, why))
        return std::nullopt;
    // Empty text alone could be a missing file or an empty one; exists tells them apart, and only
    // the missing one goes on to a new key.
    if (!text.empty() || exists(path)) {
        // Read whole or not at all: anything else there (an empty file, a
        // cut one, another's) is never taken for a key, nor written over.
        std::istringstream in(text);
        std::string header, seedHex, more;
        std::getline(in, header);
        std::getline(in, seedHex);
        std::array<uint8_t, 32> seed{};
        // The last getline has to fail: the newline after the seed is allowed, but a third line,
        // even a blank one, refuses the file.
        if (header != kKeyHeader || !net::fromHex(seedHex, seed.data(), seed.size()) || std::getline(in, more)) {
            why = text.empty() ? "it is empty" : "it is not a host key";
            return std::nullopt;
        }
        return net::Identity::fromSeed(seed);
    }
    net::Identity identity = net::Identity::generate();
    const std::string seedHex = net::toHex(identity.seed().data(), identity.seed().size());
    std::string failed;
    // Written before it is handed out: a key that could not be kept would be a different one at
    // the next start.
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
    // Read before anything is cleared, so a failed read leaves the hosts loaded earlier in place.
    if (!readSmallTextFile(path, kMaxBytes, text, why))
        return false;
    keys.clear();
    unread.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string hostPort;
        net::PublicKey key;
        if (line.empty() || line[0] == '#')
            continue;
        // When a HOST:PORT stands on several lines, the last one wins.
        if (readKnownLine(line, hostPort, key))
            keys[hostPort] = key;
        else
            unread.push_back(line);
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
    // Read again first: another game may have remembered a host since.
    std::string why;
    // Going on after a failed read would replace the file with what this object happens to hold.
    if (!load(why))
        return false;
    // Set after load, which clears the map. A key already there is replaced without a word, so a
    // caller who wants to notice a changed key must ask find first.
    keys[hostPort] = key;
    std::string text = "# The race hosts this game has met: HOST:PORT and the host's key.\n";
    for (const auto& [name, k] : keys)
        text += name + " " + net::toHex(k.data(), k.size()) + "\n";
    for (const std::string& line : unread)
        text += line + "\n";
    // If the write fails, the host is still known here until the next load.
    return writeFileAtomically(path, text);
}
