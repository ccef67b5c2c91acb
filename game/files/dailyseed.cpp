// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/files/dailyseed.h"

#include <sodium.h>

#include <cstdio>

// Turns a moment into its day's seed: the UTC date as text, prefixed, hashed with SHA-256 and cut
// to four bytes. Players in different time zones thus share a seed at the same moment.
std::string utcDate(std::time_t when)
{
    std::tm day{};
    gmtime_r(&when, &day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text;
}

unsigned dailySeedOf(const std::string& date)
{
    const std::string text = "quorrel daily " + date;
    unsigned char hash[crypto_hash_sha256_BYTES];
    if (sodium_init() < 0) return 0;  // cannot happen where the race runs, which needs it too
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // First byte highest: 01 02 03 04 gives 0x01020304 whatever the machine's byte order.
    return (unsigned(hash[0]) << 24) | (unsigned(hash[1]) << 16) | (unsigned(hash[2]) << 8) | unsigned(hash[3]);
}

unsigned dailySeed(std::time_t when) { return dailySeedOf(utcDate(when)); }
