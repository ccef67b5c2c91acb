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
    // HOST:PORT, or HOST:PORT/FINGERPRINT to race only with the host whose
    // key has that fingerprint; empty to host the race.
    std::string peer;
};

// A peer as typed: HOST:PORT, or HOST:PORT/FINGERPRINT to race only with the
// host whose key has that fingerprint. False for anything else.
bool parseRacePeer(const std::string& text, std::string& hostPort, std::string& fingerprint);

// Reads QUORREL_PORT and QUORREL_PEER over the settings, and the race chosen
// on the SERVERS screen over both; a value that cannot be used is said in
// one line and left out.
RaceSetup raceSetupFrom(const Settings& settings);

// RACE WITH for the rest of this run, never written to the settings: the
// race chosen on the SERVERS screen (HOST:PORT or HOST:PORT/FINGERPRINT).
// Empty lets the settings and QUORREL_PEER speak again.
void chooseRaceForSession(const std::string& peer);
