// SPDX-License-Identifier: GPL-3.0-or-later
// The game's records client from a shell, for the end-to-end tests: one
// request to HOST:PORT, its answer in a line (or a few), as RecordsClient
// gives it. The known-hosts file pins the server's key as the game's does.
// Usage: records_probe HOST:PORT KNOWN_HOSTS [--key HEX] daily | board SEED
//        | ghost RUNID OUT | submit FILE...
// Prints, per answer:
//   daily SEED
//   board SEED ranked N, then "row PLACE NAME TIME RUNID person|autopilot"
//     for each row and "yours PLACE NAME TIME RUNID ..." for the player's
//   ghost RUNID BYTES (the file written to OUT)
//   submitted kept|not-kept PLACE of N: LINE
//   failed: LINE
// Status 0 when every request was answered (failed answers too), 1 if not.
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/keyfiles.h"
#include "race/records/recordsclient.h"

namespace {

void printRow(const char* what, const BoardRow& r)
{
    std::cout << what << " " << r.place << " " << r.name << " " << r.time << " " << r.runId << " "
              << (r.autopilot ? "autopilot" : "person") << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: records_probe HOST:PORT KNOWN_HOSTS [--key HEX] daily | board SEED | ghost RUNID OUT | "
                     "submit FILE..."
                  << std::endl;
        return 2;
    }
    KnownHosts known(argv[2]);
    std::string why;
    if (!known.load(why))
        std::ofstream made(argv[2]);  // a file the client may write
    int at = 3;
    std::optional<std::array<uint8_t, 32>> key;
    if (std::string(argv[at]) == "--key" && at + 1 < argc) {
        std::array<uint8_t, 32> k{};
        if (!net::fromHex(argv[at + 1], k.data(), k.size())) {
            std::cerr << "--key takes 64 hex digits" << std::endl;
            return 2;
        }
        key = k;
        at += 2;
    }
    RecordsClient client(argv[1], known, key);
    const std::string command = at < argc ? argv[at] : "";
    size_t asked = 0;
    std::string out;
    if (command == "daily") {
        client.askDailySeed();
        asked = 1;
    } else if (command == "board" && at + 1 < argc) {
        client.askBoard(static_cast<unsigned>(std::stoul(argv[at + 1])));
        asked = 1;
    } else if (command == "ghost" && at + 2 < argc) {
        client.askGhost(argv[at + 1]);
        out = argv[at + 2];
        asked = 1;
    } else if (command == "submit") {
        asked = static_cast<size_t>(argc - at - 1);
    } else {
        std::cerr << "unknown request \"" << command << "\"" << std::endl;
        return 2;
    }
    // Files submitted a few at a time, as a game would: the client queues no more than 16.
    int nextFile = at + 1;
    const auto submitMore = [&](size_t answeredSoFar) {
        while (command == "submit" && nextFile < argc && static_cast<size_t>(nextFile - at - 1) < answeredSoFar + 4) {
            std::ifstream in(argv[nextFile++], std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            client.submit(text.str());
        }
    };
    size_t answered = 0;
    submitMore(0);
    // A bound for a server that never answers; the client's own waits are shorter.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (answered < asked && std::chrono::steady_clock::now() < giveUp) {
        for (const RecordsClient::Answer& a : client.poll()) {
            ++answered;
            switch (a.kind) {
            case RecordsClient::Answer::DailySeed:
                std::cout << "daily " << a.seed << "\n";
                break;
            case RecordsClient::Answer::BoardReady:
                std::cout << "board " << a.board.seed << " ranked " << a.board.ranked << "\n";
                for (const BoardRow& r : a.board.top)
                    printRow("row", r);
                if (a.board.yours)
                    printRow("yours", *a.board.yours);
                break;
            case RecordsClient::Answer::GhostReady:
                std::ofstream(out, std::ios::binary) << a.ghostText;
                std::cout << "ghost " << a.runId << " " << a.ghostText.size() << "\n";
                break;
            case RecordsClient::Answer::Submitted:
                std::cout << "submitted " << (a.kept ? "kept" : "not-kept") << " " << a.place << " of "
                          << a.board.ranked << ": " << a.message << "\n";
                break;
            case RecordsClient::Answer::Failed:
                std::cout << "failed: " << a.message << "\n";
                break;
            }
            std::cout << std::flush;
        }
        submitMore(answered);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return answered == asked ? 0 : 1;
}
