// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' lossy path: a seed is a path, its rates hold over many
// datagrams, and it reorders and doubles as asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "support/lossy_link.h"

namespace {

// Tests the simulated path by sending numbered datagrams at a steady spacing and studying what
// comes out. The helper crossed drives the clock and returns the arrivals in order; the tests then
// compare their numbers, bytes and times with the rates asked for. Seeds are fixed, so even the
// statistical checks give the same result on each run.
constexpr double kEvery = 0.01;  // seconds between the datagrams sent

// Sends `count` datagrams (each holding its own number) and takes all of
// them off the path, in the order they arrive.
std::vector<Datagram> crossed(const LossyPath& path, uint64_t seed, int count)
{
    LossyLink link(path, seed);
    std::vector<Datagram> got;
    double now = 0.0;
    for (int i = 0; i < count; ++i, now += kEvery) {
        const std::string text = std::to_string(i);
        link.send(text.data(), text.size(), now);
        // Taken at each step, as a real receiver would, so arrivals are collected while later
        // datagrams are still being sent.
        for (Datagram& d : link.receive(now))
            got.push_back(std::move(d));
    }
    // An hour is far beyond the delays used here, so this empties the path and the check on
    // inFlight can expect zero.
    for (Datagram& d : link.receive(now + 3600.0))
        got.push_back(std::move(d));
    EXPECT_EQ(link.inFlight(), 0u);
    return got;
}

std::vector<long> numbers(const std::vector<Datagram>& got)
{
    std::vector<long> n;
    for (const Datagram& d : got)
        n.push_back(d.number);
    return n;
}

}  // namespace

TEST(LossyLink, APerfectPathDeliversEverythingInOrderAfterItsDelay)
{
    LossyPath path;
    path.delay = 0.04;
    const std::vector<Datagram> got = crossed(path, 1, 200);
    ASSERT_EQ(got.size(), 200u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].number, static_cast<long>(i));
        EXPECT_EQ(std::string(got[i].bytes.begin(), got[i].bytes.end()), std::to_string(i)) << "bytes kept";
        // Sending times grow by repeated addition, so the difference is compared within a small
        // tolerance rather than exactly.
        EXPECT_NEAR(got[i].arrivesAt - got[i].sentAt, 0.04, 1e-9);
    }
    // Not before its time.
    LossyLink link(path, 1);
    link.send("x", 1, 1.0);
    EXPECT_TRUE(link.receive(1.039).empty());
    // A datagram due exactly now counts as arrived, because receive compares with <=.
    EXPECT_EQ(link.receive(1.04).size(), 1u);
}

TEST(LossyLink, ASeedIsOnePath)
{
    LossyPath path;
    path.loss = 0.05;
    path.delay = 0.15;
    path.jitter = 0.05;
    path.reorder = 0.02;
    path.duplicate = 0.02;
    const std::vector<Datagram> a = crossed(path, 42, 2000), b = crossed(path, 42, 2000);
    // The sizes must match before the loop below indexes b by a's length; equal number lists
    // ensure that.
    ASSERT_EQ(numbers(a), numbers(b));
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].arrivesAt, b[i].arrivesAt);
    EXPECT_NE(numbers(crossed(path, 43, 2000)), numbers(a)) << "another seed, another path";

    // The same datagrams are lost whatever the delays and copies, so that a
    // test may change one and keep the rest of its path.
    const auto lostOnes = [](const std::vector<Datagram>& got, int count) {
        std::vector<bool> seen(static_cast<size_t>(count), false);
        for (const Datagram& d : got)
            seen[static_cast<size_t>(d.number)] = true;
        return seen;
    };
    LossyPath plain;
    plain.loss = path.loss;
    // send makes six draws for each datagram, loss first, whatever the rates. With the same seed
    // and loss rate, datagram n therefore meets the same loss draw on both paths, although only
    // one has jitter, holding back and copies.
    EXPECT_EQ(lostOnes(crossed(plain, 42, 2000), 2000), lostOnes(a, 2000));
}

// Many datagrams: each rate is met within a few standard deviations, and no
// delay leaves its bounds.
TEST(LossyLink, RatesAndDelaysHoldOverManyDatagrams)
{
    struct Case {
        LossyPath path;
    };
    // The fields are loss, delay, jitter, reorder, heldBack and duplicate, in that order.
    const Case cases[] = {
        {{0.02, 0.06, 0.02, 0.0, 0.1, 0.0}},
        {{0.05, 0.15, 0.05, 0.0, 0.1, 0.0}},
        {{0.10, 0.03, 0.0, 0.05, 0.2, 0.05}},
        {{0.50, 0.02, 0.01, 0.0, 0.1, 0.30}},
    };
    constexpr int kCount = 20000;
    for (const Case& c : cases) {
        const LossyPath& p = c.path;
        SCOPED_TRACE("loss " + std::to_string(p.loss) + " delay " + std::to_string(p.delay) + " jitter " +
                     std::to_string(p.jitter) + " reorder " + std::to_string(p.reorder) + " duplicate " +
                     std::to_string(p.duplicate));
        const std::vector<Datagram> got = crossed(p, 7, kCount);
        std::map<long, int> copies;
        double sum = 0.0, least = 1e9, most = -1e9;
        long held = 0;
        for (const Datagram& d : got) {
            ++copies[d.number];
            const double took = d.arrivesAt - d.sentAt;
            // A datagram held back shows by a trip longer than delay plus jitter allow. In the
            // third case trips take 0.03 or 0.23 s, so the two groups cannot mix; this needs
            // heldBack to be more than twice the jitter. The 1e-12 absorbs the rounding of the
            // subtraction.
            const bool back = took > p.delay + p.jitter + 1e-12;
            held += back;
            // Takes the extra hold off again, so that the bounds and the mean below judge only the
            // delay and its jitter.
            const double own = back ? took - p.heldBack : took;
            sum += own;
            least = std::min(least, own);
            most = std::max(most, own);
        }
        const auto near = [](double share, double rate, int n) {
            // The standard deviation of a share over n independent draws. For a rate of 0.05 and n
            // = 20000 it is about 0.0015, so shares from about 0.044 to 0.056 pass. For a rate of
            // 0 it is 0, and not one event is allowed.
            const double sigma = std::sqrt(rate * (1.0 - rate) / n);
            return std::abs(share - rate) <= 4.0 * sigma + 1e-12;
        };
        const double arrivedShare = static_cast<double>(copies.size()) / kCount;
        EXPECT_TRUE(near(1.0 - arrivedShare, p.loss, kCount)) << "lost " << 1.0 - arrivedShare;
        long twice = 0;
        for (const auto& [number, n] : copies) {
            EXPECT_LE(n, 2);
            twice += n == 2;
        }
        // The share is taken over the datagrams that arrived, not those sent, since a lost one
        // never yields a copy.
        EXPECT_TRUE(near(static_cast<double>(twice) / copies.size(), p.duplicate, static_cast<int>(copies.size())))
            << "doubled " << twice;
        // Here the base is the arrivals, copies included, because each copy draws its own holding
        // back.
        EXPECT_TRUE(near(static_cast<double>(held) / got.size(), p.reorder, static_cast<int>(got.size())))
            << "held back " << held;
        EXPECT_GE(least, std::max(0.0, p.delay - p.jitter) - 1e-12);
        EXPECT_LE(most, p.delay + p.jitter + 1e-12);
        EXPECT_NEAR(sum / got.size(), p.delay, p.jitter / 10.0 + 1e-9) << "the jitter is centred on the delay";
        if (p.jitter > 0.0) {
            EXPECT_LT(least, p.delay - 0.9 * p.jitter) << "the jitter spans its range";
            EXPECT_GT(most, p.delay + 0.9 * p.jitter);
        }
    }
}

TEST(LossyLink, ReordersAndDoubles)
{
    struct Case {
        const char* what;
        LossyPath path;
        bool overtaken, doubled;
    };
    // Datagrams leave 0.01 s apart. Holding one back by 0.1 s lets about ten others pass it, and a
    // jitter of 0.02 spreads trips from 0.03 to 0.07 s, enough for neighbours to swap. In the last
    // case both copies are due at the same moment and were queued together, so nothing is
    // overtaken.
    const Case cases[] = {
        {"steady", {0.0, 0.05, 0.0, 0.0, 0.1, 0.0}, false, false},
        {"held back", {0.0, 0.05, 0.0, 0.05, 0.1, 0.0}, true, false},
        {"jitter wider than the spacing", {0.0, 0.05, 0.02, 0.0, 0.1, 0.0}, true, false},
        {"doubled", {0.0, 0.05, 0.0, 0.0, 0.1, 0.05}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Datagram> got = crossed(c.path, 3, 1000);
        long newest = -1;
        bool overtaken = false, doubled = false;
        std::map<long, int> copies;
        for (const Datagram& d : got) {
            // Strictly less, so the second copy of the newest datagram does not count as
            // overtaken.
            overtaken |= d.number < newest;
            newest = std::max(newest, d.number);
            // True at the moment a number turns up for the second time.
            doubled |= ++copies[d.number] == 2;
        }
        EXPECT_EQ(overtaken, c.overtaken);
        EXPECT_EQ(doubled, c.doubled);
        for (size_t i = 1; i < got.size(); ++i)
            EXPECT_LE(got[i - 1].arrivesAt, got[i].arrivesAt) << "taken off in the order they arrive";
    }
}
