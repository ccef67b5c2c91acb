// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SERVERS screen: the races that answer on the local network (hosting
// games and servers) and those on the list of servers the settings name
// (server_list, QUORREL_LIST), one row each: name, players, the round, ping.
// Enter or a click on a row joins that race for the rest of this run (its
// key pinned when the list knew it) and asks it for a round, as START on the
// title does; the keys and a pad walk the rows as every menu (a row past the
// last shown scrolls them), and the wheel scrolls. BACK or Escape returns.
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/game.h"
#include "game/screens/screenlayout.h"
#include "race/finding/scanner.h"

class GButton;
class GText;
class HostLookup;

class GameServers : public GameState {
public:
    static constexpr int kBackId = 0;
    static constexpr int kFirstRowId = 10;  // plus the row's place on screen
    static constexpr int kRows = 9;

    // Looks on `network` (the broadcast address and this machine's race
    // ports, unless a test aims elsewhere) and asks the list the settings name.
    explicit GameServers(std::vector<race::finding::Target> network = race::finding::networkTargets());
    ~GameServers() override;

    void keyPressed(int key) override;
    void mouseWheel(int x, int y, int delta) override;
    void buttonPressed(int id, GButton* sender) override;
    void update(Game& game) override;

    // The hosts as the rows show them, the first shown first.
    const std::vector<race::finding::Scanner::Host>& shown() const { return hosts; }
    size_t firstShown() const { return first; }
    GButton* row(int i) const { return rows[static_cast<size_t>(i)]; }
    std::string rowText(int i) const;
    std::string status() const;
    std::string range() const;
    // Moves the rows by `by` hosts, as far as there are; whether they moved.
    bool scroll(int by);

    // What a row joins: HOST:PORT, and /FINGERPRINT when its list knew the key.
    static std::string joinTarget(const race::finding::Scanner::Host& host);
    // The list the settings or QUORREL_LIST name, or empty.
    static std::string listNamed();

    race::finding::Scanner scanner;

private:
    void join(const race::finding::Scanner::Host& host);
    void back();
    void showRows();
    double now() const;

    const std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
    std::vector<race::finding::Scanner::Host> hosts;
    size_t first = 0;
    std::array<GButton*, kRows> rows{};
    std::array<RowCells, kRows> cells{};
    GText* statusLine = nullptr;  // what is asked: the network, the list
    GText* rangeLine = nullptr;   // which rows are shown, when not all
    GText* empty = nullptr;
    std::string list;  // HOST:PORT asked, or empty
    std::unique_ptr<HostLookup> lookup;
    unsigned short listPort = 0;
    std::string listFailed;
    // Escape and a join take effect in the next update: a title made during
    // the key's walk over the hooks would hear the same key.
    bool backRequested = false;
};
