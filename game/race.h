#pragma once
// Racing other games over the peer link: one level for everyone, the other
// players seen as capsules and map dots, and who joined, left and won (the
// roster keeps what peers said). Nothing a peer sends writes a file or
// changes a setting; its seed builds a level exactly as QUORREL_SEED would.
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "gui/widgets/text.h"
#include "game/raceroster.h"
#include "net/raceprotocol.h"

class GamePlaying;
class GModel;
class PeerLink;
struct Settings;

// How a game races: asked for by the options (RACE ON), by QUORREL_PORT or by a
// peer to join (QUORREL_PEER, else the options' RACE WITH field).
struct RaceSetup {
    bool wanted = false;
    unsigned short port = 25565;
    std::string peer;  // HOST:PORT, or empty to wait for others
};

// Reads QUORREL_PORT and QUORREL_PEER over the settings; a value that cannot
// be used is said in one line and left out.
RaceSetup raceSetupFrom(const Settings& settings);

class Race {
public:
    static constexpr int kMaxShown = RaceRoster::kMaxShown;
    static constexpr double kSendInterval = 0.05;   // 20 states a second
    static constexpr int kMaxPacketsPerFrame = 64;   // per peer; the rest are dropped unread
    // Slot by slot, the colours of race numbers 1 to kMaxShown.
    static const std::array<glm::vec4, kMaxShown> kColours;

    explicit Race(PeerLink& link);
    ~Race();

    // Binds the link (printing the port got) and greets the peer, if any.
    void start(const RaceSetup& setup);
    void connectTo(const std::string& peer);  // HOST:PORT

    // Once a frame: the link, what peers sent, our own state, the level.
    void frame();

    // The seed a START should build: the level being joined, else the one a
    // peer plays.
    std::optional<unsigned> seedToJoin() const;
    // Sends our player's state (or that we left) to every confirmed peer.
    void sendState(const RaceState& state);
    void sendLeft();
    // Shows remote players on the level's capsules and map.
    void showPlayers(GamePlaying& level, double now);
    // Who joined, left and won: a line on standard output, and a caption over
    // every screen for a few seconds.
    void say(const std::string& line);
    double now() const;

    RaceRoster roster;
    std::unique_ptr<GText> caption;

private:
    void followLevel(double now);

    PeerLink& link;
    const std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
    double lastSent = -1.0;
    double captionUntil = 0.0;
    bool wasPlaying = false;
    // The level the capsules belong to, and the one built to join a peer's.
    const GamePlaying* capsuleLevel = nullptr;
    std::chrono::steady_clock::time_point capsuleLevelStart{};
    std::array<GModel*, kMaxShown> capsules{};
    // Each shown player's last state heard (its arrival time) and vertical
    // speed, for the sounds of its jumps and landings.
    std::array<double, kMaxShown> heardAt{};
    std::array<float, kMaxShown> climb{};
    void soundMoves(int slot, const RemotePlayer& p);
    GModel* capsuleTemplate = nullptr;  // holds the one buffer every capsule draws
    std::optional<unsigned> joining;
    std::chrono::steady_clock::time_point switchedLevelStart{};
    std::string peerJoined;  // the last peer connected to
    friend void startRaceIfWanted();
};

// The race under way, or null when the game plays alone.
extern Race* gRace;
// Starts racing on gPeerLink when the settings or the environment ask for it
// (at start-up, and when the options are left); joins a newly named peer.
void startRaceIfWanted();
// Says goodbye to the peers and lets the race go (before the window closes).
void endRace();
