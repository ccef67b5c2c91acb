// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/finding/beacon.h"

#include <cmath>
#include <iostream>

namespace race::finding {

// FINDs are answered as they come in receive, while update keeps up the entry on the list by
// sending a REGISTER whenever `nextBeat` is reached. The first one goes out with cookie 0; the
// CHALLENGE or LISTED that comes back brings the cookie for the next, and sets `unanswered` back
// to zero. Until listAt gives a port, update does nothing and only FINDs are served.
Beacon::Beacon(HostKind kind, uint64_t instance, Send send) : kind(kind), instance(instance), send(std::move(send)) {}

void Beacon::listAt(const sf::IpAddress& address, unsigned short port)
{
    list = address;
    listPort = port;
    cookie = 0;
    nextBeat = 0.0;
    unanswered = 0;
    isListed = silenceSaid = fullSaid = false;
}

std::string Beacon::listText() const
{
    return list.toString() + ":" + std::to_string(listPort);
}

void Beacon::tell(const std::string& line)
{
    if (say)
        say(line);
    else
        std::cout << line << std::endl;
}

void Beacon::receive(const uint8_t* data, size_t size, const sf::IpAddress& from, unsigned short port, double now)
{
    switch (typeOf(data, size)) {
    case kFind: {
        const std::optional<uint64_t> nonce = readFind(data, size);
        if (!nonce || !listing)
            return;
        // Answers are counted per whole second of the clock, so 12.0 to 12.99 is one window; a
        // burst across the edge of two can get up to 400.
        const double thisSecond = std::floor(now);
        if (thisSecond != second) {
            second = thisSecond;
            answersThisSecond = 0;
        }
        if (++answersThisSecond > kAnswersPerSecond)
            return;
        Found f;
        f.nonce = *nonce;
        f.instance = instance;
        f.kind = kind;
        f.listing = listing();
        send(found(f), from, port);
        ++answered;
        return;
    }
    case kChallenge: {
        // Only our list's: anyone else's challenge is a stranger's.
        if (from != list || port != listPort)
            return;
        if (const std::optional<uint64_t> c = readChallenge(data, size)) {
            // Kept even when this heartbeat's echo is already spent, so that the next heartbeat
            // carries it.
            cookie = *c;
            unanswered = 0;
            // The echo, from where the list challenged: at once, but one a
            // heartbeat, whoever sends challenges in the list's name.
            if (!echoed) {
                echoed = true;
                beat(now);
            }
        }
        return;
    }
    case kListed: {
        if (from != list || port != listPort)
            return;
        const std::optional<Listed> l = readListed(data, size);
        if (!l)
            return;
        cookie = l->cookie;
        unanswered = 0;
        silenceSaid = false;
        if (l->full) {
            if (!fullSaid)
                tell("The list " + listText() + " is full: not listed");
            fullSaid = true;
            isListed = false;
        } else {
            if (!isListed)
                tell("Listed by " + listText());
            isListed = true;
            fullSaid = false;
        }
        return;
    }
    default:
        return;
    }
}

void Beacon::update(double now)
{
    if (listPort == 0 || now < nextBeat)
        return;
    // Checked before this beat is counted: three go out with the count at 0, 1 and 2, and the
    // fourth one due finds 3 and tells. Beats go on after that, without telling again until a
    // LISTED or listAt clears `silenceSaid`.
    if (unanswered >= kUnansweredBeats && !silenceSaid) {
        tell("The list " + listText() + " does not answer: registering again every " +
             std::to_string(static_cast<int>(kHeartbeat)) + " s");
        silenceSaid = true;
        isListed = false;
        cookie = 0;  // a list started again knows none of its old cookies
    }
    ++unanswered;
    echoed = false;
    beat(now);
}

void Beacon::beat(double now)
{
    if (!listing)
        return;
    Registration r;
    r.cookie = cookie;
    r.listing = listing();
    send(registration(r), list, listPort);
    // An echo moves this too, so the next heartbeat comes a full kHeartbeat after it.
    nextBeat = now + kHeartbeat;
}

}  // namespace race::finding
