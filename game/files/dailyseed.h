// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The day's seed: one level a day that every game and server agree on
// without asking anyone. The seed of a UTC date is the first four bytes, read
// as a big-endian unsigned number, of the SHA-256 of the ASCII text
// "quorrel daily YYYY-MM-DD"; the date changes at midnight UTC.
#include <ctime>
#include <string>

// "2027-01-03" for the UTC day holding `when`.
std::string utcDate(std::time_t when);
// The seed of a date written as YYYY-MM-DD.
unsigned dailySeedOf(const std::string& date);
// The seed of the UTC day holding `when`.
unsigned dailySeed(std::time_t when);
