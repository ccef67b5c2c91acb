// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A records server (docs/records.md): listens on a TCP port, reads the
// games' requests (race/records/recordswire.h), and answers each, signed by
// the host key: the day's seed, a seed's board, a ranked run's ghost, and a
// submitted run checked, replayed and kept or refused.
//
// One thread of its own reads and writes every connection (poll); a few
// workers, each with its own connection to the store, replay the runs and
// ask the store, so that a replay holding a core never stalls an answer. It
// is bounded everywhere for a stranger: connections in all and per address,
// one request at a time per connection, a frame's size by its type, an idle
// connection closed, a request that dawdles closed, replays at once and
// submissions a minute per address. Nothing of a connection is kept once it
// closes, and of an address only its submissions' allowance, for as long
// as it is not whole again.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/securechannel.h"
#include "race/records/recordsanswers.h"
#include "race/records/recordstore.h"

namespace records {

struct Limits {
    size_t connections = 32;       // in all (each may hold a ghost being read: 2 MiB at most)
    size_t perAddress = 4;
    double idle = 20.0;            // seconds without a byte, when no answer is due
    double requestTime = 60.0;     // seconds from a request's first byte to its last
    size_t replaysPerAddress = 2;  // submissions being checked at once from one address
    // Submissions from one address: this many at once, then one every
    // `submitEvery` seconds, so that no address fills the store quickly.
    double submitBurst = 60.0;
    double submitEvery = 2.0;
    size_t workers = 0;            // 0: the machine's cores, 1 to 4
};

class RecordsService {
public:
    // Checks a submitted ghost (runcheck.h's checkSubmission by default).
    using Check = Answerer::Check;

    RecordsService(const net::Identity& host, StorePlace place, std::string build, Check check = nullptr,
                   Limits limits = {});
    ~RecordsService();  // stops
    RecordsService(const RecordsService&) = delete;
    RecordsService& operator=(const RecordsService&) = delete;

    // What it says (kept, refused: a line each, refusals at most one per
    // address in 5 s), from its own thread; set before start().
    std::function<void(const std::string&)> say;
    // The day's seed is of this clock's UTC date (tests set it).
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };

    // Opens the store (the schema made or migrated) and listens on `port`
    // (every address; `loopback` for the loopback alone); false with why.
    bool start(unsigned short port, std::string& why, bool loopback = false);
    unsigned short port() const;
    // Closes every connection and waits for the workers' runs under way.
    void stop();

    using Counts = records::Counts;
    const Counts& counts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace records
