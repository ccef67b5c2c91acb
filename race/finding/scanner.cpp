// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/finding/scanner.h"

#include <algorithm>
#include <random>

namespace race::finding {

namespace {

// Keeps two sets of race hosts fresh over one non-blocking UDP socket: those that answer FINDs on
// the network and those a list names. update drives it all on the caller's clock: it ages out
// nonces, sends FINDs, reads what came, then queries the list and probes its hosts. A nonce ties a
// FOUND to the time its FIND went out, which gives the ping. takePage and chain move cursor
// through the list page by page and set askDue for the next query. hosts merges both sets.
constexpr int kReadsPerUpdate = 256;
constexpr double kNonceLife = 10.0;  // an answer later than this is no answer to us

}  // namespace

std::vector<Target> networkTargets()
{
    std::vector<Target> targets;
    for (const sf::IpAddress& a : {sf::IpAddress::Broadcast, sf::IpAddress::LocalHost})
        for (int i = 0; i < kRacePorts; ++i)
            targets.push_back({a, static_cast<unsigned short>(kFirstRacePort + i)});
    return targets;
}

Scanner::Scanner(std::vector<Target> network) : network(std::move(network))
{
    socket.bind(sf::Socket::AnyPort);
    socket.setBlocking(false);
    std::random_device random;
    // Two draws fill 64 bits. nonceFor only counts up from here, so the random start keeps answers
    // meant for another scanner from matching ours.
    nextNonce = (static_cast<uint64_t>(random()) << 32) | random();
}

void Scanner::sendTo(const Bytes& bytes, const sf::IpAddress& address, unsigned short port)
{
    // A broadcast with no network to go out on is refused: nothing to find there.
    socket.send(bytes.data(), bytes.size(), address, port);
    ++sent;
}

uint64_t Scanner::nonceFor(double now)
{
    const uint64_t n = nextNonce++;
    // The entry stays after the first FOUND, since one broadcast FIND can bring answers from many
    // hosts; update removes it by age.
    nonces[n] = now;
    return n;
}

void Scanner::askList(const sf::IpAddress& address, unsigned short port)
{
    list = address;
    listPort = port;
    state = ListState::Asking;
    cookie = 0;
    cursor = 0;
    more = true;
    total = 0;
    tries = 0;
    askDue = true;
    early.clear();
    listed.clear();
    walkOf.clear();
    probedAt.clear();
    probeCursor = 0;
    walk = 1;
    taken = 0;
}

void Scanner::walkAgain(double now)
{
    // From the first page again, on the cookie we have; the rows stay meanwhile.
    state = ListState::Asking;
    cursor = 0;
    more = true;
    tries = 0;
    askDue = true;
    early.clear();
    ++walk;
    taken = 0;
    walkedAt = now;
}

void Scanner::update(double now)
{
    for (auto it = nonces.begin(); it != nonces.end();)
        it = now - it->second > kNonceLife ? nonces.erase(it) : std::next(it);
    if (now >= nextFind)
        findOnNetwork(now);

    uint8_t buffer[2048];
    std::size_t received = 0;
    sf::IpAddress from;
    unsigned short port = 0;
    for (int n = 0; n < kReadsPerUpdate; ++n) {
        if (socket.receive(buffer, sizeof buffer, received, from, port) != sf::Socket::Done)
            break;
        take(buffer, received, from, port, now);
    }

    // A Silent list is tried again here just as a Done one is. walkAgain sets Asking and askDue,
    // so the query goes out in this same update.
    if (listPort != 0 && state != ListState::Asking && now - walkedAt >= kWalkAgain)
        walkAgain(now);
    if (state == ListState::Asking) {
        if (askDue) {
            ask(now);
        } else if (now - askedAt >= kAskAgainAfter) {
            // tries grows only when an ask brought no page at all. With asks at 0, 1 and 2 seconds
            // and no page, the check at 3 seconds makes tries 3 and the list Silent.
            if (gotOfAsk == 0 && ++tries >= kAsks)
                state = ListState::Silent;
            else
                ask(now);
        }
    }
    probe(now);
}

void Scanner::findOnNetwork(double now)
{
    nextFind = now + kFindEvery;
    for (auto it = onNetwork.begin(); it != onNetwork.end();)
        it = now - it->second.heardAt > kGoneAfter ? onNetwork.erase(it) : std::next(it);
    const Bytes f = find(nonceFor(now));
    for (const Target& t : network)
        sendTo(f, t.address, t.port);
}

void Scanner::ask(double now)
{
    if (cursor == 0)
        walkedAt = now;
    Query q;
    q.cookie = cookie;
    q.after = cursor;
    q.pages = cookie ? kMostPages : 1;  // a stranger gets one page: the first also brings our cookie
    sendTo(query(q), list, listPort);
    asked = q.pages;
    gotOfAsk = 0;
    askedAt = now;
    askDue = false;
    // Pages held back belong to the ask being replaced; the new one starts after cursor and covers
    // them again.
    early.clear();
}

void Scanner::take(const uint8_t* data, size_t size, const sf::IpAddress& from, unsigned short port, double now)
{
    switch (typeOf(data, size)) {
    case kFound:
        if (const std::optional<Found> f = readFound(data, size))
            takeFound(*f, from, port, now);
        return;
    case kPage:
        if (const std::optional<Page> p = readPage(data, size))
            takePage(*p, from, port, now);
        return;
    default:
        return;
    }
}

void Scanner::takeFound(const Found& f, const sf::IpAddress& from, unsigned short port, double now)
{
    const auto sentAt = nonces.find(f.nonce);
    if (sentAt == nonces.end() || (ownInstance != 0 && f.instance == ownInstance))
        return;
    const double ping = now - sentAt->second;
    // Address, port and order are left alone: a network host that answers from two addresses keeps
    // the first, and its row stays in place.
    const auto fill = [&](Host& h) {
        h.listing = f.listing;  // as it is now, over what the list last heard
        h.instance = f.instance;
        h.ping = ping;
        h.heardAt = now;
    };
    const auto onList = listed.find(placeOf(from.toInteger(), port));
    if (onList != listed.end()) {
        fill(onList->second);
        return;
    }
    auto it = onNetwork.find(f.instance);
    if (it == onNetwork.end()) {
        Host h;
        h.address = from;
        h.port = port;
        h.onNetwork = true;
        h.order = ++firstHeard;
        it = onNetwork.emplace(f.instance, h).first;
    }
    fill(it->second);
}

void Scanner::takePage(const Page& p, const sf::IpAddress& from, unsigned short port, double now)
{
    if (state != ListState::Asking || from != list || port != listPort)
        return;
    cookie = p.cookie;
    total = p.total;
    if (p.after == cursor) {
        ++gotOfAsk;
        for (const Entry& e : p.entries) {
            // Moved before the limits are checked, so an entry passed over is not asked for again
            // in this walk.
            cursor = e.place;
            if (taken >= kMostListed)
                continue;
            // No honest list holds more of one address: a list is not to make
            // games send FINDs at one machine's every port.
            const uint32_t address = addressOf(e.place);
            // Places sort by address first, so all ports of one address lie in one stretch of the
            // map.
            const auto ofAddress =
                std::distance(listed.lower_bound(placeOf(address, 0)), listed.upper_bound(placeOf(address, 0xffff)));
            if (ofAddress >= kMostOfAnAddress && !listed.count(e.place))
                continue;
            ++taken;
            Host& h = listed[e.place];
            // Orders are given from 1, so 0 means listed[] has just made this row.
            if (h.order == 0) {
                h.address = sf::IpAddress(addressOf(e.place));
                h.port = portOf(e.place);
                h.order = ++firstHeard;
                h.listing = e.listing;
            } else if (h.instance == 0) {
                h.listing = e.listing;  // not yet heard from itself
            }
            h.heardAt = now;
            walkOf[e.place] = walk;
        }
        more = p.more;
        chain(now);
    } else if (p.after > cursor && early.size() < static_cast<size_t>(kMostPages)) {
        ++gotOfAsk;
        early.emplace(p.after, p);
    }
}

void Scanner::chain(double now)
{
    if (!more || taken >= kMostListed) {
        state = ListState::Done;
        early.clear();
        // A walk to its end: what it did not find is no longer listed.
        for (auto it = listed.begin(); it != listed.end();) {
            // If the walk stopped at kMostListed, more is still true and the rest of the list went
            // unseen, so nothing is removed.
            if (walkOf[it->first] == walk || more) {
                ++it;
                continue;
            }
            walkOf.erase(it->first);
            it = listed.erase(it);
        }
        return;
    }
    const auto next = early.find(cursor);
    if (next != early.end()) {
        // Copied out, since erase destroys the page next points to. takePage calls chain again, so
        // a run of waiting pages is taken at once; the size limit on early bounds the recursion.
        const Page p = next->second;
        early.erase(next);
        --gotOfAsk;  // counted when it came
        takePage(p, list, listPort, now);
        return;
    }
    if (gotOfAsk >= asked)
        askDue = true;  // every page of the ask came: the next ones
}

void Scanner::probe(double now)
{
    if (listed.empty())
        return;
    int sentNow = 0;
    // Goes on after the place last looked at, by key, so that entry may be gone by now. With 1000
    // entries due and 16 FINDs an update, a full round takes 63 updates.
    auto it = listed.upper_bound(probeCursor);
    for (size_t looked = 0; looked < listed.size() && sentNow < kProbesPerUpdate; ++looked) {
        if (it == listed.end())
            it = listed.begin();
        const auto last = probedAt.find(it->first);
        if (last == probedAt.end() || now - last->second >= kProbeEvery) {
            probedAt[it->first] = now;
            sendTo(find(nonceFor(now)), it->second.address, it->second.port);
            ++sentNow;
        }
        probeCursor = it->first;
        ++it;
    }
}

std::vector<Scanner::Host> Scanner::hosts() const
{
    std::vector<Host> out;
    for (const auto& [instance, h] : onNetwork)
        out.push_back(h);
    for (const auto& [place, h] : listed) {
        // Compared by instance, as one host may have different addresses on the network and on the
        // list. Until it answers, its instance is 0 and matches nothing.
        const bool alsoOnNetwork = h.instance != 0 && onNetwork.count(h.instance) != 0;
        const bool ours = ownInstance != 0 && h.instance == ownInstance;
        if (!alsoOnNetwork && !ours)
            out.push_back(h);
    }
    // Both maps draw order from firstHeard, so no two rows tie.
    std::sort(out.begin(), out.end(), [](const Host& a, const Host& b) { return a.order < b.order; });
    return out;
}

}  // namespace race::finding
