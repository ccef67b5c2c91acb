// SPDX-License-Identifier: GPL-3.0-or-later
// The records protocol's messages: each read back as written, a request of
// the wrong size or with a value no game sends refused whole, and an answer
// read only when the server's key signed it, for the very request it answers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "race/records/recordswire.h"

using namespace records;

namespace {

// Fills the whole nonce with one byte, so nonces made from different numbers differ in every byte;
// the answers below are signed for 3 and then checked against 4.
Nonce nonceOf(uint8_t b)
{
    Nonce n{};
    n.fill(b);
    return n;
}

// A board the reader accepts, and the base the refused boards are cut from. ANN and BOB share
// place 1 on the same time, so the next row is place 3, not 2; 12 ranked covers both the three
// rows and ZED's place 9. One row has its autopilot flag set, so a flag lost or misplaced shows.
Board sampleBoard()
{
    Board b;
    b.seed = 4000000000u;
    b.ranked = 12;
    b.top = {{1, "ANN", "41.2", std::string(32, 'a'), false}, {1, "BOB", "41.2", "0b", true}, {3, "c d", "600.0", "1", false}};
    b.yours = BoardRow{9, "ZED", "99.9", "ff", false};
    return b;
}

}  // namespace

TEST(RecordsWire, RequestsReadBackAsWrittenAndAnyOtherSizeOrValueIsRefused)
{
    Request board;
    board.type = kAskBoard;
    board.nonce = nonceOf(7);
    // The largest 32-bit value, so a seed cut short or read as signed would not come back equal.
    board.seed = 4294967295u;
    board.player = net::PublicKey{};
    board.player->fill(0x5a);
    Request ghost;
    ghost.type = kAskGhost;
    ghost.runId = "0123456789abcdef";
    Request submit;
    submit.type = kSubmit;
    submit.ghostText = "quorrel ghost 3\nseed 1\n";
    // Nothing is set here: this request goes out with the struct's own defaults.
    Request daily;
    for (const Request& q : {board, ghost, submit, daily}) {
        const net::Bytes body = encodeRequest(q);
        // A fresh Request for each message, so no field can pass by being left over from the one
        // before.
        Request read;
        std::string why;
        ASSERT_TRUE(decodeRequest(body.data(), body.size(), read, why)) << why;
        EXPECT_EQ(read.type, q.type);
        EXPECT_EQ(read.nonce, q.nonce);
        // A board request is the one type that carries the seed; for the others the reader has to
        // leave 0.
        EXPECT_EQ(read.seed, q.type == kAskBoard ? q.seed : 0u);
        EXPECT_EQ(read.player, q.player);
        EXPECT_EQ(read.runId, q.runId);
        EXPECT_EQ(read.ghostText, q.ghostText);
        // One byte short or one too many: refused.
        EXPECT_FALSE(decodeRequest(body.data(), body.size() - 1, read, why));
        net::Bytes longer = body;
        longer.push_back(0);
        EXPECT_FALSE(decodeRequest(longer.data(), longer.size(), read, why));
    }
    Request unkeyed = board;
    unkeyed.player.reset();
    net::Bytes body = encodeRequest(unkeyed);
    // The type takes byte 0 and the nonce the next 16, then come four bytes of seed and one key
    // flag: 1 + 16 + 4 + 1 = 22. With a player's key, 32 bytes follow the flag, which makes 54.
    EXPECT_EQ(body.size(), 22u);
    EXPECT_EQ(encodeRequest(board).size(), 54u);

    struct Bad {
        const char* what;
        net::Bytes body;
    };
    net::Bytes badFlag = encodeRequest(unkeyed);
    // Without a key the flag is the body's last byte, so this changes the flag and nothing else.
    // The body keeps its right size, and the flag's value alone is at fault.
    badFlag.back() = 2;
    Request upper = ghost;
    upper.runId = "ABC";
    Request empty = ghost;
    empty.runId = "";
    net::Bytes unknown = encodeRequest(daily);
    unknown[0] = 0x09;
    net::Bytes answerType = encodeRequest(daily);
    // A type the protocol does know, but one that answers carry: the request reader must not take
    // it.
    answerType[0] = kBoard;
    // A ghost's length that says more than a ghost may hold.
    net::Bytes huge = encodeRequest(submit);
    // Byte 17 comes straight after the type and the nonce, which is where a submitted ghost's
    // length begins.
    huge[17] = 0xff;
    const Bad bad[] = {
        {"a key flag of 2", badFlag},
        {"a run id in capitals", encodeRequest(upper)},
        {"an empty run id", encodeRequest(empty)},
        {"an unknown type", unknown},
        {"an answer's type", answerType},
        {"a ghost over the limit", huge},
        {"nothing", {}},
        {"no nonce", {kAskDaily, 1, 2, 3}},
    };
    // Each refusal must also give its reason. The text starts empty for each case, so a reason
    // found there came from this very call.
    for (const Bad& b : bad) {
        Request read;
        std::string why;
        EXPECT_FALSE(decodeRequest(b.body.data(), b.body.size(), read, why)) << b.what;
        EXPECT_FALSE(why.empty()) << b.what;
    }
}

TEST(RecordsWire, AnswersAreReadOnlyWhenSignedByTheKeyForTheRequestTheyAnswer)
{
    const net::Identity host = net::Identity::generate();
    // Signs nothing: its public key stands in as the wrong one to check the host's answers
    // against.
    const net::Identity other = net::Identity::generate();
    Answer daily;
    daily.type = kDaily;
    daily.date = "2027-01-03";
    daily.seed = 123456789u;
    Answer board;
    board.type = kBoard;
    board.board = sampleBoard();
    Answer ghost;
    ghost.type = kGhost;
    ghost.runId = "abc";
    ghost.ghostText = std::string(1000, 'x') + "\n";
    Answer submitted;
    submitted.type = kSubmitted;
    submitted.kept = true;
    submitted.place = 9;
    submitted.board = sampleBoard();
    submitted.line = "Kept: place 9 of 12";
    Answer refused;
    refused.type = kRefused;
    refused.line = "The name ANN is taken\non this server";  // cut to one line
    // Taken by value, so that the nonce is set on a copy. The answers above keep their default
    // nonce, and the refused ones made from them further down are read against that same nonce.
    for (Answer a : {daily, board, ghost, submitted, refused}) {
        a.nonce = nonceOf(3);
        const net::Bytes body = encodeAnswer(a, host);
        Answer read;
        std::string why;
        ASSERT_TRUE(decodeAnswer(body.data(), body.size(), host.publicKey(), a.nonce, read, why)) << why;
        EXPECT_EQ(read.type, a.type);
        EXPECT_EQ(read.date, a.date);
        EXPECT_EQ(read.seed, a.seed);
        EXPECT_EQ(read.ghostText, a.ghostText);
        EXPECT_EQ(read.kept, a.kept);
        EXPECT_EQ(read.place, a.place);
        // The refused line goes out with a newline in it, so what comes back is compared with its
        // one-line form and not with the text as set.
        EXPECT_EQ(read.line, oneLine(a.line));
        EXPECT_EQ(read.line.find('\n'), std::string::npos);
        EXPECT_EQ(read.board.top.size(), a.board.top.size());
        for (size_t i = 0; i < a.board.top.size(); ++i) {
            EXPECT_EQ(read.board.top[i].place, a.board.top[i].place);
            EXPECT_EQ(read.board.top[i].name, a.board.top[i].name);
            EXPECT_EQ(read.board.top[i].time, a.board.top[i].time);
            EXPECT_EQ(read.board.top[i].runId, a.board.top[i].runId);
            EXPECT_EQ(read.board.top[i].autopilot, a.board.top[i].autopilot);
        }
        EXPECT_EQ(read.board.yours.has_value(), a.board.yours.has_value());
        EXPECT_EQ(read.board.ranked, a.board.ranked);

        // Every byte counts: any one changed, and the signature fails.
        for (size_t at = 0; at < body.size(); at += std::max<size_t>(1, body.size() / 40)) {
            net::Bytes changed = body;
            // Flipping one bit is sure to change the byte, whatever it held. The loop tries some
            // 40 places spread over the body rather than each byte; its step is at least 1, since
            // a body under 40 bytes would otherwise give a step of 0 and the loop would not end.
            changed[at] ^= 0x20;
            EXPECT_FALSE(decodeAnswer(changed.data(), changed.size(), host.publicKey(), a.nonce, read, why))
                << "byte " << at << " of type " << int(a.type);
        }
        EXPECT_FALSE(decodeAnswer(body.data(), body.size(), other.publicKey(), a.nonce, read, why));
        EXPECT_FALSE(decodeAnswer(body.data(), body.size(), host.publicKey(), nonceOf(4), read, why))
            << "an old answer played back to a new request";
        // The reason is checked too: the key is the right one here, so the refusal has to come
        // from the nonce and not from the signature.
        EXPECT_EQ(why, "its answer is to another request");
    }
    // Signed, but saying what no server says: refused all the same.
    Answer unordered = board;
    // The places now run 3, 1, 1 instead of 1, 1, 3.
    std::swap(unordered.board.top[0], unordered.board.top[2]);
    Answer overRanked = board;
    // Two ranked, though the board lists three rows.
    overRanked.board.ranked = 2;
    Answer badName = board;
    badName.board.top[1].name = "";
    for (const Answer& a : {unordered, overRanked, badName}) {
        // Signed by the host itself and read with the answer's own nonce, so key and nonce both
        // match and the refusal can come from the contents alone.
        const net::Bytes body = encodeAnswer(a, host);
        Answer read;
        std::string why;
        EXPECT_FALSE(decodeAnswer(body.data(), body.size(), host.publicKey(), a.nonce, read, why));
    }
}

TEST(RecordsWire, AGreetingNamesTheKeyAndAnotherVersionIsToldApart)
{
    const net::Identity host = net::Identity::generate();
    net::Bytes hello = encodeHello(host.publicKey(), "quorrel-0.2 abc");
    Hello read;
    std::string why;
    ASSERT_TRUE(decodeHello(hello.data(), hello.size(), read, why)) << why;
    EXPECT_EQ(read.key, host.publicKey());
    EXPECT_EQ(read.build, "quorrel-0.2 abc");
    // Byte 5 of a greeting holds the version. The text expected below spells out 2 and 1, so it
    // has to change whenever kVersion does.
    hello[5] = kVersion + 1;
    EXPECT_FALSE(decodeHello(hello.data(), hello.size(), read, why));
    EXPECT_EQ(why, "it speaks records protocol 2, not 1");
    // Bytes that do not open as a greeting does: they get a different reason from a greeting of
    // another version, and it must replace the one left in why by the call before.
    const net::Bytes race = {0x0a, 5, 0, 0};
    EXPECT_FALSE(decodeHello(race.data(), race.size(), read, why));
    EXPECT_EQ(why, "it is no records server");
}

TEST(RecordsWire, ARunIdIsTheSameForTheSameFileOnEveryServer)
{
    // The id comes from the text alone: the same text gives the same id twice, and one space more
    // at the end gives another.
    EXPECT_EQ(runIdOf("a ghost"), runIdOf("a ghost"));
    EXPECT_NE(runIdOf("a ghost"), runIdOf("a ghost "));
    EXPECT_EQ(runIdOf("x").size(), 32u);
    // An id made here must pass the rule that run ids are held to, or a run could not be asked for
    // by its own id.
    EXPECT_TRUE(usableRunId(runIdOf("x")));
}
