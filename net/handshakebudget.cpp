// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/handshakebudget.h"

#include <algorithm>

namespace net {

bool HandshakeBudget::take(uint32_t address, double now)
{
    auto it = buckets.find(address);
    if (it == buckets.end()) {
        if (buckets.size() >= kMaxAddresses)
            forgetFull(now);
        if (buckets.size() >= kMaxAddresses)
            return true;  // too many addresses at once to keep: none is refused for it
        it = buckets.emplace(address, Bucket{burst, now}).first;
    }
    Bucket& b = it->second;
    b.tokens = std::min(burst, b.tokens + (now - b.at) * perSecond);
    b.at = now;
    if (b.tokens < 1.0)
        return false;
    b.tokens -= 1.0;
    return true;
}

void HandshakeBudget::forgetFull(double now)
{
    // A bucket refilled to the brim says nothing an absent one does not.
    for (auto it = buckets.begin(); it != buckets.end();) {
        if (it->second.tokens + (now - it->second.at) * perSecond >= burst)
            it = buckets.erase(it);
        else
            ++it;
    }
}

}  // namespace net
