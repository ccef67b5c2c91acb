// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen laid out at the window sizes players use, from the smallest
// the game asks for to full HD: the element trees of the overlay layers are
// walked and every visible element's drawn box must lie inside the window,
// on whole pixels, and clear of every other one (a panel and what it holds,
// and the parts of one widget, may share pixels). The overlay is drawn into
// a frame buffer of the size and read back too: nothing it draws lies
// outside the boxes the walk found.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <GL/glew.h>
#include <SFML/Network/TcpListener.hpp>
#include <gtest/gtest.h>

#include "core/game.h"
#include "game/play/game.h"
#include "game/play/hud.h"
#include "game/play/levelmap.h"
#include "game/play/seedcaption.h"
#include "game/racing/countdown.h"
#include "game/racing/racecaptions.h"
#include "game/screens/controls.h"
#include "game/screens/options.h"
#include "game/screens/recordsscreen.h"
#include "game/screens/servers.h"
#include "game/screens/title.h"
#include "gui/elementbox.h"
#include "gui/handler.h"
#include "gui/uiscale.h"
#include "gui/widgets/frameoverlay.h"
#include "gui/widgets/text.h"
#include "race/finding_fixture.h"
#include "support/capture_out.h"
#include "support/gl_context.h"
#include "support/play_fixture.h"

namespace {

const glm::ivec2 kSizes[] = {{640, 360}, {1000, 500}, {1280, 1024}, {1920, 1080}};

// A drawn box in window pixels, y up, as the renderer snaps its corners.
struct Drawn {
    const GElement* element;
    GBox px;
};

std::vector<Drawn> overlayBoxes()
{
    std::vector<Drawn> drawn;
    for (int layer = 0; layer < GHandler::kLayerCount; ++layer) {
        const RenderLayer& l = gHandler.layers[layer];
        if (!l.followsUiScale)
            continue;
        const auto px = [&l](float units, float origin) { return snapToPixel(units - origin, l.scale); };
        for (const GElement* top : gHandler.layerElements[layer])
            forEachDrawnBox(*top, [&](const GElement& e, const GBox& b) {
                drawn.push_back({&e, GBox{px(b.left, l.origin.x), px(b.bottom, l.origin.y), px(b.right, l.origin.x),
                                          px(b.top, l.origin.y)}});
            });
    }
    return drawn;
}

std::string describe(const GElement& e)
{
    if (const auto* text = dynamic_cast<const GText*>(&e))
        return "\"" + text->getText() + "\"";
    return typeid(e).name();
}

std::string describe(const Drawn& d)
{
    std::ostringstream out;
    out << describe(*d.element) << " [" << d.px.left << "," << d.px.bottom << " - " << d.px.right << "," << d.px.top
        << "]";
    return out.str();
}

bool within(const GBox& in, const GBox& out)
{
    return in.left >= out.left && in.right <= out.right && in.bottom >= out.bottom && in.top <= out.top;
}

bool overlap(const GBox& a, const GBox& b)
{
    return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.top, b.top) > std::max(a.bottom, b.bottom);
}

bool ancestorOf(const GElement* a, const GElement* b)
{
    for (const GElement* p = b->parent; p; p = p->parent)
        if (p == a)
            return true;
    return false;
}

using Pairs = std::vector<std::pair<const GElement*, const GElement*>>;

// A panel and what lies inside it (a button and its caption, the legend and
// its swatches), and the parts inside one widget, may share pixels; so may a
// veil over the whole window and what lies on it.
bool mayShare(const Drawn& a, const Drawn& b, const std::vector<Drawn>& all, const Pairs& allowed,
              const GBox& window)
{
    for (const auto& [x, y] : allowed)
        if ((x == a.element && y == b.element) || (x == b.element && y == a.element))
            return true;
    if (within(window, a.px) || within(window, b.px))
        return true;
    if (ancestorOf(a.element, b.element) && within(b.px, a.px))
        return true;
    if (ancestorOf(b.element, a.element) && within(a.px, b.px))
        return true;
    const GElement* parent = a.element->parent;
    if (!parent || parent != b.element->parent)
        return false;
    for (const Drawn& d : all)
        if (d.element == parent)
            return within(a.px, d.px) && within(b.px, d.px);
    return false;
}

// Every drawn box inside the window (unless only the overlap is judged) and
// none over another it may not share pixels with.
void expectFits(const std::string& scene, const glm::ivec2& size, const Pairs& allowed = {}, bool inside = true)
{
    const std::vector<Drawn> drawn = overlayBoxes();
    const std::string where = scene + " at " + std::to_string(size.x) + "x" + std::to_string(size.y) + ": ";
    const GBox window{0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)};
    ASSERT_FALSE(drawn.empty()) << where;
    for (const Drawn& d : drawn) {
        if (inside) {
            EXPECT_TRUE(within(d.px, window)) << where << describe(d) << " leaves the window";
        }
        EXPECT_LT(d.px.left, d.px.right) << where << describe(d);
    }
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            if (overlap(drawn[i].px, drawn[j].px)) {
                EXPECT_TRUE(mayShare(drawn[i], drawn[j], drawn, allowed, window))
                    << where << describe(drawn[i]) << " lies over " << describe(drawn[j]);
            }
}

// A frame buffer of the laid-out size, bound while it lives: the overlay
// draws into it at any size, larger than the test window too.
class Offscreen {
public:
    explicit Offscreen(const glm::ivec2& size)
    {
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glGenFramebuffers(1, &frame);
        glBindFramebuffer(GL_FRAMEBUFFER, frame);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~Offscreen()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &frame);
        glDeleteRenderbuffers(1, &colour);
    }
    bool complete = false;

private:
    GLuint frame = 0, colour = 0;
};

// Draws the overlay alone over a grey ground (the layers below emptied) and
// finds every pixel it changed inside some drawn box, or in the focus
// outline around the focused widget.
void expectDrawnInsideTheBoxes(const std::string& scene, const glm::ivec2& size)
{
    Offscreen target(size);
    ASSERT_TRUE(target.complete);
    std::vector<GElement*> below[3];
    for (int i = 0; i < 3; ++i)
        below[i].swap(gHandler.layerElements[i]);
    const glm::vec4 backdrop = gHandler.backdrop;
    gHandler.backdrop = glm::vec4(0.0f);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    gHandler.drawFrame();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gHandler.backdrop = backdrop;
    for (int i = 0; i < 3; ++i)
        below[i].swap(gHandler.layerElements[i]);

    std::vector<GBox> boxes;
    for (const Drawn& d : overlayBoxes())
        boxes.push_back(d.px);
    if (const GElement* focused = gHandler.keyboardFocus())
        for (const Drawn& d : overlayBoxes())
            if (d.element == focused)
                boxes.push_back(GBox{d.px.left - 4, d.px.bottom - 4, d.px.right + 4, d.px.top + 4});
    std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * size.y * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int stray = 0, drawn = 0;
    std::string first;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * size.x + x) * 4];
            if (std::abs(p[0] - 128) <= 1 && std::abs(p[1] - 128) <= 1 && std::abs(p[2] - 128) <= 1)
                continue;
            ++drawn;
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            bool found = false;
            for (const GBox& b : boxes)
                found = found || (cx > b.left && cx < b.right && cy > b.bottom && cy < b.top);
            if (!found && stray++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_GT(drawn, 1000) << scene << " at " << size.x << "x" << size.y << ": nothing drawn";
    EXPECT_EQ(stray, 0) << scene << " at " << size.x << "x" << size.y << ": drawn outside every box, first at "
                        << first;
}

class ScreensFit : public PlayFixture {
protected:
    void TearDown() override
    {
        gHandler.resize(1000, 500);
        PlayFixture::TearDown();
    }
    // Lays the current screen out at the size and draws a frame.
    void layOut(const glm::ivec2& size)
    {
        gHandler.resize(size.x, size.y);
        frame();
    }
};

}  // namespace

// The UI scale takes whole pixels a font pixel of the body text, the largest
// step at which every screen's box fits the window, never below a half.
TEST(UiScale, TheLargestHalfStepAtWhichTheScreensFit)
{
    const struct {
        int w, h;
        float scale;
    } cases[] = {
        {640, 360, 0.5f}, {800, 400, 0.5f}, {1000, 500, 1.0f}, {1200, 600, 1.0f}, {1280, 720, 1.5f},
        {1280, 1024, 2.0f}, {1920, 1080, 2.5f}, {2560, 1440, 3.0f}, {320, 200, 0.5f}, {640, 432, 1.0f},
        {639, 432, 0.5f}, {3840, 2160, 5.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uiScaleFor(c.w, c.h), c.scale) << c.w << "x" << c.h;
    // Text drawn at whole pixels a font pixel: the body text (2) at any
    // step, odd scales cut to the pixel below, one pixel at the least.
    EXPECT_EQ(drawnTextScale(2.0f, 2.5f), 2.0f);
    EXPECT_EQ(drawnTextScale(3.0f, 1.5f), 4.0f / 1.5f);
    EXPECT_EQ(drawnTextScale(1.0f, 0.5f), 2.0f);
    EXPECT_EQ(drawnTextScale(3.0f, 0.5f), 2.0f);
}

TEST_F(ScreensFit, TheMenusAtEverySize)
{
    // SERVERS with a row of the longest name a listing holds.
    CaptureOut quiet;
    findingtest::Server widest(std::string(race::finding::kMaxServerName, 'W'));
    const auto servers = [&widest] {
        auto* screen = new GameServers({{sf::IpAddress::LocalHost, widest.port()}});
        Game& game = *gGame;
        game.setState(screen);
        for (int i = 0; i < 10 && screen->shown().empty(); ++i) {
            game.update();
            widest.update(0.0);
        }
        game.update();
        EXPECT_EQ(screen->shown().size(), 1u);
        return screen;
    };
    // RECORDS without a server, and with a board at its fullest: ten rows
    // of the widest names and times, the player's own under them with the
    // longest place and mark, the longest line the server may say.
    const auto records = [] {
        unsetenv("QUORREL_RECORDS");
        return new GameRecords();
    };
    sf::TcpListener closed;
    closed.listen(sf::Socket::AnyPort, sf::IpAddress::LocalHost);
    const std::string nowhere = "127.0.0.1:" + std::to_string(closed.getLocalPort());
    closed.close();
    const auto fullBoard = [&nowhere] {
        setenv("QUORREL_RECORDS", nowhere.c_str(), 1);
        auto* screen = new GameRecords();
        unsetenv("QUORREL_RECORDS");
        RecordsClient::Answer answer;
        answer.kind = RecordsClient::Answer::DailySeed;
        answer.seed = 4294967295u;
        screen->take(answer);
        answer.kind = RecordsClient::Answer::BoardReady;
        answer.board.seed = answer.seed;
        answer.board.ranked = 9999999;
        for (int place = 1; place <= 10; ++place)
            answer.board.top.push_back({place, std::string(12, 'W'), "3599.9", std::to_string(place), true});
        answer.board.yours = BoardRow{9999999, std::string(12, 'M'), "3599.9", "yours", true};
        screen->take(answer);
        answer.kind = RecordsClient::Answer::Failed;
        answer.message = std::string(200, 'W');
        screen->take(answer);
        return screen;
    };
    const std::pair<const char*, std::function<GameState*()>> screens[] = {
        {"the title", [] { return new GameTitle(); }},
        {"OPTIONS", [] { return new GameOptions(); }},
        {"CONTROLS", [] { return new GameControls(); }},
        {"SERVERS", servers},
        {"RECORDS without a server", records},
        {"RECORDS with a full board", fullBoard},
    };
    // The title's line of a race's state shows too.
    GameTitle::raceStatus = [] { return std::string("RACE ON: 3 PLAYERS WAITING FOR THE NEXT ROUND"); };
    for (const auto& [name, make] : screens) {
        GameState* screen = make();
        game.setState(screen);
        for (const glm::ivec2& size : kSizes) {
            layOut(size);
            expectFits(name, size);
            expectDrawnInsideTheBoxes(name, size);
        }
        game.setState(nullptr);
        game.update();
        delete screen;
    }
    GameTitle::raceStatus = nullptr;
}

// A level's HUD at its widest (the largest seed, an hour's time, a best and
// a split shown), with its map open, the seed's caption and F3's figures;
// then PAUSED, a race's caption and count, the pause menu, the win's lines.
TEST_F(ScreensFit, TheLevelAtEverySize)
{
    setenv("QUORREL_SEED", "4294967295", 1);
    start();
    step();
    GHud& hud = *level->hud;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    hud.setBestSplits({nan, nan, 1.0, nan, nan, nan});
    hud.setBest(3599.9);
    level->eye.y = 30.5f;
    level->steps = 215999;
    hud.update(*level);
    ASSERT_TRUE(hud.split().visible);
    level->map->visible = true;
    level->map->refresh();
    ASSERT_NE(level->seedCaption, nullptr);
    GFrameOverlay overlay;
    overlay.visible = true;
    for (int i = 0; i < 100; ++i)
        overlay.recordFrame(123.4, 1.0, true);
    gHandler.layerElements[4].push_back(&overlay);

    for (const glm::ivec2& size : kSizes) {
        gHandler.trianglesLastFrame = 12345678;
        layOut(size);
        EXPECT_EQ(level->map->pictureSize(),
                  static_cast<int>(GLevelMap::kSide * gHandler.uiScale));  // a window pixel a picture pixel
        expectFits("the HUD", size);
        expectDrawnInsideTheBoxes("the HUD", size);

        // PAUSED over the plus in the middle.
        hud.setPaused(true);
        layOut(size);
        expectFits("PAUSED", size, {{&hud.paused(), &hud.crosshair()}});
        hud.setPaused(false);

        // A race's caption under the timer and its count over the middle.
        {
            RaceCaptions captions;
            captions.caption("annabelle123 joined the race", 0.0);
            captions.countdown(2.5);
            layOut(size);
            expectFits("a race's caption and count", size, {{captions.countdownText(), &hud.crosshair()}});
        }
    }

    // The pause menu, on its veil over the level (which it dims, the HUD too):
    // its caption and buttons apart and inside the window.
    // Opened at a scale of 2, laid out as it opens.
    gHandler.resize(1280, 1024);
    level->setMenuOpen(true);
    EXPECT_EQ(level->seedCaption, nullptr);  // gone with the menu's opening
    std::vector<GElement*> under = {&hud, level->map, &overlay};
    for (GElement* e : under)
        e->visible = false;
    frame();
    expectFits("the pause menu as it opens", glm::ivec2(1280, 1024));
    for (const glm::ivec2& size : kSizes) {
        layOut(size);
        expectFits("the pause menu", size);
        expectDrawnInsideTheBoxes("the pause menu", size);
    }
    for (GElement* e : under)
        e->visible = true;
    level->setMenuOpen(false);

    // The win's lines at their longest, in place of the plus.
    level->won = true;
    hud.update(*level);
    level->winText->setText("EL PSY CONGROO");
    level->winText->visible = true;
    level->timeText->setText("SEED 4294967295  TIME 3599.9 S  BEST 3599.9 S");
    level->timeText->visible = true;
    level->placeLine->setText("PLACE 9999999 OF 9999999");
    level->placeLine->visible = true;
    for (const glm::ivec2& size : kSizes) {
        layOut(size);
        expectFits("the win", size);
    }
    auto& top = gHandler.layerElements[4];
    top.erase(std::remove(top.begin(), top.end(), &overlay), top.end());
}

// The board of a round's results at its fullest, over the level (which it
// covers): inside the window, its lines apart.
TEST_F(ScreensFit, TheResultsBoardAtEverySize)
{
    start();
    step();
    std::vector<race::BoardLine> lines;
    for (int i = 1; i <= 32; ++i)
        lines.push_back({i, i, "RACERNAME" + std::to_string(100 + i), 3599.9f - static_cast<float>(i)});
    RaceCaptions captions;
    captions.board(lines, 0.0);
    for (auto& list : level->elements)
        for (GElement* e : list)
            e->visible = false;
    level->seedCaption->visible = false;
    for (const glm::ivec2& size : kSizes) {
        layOut(size);
        // 32 lines of a one pixel font need more than 360 rows: the first that fit.
        if (size.y > 360) {
            EXPECT_EQ(captions.boardShown()->lines().size(), 32u) << size.x << "x" << size.y;
        }
        EXPECT_GE(captions.boardShown()->lines().size(), 28u) << size.x << "x" << size.y;
        expectFits("the results board", size);
    }
}

// A window manager may give the window less than the minimum it asked for:
// the layout keeps its minimum box, nothing overlaps, and the window shows
// the box's top left corner (the titles, the timer).
TEST_F(ScreensFit, BelowTheMinimumTheLayoutKeepsItsBoxAndItsTop)
{
    const glm::ivec2 tiny(300, 180);
    GameState* options = new GameOptions();
    game.setState(options);
    layOut(tiny);
    EXPECT_EQ(gHandler.uiScale, 0.5f);
    EXPECT_EQ(gHandler.overlayBox.width, kUiMinWidth);
    EXPECT_EQ(gHandler.overlayBox.height, kUiMinHeight);
    expectFits("OPTIONS", tiny, {}, false);
    bool headingShown = false;
    for (const Drawn& d : overlayBoxes())
        if (const auto* text = dynamic_cast<const GText*>(d.element); text && text->getText() == "OPTIONS")
            headingShown = d.px.top <= tiny.y && d.px.bottom >= 0.0f;
    EXPECT_TRUE(headingShown);
    game.setState(nullptr);
    game.update();
    delete options;
}
