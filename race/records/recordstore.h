// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The boards, kept in SQLite or PostgreSQL by the same schema and the same
// statements (docs/records.md#storage). A connection is one thread's: each
// of the server's workers opens its own.
//
// Schema 1 (schema_version holds the number; the server creates it, and
// migrates an older one, on its first connection):
//   names (folded text PRIMARY KEY, name text, player_key text, claimed_at bigint)
//     the first key to use a name (folded to capitals) keeps it
//   runs (run_id text PRIMARY KEY, seed bigint, player_key text, autopilot
//         integer, name text, win_step bigint, time text, ghost text,
//         submitted_at bigint, UNIQUE (seed, player_key, autopilot))
//     one best per seed, key and who ran it; ranked by win_step, then by who
//     came first
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "race/records/recordboard.h"
#include "race/records/sqlconnection.h"

namespace records {

constexpr int kSchemaVersion = 1;

// Where the boards are kept: a SQLite file, or a PostgreSQL connection string.
struct StorePlace {
    std::string sqlitePath;
    std::string postgres;
    // As printed: the password of a connection string masked.
    std::string shown() const;
};

class RecordStore {
public:
    // A run that replayed to its time, with a signature that holds.
    struct Run {
        unsigned seed = 0;
        std::string playerKey;  // 64 hex digits
        bool autopilot = false;
        std::string name;
        long winStep = 0;
        std::string time;
        std::string ghost;  // the file as submitted, signature and all
        int64_t submittedAt = 0;  // microseconds since 1970
    };
    struct Outcome {
        enum What { Kept, Slower, NameTaken } what = Kept;
        int place = 0;  // the place of the player's best on the seed: this run's when kept
        Board board;    // the seed's board, the player's row in it
    };

    explicit RecordStore(std::unique_ptr<SqlConnection> db);

    // Creates the schema, or migrates an older one; false for one newer than ours.
    bool migrate(std::string& why);
    // Prepares the statements: once per connection, after migrate() somewhere.
    bool prepare(std::string& why);

    // Keeps the run when it is the player's first or fastest on the seed
    // (one transaction, committed before it returns).
    bool submit(const Run& run, Outcome& outcome, std::string& why);
    bool board(unsigned seed, const std::optional<std::string>& playerKey, Board& board, std::string& why);
    // The ghost of a ranked run; nothing when no run has that id.
    bool ghost(const std::string& runId, std::optional<std::string>& text, std::string& why);

private:
    bool trySubmit(const Run& run, Outcome& outcome, std::string& why);
    bool readBoard(unsigned seed, const std::optional<std::string>& playerKey, Board& board, std::string& why);
    bool rollback(std::string& why);
    std::unique_ptr<SqlConnection> db;
};

// Opens and prepares a connection to the place (the schema made or migrated
// when `migrate`); nothing, with why, when it cannot.
std::unique_ptr<RecordStore> openRecordStore(const StorePlace& place, bool migrate, std::string& why);

// A name as the names table keys it: ASCII letters in capitals.
std::string foldedName(const std::string& name);

}  // namespace records
