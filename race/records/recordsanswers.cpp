// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/records/recordsanswers.h"

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "game/files/dailyseed.h"

namespace records {

namespace {

int64_t microsSince1970()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string placeText(int place, int ranked)
{
    return "place " + std::to_string(place) + " of " + std::to_string(ranked);
}

}  // namespace

std::string addressText(uint32_t address)
{
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

Answerer::Answerer(const net::Identity& host, Check check, std::function<std::time_t()> clock, Counts& counts)
    : host(host), check(std::move(check)), clock(std::move(clock)), counts(counts)
{
}

Answered Answerer::refusal(const Nonce& nonce, const std::string& line, const std::string& logged) const
{
    Answer a;
    a.type = kRefused;
    a.nonce = nonce;
    a.line = line;
    Answered d;
    d.body = encodeAnswer(a, host);
    d.line = logged;
    d.refusal = true;
    counts.refused++;
    return d;
}

Answered Answerer::answer(RecordStore& store, const Request& q, uint32_t address) const
{
    Answer a;
    a.nonce = q.nonce;
    std::string why;
    Answered d;
    const std::string from = addressText(address);
    switch (q.type) {
    case kAskDaily: {
        const std::time_t now = clock();
        a.type = kDaily;
        a.date = utcDate(now);
        a.seed = dailySeedOf(a.date);
        break;
    }
    case kAskBoard: {
        std::optional<std::string> key;
        if (q.player)
            key = net::toHex(q.player->data(), q.player->size());
        a.type = kBoard;
        if (!store.board(q.seed, key, a.board, why))
            return refusal(q.nonce, "The records server cannot read its boards now: try again later",
                           "records: cannot read the board of seed " + std::to_string(q.seed) + ": " + why);
        break;
    }
    case kAskGhost: {
        std::optional<std::string> text;
        if (!store.ghost(q.runId, text, why))
            return refusal(q.nonce, "The records server cannot read its runs now: try again later",
                           "records: cannot read run " + q.runId + ": " + why);
        if (!text)
            return refusal(q.nonce, "No ranked run has the id " + q.runId);
        a.type = kGhost;
        a.runId = q.runId;
        a.ghostText = *text;
        break;
    }
    case kSubmit: {
        std::optional<RecordStore::Run> run = check(q.ghostText, why);
        if (!run)
            return refusal(q.nonce, why, "records: refused a run from " + from + ": " + why);
        run->submittedAt = microsSince1970();
        RecordStore::Outcome outcome;
        if (!store.submit(*run, outcome, why))
            return refusal(q.nonce, "The records server cannot keep runs now: try again later",
                           "records: cannot keep a run of seed " + std::to_string(run->seed) + ": " + why);
        const std::string who = run->name + (run->autopilot ? " (autopilot)" : "");
        if (outcome.what == RecordStore::Outcome::NameTaken) {
            const std::string line = "The name " + run->name + " is taken on this server by another player's key";
            return refusal(q.nonce, line, "records: refused a run from " + from + ": " + line);
        }
        a.type = kSubmitted;
        a.kept = outcome.what == RecordStore::Outcome::Kept;
        a.place = outcome.place;
        a.board = outcome.board;
        const std::string place = placeText(outcome.place, outcome.board.ranked);
        if (a.kept) {
            counts.kept++;
            a.line = "Kept: " + place;
            d.line = "records: seed " + std::to_string(run->seed) + ": " + who + " kept after " + run->time +
                     " s, " + place;
        } else {
            counts.slower++;
            a.line = "Not kept: your best on this seed is faster, " + place;
            d.line = "records: seed " + std::to_string(run->seed) + ": " + who + " after " + run->time +
                     " s, not faster than before, " + place;
        }
        break;
    }
    default:
        return refusal(q.nonce, "An unknown request");
    }
    d.body = encodeAnswer(a, host);
    counts.answered++;
    return d;
}

}  // namespace records
