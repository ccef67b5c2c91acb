// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's side of a records server (docs/records.md): asks it for the
// day's seed, a seed's board and a ranked run's ghost, and submits the
// player's runs. Nothing here waits on the network: every request is
// queued for a thread of the client's own, which connects, sends, reads and
// checks the server's signature; the answers come back through poll(),
// which the frame loop calls each frame and which never blocks.
//
// Every answer is signed by the server's host key (the one its race uses).
// The first key met at HOST:PORT is remembered in the known-hosts file, as
// the race does, and an answer signed by any other key is refused; a
// fingerprint given as HOST:PORT/FINGERPRINT pins the key ahead of any
// meeting.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "race/records/recordboard.h"

class KnownHosts;
namespace records {
struct Request;
}

class RecordsClient {
public:
    // `hostPort`: "HOST:PORT" or "HOST:PORT/FINGERPRINT". `known` is the
    // game's known-hosts file, loaded by the caller, read here and written
    // only inside poll(), on the caller's thread; it must outlive the client. `playerKey` (the
    // player's public key) names the player's own row of each board.
    RecordsClient(std::string hostPort, KnownHosts& known, std::optional<std::array<uint8_t, 32>> playerKey);
    ~RecordsClient();  // never waits on the network
    RecordsClient(const RecordsClient&) = delete;
    RecordsClient& operator=(const RecordsClient&) = delete;

    void askDailySeed();                 // answers come back through poll()
    void askBoard(unsigned seed);
    void askGhost(const std::string& runId);
    void submit(const std::string& ghostText);

    struct Answer {
        enum Kind { DailySeed, BoardReady, GhostReady, Submitted, Failed } kind = Failed;
        unsigned seed = 0;       // DailySeed: the day's; BoardReady, Submitted: the board's
        Board board;             // BoardReady; Submitted: the board with the run placed
        std::string ghostText;   // GhostReady
        int place = 0;           // Submitted: the player's place on the seed (its best run's)
        std::string message;     // one line for the player: why it failed, or how a submission went
        Kind asked = Failed;     // Failed: what the request would have answered (DailySeed ... Submitted)
        std::string runId;       // GhostReady, and Failed for askGhost: the run asked for
        bool kept = false;       // Submitted: the run is the player's new best there
    };
    std::vector<Answer> poll();           // never blocks

    const std::string hostPort;

private:
    struct Shared;
    void ask(Answer::Kind asked, records::Request request, std::string refusal = "");

    std::shared_ptr<Shared> shared;  // with the client's thread, which outlives the client a moment
    std::string knownAs;             // HOST:PORT: the known-hosts entry
    std::string fingerprint;         // given after the address: the key must be this one
    std::string badAddress;          // why every request fails at once, for an address that is none
    KnownHosts& known;
    std::optional<std::array<uint8_t, 32>> playerKey;
    std::optional<std::array<uint8_t, 32>> pinned;  // the key the answers must be signed by, once known
};
