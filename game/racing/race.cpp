// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/racing/race.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <random>

#include "core/buildid.h"
#include "core/game.h"
#include "core/userdirs.h"
#include "net/keyfiles.h"
#include "game/play/game.h"
#include "game/play/hud.h"
#include "game/racing/racecaptions.h"
#include "game/racing/racesession.h"
#include "game/files/settings.h"
#include "game/sound/soundeffects.h"
#include "game/screens/title.h"
#include "net/peerlink.h"
#include "race/board.h"
#include "race/simrun.h"

Race* gRace = nullptr;

namespace {

std::unique_ptr<Race> theRace;
constexpr int kCatchUpSteps = 10;  // steps a frame may add to catch up with the round's clock

uint64_t randomSession()
{
    std::random_device random;
    return (static_cast<uint64_t>(random()) << 32) | random();
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The lines worth a caption: a player joined, left or won.
bool aboutAPlayer(const std::string& line)
{
    return line.rfind("player ", 0) == 0 &&
           (endsWith(line, ") joined") || endsWith(line, ") left") || line.find(") won after ") != std::string::npos);
}

std::string counted(long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void startRaceIfWanted()
{
    const RaceSetup setup = raceSetupFrom(gSettings);
    if (!setup.wanted)
        return;
    if (theRace) {
        theRace->seat(setup.peer);
        return;
    }
    auto race = std::make_unique<Race>(gPeerLink);
    if (!race->start(setup))
        return;  // said why: the game plays alone
    theRace = std::move(race);
    gRace = theRace.get();
}

void endRace()
{
    if (!theRace)
        return;
    const long dropped = theRace->session ? theRace->session->dropped() : 0;
    const long late = theRace->session ? theRace->session->late() : 0;
    theRace.reset();
    if (dropped > 0 || late > 0)
        std::cout << counted(dropped, "packet failed the checks and was dropped",
                             "packets failed the checks and were dropped")
                  << "; " << counted(late, "came late or was replaced", "came late or were replaced") << std::endl;
}

Race::Race(PeerLink& link) : link(link) {}

Race::~Race()
{
    if (session && wasPlaying)
        session->left(now());
    session.reset();  // a joiner says BYE
    if (gRace == this)
        gRace = nullptr;
}

double Race::now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
}

bool Race::start(const RaceSetup& setup)
{
    link.bind(setup.port);
    const unsigned short got = link.socket ? link.socket->getLocalPort() : 0;
    if (got == 0) {
        std::cout << "No UDP port could be bound: the game plays alone" << std::endl;
        return false;
    }
    std::cout << "Racing on port " << got << std::endl;
    captions = std::make_unique<RaceCaptions>();
    gEffects.loadPositioned(RaceOthers::kShown);
    seat(setup.peer);
    return true;
}

void Race::seat(const std::string& hostPeer)
{
    const double t = now();
    // A host stays: its joiners know it by its key, and would not be heard.
    if (hostPeer.empty() && dynamic_cast<HostSession*>(session.get()))
        return;
    if (session && wasPlaying)
        session->left(t);
    rounds.leave();
    others.clear();
    wasPlaying = wasIn = false;
    wasNumber = 0;
    session.reset();  // a joiner says BYE to the host before
    peer = hostPeer;
    const RaceSession::Say tell = [this](const std::string& line) { say(line); };
    if (peer.empty()) {
        // The hosting game's key, kept like a server's: its joiners know it again.
        if (!link.identity) {
            bool made = false;
            std::string why;
            const std::string path = dataFolder().empty() ? "" : dataFolder() + "/host_key";
            std::optional<net::Identity> key = path.empty() ? std::nullopt : loadOrMakeIdentity(path, made, why);
            if (!key) {
                std::cout << "No host key at " << path << (why.empty() ? "" : ": " + why)
                          << ": this race's key is for this run only" << std::endl;
                key = net::Identity::generate();
            }
            link.identity = std::make_shared<net::Identity>(*key);
            std::cout << "Host key " << net::fingerprint(key->publicKey()) << std::endl;
        }
        auto hosting = std::make_unique<HostSession>(link, randomSession(), gSettings.name, tell, t);
        // The seed the player chose (QUORREL_SEED, the options) is the one
        // its race plays; else every round is a new level.
        hosting->host.rounds.nextSeed = [] {
            const std::optional<unsigned> chosen = chosenSeed();
            return chosen ? *chosen : static_cast<uint32_t>(std::random_device()());
        };
        hosting->host.build = buildId();  // a joiner of another build would step other levels
        session = std::move(hosting);
    } else {
        auto joining = std::make_unique<JoinSession>(link, randomSession(), gSettings.name, tell, peer);
        joining->client.build = buildId();
        session = std::move(joining);
    }
}

bool Race::takesStart() const
{
    return session && session->usable();
}

void Race::askForRound()
{
    if (!takesStart())
        return;
    rounds.want();
    session->start(now());
}

void Race::say(const std::string& line)
{
    std::cout << line << std::endl;
    if (captions && aboutAPlayer(line))
        captions->caption(line, now());
}

void Race::frame()
{
    if (!session)
        return;
    const double t = now();
    session->update(t);
    if (!session->usable()) {
        // The host was not found (said): the game plays alone while its name
        // is looked up again; a START that waited builds a level alone.
        const bool waited = rounds.waiting();
        rounds.leave();
        captions->status("");
        auto* title = gGame ? dynamic_cast<GameTitle*>(gGame->currentState()) : nullptr;
        if (waited && title)
            title->buttonPressed(GameTitle::kStartId, nullptr);
        return;
    }
    captions->update(t);
    playLevel(t);
    followRound(t);
}

void Race::followRound(double t)
{
    const int me = session->number();
    const std::optional<race::RoundInfo> round = session->round(t);
    // Admitted again (another host, or ours after it let us go: a new
    // number): it has forgotten our START and our level, so it is told both
    // anew. A gap the host waited out keeps our number, and our level.
    const bool in = me != 0;
    if (in && (!wasIn || me != wasNumber) && (rounds.inLevel() || rounds.waiting())) {
        if (rounds.inLevel())
            rounds.renew(round);
        session->start(t);
    }
    wasIn = in;
    if (in)
        wasNumber = me;

    GameState* shown = gGame ? gGame->currentState() : nullptr;
    auto* title = dynamic_cast<GameTitle*>(shown);
    if (rounds.waiting() && !title) {
        // Off to another screen (the options) while waiting: no round wanted.
        rounds.leave();
        session->left(t);
    }
    if (const auto seed = rounds.toBuild(round, me)) {
        const bool levelShown = gPlayState && shown == gPlayState && gPlayState->constructionStart == builtStart;
        if (rounds.inLevel() ? levelShown : title != nullptr)
            buildLevel(*round);
    }
    if (const auto time = rounds.newWin(round, me)) {
        // The time the host judged, as the game prints a win alone.
        char line[48];
        std::snprintf(line, sizeof line, "won after %.1f s", static_cast<double>(*time));
        std::cout << line << std::endl;
        if (gPlayState && rounds.inLevel() && gPlayState->constructionStart == builtStart)
            gPlayState->hud->stopAt(*time);  // the timer shows the time said
    }
    if (rounds.newBoard(round, me))
        captions->board(race::boardOf(round->players, [this](int number) { return session->nameOf(number); }), t);
    std::string status;
    auto* joining = dynamic_cast<JoinSession*>(session.get());
    if (joining && joining->client.keyRefused())
        status = "WRONG HOST KEY: NOT JOINED";
    else if (rounds.waiting())
        status = me == 0 && !peer.empty() ? "JOINING " + peer : "WAITING FOR THE ROUND";
    else if (joining && joining->client.hostKey())
        status = "HOST KEY " + net::fingerprint(*joining->client.hostKey());
    else if (!joining && link.identity)
        status = "HOST KEY " + net::fingerprint(link.identity->publicKey());
    captions->status(status);
}

void Race::buildLevel(const race::RoundInfo& round)
{
    GameState* before = gGame->currentState();
    others.clear();
    othersSeenAt = -1.0;
    building = round.seed;
    auto* level = new GamePlaying();
    building.reset();
    level->sayWin = false;  // the host's judged time is said instead
    level->mayRestart = false;
    level->held = [level] { return level->sim.held(); };
    level->stepped = [level] {
        if (gRace)
            gRace->stepped(*level);
    };
    goAt = std::make_shared<std::chrono::steady_clock::time_point>();
    level->roundClock = [go = goAt] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - *go).count();
    };
    builtStart = level->constructionStart;
    ownWinSaid = false;
    builtAt = now();
    rounds.built(round);
    const double hostNow = session->hostTime(builtAt);
    // GO as the level's own step: its core holds the player until then, as
    // the host's run of it does from the same number.
    level->sim.goStep = std::lround(rounds.secondsToGo(hostNow) * race::kStepsPerSecond);
    placeGo(builtAt, hostNow);
    captions->countdown(rounds.secondsToGo(hostNow));  // from the level's first frame
    gGame->setState(level);
    if (before)
        gGame->retired.push_back(before);
    wasPlaying = true;
}

void Race::stepped(const GamePlaying& level)
{
    if (!session || !rounds.inLevel() || level.constructionStart != builtStart)
        return;
    if (level.won && !ownWinSaid) {
        // Our own run's time, by its steps from GO: the host's run of the
        // same inputs gives the same, which is the one that counts.
        ownWinSaid = true;
        char line[48];
        std::snprintf(line, sizeof line, "own run: won after %.1f s",
                      static_cast<double>(race::runSeconds(level.steps - level.sim.goStep)));
        std::cout << line << std::endl;
    }
    session->sendStep(rounds.levelRound(), static_cast<int32_t>(level.sim.goStep),
                      static_cast<uint32_t>(level.steps - 1), race::toWire(level.lastInputs), level.eye);
}

void Race::placeGo(double t, double hostNow)
{
    const std::chrono::duration<double> go(t + rounds.secondsToGo(hostNow));
    *goAt = epoch + std::chrono::duration_cast<std::chrono::steady_clock::duration>(go);
}

void Race::playLevel(double t)
{
    GamePlaying* level = gPlayState;
    const bool ours = level && rounds.inLevel() && level->constructionStart == builtStart;
    if (!ours) {
        if (wasPlaying) {
            // Escape, or the window closing: out of the round.
            session->left(t);
            rounds.leave();
            others.clear();
            captions->countdown(std::nan(""));
        }
        wasPlaying = false;
        return;
    }
    wasPlaying = true;
    const double hostNow = session->hostTime(t);
    placeGo(t, hostNow);
    captions->countdown(rounds.secondsToGo(hostNow));
    // A frame steps the level once: slow frames would leave it behind the
    // round's clock, and its inputs behind the host's run until it lagged
    // out. Steps it has fallen behind by are taken now (a few a frame).
    const long due =
        static_cast<long>(std::floor(-rounds.secondsToGo(hostNow) * race::kStepsPerSecond)) + level->sim.goStep;
    for (int k = 0; k < kCatchUpSteps && level->steps + 1 < due && gGame; ++k)
        level->update(*gGame);
    // Pictures from before this level are of another round.
    if (session->othersAt() != othersSeenAt && session->othersAt() >= builtAt) {
        othersSeenAt = session->othersAt();
        others.take(session->others(), t, session->othersSentAt());
    }
    others.show(*level, t);
}
