// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A game in a race: it hosts the race, or joins the host named by RACE WITH
// (QUORREL_PEER). START asks the host for a round; its level is built when
// the host tells of the round, held under a countdown until GO, and a new
// round after the board builds the next. The others show as capsules and
// map dots, everyone's joins, leaves, wins and boards as lines and captions.
// Nothing the network says writes a file or changes a setting; a round's
// seed builds a level exactly as QUORREL_SEED would.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "game/racing/raceothers.h"
#include "game/racing/racesetup.h"
#include "game/racing/roundfollower.h"

class PeerLink;
class GamePlaying;
class RaceCaptions;
class RaceSession;

class Race {
public:
    explicit Race(PeerLink& link);
    ~Race();

    // Binds the link (printing the port got) and takes its seat: the host
    // without a peer, else a joiner. False when no port could be bound.
    bool start(const RaceSetup& setup);
    // Takes the seat anew: joins HOST:PORT, or hosts with an empty peer.
    void seat(const std::string& peer);

    // Once a frame, before the game's update.
    void frame();

    // Whether START is the race's to answer (a seat that can race).
    bool takesStart() const;
    // START: asks the host for a round; the level follows.
    void askForRound();
    // The seed of the level being built for a round, while it is built.
    std::optional<unsigned> seedToBuild() const { return building; }
    // A line of the race on standard output; a caption too when it tells of
    // a player joining, leaving or winning.
    void say(const std::string& line);
    double now() const;
    // A step of a level was taken: ours hands its inputs to the host.
    void stepped(const GamePlaying& level);

    std::unique_ptr<RaceSession> session;
    RoundFollower rounds;
    RaceOthers others;
    std::unique_ptr<RaceCaptions> captions;
    std::string peer;  // the host joined (HOST:PORT), or empty when hosting

private:
    void followRound(double t);
    void playLevel(double t);
    void buildLevel(const race::RoundInfo& round);

    PeerLink& link;
    const std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
    std::optional<unsigned> building;
    // The level built for our round (held by its core before its GO step).
    std::chrono::steady_clock::time_point builtStart{};
    // The round's GO on this machine's steady clock, kept in step with the
    // host's; the level's timer counts from it, and goes on counting should
    // the race let go of the level first.
    std::shared_ptr<std::chrono::steady_clock::time_point> goAt;
    void placeGo(double t, double hostNow);
    double builtAt = 0.0, othersSeenAt = -1.0;
    bool wasPlaying = false, wasIn = false;
    int wasNumber = 0;  // our number when last admitted
    bool ownWinSaid = false;  // our level's own win, by its steps
};

// The race under way, or null when the game plays alone.
extern Race* gRace;
// Starts racing on gPeerLink when the settings or the environment ask for it
// (at start-up, and when the options are left); a peer named (again) is
// joined anew, and with none the game hosts.
void startRaceIfWanted();
// Leaves the round and the host (BYE), says what was dropped, and lets the
// race go (before the window closes).
void endRace();
