// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/client.h"

#include <algorithm>
#include <iostream>

#include "net/peerlink.h"
#include "race/board.h"

namespace race {

namespace {

constexpr double kSayEvery = 5.0;  // joined and left lines, per player
constexpr int kReadsPerUpdate = 256;
constexpr int kByeCopies = 3;  // a lost one would leave us listed for the host's 30 s of silence

}  // namespace

Client::Client(PeerLink& link, uint64_t session, std::string name)
    : link(link), session(session), name(std::move(name))
{
}

Client::~Client()
{
    sayBye();
    if (PeerConnection* c = link.findConnection(connection))
        link.disconnect(c);
}

std::string Client::hostText() const
{
    return hostAddress.toString() + ":" + std::to_string(hostPort);
}

void Client::tell(const std::string& line)
{
    if (say)
        say(line);
    else
        std::cout << line << std::endl;
}

void Client::tellOnce(bool& said, const std::string& line)
{
    if (!said)
        tell(line);
    said = true;
}

void Client::tellAbout(int number, const std::string& line, double now)
{
    auto it = saidAbout.find(number);
    if (it != saidAbout.end() && now - it->second < kSayEvery)
        return;
    saidAbout[number] = now;
    tell(line);
}

std::string Client::nameOf(int number) const
{
    if (const auto it = names.find(number); it != names.end())
        return it->second;
    if (const auto it = formerNames.find(number); it != formerNames.end())
        return it->second;
    return shownName("", number);
}

void Client::send(sf::Packet packet)
{
    if (PeerConnection* c = link.findConnection(connection))
        c->send(packet);
}

void Client::sayBye()
{
    if (token == 0)
        return;
    for (int i = 0; i < kByeCopies; ++i)
        send(encodeBye(token));
}

void Client::join(const sf::IpAddress& address, unsigned short port, double now)
{
    sayBye();
    if (PeerConnection* c = link.findConnection(connection))
        link.disconnect(c);
    connection = 0;
    hostAddress = address;
    hostPort = port;
    hostSession = 0;
    refusedKey.reset();
    keyMet.reset();
    names.clear();
    formerNames.clear();
    saidAbout.clear();
    currentRound.reset();
    lossSaid = selfSaid = fullSaid = versionSaid = false;
    connect(now);
}

bool Client::trusted(const net::PublicKey& key) const
{
    if (pin.key)
        return key == *pin.key;
    if (!pin.fingerprint.empty())
        return net::fingerprint(key) == pin.fingerprint;
    return true;
}

PeerConnection* Client::open(double)
{
    PeerConnection* c = link.connect(hostAddress, hostPort);
    if (!c)
        return nullptr;
    c->ownedByLink = true;  // the link deletes it when lost; we know it by id
    c->trusts = [this](const net::PublicKey& key) { return trusted(key); };
    connection = c->id;
    return c;
}

void Client::refuse(PeerConnection& c)
{
    // Whoever answers there is not the host we know: not another word to it.
    refusedKey = c.peerKey;
    const std::string known = pin.key ? net::fingerprint(*pin.key) : pin.fingerprint;
    tell(hostText() + " has the key " + net::fingerprint(*c.peerKey) + ", not " + known + ": not joined");
    link.disconnect(&c);
    connection = 0;
    hostPort = 0;
}

std::optional<net::PublicKey> Client::hostKey() const
{
    return keyMet;
}

void Client::connect(double now)
{
    // A new host, or one lost before it admitted us: nothing it said holds.
    resuming = false;
    token = 0;
    you = 0;
    acked = 0;  // a host that admits us anew has taken nothing of ours yet
    offset = 0.0;
    exchanges.clear();
    playersHostTime = -1.0;
    relayed.clear();
    othersAt = -1.0;
    const bool loopback = (hostAddress.toInteger() >> 24) == 127;
    if (loopback && link.socket && hostPort == link.socket->getLocalPort()) {
        tellOnce(selfSaid, hostText() + " is this game itself: not joined");
        hostPort = 0;
        return;
    }
    if (!open(now)) {
        hostPort = 0;  // ourselves, or no socket: the link said why
        return;
    }
    greetedAt = now;
    send(encodeHello(session, name, build));
}

void Client::resume(double now)
{
    // The host keeps our place for 30 s, so all we know stays until it says
    // otherwise. Its link forgets a silent session after 5 s: greeted again
    // with a new one (by a new connection if ours lapsed too), whose HELLO
    // and JOIN move our place to it.
    if (PeerConnection* c = link.findConnection(connection))
        link.greet(*c);
    else if (!open(now)) {
        hostPort = 0;
        return;
    }
    resuming = true;
    greetedAt = now;
    greet();
}

void Client::greet()
{
    // The link greets on the wall clock; we greet on the race's, which a
    // slow frame or a test may run ahead of it.
    if (PeerConnection* c = link.findConnection(connection))
        link.greetAgain(*c);
    send(encodeHello(session, name, build));
}

void Client::forgetHost(double now)
{
    // The host started again: nobody is in its race yet. The others are
    // said to have left (once each: we are not among them), and whoever
    // joins the new host is said to join, whatever was said a moment ago.
    for (const auto& [number, playerName] : names)
        if (number != you)
            tell("player " + std::to_string(number) + " (" + playerName + ") left");
    names.clear();
    formerNames.clear();
    saidAbout.clear();
    currentRound.reset();
    token = 0;
    you = 0;
    acked = 0;
    offset = 0.0;
    exchanges.clear();
    playersHostTime = -1.0;
    relayed.clear();
    othersAt = -1.0;
    resuming = false;
    heardAt = now;
}

void Client::update(double now)
{
    link.update();
    PeerConnection* host = link.findConnection(connection);
    if (host && host->refused) {
        refuse(*host);
        return;
    }
    if (host && host->confirmed && host->peerKey)
        keyMet = host->peerKey;
    const bool quiet = joined() && !resuming && now - heardAt >= kQuietAfter;
    if (hostPort != 0 && (!host || quiet)) {
        tellOnce(lossSaid, "Connection to " + hostText() + " lost: greeting it again");
        if (token != 0)
            resume(now);
        else
            connect(now);
        host = link.findConnection(connection);
    }
    for (PeerConnection* c : link.connections) {
        if (c == host)
            continue;
        dropped += static_cast<long>(c->inbound.size());  // nobody else speaks for the host
        c->inbound.clear();
    }
    if (!host)
        return;
    for (int read = 0; read < kReadsPerUpdate && !host->inbound.empty(); ++read) {
        const sf::Packet packet = host->inbound.front();
        host->inbound.pop();
        receive(packet, now);
    }

    // Greeted until welcomed, then JOIN until admitted: either may be lost,
    // and a FULL host admits on a later JOIN. Resuming, both until the host
    // lists us again: a WELCOME that a HELLO forged in our name brought
    // would otherwise leave us JOINing with a token the host refuses.
    if ((token == 0 || resuming) && now - greetedAt >= kGreetEvery) {
        greetedAt = now;
        greet();
    }
    if (token == 0)
        return;
    if ((!joined() || resuming) && now - joinSentAt >= kPingEvery)
        sendJoin(now);
    if (now - pingedAt >= kPingEvery) {
        pingedAt = now;
        send(encodePing(token, now));
    }
    if (joined() && now - stateSentAt >= kStateEvery - 1e-3)
        if (const auto run = inputs.pending()) {
            stateSentAt = now;
            send(encodeInputs(token, *run));
        }
    // The newest START or LEFT, until the host's roster says it has it.
    if (joined() && acked < serial && now - actionSentAt >= kPingEvery)
        sendAction(now);
}

void Client::sendJoin(double now)
{
    joinSentAt = now;
    send(encodeJoin(token, session, name));
}

void Client::sendAction(double now)
{
    if (serial == 0 || token == 0)
        return;
    actionSentAt = now;
    send(starting ? encodeStart(token, serial) : encodeLeft(token, serial));
}

void Client::receive(const sf::Packet& packet, double now)
{
    const Message m = decode(packet);
    if (m.kind == Message::Bad) {
        ++dropped;
        return;
    }
    if (m.kind == Message::OtherVersion) {
        tellOnce(versionSaid, hostText() + " speaks protocol " + std::to_string(m.version) + ": not joined");
        return;
    }
    switch (m.type) {
    case kWelcome:
        welcome(m, now);
        return;
    case kFull:
        if (token != 0 && you == 0)
            tellOnce(fullSaid, hostText() + " is full: waiting for a place");
        else
            ++dropped;
        return;
    case kBuildIs:
        if (token == 0)
            tellOnce(buildSaid, hostText() + " runs build \"" + m.build + "\"; this game is build \"" + build +
                                    "\": not joined");
        else
            ++dropped;
        return;
    case kRoster:
    case kRound:
    case kPlayers:
    case kPong:
    case kRun:
        break;
    default:
        ++dropped;
        return;
    }
    if (token == 0 || m.token != token) {
        ++dropped;
        return;
    }
    heardAt = now;
    switch (m.type) {
    case kRoster:
        takeRoster(m, now);
        break;
    case kRound:
        if (currentRound && m.round.hostTime < currentRound->hostTime)
            ++late;
        else if (m.round.phase == Phase::Over) {
            // It ended with nobody in it (or after its board): nothing to follow.
            if (currentRound && currentRound->round == m.round.round)
                currentRound.reset();
        } else
            takeRound(m.round);
        break;
    case kPlayers:
        if (m.hostTime < playersHostTime) {
            ++late;
            break;
        }
        playersHostTime = m.hostTime;
        relayed = m.players;
        othersAt = now;
        break;
    case kPong:
        takePong(m, now);
        break;
    case kRun: {
        const std::string line = inputs.acknowledge(m.run);
        if (!line.empty())
            tell(line);
        break;
    }
    default:
        break;
    }
}

void Client::welcome(const Message& m, double now)
{
    if (token != 0 && !resuming) {
        // Our token is the one we echo: another (a HELLO forged in our name
        // makes the host send one) would make the host drop what we say.
        if (m.token != token)
            ++dropped;
        return;
    }
    if (m.session == session) {
        tellOnce(selfSaid, hostText() + " is this game itself: not joined");
        return;
    }
    if (hostSession != 0 && m.session != hostSession)
        forgetHost(now);
    else if (resuming && now - heardAt >= kLetGoAfter) {
        names.erase(you);  // our old number is nobody to tell of
        you = 0;  // not joined until the host lists us again, perhaps under another number
        acked = 0;
    }
    // Resuming with the same host: the token of the address we speak from
    // now, which our JOIN shows the host; our number and run stay.
    token = m.token;
    heardAt = now;
    lossSaid = fullSaid = false;
    if (m.session != hostSession) {
        // Another host, or ours started again: its round and its clock are
        // its own, and a clock behind the last one heard is no sign of a
        // late packet.
        hostSession = m.session;
        currentRound.reset();
    }
    // JOIN admits us; a PING also starts the clock, and what the player did
    // before follows.
    sendJoin(now);
    pingedAt = now;
    send(encodePing(token, now));
    sendAction(now);
}

void Client::takeRoster(const Message& m, double now)
{
    resuming = false;
    const int before = you;
    if (before != 0 && m.you != before)
        acked = 0;  // let go after its 30 s and admitted anew: it has taken nothing of ours
    you = m.you;
    acked = std::max(acked, m.serial);
    std::map<int, std::string> listed;
    for (const RosterEntry& e : m.roster)
        listed[e.number] = e.name;
    for (const auto& [number, playerName] : listed)
        if (number != you && names.count(number) == 0)
            tellAbout(number, "player " + std::to_string(number) + " (" + playerName + ") joined", now);
    for (const auto& [number, playerName] : names)
        if (number != you && number != before && listed.count(number) == 0) {
            formerNames[number] = playerName;
            tellAbout(number, "player " + std::to_string(number) + " (" + playerName + ") left", now);
        }
    names = std::move(listed);
}

void Client::takeRound(const RoundInfo& r)
{
    const RoundInfo* before =
        currentRound && currentRound->round == r.round && currentRound->seed == r.seed ? &*currentRound : nullptr;
    if (!before)
        tell("round " + std::to_string(r.round) + ": seed " + std::to_string(r.seed));
    for (const RoundEntry& e : r.players) {
        if (e.time == kLaggedOut && !(before && std::any_of(before->players.begin(), before->players.end(),
                                                             [&](const RoundEntry& b) {
                                                                 return b.number == e.number && b.time == kLaggedOut;
                                                             })))
            tell("player " + std::to_string(e.number) + " (" + nameOf(e.number) + ") lagged out");
        if (e.time < 0.0f)
            continue;
        const bool wonBefore = before && std::any_of(before->players.begin(), before->players.end(), [&](const RoundEntry& b) {
                                   return b.number == e.number && b.time >= 0.0f;
                               });
        if (!wonBefore)
            tell(wonLine(e.number, nameOf(e.number), e.time));
    }
    if (r.phase == Phase::Results && !(before && before->phase == Phase::Results))
        tell(resultsLine(r.round, boardOf(r.players, [this](int number) { return nameOf(number); })));
    currentRound = r;
}

void Client::takePong(const Message& m, double now)
{
    const double roundTrip = now - m.sentAt;
    if (roundTrip < 0.0) {
        ++dropped;  // an answer to a PING we never sent
        return;
    }
    // The quickest exchange says the most: the host's clock read half way.
    // Of the last minute's only, so that a drift of the clocks is followed.
    exchanges.push_back({roundTrip, m.hostTime + roundTrip / 2.0 - now});
    if (exchanges.size() > kExchangesKept)
        exchanges.pop_front();
    offset = std::min_element(exchanges.begin(), exchanges.end(), [](const Exchange& a, const Exchange& b) {
                 return a.roundTrip < b.roundTrip;
             })->offset;
}

void Client::start(double now)
{
    ++serial;
    starting = true;
    sendAction(now);
}

void Client::left(double now)
{
    ++serial;
    starting = false;
    sendAction(now);
}

void Client::sendStep(uint32_t round, int32_t go, uint32_t number, const WireStep& step, const glm::vec3& after)
{
    // Sent in update, a little slack allowed, so that frames of a steady 20
    // a second are not skipped by the clock's rounding.
    inputs.add(round, go, number, step, after);
}

}  // namespace race
