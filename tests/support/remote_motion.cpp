// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/remote_motion.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "game/racing/raceothers.h"
#include "race/protocol.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kRelayEvery = 0.05;
// The host's sends fall between our frames, and its clock is far from ours:
// neither may help the drawing.
constexpr double kRelayPhase = 0.0071;
constexpr double kHostAhead = 1234.5;
constexpr double kSettle = 1.0;  // seconds of frames not measured at the start
constexpr int kWalker = 2;
constexpr double kSteps = 60.0;  // the host's steps a second
constexpr uint64_t kToken = 0x70c3e2;
const glm::vec3 kFrom(-170.0f, 40.0f, -30.0f);

glm::vec3 walkerAt(double t)
{
    return kFrom + glm::vec3(static_cast<float>(kWalkSpeed * t), 0.0f, 0.0f);
}

// The former drawing: the previous place to the last over the time the two
// arrived apart, from the moment the last arrived; nothing past the last.
struct OnArrivalTrack {
    glm::vec3 previous{0.0f}, last{0.0f};
    double previousAt = 0.0, lastAt = 0.0;
    bool any = false;

    void take(const glm::vec3& p, double at)
    {
        if (!any) {
            previous = last = p;
            previousAt = lastAt = at;
            any = true;
            return;
        }
        previous = last;
        previousAt = lastAt;
        last = p;
        lastAt = at;
    }
    glm::vec3 shown(double now) const
    {
        const double interval = std::clamp(lastAt - previousAt, 0.03, 0.2);
        const float f = static_cast<float>(std::clamp((now - lastAt) / interval, 0.0, 1.0));
        return glm::mix(previous, last, f);
    }
};

}  // namespace

MotionFigures watchWalker(const LossyPath& path, uint64_t seed, Drawing drawing, double seconds,
                          const LossyPath& uplink)
{
    LossyLink link(path, seed), up(uplink, seed ^ 0x9e3779b9u);
    const bool direct = uplink.loss == 0.0 && uplink.delay == 0.0 && uplink.jitter == 0.0 && uplink.reorder == 0.0;
    double heldTime = 0.0;  // the host's newest state of the walker: its time and place
    glm::vec3 held = walkerAt(0.0);
    double nextState = 0.0;
    RaceOthers others;
    OnArrivalTrack former;
    double newest = -1.0;  // the client's newest PLAYERS stamp
    double nextRelay = kRelayPhase;
    std::optional<glm::vec3> before;
    std::vector<double> steps;
    double lagSum = 0.0, largestLag = 0.0;
    int guessed = 0, measured = 0;

    for (long k = 0; k * kFrame < seconds; ++k) {
        const double now = static_cast<double>(k) * kFrame;
        // The host's relays since the last frame: the walker as it was then,
        // or the newest of its states to have reached the host.
        for (; nextRelay <= now; nextRelay += kRelayEvery) {
            for (; nextState <= nextRelay; nextState += kRelayEvery) {
                const double t = nextState;
                up.send(&t, sizeof t, nextState);
            }
            for (const Datagram& d : up.receive(nextRelay)) {
                double t = 0.0;
                std::copy(d.bytes.begin(), d.bytes.end(), reinterpret_cast<unsigned char*>(&t));
                if (t > heldTime) {  // an older or a copy is late, as the host judges
                    heldTime = t;
                    held = walkerAt(t);
                }
            }
            // Stamped by the step the host's run of the walker has reached.
            const double reached = direct ? std::floor(nextRelay * kSteps) / kSteps : heldTime;
            const auto step = static_cast<int32_t>(std::lround(reached * kSteps));
            const glm::vec3 relayed = direct ? walkerAt(reached) : held;
            link.send(race::encodePlayers(kToken, nextRelay + kHostAhead, {{kWalker, relayed, 0.0f, 0.0f, step}}),
                      nextRelay);
        }
        // The client: every datagram waiting, the newest kept, one older dropped.
        std::optional<race::Message> taken;
        for (const Datagram& d : link.receive(now)) {
            const race::Message m = race::decode(d.packet());
            if (m.kind != race::Message::Good || m.hostTime < newest)
                continue;
            newest = m.hostTime;
            taken = m;
        }
        if (taken) {
            if (drawing == Drawing::Stamped)
                others.take(taken->players, now, taken->hostTime);
            else
                former.take(taken->players[0].position, now);
        }

        glm::vec3 shown;
        if (drawing == Drawing::Stamped) {
            others.advance(now);
            const auto track = others.tracks.find(kWalker);
            if (track == others.tracks.end())
                continue;
            shown = others.shownPosition(track->second);
            guessed += now >= kSettle && track->second.path.beyond(track->second.clock.stamp());
        } else {
            if (!former.any)
                continue;
            shown = former.shown(now);
        }
        if (before && now >= kSettle) {
            steps.push_back(static_cast<double>(glm::distance(shown, *before)));
            const double lag = static_cast<double>(walkerAt(now).x - shown.x) / kWalkSpeed;
            lagSum += lag;
            largestLag = std::max(largestLag, lag);
            ++measured;
        }
        before = shown;
    }

    MotionFigures f;
    f.frames = measured;
    if (measured == 0)
        return f;
    double sum = 0.0, largest = 0.0;
    int still = 0;
    for (double s : steps) {
        sum += s;
        largest = std::max(largest, s);
        still += s < 0.1 * kWalkSpeed * kFrame;
    }
    f.still = static_cast<double>(still) / measured;
    f.largestStep = sum > 0.0 ? largest / (sum / measured) : 0.0;
    f.guessed = static_cast<double>(guessed) / measured;
    f.meanLag = lagSum / measured;
    f.largestLag = largestLag;
    return f;
}
