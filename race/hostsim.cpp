// SPDX-License-Identifier: GPL-3.0-or-later
// The host's own runs of its players: each player's level stepped by its
// inputs alone, the wins judged from them by steps since GO, the laggards put
// out, the bots played, and where the runs have everyone told to the others.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "net/peerlink.h"
#include "race/host.h"

namespace race {

namespace {

long clockStep(const RoundInfo& info, double now)
{
    return static_cast<long>(std::floor((now - info.go) * kStepsPerSecond));
}

float yawOf(const SimLevel& level)
{
    const glm::vec3 forward = glm::vec3(0.0f, 0.0f, -1.0f) * level.heading;
    return std::atan2(-forward.x, -forward.z);
}

}  // namespace

void Host::addBots(int count, double now)
{
    for (int i = 1; i <= count; ++i) {
        const int number = freeNumber();
        if (number == 0)
            return;
        HostedPlayer& p = byNumber[number];
        p.number = number;
        p.name = uniqueName("BOT" + std::to_string(i), number);
        p.bot = true;
        p.heardAt = now;
        rosterChanged = true;
    }
}

bool Host::personRaces() const
{
    return std::any_of(byNumber.begin(), byNumber.end(),
                       [this](const auto& entry) { return !entry.second.bot && rounds.inRound(entry.first); });
}

void Host::takeInputs(HostedPlayer& p, const InputRun& inputs, double now)
{
    const RoundInfo info = rounds.info(now);
    if (inputs.round > latestRound) {
        ++dropped;  // a round that has not begun
        return;
    }
    const auto entry = std::find_if(info.players.begin(), info.players.end(),
                                    [&p](const RoundEntry& e) { return e.number == p.number; });
    if (!p.inLevel || inputs.round != info.round || info.phase == Phase::Results || !rounds.inRound(p.number) ||
        entry == info.players.end() || entry->time != kNotWon) {
        ++late;  // a round before, or after its end for this player: nothing more to judge
        return;
    }
    if (!p.run || p.run->round != inputs.round) {
        // Its level began at its START at the soonest (less the lag it may
        // have): a level said to have begun before could bank steps.
        const double began = std::max(p.startedAt, info.go - kCountdown);
        const long startStep = static_cast<long>(std::floor((began - info.go) * kStepsPerSecond));
        if (-static_cast<long>(inputs.go) < startStep - kLagSteps) {
            ++dropped;
            return;
        }
        // Its steps wait here until a level is ready for it (none of its
        // steps is lost meanwhile: they are played as soon as it is).
        const bool waited = p.waiting && p.waiting->round == inputs.round;
        keepWaiting(p, inputs);
        startRun(p, info, waited, now);
        return;
    }
    if (inputs.go != p.run->level.goStep) {
        ++dropped;  // one level has one GO
        return;
    }
    p.run->take(inputs, clockStep(info, now) + kLeadSteps);
    judgeRun(p, now);
}

void Host::startRun(HostedPlayer& p, const RoundInfo& info, bool waited, double now)
{
    std::unique_ptr<SimLevel> level = levels.take(info.round);
    if (!level)
        return;
    const InputRun kept = std::move(*p.waiting);
    p.waiting.reset();
    p.levelCame = waited ? clockStep(info, now) : 0;
    p.run = std::make_shared<SimRun>(kept.round, std::move(level), kept.go);
    p.run->take(kept, clockStep(info, now) + kLeadSteps);
    judgeRun(p, now);
}

void Host::keepWaiting(HostedPlayer& p, const InputRun& inputs)
{
    // A joiner sends every step again until its run acknowledges it (none
    // is, without a run), but the host's own player sends each once: the
    // steps are kept here, in order, as far as they follow on.
    const auto end = [](const InputRun& run) { return run.first + run.steps.size(); };
    if (!p.waiting || p.waiting->round != inputs.round || p.waiting->go != inputs.go ||
        (inputs.first <= p.waiting->first && end(inputs) >= end(*p.waiting))) {
        p.waiting = inputs;
        p.waiting->steps.resize(std::min(p.waiting->steps.size(), kWaitingSteps));
        return;
    }
    InputRun& kept = *p.waiting;
    for (size_t i = 0; i < inputs.steps.size() && kept.steps.size() < kWaitingSteps; ++i)
        if (inputs.first + i == end(kept))
            kept.steps.push_back(inputs.steps[i]);
}

void Host::judgeRun(HostedPlayer& p, double now)
{
    if (p.run->wonAt < 0 || p.run->wonSaid)
        return;
    p.run->wonSaid = true;
    rounds.won(p.number, runSeconds(p.run->wonAt), now);
}

void Host::simulate(double now)
{
    const RoundInfo info = rounds.info(now);
    prepareLevels(info);
    const bool racing = info.round != 0 && info.phase != Phase::Results;
    // The steps that waited for a level take the levels built since, before
    // the bots do: a person waits for no bot.
    for (auto& [number, p] : byNumber) {
        if (!p.waiting)
            continue;
        if (racing && p.waiting->round == info.round && p.inLevel && rounds.inRound(number))
            startRun(p, info, true, now);
        else
            p.waiting.reset();  // nothing left to judge them for
    }
    if (!racing)
        return;
    const long clock = clockStep(info, now);
    runBots(info, clock, now);
    for (const RoundEntry& e : info.players) {
        HostedPlayer* p = byNumber.count(e.number) != 0 ? &byNumber[e.number] : nullptr;
        if (!p || e.time != kNotWon || !p->inLevel)
            continue;
        if (p->bot) {
            if (p->run)  // none while its level is built
                judgeRun(*p, now);
            continue;
        }
        // Inputs waiting for their level are no lag of the player's: the
        // wait is the host's (a build, or a queue of them when many join at
        // once), and the inputs are here. Its run then counts as having
        // reached the round's clock where its level came, so that it has
        // the same 2 s as anyone to catch up (its game kept every step
        // unacknowledged, and sends them 64 a packet): one whose inputs
        // really lag is out 2 s after its level came.
        if (p->waiting)
            continue;
        // How far its inputs have got: before the first, where its level began.
        long reached = 0;
        if (p->run && p->run->round == info.round) {
            reached = std::max(p->run->roundStep(), p->levelCame);
        } else {
            const double began = std::max(p->startedAt, info.go - kCountdown);
            reached = static_cast<long>(std::floor((began - info.go) * kStepsPerSecond));
        }
        // Counted from GO: the held steps before it decide nothing.
        if (clock - std::max(reached, 0L) > kLagSteps)
            rounds.laggedOut(e.number, now);
    }
}

void Host::prepareLevels(const RoundInfo& info)
{
    if (info.round == 0 || info.phase == Phase::Results) {
        levels.want(0, 0, 0, scenery);  // and those left are taken apart
        return;
    }
    size_t needed = 0;
    for (const RoundEntry& e : info.players) {
        const auto it = byNumber.find(e.number);
        if (it != byNumber.end() && e.time == kNotWon && !(it->second.run && it->second.run->round == info.round))
            ++needed;
    }
    levels.want(info.round, info.seed, needed + kSpareLevels, scenery);
}

void Host::runBots(const RoundInfo& info, long clock, double now)
{
    const bool anyone = personRaces();
    for (auto& [number, p] : byNumber) {
        if (!p.bot)
            continue;
        const bool in = rounds.inRound(number);
        if (anyone && !in) {
            start(p, now);
            continue;  // its level from the next update, in the round it is now in
        }
        if (!anyone) {
            if (in)
                leftLevel(p, now);
            p.inLevel = false;
            p.run.reset();
            continue;  // nobody to race: nothing is simulated
        }
        if (!p.run || p.run->round != info.round) {
            std::unique_ptr<SimLevel> level = levels.take(info.round);
            if (!level)
                continue;  // its run begins when its level comes, as one begins where a bot enters
            p.run = std::make_shared<SimRun>(info.round, std::move(level), -clock);
        }
        p.run->pilotTo(clock);
    }
}

void Host::refuseBuild(PeerConnection& connection, const Message& hello, double now)
{
    // Never a larger answer than the HELLO was: cut to its size, the id of a
    // real game's HELLO (as long as ours) goes whole.
    const std::string& theirs = hello.build;
    const size_t room = 12 + hello.name.size() + hello.build.size() - 3;
    sf::Packet answer = encodeBuild(build.substr(0, std::min(room, build.size())));
    connection.send(answer);
    const uint32_t address = connection.remoteAddress.toInteger();
    auto it = versionSaid.find(address);
    if (it != versionSaid.end() ? now - it->second < 5.0 : versionSaid.size() >= 64)
        return;
    versionSaid[address] = now;
    std::cout << connection.remoteAddress.toString() << ":" << connection.remotePort << " runs build \"" << theirs
              << "\", not this host's \"" << build << "\": refused" << std::endl;
}

std::vector<RelayedPlayer> Host::nearest(int number) const
{
    const auto me = byNumber.find(number);
    const uint32_t round = rounds.info(0.0).round;
    if (me == byNumber.end() || !me->second.inLevel || round == 0)
        return {};
    const auto runOf = [round](const HostedPlayer& p) {
        return p.inLevel && p.run && p.run->round == round ? p.run.get() : nullptr;
    };
    const SimRun* mine = runOf(me->second);
    const glm::vec3 from = mine ? mine->level.eye : glm::vec3(kStartX, 0.0f, kStartZ);
    std::vector<std::pair<float, const HostedPlayer*>> near;
    for (const auto& [n, q] : byNumber)
        if (n != number && runOf(q))
            near.push_back({glm::distance(q.run->level.eye, from), &q});
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second->number < b.second->number);
    });
    if (near.size() > static_cast<size_t>(kMaxRelayed))
        near.resize(kMaxRelayed);
    std::vector<RelayedPlayer> players;
    for (const auto& [distance, q] : near) {
        const SimLevel& level = q->run->level;
        players.push_back({q->number, level.eye, yawOf(level), level.pitch, static_cast<int32_t>(q->run->roundStep())});
    }
    return players;
}

}  // namespace race
