// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/screens/recordsscreen.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "game/boards/recordsserver.h"
#include "game/files/dailyseed.h"
#include "game/play/game.h"
#include "game/play/ghostview.h"
#include "game/play/hudtext.h"
#include "game/screens/screenlayout.h"
#include "game/screens/title.h"
#include "gui/widgets/button.h"
#include "gui/widgets/text.h"

namespace {

// Shows the records server's board for the day's seed and starts levels from it. The constructor
// asks for the seed; update() polls the client and passes each answer to take(), which asks for
// that seed's board, shows the board, or hands a fetched ghost to raceWith(). A click on a row is
// looked up in shown, so that list must stay the one showBoard() last laid out. When no server is
// set, records is null and only DAILY and BACK lead anywhere.
constexpr int kEscapeKey = 36;
// In the 1000 x 500 design and the options' columns (200 to 800), within
// the 432 units of height every screen's box keeps to: the seed's line
// under the title, the headings, eleven rows with the focus outline between
// them, the status line, and DAILY and BACK where the options have their
// last row.
constexpr float kRowX = 200.0f, kRowWidth = 600.0f, kTopRow = 380.0f, kRowStep = 26.0f, kRowHeight = 22.0f;
constexpr float kSeedLineY = 430.0f, kHeadingsY = 406.0f, kStatusY = 97.0f, kButtonsY = 65.0f;
// The columns, from the row's left edge: place (7 digits), name (12 characters
// of at most 12 units), time (99:59.9), and whose run it is.
constexpr std::array<float, 4> kColumns = {8.0f, 100.0f, 260.0f, 380.0f};
const glm::vec3 kRowColour(0.6f, 0.8f, 1.0f);
const glm::vec3 kYoursColour(1.0f, 0.85f, 0.3f);  // as the game's name on the title
const glm::vec3 kAutopilotColour(1.0f, 0.6f, 0.8f);  // as the autopilot's ghost
const glm::vec4 kQuiet(0.7f, 0.7f, 0.7f, 1.0f);

void centre(GText& text)
{
    text.layoutGlyphs(false);
    // The width is known only after the layout above. In the 1000 wide design a text 301 wide
    // starts at 349, floored from 349.5 to a whole unit.
    text.position.x = std::floor((kScreenDesignWidth - text.width) / 2.0f);
}

std::string capitals(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A line for the player of what the server said: in capitals, cut to fit
// the rows' width.
std::string shortLine(const std::string& text)
{
    // Capitals come before the measuring, so that the text measured is the text shown.
    std::string line = capitals(text);
    GText probe(0);
    probe.scale = 2.0f;
    const auto fits = [&probe](const std::string& t) {
        probe.setText(t);
        probe.layoutGlyphs(false);
        return probe.width <= kRowWidth;
    };
    if (fits(line))
        return line;
    // The dots are measured along with the line, so the result fits with them on. The check for an
    // empty line keeps pop_back() valid and ends the loop.
    while (!line.empty() && !fits(line + "..."))
        line.pop_back();
    return line + "...";
}

std::string timeText(const std::string& seconds)
{
    // strtod gives 0 for text that does not start with a number, so such a time shows as zero.
    return clockText(std::strtod(seconds.c_str(), nullptr));
}

}  // namespace

// The seed reckoned from the local clock holds until the server names its own, and is the one
// DAILY plays when there is no server.
GameRecords::GameRecords() : records(RecordsLink::toNamedServer()), seed(dailySeed(std::time(nullptr)))
{
    GText* title = caption("RECORDS", 0.0f, 455.0f, 4.0f, glm::vec4(1));
    centre(*title);
    addElement(title, 3, true);
    seedLine = caption("", kRowX, kSeedLineY, 2.0f, glm::vec4(1));
    addElement(seedLine, 3, true);
    const char* headings[4] = {"PLACE", "NAME", "TIME", ""};
    // The fourth column, whose run it is, goes without a heading, so the loop stops at three.
    for (int c = 0; c < 3; ++c)
        addElement(caption(headings[c], kRowX + kColumns[c], kHeadingsY, 2.0f, kQuiet), 3, true);
    for (int i = 0; i < kRows; ++i) {
        auto* row = new GButton();
        layListRow(*row, {kRowX, kTopRow - kRowStep * static_cast<float>(i)}, {kRowWidth, kRowHeight}, *this,
                   kFirstRowId + i, kColumns, 4.0f, cells[static_cast<size_t>(i)]);
        rows[static_cast<size_t>(i)] = row;
        addElement(row, 3, true);
    }
    empty = caption("", kRowX + kColumns[0], kTopRow + 4.0f, 2.0f, kQuiet);
    addElement(empty, 3, true);
    noServer[0] = caption("NO RECORDS SERVER SET", 0.0f, 260.0f, 2.0f, glm::vec4(1));
    noServer[1] = caption("records_server = HOST:PORT IN settings.ini", 0.0f, 230.0f, 2.0f, kQuiet);
    for (GText* line : noServer) {
        centre(*line);
        line->visible = !records;
        addElement(line, 3, true);
    }
    statusLine = caption("", kRowX, kStatusY, 2.0f, glm::vec4(0.85f, 0.85f, 0.85f, 1));
    addElement(statusLine, 3, true);
    addElement(makeButtonAt(kRowX, kButtonsY, 290.0f, 25.0f, "DAILY", 1, 0.8f, 0.3f, this, kDailyId), 3, true);
    addElement(makeButtonAt(kRowX + 310.0f, kButtonsY, 290.0f, 25.0f, "BACK", 1, 1, 0, this, kBackId), 3, true);
    centreScreen(*this);

    if (records) {
        // Only the seed is asked for here; the board has to wait for it and is requested in
        // take().
        records->client.askDailySeed();
        statusLine->setText("ASKING " + records->shownName());
    }
    // With no board yet this hides the rows and writes the seed line.
    showBoard();
}

GameRecords::~GameRecords() = default;

std::string GameRecords::rowText(int i) const
{
    return rowCellsText(cells[static_cast<size_t>(i)]);
}

bool GameRecords::rowIsYours(int i) const
{
    // yoursAt is kRows when no row is the player's, and no row has that index.
    return static_cast<size_t>(i) == yoursAt;
}

std::string GameRecords::status() const
{
    return statusLine->getText();
}

std::string GameRecords::boardLine() const
{
    return seedLine->getText();
}

bool GameRecords::saysNoServer() const
{
    return noServer[0]->visible;
}

void GameRecords::update(Game&)
{
    if (!active)
        return;
    // keyPressed() only sets the flag; the change of screen is made here, outside the handling of
    // the key.
    if (backRequested) {
        back();
        return;
    }
    if (!records)
        return;
    for (const RecordsClient::Answer& answer : records->client.poll()) {
        take(answer);
        if (!active)
            return;  // a level started from a row's ghost
    }
}

void GameRecords::take(const RecordsClient::Answer& answer)
{
    using Answer = RecordsClient::Answer;
    switch (answer.kind) {
    case Answer::DailySeed:
        // The server's seed replaces the local one, and raceWith() later checks ghosts against it.
        seed = answer.seed;
        if (records)
            records->client.askBoard(seed);
        break;
    case Answer::BoardReady:
        if (answer.board.seed != seed)
            break;  // another day's, asked before the day changed
        board = answer.board;
        statusLine->setText(shortLine((records ? records->shownName() + ": " : std::string()) +
                                      std::to_string(board->ranked) + (board->ranked == 1 ? " RUN" : " RUNS") +
                                      " RANKED"));
        break;
    case Answer::GhostReady:
        // Only the row clicked last counts: fetch() overwrites awaited, so the ghost of an earlier
        // click no longer matches. An empty awaited means that no ghost is expected, whatever id
        // the answer carries.
        if (answer.runId == awaited && !awaited.empty())
            raceWith(answer.ghostText);
        break;
    case Answer::Submitted:
        break;  // this screen submits nothing
    case Answer::Failed:
        if (answer.asked == Answer::GhostReady && answer.runId != awaited)
            break;  // a row asked for before another
        // The fetch is over, so a ghost that still came for this run would be ignored.
        if (answer.asked == Answer::GhostReady)
            awaited.clear();
        say(answer.message);
        break;
    }
    // This runs even when raceWith() has just started a level, so the screen must still exist
    // then; startLevel() hands it to retired and does not delete it.
    showBoard();
}

void GameRecords::say(const std::string& line)
{
    // The log gets the whole line with the server's address, the screen only what fits.
    std::cout << "Records server " << (records ? records->client.hostPort : std::string()) << ": " << line
              << std::endl;
    statusLine->setText(shortLine(line));
}

void GameRecords::showBoard()
{
    seedLine->setText("TODAY'S BOARD: SEED " + std::to_string(seed));
    shown.clear();
    yoursAt = kRows;
    if (board) {
        shown = board->top;
        // The last of the eleven rows is kept free for the player's own run, so a top list of 25
        // is cut to ten.
        if (shown.size() > kRows - 1)
            shown.resize(kRows - 1);
        for (size_t i = 0; i < shown.size(); ++i)
            if (board->yours && shown[i].runId == board->yours->runId)
                yoursAt = i;
        // The player's run is not among those kept, so it goes below them with its true place. Say
        // it ranks 40th: it becomes the eleventh row and still reads 40. The resize above
        // guarantees the room.
        if (board->yours && yoursAt == kRows) {
            yoursAt = shown.size();
            shown.push_back(*board->yours);
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        GButton* row = rows[i];
        row->visible = i < shown.size();
        // A hidden row keeps its old texts; they are overwritten before it shows again.
        if (!row->visible)
            continue;
        const BoardRow& r = shown[i];
        const bool yours = i == yoursAt;
        // The player's own colour wins over the autopilot's; the text column names both.
        const glm::vec3 c = yours ? kYoursColour : r.autopilot ? kAutopilotColour : kRowColour;
        // One colour gives three shades: a component of 0.6 becomes 0.4 on the row, 0.2 on its
        // first child and 0.3 when that is hovered over.
        row->color = glm::vec4(c / 1.5f, 1.0f);
        row->children[0]->color = glm::vec4(c / 3.0f, 1.0f);
        // The cast is unchecked, so the first child that layListRow() gives a row must be a
        // GMouseOver.
        static_cast<GMouseOver*>(row->children[0])->hoverColor = glm::vec4(c / 2.0f, 1.0f);
        const std::string whose = yours && r.autopilot ? "YOU, AUTOPILOT" : yours ? "YOU" : r.autopilot ? "AUTOPILOT" : "";
        const std::string texts[4] = {std::to_string(r.place), r.name, timeText(r.time), whose};
        for (size_t k = 0; k < 4; ++k) {
            cells[i][k]->setText(texts[k]);
            cells[i][k]->color = glm::vec4(c, 1.0f);
        }
    }
    // Said only once a board has come and is empty; before that, nothing is claimed.
    empty->setText(board && shown.empty() ? "NO RUN RANKED YET" : "");
    empty->visible = board && shown.empty();
}

void GameRecords::keyPressed(int key)
{
    if (key == kEscapeKey && active)
        backRequested = true;
}

void GameRecords::buttonPressed(int id, GButton*)
{
    if (!active)
        return;
    if (id == kBackId) {
        back();
    } else if (id == kDailyId) {
        startLevel(std::nullopt);
    } else if (id >= kFirstRowId && id < kFirstRowId + kRows) {
        const size_t at = static_cast<size_t>(id - kFirstRowId);
        // The id is valid for any of the rows, but shown may hold fewer.
        if (at < shown.size())
            fetch(shown[at]);
    }
}

void GameRecords::fetch(const BoardRow& row)
{
    if (!records)
        return;
    awaited = row.runId;
    awaitedName = row.name;
    records->client.askGhost(row.runId);
    statusLine->setText(shortLine("FETCHING " + row.name + "'S RUN"));
}

void GameRecords::raceWith(const std::string& ghostText)
{
    // The name is copied and awaited cleared first, so the wait is over whether the ghost can be
    // raced or not.
    const std::string name = awaitedName;
    awaited.clear();
    Ghost ghost;
    std::string why;
    if (!parseGhost(ghostText, ghost, why))
        why = "the server's ghost is none: " + why;
    else if (ghost.seed != seed)
        why = "the server's ghost is of seed " + std::to_string(ghost.seed) + ", not " + std::to_string(seed);
    // An empty why means the ghost is accepted. The prefix added on a parse failure makes it
    // non-empty even if parseGhost() gave no reason.
    if (!why.empty()) {
        std::cout << "Records server " << records->client.hostPort << ": " << why << std::endl;
        statusLine->setText(shortLine(name + "'S RUN CANNOT BE RACED"));
        return;
    }
    startLevel(std::move(ghost));
}

void GameRecords::startLevel(std::optional<Ghost> beside)
{
    auto* level = new GamePlaying(seed);
    // The ghost is handed over before the level becomes the game's state; raceWith() has already
    // checked that it is of the same seed.
    if (beside)
        level->ghostView->raceBeside(std::move(*beside));
    gGame->setState(level);
    gGame->retired.push_back(this);
}

void GameRecords::back()
{
    auto* title = new GameTitle();
    // The title opens with the focus on the button for this screen, where the player left it.
    focusButton(*title, GameTitle::kRecordsId);
    gGame->setState(title);
    gGame->retired.push_back(this);
}
