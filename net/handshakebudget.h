// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How many handshakes each address may have a host make: a token bucket per
// address, so that one address's echoes (real ones: their cookies proved
// the address) cannot spend the host's processor on key exchanges and
// signatures, a tenth of a millisecond or more each. Only addresses whose
// cookie checked are kept, at most kMaxAddresses of them; past that, an
// address that is not kept is let through rather than refused, so that a
// flood from more addresses than that cannot lock real joiners out.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace net {

class HandshakeBudget {
public:
    static constexpr size_t kMaxAddresses = 1024;

    double perSecond = 32.0;  // refilled, a second
    double burst = 64.0;      // at most this many at once

    // Whether the address may have one more handshake at `now` (seconds, a
    // clock that only goes forward); it is counted when it may.
    bool take(uint32_t address, double now);
    size_t kept() const { return buckets.size(); }

private:
    struct Bucket {
        double tokens = 0.0;
        double at = 0.0;
    };
    void forgetFull(double now);

    std::unordered_map<uint32_t, Bucket> buckets;
};

}  // namespace net
