// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/racesetup.h"

#include <cstdlib>
#include <iostream>

#include "game/files/settings.h"
#include "net/securechannel.h"
#include "race/protocol.h"

// Works out whether a game races, on which port and with whom, laying the environment over the
// settings and this run's own choice of peer over both. Whatever its source, a peer goes through
// one parser, which splits at the first slash and fills in the host part even when the fingerprint
// fails, so that the caller can tell which half was wrong.
bool parseRacePeer(const std::string& text, std::string& hostPort, std::string& fingerprint)
{
    const size_t slash = text.find('/');
    hostPort = text.substr(0, slash);
    fingerprint.clear();
    if (slash != std::string::npos && !net::parseFingerprint(text.substr(slash + 1), fingerprint))
        return false;
    std::string host, why;
    unsigned short port = 0;
    return race::parseHostPort(hostPort, host, port, why);
}

namespace {

std::string sessionPeer;

}  // namespace

void chooseRaceForSession(const std::string& peer)
{
    sessionPeer = peer;
}

RaceSetup raceSetupFrom(const Settings& settings)
{
    RaceSetup setup;
    setup.wanted = settings.race;
    if (const char* text = std::getenv("QUORREL_PORT")) {
        const std::string t = text;
        // The length is checked before the conversion, so std::stoul meets neither an empty string
        // nor a number too large for it: "65536" fails at the range, "123456" already at its
        // length.
        if (!t.empty() && t.size() <= 5 && t.find_first_not_of("0123456789") == std::string::npos &&
            std::stoul(t) >= 1 && std::stoul(t) <= 65535) {
            setup.wanted = true;
            setup.port = static_cast<unsigned short>(std::stoul(t));
        } else {
            std::cout << "QUORREL_PORT \"" << t << "\" is not a port from 1 to 65535: ignored" << std::endl;
        }
    }
    std::string peer = settings.peer;
    const char* source = "RACE WITH";
    if (const char* text = std::getenv("QUORREL_PEER")) {
        peer = text;
        source = "QUORREL_PEER";
    }
    if (!sessionPeer.empty()) {
        // The player's newest choice, with the key its list gave.
        peer = sessionPeer;
        source = "SERVERS";
    }
    if (!peer.empty()) {
        std::string hostPort, fingerprint, host, why;
        unsigned short port = 0;
        if (parseRacePeer(peer, hostPort, fingerprint)) {
            setup.wanted = true;
            setup.peer = peer;
        } else {
            // Parsed again only for the reason: if the host part passes, the fingerprint was at
            // fault.
            if (race::parseHostPort(hostPort, host, port, why))
                why = "not HOST:PORT/FINGERPRINT (a fingerprint as the host prints it)";
            std::cout << source << " \"" << peer << "\" is " << why << ": the game joins no one" << std::endl;
        }
    }
    return setup;
}
