// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether and how a game races: asked for by the options (RACE ON), by
// QUORREL_PORT, or by a host to join (QUORREL_PEER, else the options' RACE
// WITH field). Without a host to join the game is the host.
#include <string>

struct Settings;

struct RaceSetup {
    bool wanted = false;
    unsigned short port = 25565;
    std::string peer;  // HOST:PORT, or empty to host the race
    // The host's key, as a fingerprint after the address (HOST:PORT/FINGERPRINT),
    // when the race was chosen from a list that knew it; else empty.
    std::string fingerprint{};  // {}: a setup written as {wanted, port, peer} need not name it
};

// Reads QUORREL_PORT and QUORREL_PEER over the settings, and the race chosen
// on the SERVERS screen over both; a value that cannot be used is said in
// one line and left out.
RaceSetup raceSetupFrom(const Settings& settings);

// RACE WITH for the rest of this run, never written to the settings: the
// race chosen on the SERVERS screen (HOST:PORT or HOST:PORT/FINGERPRINT).
// Empty lets the settings and QUORREL_PEER speak again.
void chooseRaceForSession(const std::string& peer);
