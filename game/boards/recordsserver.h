// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The records server the game asks for boards and sends won runs to: the
// settings' records_server, or QUORREL_RECORDS over it (set and empty:
// none), and a client of it that checks its answers against the key the
// known-hosts file pins, as the race does.
#include <memory>
#include <string>

#include "race/records/recordsclient.h"

class KnownHosts;

// HOST:PORT (or HOST:PORT/FINGERPRINT) of the server, or empty for none. A
// QUORREL_RECORDS that names no server is said in one line and asks none.
std::string recordsServerNamed();

// A client of one server, with the known-hosts file it reads and writes.
class RecordsLink {
public:
    // For the server named now; null when none is.
    static std::unique_ptr<RecordsLink> toNamedServer();
    explicit RecordsLink(const std::string& hostPort);
    ~RecordsLink();
    RecordsLink(const RecordsLink&) = delete;
    RecordsLink& operator=(const RecordsLink&) = delete;

    // The server as the player reads it: HOST:PORT, a long one cut to fit a line.
    std::string shownName() const;

private:
    std::unique_ptr<KnownHosts> known;  // outlives the client, which writes it

public:
    RecordsClient client;
};
