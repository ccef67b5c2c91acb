// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a records server answers each request, signed by its host key: the
// day's seed, a board, a ghost, a submission checked and kept or refused.
// A worker's part, on the worker's own connection to the store.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "net/securechannel.h"
#include "race/records/recordstore.h"
#include "race/records/recordswire.h"

namespace records {

struct Counts {
    std::atomic<long> kept{0}, slower{0}, refused{0}, answered{0};
    std::atomic<long> turnedAway{0};  // connections over a limit, or closed for one
};

// An answer's body (signed), and the line the server says of it, if any.
struct Answered {
    net::Bytes body;
    std::string line;
    bool refusal = false;  // the line is a refusal's: said at most once per address in 5 s
};

class Answerer {
public:
    // Checks a submitted ghost: the run to keep, or nothing with why (one line for the player).
    using Check = std::function<std::optional<RecordStore::Run>(const std::string& ghostText, std::string& why)>;

    Answerer(const net::Identity& host, Check check, std::function<std::time_t()> clock, Counts& counts);
    // `from` names the asker in the server's lines.
    Answered answer(RecordStore& store, const Request& request, uint32_t from) const;
    Answered refusal(const Nonce& nonce, const std::string& line, const std::string& logged = "") const;

private:
    const net::Identity& host;
    Check check;
    std::function<std::time_t()> clock;
    Counts& counts;
};

// A dotted IPv4 address, from host order.
std::string addressText(uint32_t address);

}  // namespace records
