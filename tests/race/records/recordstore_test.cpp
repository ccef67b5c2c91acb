// SPDX-License-Identifier: GPL-3.0-or-later
// The boards as the store keeps them, in SQLite and (when the test is given
// one: QUORREL_TEST_POSTGRES, a connection string) in PostgreSQL, by the
// same statements: the fastest first with equal times sharing a place, one
// best per player key and seed, a name kept by the first key to use it, the
// schema's version, and what one connection keeps seen by another.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "race/records/recordstore.h"
#include "race/records/recordswire.h"

using records::RecordStore;
using records::StorePlace;

namespace {

class Store : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("quorrel-store-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (GetParam() == "postgresql") {
            const char* conninfo = std::getenv("QUORREL_TEST_POSTGRES");
            ASSERT_TRUE(conninfo);
            place.postgres = conninfo;
            std::string why;
            auto db = records::openPostgres(conninfo, why);
            ASSERT_TRUE(db) << why;
            ASSERT_TRUE(db->execute("DROP TABLE IF EXISTS runs, names, schema_version", why)) << why;
        } else {
            place.sqlitePath = (dir / "records.sqlite").string();
        }
        store = open();
        ASSERT_TRUE(store);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<RecordStore> open()
    {
        std::string why;
        auto s = records::openRecordStore(place, true, why);
        EXPECT_TRUE(s) << why;
        return s;
    }

    static std::string key(char c) { return std::string(64, c); }

    RecordStore::Outcome submit(RecordStore& s, char who, const std::string& name, long steps, unsigned seed = 17,
                                bool autopilot = false)
    {
        RecordStore::Run run;
        run.seed = seed;
        run.playerKey = key(who);
        run.autopilot = autopilot;
        run.name = name;
        run.winStep = steps;
        char time[16];
        std::snprintf(time, sizeof time, "%.1f", steps / 60.0);
        run.time = time;
        run.ghost = "ghost of " + name + " " + std::to_string(steps) + (autopilot ? " autopilot" : "");
        run.submittedAt = ++clock;
        RecordStore::Outcome outcome;
        std::string why;
        EXPECT_TRUE(s.submit(run, outcome, why)) << why;
        return outcome;
    }

    Board board(RecordStore& s, unsigned seed, const std::optional<std::string>& player = std::nullopt)
    {
        Board b;
        std::string why;
        EXPECT_TRUE(s.board(seed, player, b, why)) << why;
        return b;
    }

    std::filesystem::path dir;
    StorePlace place;
    std::unique_ptr<RecordStore> store;
    int64_t clock = 0;
};

}  // namespace

TEST_P(Store, TheFastestComeFirstEqualTimesShareAPlaceAndThePlayersOwnRowIsFoundBelowTheTop)
{
    // Twelve players: the board shows ten, and counts them all.
    const long steps[] = {5000, 4000, 4000, 6000, 3000, 7000, 8000, 9000, 9100, 9200, 9300, 9400};
    for (int i = 0; i < 12; ++i)
        submit(*store, static_cast<char>('a' + i), "P" + std::to_string(i), steps[i]);
    submit(*store, 'z', "OTHER", 100, 18);  // another seed's run counts on its own board alone

    const Board b = board(*store, 17, key('l'));
    EXPECT_EQ(b.seed, 17u);
    EXPECT_EQ(b.ranked, 12);
    ASSERT_EQ(b.top.size(), 10u);
    const std::pair<const char*, int> expected[] = {{"P4", 1}, {"P1", 2}, {"P2", 2}, {"P0", 4}, {"P3", 5},
                                                    {"P5", 6}, {"P6", 7}, {"P7", 8}, {"P8", 9}, {"P9", 10}};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(b.top[i].name, expected[i].first) << i;
        EXPECT_EQ(b.top[i].place, expected[i].second) << i;
    }
    EXPECT_EQ(b.top[0].time, "50.0");
    ASSERT_TRUE(b.yours);
    EXPECT_EQ(b.yours->name, "P11");
    EXPECT_EQ(b.yours->place, 12);
    EXPECT_FALSE(board(*store, 17, key('y')).yours) << "a key with no run there has no row";
    EXPECT_EQ(board(*store, 18).ranked, 1);
    EXPECT_EQ(board(*store, 19).ranked, 0);
    EXPECT_TRUE(board(*store, 19).top.empty());
}

TEST_P(Store, OneBestPerKeyAndSeedASlowerRunIsToldItsPlaceAndAFasterOneReplacesIt)
{
    EXPECT_EQ(submit(*store, 'a', "ANN", 5000).what, RecordStore::Outcome::Kept);
    EXPECT_EQ(submit(*store, 'b', "BOB", 4000).place, 1);
    const RecordStore::Outcome slower = submit(*store, 'a', "ANN", 6000);
    EXPECT_EQ(slower.what, RecordStore::Outcome::Slower);
    EXPECT_EQ(slower.place, 2) << "the place of the player's best";
    EXPECT_EQ(slower.board.ranked, 2);
    const std::string oldId = board(*store, 17, key('a')).yours->runId;

    const RecordStore::Outcome faster = submit(*store, 'a', "ANN", 3000);
    EXPECT_EQ(faster.what, RecordStore::Outcome::Kept);
    EXPECT_EQ(faster.place, 1);
    EXPECT_EQ(faster.board.ranked, 2);
    ASSERT_TRUE(faster.board.yours);
    EXPECT_EQ(faster.board.yours->time, "50.0");
    std::optional<std::string> ghost;
    std::string why;
    ASSERT_TRUE(store->ghost(oldId, ghost, why)) << why;
    EXPECT_FALSE(ghost) << "the replaced run is gone";
    ASSERT_TRUE(store->ghost(faster.board.yours->runId, ghost, why)) << why;
    ASSERT_TRUE(ghost);
    EXPECT_EQ(*ghost, "ghost of ANN 3000");
    EXPECT_EQ(faster.board.yours->runId, records::runIdOf(*ghost));
    EXPECT_EQ(submit(*store, 'a', "ANN", 3000).what, RecordStore::Outcome::Slower) << "an equal time is not faster";

    // The autopilot's run under the same key is ranked beside the person's, never as it.
    const RecordStore::Outcome pilot = submit(*store, 'a', "ANN", 2000, 17, true);
    EXPECT_EQ(pilot.what, RecordStore::Outcome::Kept);
    EXPECT_EQ(pilot.place, 1);
    const Board b = board(*store, 17, key('a'));
    EXPECT_EQ(b.ranked, 3);
    EXPECT_TRUE(b.top[0].autopilot);
    ASSERT_TRUE(b.yours);
    EXPECT_FALSE(b.yours->autopilot);
    EXPECT_EQ(b.yours->place, 2);
}

TEST_P(Store, TheFirstKeyToUseANameKeepsIt)
{
    EXPECT_EQ(submit(*store, 'a', "Ann", 5000).what, RecordStore::Outcome::Kept);
    for (const char* taken : {"Ann", "ANN", "ann"})
        EXPECT_EQ(submit(*store, 'b', taken, 4000).what, RecordStore::Outcome::NameTaken) << taken;
    EXPECT_EQ(submit(*store, 'a', "ANN", 4000, 18).what, RecordStore::Outcome::Kept) << "its own key, any case";
    EXPECT_EQ(submit(*store, 'b', "BOB", 4000).what, RecordStore::Outcome::Kept);
    EXPECT_EQ(board(*store, 17).ranked, 2) << "the refused run left nothing";
    // On a seed it never ran, the name is still its own.
    EXPECT_EQ(submit(*store, 'c', "ANN", 10, 99).what, RecordStore::Outcome::NameTaken);
}

TEST_P(Store, TheSchemaIsMadeOnceAndANewerOneIsNotTouched)
{
    store.reset();
    auto again = open();
    ASSERT_TRUE(again) << "opened and migrated twice";
    submit(*again, 'a', "ANN", 5000);
    again.reset();
    std::string why;
    auto db = place.postgres.empty() ? records::openSqlite(place.sqlitePath, why) : records::openPostgres(place.postgres, why);
    ASSERT_TRUE(db) << why;
    ASSERT_TRUE(db->execute("INSERT INTO schema_version (version) VALUES (2)", why)) << why;
    EXPECT_FALSE(records::openRecordStore(place, true, why));
    EXPECT_EQ(why, "its schema is version 2, made by a newer server than this (version 1)");
    ASSERT_TRUE(db->execute("DELETE FROM schema_version WHERE version = 2", why)) << why;
    auto back = open();
    ASSERT_TRUE(back);
    EXPECT_EQ(board(*back, 17).ranked, 1) << "the runs kept through it all";
}

TEST_P(Store, WhatOneConnectionKeepsAnotherSees)
{
    auto second = open();
    ASSERT_TRUE(second);
    submit(*store, 'a', "ANN", 5000);
    EXPECT_EQ(submit(*second, 'b', "ANN", 4000).what, RecordStore::Outcome::NameTaken);
    submit(*second, 'b', "BOB", 4000);
    const Board b = board(*store, 17);
    ASSERT_EQ(b.top.size(), 2u);
    EXPECT_EQ(b.top[0].name, "BOB");
}

// PostgreSQL where a server is given: tests/e2e/records_postgres_test.sh starts one.
std::vector<std::string> storeKinds()
{
    if (std::getenv("QUORREL_TEST_POSTGRES"))
        return {"sqlite", "postgresql"};
    return {"sqlite"};
}

TEST(SqliteStore, KeepsItsJournalInWalModeAndSyncsEveryCommit)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("quorrel-wal-" + std::to_string(getpid()) + ".sqlite");
    std::string why;
    auto db = records::openSqlite(path.string(), why);
    ASSERT_TRUE(db) << why;
    std::vector<records::SqlRow> rows;
    // 2 is FULL: the WAL synced at each commit, so that a power loss keeps
    // every submission acknowledged (NORMAL, 1, would not).
    for (const auto& [pragma, value] : {std::pair<const char*, const char*>{"PRAGMA journal_mode", "wal"},
                                        {"PRAGMA synchronous", "2"}}) {
        ASSERT_TRUE(db->prepare(pragma, pragma, why)) << why;
        ASSERT_TRUE(db->run(pragma, {}, rows, why)) << why;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], value) << pragma;
    }
    db.reset();
    for (const char* end : {"", "-wal", "-shm"})
        std::filesystem::remove(path.string() + end);
}

INSTANTIATE_TEST_SUITE_P(Records, Store, testing::ValuesIn(storeKinds()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });
