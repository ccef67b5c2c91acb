// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point: window and context, start-up, the frame loop, shutdown.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SFML/System.hpp>
#include <SFML/Window.hpp>

#include "core/commandline.h"
#include "core/datadir.h"
#include "core/diagnostics.h"
#include "core/display.h"
#include "core/events.h"
#include "core/framecapture.h"
#include "core/frameloop.h"
#include "core/fullscreen.h"
#include "core/framestats.h"
#include "core/game.h"
#include "core/minimumsize.h"
#include "core/renderer.h"
#include "core/rendersetup.h"
#include "core/screenshot.h"
#include "core/windowicon.h"
#include "assets/audio.h"
#include "game/boards/runsubmission.h"
#include "game/play/game.h"
#include "game/play/scenequality.h"
#include "game/play/slowpicture.h"
#include "game/racing/race.h"
#include "game/files/settings.h"
#include "game/input/bindings.h"
#include "game/input/padkeys.h"
#include "game/input/sfmlgamepad.h"
#include "game/sound/soundeffects.h"
#include "game/screens/title.h"
#include "gui/handler.h"
#include "gui/widgets/frameoverlay.h"
#include "gui/widgets/notice.h"
#include "gui/widgets/text.h"
#include "net/playerkey.h"

namespace {

// F12 (or the screenshot's key) asks for the next frame to be saved as shown.
class ScreenshotKey : public InputHook {
public:
    ScreenshotKey() { gHandler.keyHooks.push_back(this); }
    void keyPressed(int key) override
    {
        if (key == boundKey(Action::Screenshot))
            requested = true;
    }
    bool requested = false;
};

// The frame just drawn, before it is shown, as it will be shown. A file
// that could not be written is said on standard output and on screen.
void saveShownFrame(const sf::Window& window, GNotice& notice)
{
    const int w = static_cast<int>(window.getSize().x), h = static_cast<int>(window.getSize().y);
    const std::vector<uint8_t> pixels = readShownFrame(w, h);
    std::string why;
    const std::string path = saveScreenshot(screenshotFolder(), std::time(nullptr), w, h, pixels, why);
    if (path.empty()) {
        std::cout << "Screenshot not saved: " << why << std::endl;
        notice.show("SCREENSHOT NOT SAVED", 4.0);
    } else {
        std::cout << "Screenshot saved to " << path << std::endl;
    }
}

// Said once a run when antialiasing keeps a level below real time
// (game/play/slowpicture.h). OFF in OPTIONS acts at once, but the window
// keeps its samples until the next start.
const char* const kSlowCaption = "SLOW: ANTIALIASING OFF IN OPTIONS WILL HELP, FULLY AFTER A RESTART";

// F11 (or the fullscreen key) switches between the window and the whole screen; the next start
// opens the way the game was left.
class FullscreenKey : public InputHook {
public:
    explicit FullscreenKey(sf::Window& window) : fullscreen(window) { gHandler.keyHooks.push_back(this); }
    void keyPressed(int key) override
    {
        if (key != boundKey(Action::Fullscreen))
            return;
        fullscreen.set(!fullscreen.isOn());
        gSettings.fullscreen = fullscreen.isOn();
        if (!saveUserSettings())
            sayOnScreen("SETTINGS NOT SAVED");
    }
    FullscreenSwitch fullscreen;
};

PadScreen padScreenOf(GameState* state)
{
    if (auto* level = dynamic_cast<GamePlaying*>(state))
        return level->menuOpen() ? PadScreen::Paused : PadScreen::Level;
    return dynamic_cast<GameTitle*>(state) ? PadScreen::Title : PadScreen::Menu;
}

class WindowDriver : public LoopDriver {
public:
    WindowDriver(sf::Window& window, Game& game, long frameLimit)
        : stats(frameLimit), window(window), game(game)
    {
        gGamepad = &pad;
        padKeys.sendKey = [](int key, bool pressed) { gHandler.keyEvent(key, pressed); };
        padKeys.pressStart = [&game] {
            if (auto* title = dynamic_cast<GameTitle*>(game.currentState()))
                title->buttonPressed(GameTitle::kStartId, nullptr);
        };
    }
    ~WindowDriver() override { gGamepad = nullptr; }

    sf::Time restartClock() override { return clock.restart(); }
    void sleep(sf::Time t) override { sf::sleep(t); }
    bool pollEvent(sf::Event& event) override { return window.pollEvent(event); }
    void dispatch(const sf::Event& event) override { dispatchEvent(event, game, gHandler); }

    void frame() override
    {
        const auto start = std::chrono::steady_clock::now();
        const double realMs = lastFrame == std::chrono::steady_clock::time_point{}
                                  ? 0.0
                                  : std::chrono::duration<double, std::milli>(start - lastFrame).count();
        lastFrame = start;
        checkGLError("before game update");
        if (gRace)
            gRace->frame();
        RunSubmission::pollCarriedOn();
        // Like the keyboard's, the pad's buttons are the player's only while
        // the window has the focus.
        padKeys.update(gHandler.windowHasFocus ? pad.read() : PadState(), padScreenOf(game.currentState()));
        game.update();
        checkGLError("before draw");
        quality.apply(gHandler);
        gHandler.drawFrame();
        if (screenshotKey.requested) {
            screenshotKey.requested = false;
            saveShownFrame(window, *notice);
        }
        window.display();
        const auto shown = std::chrono::steady_clock::now();
        const std::chrono::duration<double, std::milli> work = shown - start;
        noteLevelShown(shown);
        if (dynamic_cast<GamePlaying*>(game.currentState())) {
            quality.levelFrame(work.count());
            if (slowPicture.frame(realMs, gHandler.sceneInUse().samples)) {
                std::cout << "The game runs at " << static_cast<int>(100.0 * slowPicture.share() + 0.5)
                          << " % of real time with antialiasing: ANTIALIASING OFF in OPTIONS will help"
                             " (fully after a restart)" << std::endl;
                notice->show(kSlowCaption, 10.0);
            }
        }
        if (overlay)
            overlay->recordFrame(work.count(), realMs, true);
        if (stats.add(work.count(), realMs))
            game.running = false;  // as a window close would
        if (pressStart) {  // once the title has drawn its first frame
            pressStart = false;
            if (auto* title = dynamic_cast<GameTitle*>(game.currentState()))
                title->buttonPressed(GameTitle::kStartId, nullptr);
        }
    }

    FrameStats stats;
    bool pressStart = false;
    GFrameOverlay* overlay = nullptr;
    GNotice* notice = nullptr;
    ScreenshotKey screenshotKey;

private:
    void noteLevelShown(std::chrono::steady_clock::time_point shown)
    {
        auto* level = dynamic_cast<GamePlaying*>(game.currentState());
        if (!level || level->constructionStart == reportedStart)
            return;  // no level, or its first frame is already counted
        reportedStart = level->constructionStart;
        quality.levelStarted();
        slowPicture.levelStarted();
        const std::chrono::duration<double, std::milli> ms = shown - level->constructionStart;
        stats.levelShown(ms.count());
    }

    SfmlGamepad pad;
    PadKeys padKeys;
    SceneQuality quality;
    SlowPictureWatch slowPicture;
    std::chrono::steady_clock::time_point reportedStart{};
    std::chrono::steady_clock::time_point lastFrame{};
    sf::Window& window;
    Game& game;
    sf::Clock clock;
};

void printContext(const sf::ContextSettings& s)
{
    std::cout << "depth bits:" << s.depthBits << std::endl;
    std::cout << "stencil bits:" << s.stencilBits << std::endl;
    std::cout << "antialiasing level:" << s.antialiasingLevel << std::endl;
    std::cout << "version:" << s.majorVersion << "." << s.minorVersion << std::endl;
    std::cout << "core:" << (s.attributeFlags == sf::ContextSettings::Core ? 1 : 0) << std::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    if (answerInfoRequest(argc, argv, std::cout))
        return 0;
    if (!displayReachable())
        return 1;
    if (!enterDataDirectory(defaultDataPlaces()))
        return 1;
    loadUserSettings();
    // The player's key, made at the first start: the game's ghosts are signed by it.
    playerIdentity();
    const long frameLimit = frameLimitFromEnvironment();

    gHandler.windowHasFocus = true;
    gHandler.cursorHidden = false;
    std::srand(static_cast<unsigned>(std::clock()));

    // No antialiasing chosen yet (a first start): the renderer decides, and
    // the choice is kept. Asked of a small context of its own, so that the
    // window opens once, with the samples it keeps.
    if (!gSettings.antialiasingChosen) {
        std::cout << chooseAntialiasingByRenderer(gSettings, probeRenderer()) << std::endl;
        saveUserSettings(false);  // a file that cannot be kept is said when the player saves
    }

    sf::ContextSettings settings;
    settings.depthBits = 24;
    settings.stencilBits = 8;
    // The window's own samples: 4, unless antialiasing is off. Then a window
    // without multisampling spares clearing and showing four samples a
    // pixel, most of a frame at full screen on a software renderer. A change
    // in OPTIONS acts at once through the off-screen scene; the window
    // follows at the next start.
    settings.antialiasingLevel = gSettings.antialiasing == 0 ? 0 : 4;
    settings.majorVersion = 3;
    settings.minorVersion = 3;
    sf::Window window(sf::VideoMode(1000, 500, 32), "Quorrel", 7, settings);
    setWindowIcon(window, kWindowIconFile);
    setMinimumSize(window, kMinimumWindowWidth, kMinimumWindowHeight);
    checkGLError("Before glewInit");
    glewExperimental = GL_FALSE;
    glewInit();
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    checkGLError("During window creation");
    window.setPosition(sf::Vector2i(10, 10));
    window.setActive(true);
    checkGLError("During glewInit");
    gHandler.window = &window;
    printContext(window.getSettings());
    FullscreenKey fullscreenKey(window);
    fullscreenKey.fullscreen.set(gSettings.fullscreen);

    gHandler.mainProgram = gHandler.loadProgram("Vert.shader", "Frag.shader");
    gHandler.postProgram = gHandler.loadProgram("Vert.shader", "Post.shader");
    GText fontHolder(0);  // only loads the font metrics
    gHandler.init();
    gHandler.loadTextureArray(0, "Font.png", 8, 8);
    gHandler.markSlotTaken(0);
    gHandler.markSlotTaken(1);
    gHandler.resize(1000, 500);
    gHandler.broadcast(kNotifyLayout);
    gHandler.clearsWindow = true;

    // The font's widths before the first screen: it measures its captions to centre them.
    fontHolder.loadFont("Font.txt");
    fontHolder.requireGlyphTiles("Font.png", 0);
    Game game;
    game.setState(new GameTitle());

    setDebugChecks(argc > 2);
    if (argc > 2)
        std::cout << "checking errors" << std::endl;
    window.setVerticalSyncEnabled(false);

    setUpSceneProgram();
    checkGLError("Getting time pos");
    gAudio.loadMusic("music.ogg");
    gEffects.load();
    gEffects.clickOnButtons();
    startRaceIfWanted();

    // F3's frame figures, over every screen (the screens leave layer 4 empty).
    GFrameOverlay overlay;
    gHandler.layerElements[4].push_back(&overlay);
    overlay.toggleKey = [] { return boundKey(Action::FrameFigures); };
    overlay.scaleIsAuto = [] { return gSettings.renderScale == kAutoRenderScale; };
    GNotice notice;
    gHandler.layerElements[4].push_back(&notice);
    gScreenNotice = &notice;  // what could not be kept (a settings or records file), said where it happened

    WindowDriver driver(window, game, frameLimit);
    driver.overlay = &overlay;
    driver.notice = &notice;
    const char* autoStart = std::getenv("QUORREL_START");
    driver.pressStart = autoStart && std::string(autoStart) == "1";
    runFrameLoop(game, driver);

    // The screen still current when the window closed is nobody's to retire: end it here.
    GameState* last = game.currentState();
    game.setState(nullptr);
    game.update();
    delete last;
    endRace();
    gAudio.clear();  // before the audio library's own globals go
    if (frameLimit > 0) {
        std::cout << driver.stats.summary(peakResidentMiB()) << std::endl;
        std::cout << driver.stats.speedLine() << std::endl;
    }
    return 0;  // the game, then the window, are destroyed on the way out
}
