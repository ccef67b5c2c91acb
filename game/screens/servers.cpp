// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/screens/servers.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "game/files/settings.h"
#include "game/racing/hostlookup.h"
#include "game/racing/race.h"
#include "game/racing/racesession.h"
#include "game/screens/screenlayout.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/button.h"
#include "gui/widgets/text.h"
#include "race/protocol.h"

namespace {

using race::finding::Scanner;

constexpr int kEscapeKey = 36;
// A name of up to 25 characters is shown whole; a longer one keeps its first 22 and gains three
// dots, which makes 25 again.
constexpr size_t kLongestShown = 25;  // characters of the list's name on the status line
// The rows under the headings, in the 1000 x 500 design and the options'
// columns (200 to 800, inside the box every screen fits in): two clear
// pixels and the focus outline's two between one row and the next.
constexpr float kRowX = 200.0f, kRowWidth = 600.0f, kTopRow = 393.0f, kRowStep = 30.0f, kRowHeight = 24.0f;
// The columns, from the row's left edge: name (20 characters of at most 12
// units), players (32/32, under PLAYERS), round (COUNTDOWN), ping (9999 MS).
constexpr std::array<float, 4> kColumns = {8.0f, 264.0f, 360.0f, 484.0f};
const glm::vec3 kNetworkColour(0.4f, 1.0f, 0.6f);  // found on the local network
const glm::vec3 kListColour(0.5f, 0.75f, 1.0f);    // from the list

// A row walks the keys as any button, but Down on the last row shown (or
// Up on the first) shows the next host instead of leaving the rows.
class GServerRow : public GButton {
public:
    GServerRow(GameServers& screen, int index) : screen(screen), index(index) {}
    // Only the outermost rows try to scroll. When scroll() moves the hosts, the key is used up and
    // the focus stays on this row, which now shows the next host; when it returns false the list
    // is at its end and the key walks on as on any button.
    bool navigated(GHandler& h, GNav nav) override
    {
        if (nav == GNav::Down && index == GameServers::kRows - 1 && screen.scroll(1))
            return true;
        if (nav == GNav::Up && index == 0 && screen.scroll(-1))
            return true;
        return GButton::navigated(h, nav);
    }

private:
    GameServers& screen;
    int index;
};

// A negative time stands for no ping and shows as a dash. Others are rounded to whole
// milliseconds: 0.0234 seconds gives "23 MS".
std::string pingText(double seconds)
{
    if (seconds < 0.0)
        return "-";
    return std::to_string(static_cast<long>(std::lround(seconds * 1000.0))) + " MS";
}

}  // namespace

GameServers::GameServers(std::vector<race::finding::Target> network) : scanner(std::move(network))
{
    GText* title = caption("SERVERS", 0.0f, 455.0f, 4.0f, glm::vec4(1));
    // The width is read on the next line, so the glyphs have to be laid out first. Flooring keeps
    // the title on a whole unit: a width of 301 gives 349, not 349.5.
    title->layoutGlyphs(false);
    title->position.x = std::floor((kScreenDesignWidth - title->width) / 2.0f);
    addElement(title, 3, true);
    const char* headings[4] = {"NAME", "PLAYERS", "ROUND", "PING"};
    for (int c = 0; c < 4; ++c)
        addElement(caption(headings[c], kRowX + kColumns[c], kTopRow + 33.0f, 2.0f, glm::vec4(0.7f, 0.7f, 0.7f, 1)),
                   3, true);
    for (int i = 0; i < kRows; ++i) {
        auto* row = new GServerRow(*this, i);
        layListRow(*row, {kRowX, kTopRow - kRowStep * static_cast<float>(i)}, {kRowWidth, kRowHeight}, *this,
                   kFirstRowId + i, kColumns, 5.0f, cells[static_cast<size_t>(i)]);
        rows[static_cast<size_t>(i)] = row;
        addElement(row, 3, true);
    }
    empty = caption("NOTHING FOUND YET", kRowX + kColumns[0], kTopRow + 5.0f, 2.0f, glm::vec4(0.7f, 0.7f, 0.7f, 1));
    addElement(empty, 3, true);
    rangeLine = caption("", kRowX, 128.0f, 2.0f, glm::vec4(0.7f, 0.7f, 0.7f, 1));
    addElement(rangeLine, 3, true);
    statusLine = caption("", kRowX, 100.0f, 2.0f, glm::vec4(0.85f, 0.85f, 0.85f, 1));
    addElement(statusLine, 3, true);
    addElement(makeButtonAt(200.0f, 60.0f, 600.0f, 25.0f, "BACK", 1, 1, 0, this, kBackId), 3, true);
    centreScreen(*this);

    // A hosting game does not list itself.
    if (gRace)
        if (const auto* hosting = dynamic_cast<const HostSession*>(gRace->session.get()))
            scanner.ownInstance = hosting->host.session;
    const std::string named = listNamed();
    if (!named.empty()) {
        std::string host, why;
        race::parseHostPort(named, host, listPort, why);
        // The lookup exists only while the name is being resolved: update() polls it and drops it
        // on either outcome. With no list named it is never made, and `list` stays empty, which
        // showRows() takes to mean the local network alone.
        lookup = std::make_unique<HostLookup>(host);
        // As the status line names it: a long name cut to fit the box.
        list = named.size() <= kLongestShown ? named : named.substr(0, kLongestShown - 3) + "...";
    }
    showRows();
}

GameServers::~GameServers() = default;

// When the variable is set it decides alone, and the settings are read only when it is not. A
// value that does not parse means no list rather than a fall back to the settings; the reason is
// printed unless the value is empty.
std::string GameServers::listNamed()
{
    if (const char* text = std::getenv("QUORREL_LIST")) {
        std::string host, why;
        unsigned short port = 0;
        if (race::parseHostPort(text, host, port, why))
            return text;
        if (*text)
            std::cout << "QUORREL_LIST \"" << text << "\" is " << why << ": no list is asked" << std::endl;
        return "";
    }
    return gSettings.serverList;
}

std::string GameServers::joinTarget(const Scanner::Host& host)
{
    std::string target = host.address.toString() + ":" + std::to_string(host.port);
    if (!host.listing.fingerprint.empty())
        target += "/" + host.listing.fingerprint;
    return target;
}

// Seconds since the screen was made. The steady clock keeps the scanner's times from jumping when
// the system's clock is set.
double GameServers::now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
}

std::string GameServers::status() const
{
    return statusLine->getText();
}

std::string GameServers::range() const
{
    return rangeLine->getText();
}

std::string GameServers::rowText(int i) const
{
    return rowCellsText(cells[static_cast<size_t>(i)]);
}

void GameServers::update(Game&)
{
    if (!active)
        return;
    // Handled before the lookup and the scanner, because back() retires this screen and nothing
    // more should be done for it this frame.
    if (backRequested) {
        back();
        return;
    }
    if (lookup) {
        switch (lookup->poll()) {
        case HostLookup::Status::Found:
            // The address belongs to the lookup, so it is passed on before the reset destroys it.
            scanner.askList(lookup->address, listPort);
            lookup.reset();
            break;
        case HostLookup::Status::Failed:
            listFailed = lookup->why;
            lookup.reset();
            break;
        case HostLookup::Status::Waiting:
            break;
        }
    }
    scanner.update(now());
    // The rows, scroll() and buttonPressed() all index this copy, not the scanner. It is replaced
    // only here, with showRows() right after, so a press joins the host its row was last filled
    // with.
    hosts = scanner.hosts();
    showRows();
}

void GameServers::showRows()
{
    // Pulls the window back when hosts have gone. With 12 hosts and first at 3, a drop to 10 makes
    // 3 + 9 exceed 10, so first becomes 1; with 9 hosts or fewer it becomes 0.
    if (first + kRows > hosts.size())
        first = hosts.size() > kRows ? hosts.size() - kRows : 0;
    for (int i = 0; i < kRows; ++i) {
        const size_t at = first + static_cast<size_t>(i);
        GButton* row = rows[static_cast<size_t>(i)];
        row->visible = at < hosts.size();
        // A row past the last host is only hidden. Its cells keep their old text, which rowText()
        // would still return.
        if (!row->visible)
            continue;
        const Scanner::Host& h = hosts[at];
        const glm::vec3 c = h.onNetwork ? kNetworkColour : kListColour;
        // The row, its highlight and the hover are darker shades of the captions' colour. Only the
        // three colour parts are divided, so the alpha stays 1.
        row->color = glm::vec4(c / 1.5f, 1.0f);
        row->children[0]->color = glm::vec4(c / 3.0f, 1.0f);
        // The cast is unchecked and relies on layListRow() adopting the highlight before any
        // caption.
        static_cast<GMouseOver*>(row->children[0])->hoverColor = glm::vec4(c / 2.0f, 1.0f);
        const std::string texts[4] = {h.listing.name,
                                      std::to_string(h.listing.players) + "/" + std::to_string(h.listing.most),
                                      race::finding::phaseText(h.listing.phase), pingText(h.ping)};
        for (size_t k = 0; k < 4; ++k) {
            cells[static_cast<size_t>(i)][k]->setText(texts[k]);
            cells[static_cast<size_t>(i)][k]->color = glm::vec4(c, 1.0f);
        }
    }
    empty->visible = hosts.empty();

    std::string line;
    if (list.empty()) {
        line = "LOOKING ON THE LOCAL NETWORK";
    } else if (!listFailed.empty()) {
        line = "CANNOT FIND THE LIST " + list;
    } else {
        switch (scanner.listState()) {
        // While the name is still being looked up askList() has not been called, so None reads as
        // asking too.
        case Scanner::ListState::None:
        case Scanner::ListState::Asking:
            line = "ASKING THE LIST " + list;
            break;
        case Scanner::ListState::Done:
            line = "THE LIST " + list + " HOLDS " + std::to_string(scanner.listTotal());
            break;
        case Scanner::ListState::Silent:
            line = "THE LIST " + list + " DOES NOT ANSWER";
            break;
        }
    }
    statusLine->setText(line);
    // Counted from one for the reader: 12 hosts with first at 3 give "4-12 OF 12". Up to 9 hosts
    // all fit, and the line is emptied.
    rangeLine->setText(hosts.size() > kRows ? std::to_string(first + 1) + "-" + std::to_string(first + kRows) +
                                                  " OF " + std::to_string(hosts.size())
                                            : "");
}

bool GameServers::scroll(int by)
{
    // Worked out in signed numbers so that a step up from 0 becomes -1 and is clamped to 0 instead
    // of wrapping. With 12 hosts the furthest first is 3. The result is false when the clamp
    // leaves the rows where they were, which GServerRow uses to let the key go on.
    const long most = static_cast<long>(hosts.size() > kRows ? hosts.size() - kRows : 0);
    const long to = std::max(0L, std::min(most, static_cast<long>(first) + by));
    if (to == static_cast<long>(first))
        return false;
    first = static_cast<size_t>(to);
    showRows();
    return true;
}

void GameServers::keyPressed(int key)
{
    if (key == kEscapeKey && active)
        backRequested = true;
}

void GameServers::mouseWheel(int, int, int delta)
{
    // One host a call, whatever the size of delta; a positive delta moves towards the start of the
    // list.
    if (active)
        scroll(delta > 0 ? -1 : 1);
}

void GameServers::buttonPressed(int id, GButton*)
{
    if (!active)
        return;
    if (id == kBackId) {
        back();
        return;
    }
    // An id below kFirstRowId would wrap here, so the range check on the next line has to come
    // before `at` is used as an index. The last check covers a row with no host behind it.
    const size_t at = first + static_cast<size_t>(id - kFirstRowId);
    if (id >= kFirstRowId && id < kFirstRowId + kRows && at < hosts.size())
        join(hosts[at]);
}

// The order matters: the race is chosen and started first, so that the title's START finds it. The
// title becomes the state before its button is pressed, since GameTitle::start() ignores a press
// on an inactive title.
void GameServers::join(const Scanner::Host& host)
{
    // As RACE WITH would, but for this run alone; then START, as on the title.
    chooseRaceForSession(joinTarget(host));
    startRaceIfWanted();
    auto* title = new GameTitle();
    gGame->setState(title);
    // Retired instead of deleted here, because this call is still running inside the screen, and
    // `host` refers into its own list.
    gGame->retired.push_back(this);
    title->buttonPressed(GameTitle::kStartId, nullptr);
}

void GameServers::back()
{
    auto* title = new GameTitle();
    // The title's constructor has already added its buttons, so the search finds this one before
    // the title becomes the state.
    focusButton(*title, GameTitle::kServersId);  // back on what opened this screen
    gGame->setState(title);
    gGame->retired.push_back(this);
}
