// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The RECORDS screen: today's board of the records server the settings name
// (records_server, QUORREL_RECORDS), one row a ranked run: its place, the
// player's name, the time, and YOU on the player's own (under the top ten
// when it is not among them) or AUTOPILOT on the autopilot's. Enter or a
// click on a row fetches that run's ghost and starts its seed with it
// climbing beside the player; DAILY plays the day's seed, with a server or
// without; BACK or Escape returns to the title. The keys and a pad walk the
// rows as every menu. Without a server it says so and how to name one; a
// server that cannot be reached is said in one line. Nothing here waits on
// the network: the client's answers are taken as each frame polls them.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game.h"
#include "game/screens/screenlayout.h"
#include "game/files/ghostfile.h"
#include "race/records/recordsclient.h"

class GButton;
class GText;
class RecordsLink;

class GameRecords : public GameState {
public:
    static constexpr int kBackId = 0;
    static constexpr int kDailyId = 1;
    static constexpr int kFirstRowId = 10;  // plus the row's place on screen
    static constexpr int kRows = 11;        // the top ten, and the player's own under them

    // Asks the server named now for the day's seed and its board.
    GameRecords();
    ~GameRecords() override;

    void keyPressed(int key) override;
    void buttonPressed(int id, GButton* sender) override;
    void update(Game& game) override;

    // An answer of the server, as each frame hands over those polled.
    void take(const RecordsClient::Answer& answer);

    // What the screen shows, for those who read it.
    GButton* row(int i) const { return rows[static_cast<size_t>(i)]; }
    std::string rowText(int i) const;  // its cells, " | " between them
    bool rowIsYours(int i) const;
    std::string status() const;     // the line over the buttons
    std::string boardLine() const;  // the line under the title: the day's seed
    bool saysNoServer() const;
    // The seed DAILY builds: the server's day, else this machine's.
    unsigned daySeed() const { return seed; }
    // The server asked, or null without one.
    RecordsLink* link() const { return records.get(); }

private:
    void showBoard();
    void fetch(const BoardRow& row);
    void raceWith(const std::string& ghostText);
    void startLevel(std::optional<Ghost> beside);
    void back();
    void say(const std::string& line);

    std::unique_ptr<RecordsLink> records;
    unsigned seed;
    std::optional<Board> board;
    std::vector<BoardRow> shown;  // row i shows shown[i]
    size_t yoursAt = kRows;       // the player's own row, if shown
    std::string awaited;          // the run whose ghost is asked for
    std::string awaitedName;
    std::array<GButton*, kRows> rows{};
    std::array<RowCells, kRows> cells{};
    GText* seedLine = nullptr;
    GText* statusLine = nullptr;
    GText* empty = nullptr;
    std::array<GText*, 2> noServer{};
    // Escape takes effect in the next update: a title made during the key's
    // walk over the hooks would hear the same key.
    bool backRequested = false;
};
