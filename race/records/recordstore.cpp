// SPDX-License-Identifier: GPL-3.0-or-later
#include "race/records/recordstore.h"

#include <cstdlib>
#include <utility>

#include "race/records/conninfo.h"
#include "race/records/recordswire.h"

namespace records {

namespace {

// Schema 1, the same text for SQLite and PostgreSQL (types both read).
const char* const kSchema1[] = {
    "CREATE TABLE names (folded text PRIMARY KEY, name text NOT NULL, player_key text NOT NULL, "
    "claimed_at bigint NOT NULL)",
    "CREATE TABLE runs (run_id text PRIMARY KEY, seed bigint NOT NULL, player_key text NOT NULL, "
    "autopilot integer NOT NULL, name text NOT NULL, win_step bigint NOT NULL, time text NOT NULL, "
    "ghost text NOT NULL, submitted_at bigint NOT NULL, UNIQUE (seed, player_key, autopilot))",
    "CREATE INDEX runs_by_place ON runs (seed, win_step, submitted_at, run_id)",
};

// Every statement a client's request reaches, its values bound as $N.
const std::pair<const char*, const char*> kStatements[] = {
    {"claim name", "INSERT INTO names (folded, name, player_key, claimed_at) VALUES ($1, $2, $3, $4) "
                   "ON CONFLICT (folded) DO NOTHING"},
    {"name owner", "SELECT player_key FROM names WHERE folded = $1"},
    // The run replaces the key's own on the seed only when faster.
    {"keep run", "INSERT INTO runs (run_id, seed, player_key, autopilot, name, win_step, time, ghost, submitted_at) "
                 "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
                 "ON CONFLICT (seed, player_key, autopilot) DO UPDATE SET run_id = excluded.run_id, "
                 "name = excluded.name, win_step = excluded.win_step, time = excluded.time, "
                 "ghost = excluded.ghost, submitted_at = excluded.submitted_at "
                 "WHERE excluded.win_step < runs.win_step RETURNING run_id"},
    {"faster than", "SELECT count(*) FROM runs WHERE seed = $1 AND win_step < $2"},
    {"best of", "SELECT win_step FROM runs WHERE seed = $1 AND player_key = $2 AND autopilot = $3"},
    {"ranked", "SELECT count(*) FROM runs WHERE seed = $1"},
    {"top", "SELECT name, time, run_id, autopilot, win_step FROM runs WHERE seed = $1 "
            "ORDER BY win_step, submitted_at, run_id LIMIT 10"},
    {"yours", "SELECT name, time, run_id, autopilot, win_step FROM runs "
              "WHERE seed = $1 AND player_key = $2 AND autopilot = 0"},
    {"ghost", "SELECT ghost FROM runs WHERE run_id = $1"},
};

// The columns come back as text. Text that doesn't begin with a number gives 0, and digits are
// read up to the first other character.
long long number(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Relies on the column order that "top" and "yours" share: name, time, run_id, autopilot,
// win_step. The place is left unset because it depends on the other runs; readBoard works it out
// from win_step, r[4].
BoardRow rowOf(const SqlRow& r)
{
    BoardRow row;
    row.name = r[0];
    row.time = r[1];
    row.runId = r[2];
    row.autopilot = r[3] == "1";
    return row;
}

}  // namespace

// A non-empty `postgres` wins when both are set, the same choice openRecordStore makes, so what is
// printed is the store in use.
std::string StorePlace::shown() const
{
    return postgres.empty() ? "SQLite " + sqlitePath : "PostgreSQL " + maskedConninfo(postgres);
}

// Works byte by byte, leaving digits, signs and bytes outside a to z alone: "Anna" and "ANNA" both
// give "ANNA". The result is the primary key of names, so another folding would no longer find the
// names already claimed.
std::string foldedName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Takes over the connection. The queries need prepare() first, which openRecordStore sees to.
RecordStore::RecordStore(std::unique_ptr<SqlConnection> db) : db(std::move(db)) {}

// Ends a failed transaction; false, `why` kept as the failure said it.
bool RecordStore::rollback(std::string&)
{
    std::string ignored;
    db->execute("ROLLBACK", ignored);
    // Always false, so that a caller can end with `return rollback(why)` or `execute("COMMIT",
    // why) || rollback(why)`.
    return false;
}

// Everything from the version check to the new version's row is one transaction, so a failure
// halfway leaves no half-made schema recorded as done. The schema lock is taken before the version
// is read, so that the version acted on is the one found under the lock.
bool RecordStore::migrate(std::string& why)
{
    std::vector<SqlRow> rows;
    if (!db->beginWrite(why) || !db->lockSchema(why) ||
        !db->execute("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)", why) ||
        !db->prepare("schema version", "SELECT max(version) FROM schema_version", why) ||
        !db->run("schema version", {}, rows, why))
        return rollback(why);
    // On a table without rows max() still gives one row, holding NULL. No row, no column and empty
    // text all count as version 0, a store yet to be made. Versions are added as rows, not
    // updated, hence the max().
    const long long version = rows.empty() || rows[0].empty() || rows[0][0].empty() ? 0 : number(rows[0][0]);
    if (version > kSchemaVersion) {
        why = "its schema is version " + std::to_string(version) + ", made by a newer server than this (version " +
              std::to_string(kSchemaVersion) + ")";
        return rollback(why);
    }
    if (version < 1) {
        for (const char* sql : kSchema1)
            if (!db->execute(sql, why))
                return rollback(why);
    }
    // Later versions migrate here, one step at a time, from `version`.
    if (version < kSchemaVersion &&
        (!db->prepare("set schema version", "INSERT INTO schema_version (version) VALUES ($1)", why) ||
         !db->run("set schema version", {int64_t{kSchemaVersion}}, rows, why)))
        return rollback(why);
    return db->execute("COMMIT", why) || rollback(why);
}

// The statements name the tables of schema 1, so those must exist by now.
bool RecordStore::prepare(std::string& why)
{
    for (const auto& [name, sql] : kStatements)
        if (!db->prepare(name, sql, why))
            return false;
    return true;
}

bool RecordStore::submit(const Run& run, Outcome& outcome, std::string& why)
{
    if (trySubmit(run, outcome, why))
        return true;
    // A PostgreSQL server restarted, or a connection cut: once more on a new one.
    if (!db->broken() || !db->reconnect(why))
        return false;
    // The first attempt's failure is dropped, so that `why` speaks only of the second.
    why.clear();
    return trySubmit(run, outcome, why);
}

// One transaction: claim the name, see who owns it, keep the run if it is faster, then read the
// place and the board. A slower run still commits, and with it the name it may have claimed.
bool RecordStore::trySubmit(const Run& run, Outcome& outcome, std::string& why)
{
    std::vector<SqlRow> rows;
    // The claim does nothing when the name is taken, so the owner is asked for afterwards in
    // either case: it is this key after a first claim or a repeated one, another key when that one
    // came first.
    const std::string folded = foldedName(run.name);
    if (!db->beginWrite(why) ||
        !db->run("claim name", {folded, run.name, run.playerKey, run.submittedAt}, rows, why) ||
        !db->run("name owner", {folded}, rows, why))
        return rollback(why);
    if (rows.empty() || rows[0].empty()) {
        why = "the name was neither claimed nor found";
        return rollback(why);
    }
    if (rows[0][0] != run.playerKey) {
        // A taken name is an answer, not a failure: true is returned, with the place and the board
        // left as they were. The claim inserted nothing here, so the rollback only ends the
        // transaction.
        outcome.what = Outcome::NameTaken;
        rollback(why);
        return true;
    }
    const std::string runId = runIdOf(run.ghost);
    if (!db->run("keep run",
                 {runId, int64_t{run.seed}, run.playerKey, int64_t{run.autopilot ? 1 : 0}, run.name,
                  int64_t{run.winStep}, run.time, run.ghost, run.submittedAt},
                 rows, why))
        return rollback(why);
    // "keep run" returns a row only when it inserted or replaced one. A run of 900 steps against a
    // kept one of 900 or 850 returns none, so an equal time does not replace the older run.
    outcome.what = rows.empty() ? Outcome::Slower : Outcome::Kept;
    // The place of the key's best there: this run's when kept.
    if (!db->run("best of", {int64_t{run.seed}, run.playerKey, int64_t{run.autopilot ? 1 : 0}}, rows, why) ||
        rows.empty())
        return rollback(why);
    const long long best = number(rows[0][0]);
    if (!db->run("faster than", {int64_t{run.seed}, best}, rows, why) || rows.empty())
        return rollback(why);
    // One more than the strictly faster runs on the seed: with runs of 100, 100 and 120 steps, a
    // best of 100 is at place 1 and one of 120 at place 3.
    outcome.place = static_cast<int>(number(rows[0][0])) + 1;
    // Read before the COMMIT, in the same transaction, so the board already has the run just kept.
    if (!readBoard(run.seed, run.playerKey, outcome.board, why))
        return rollback(why);
    return db->execute("COMMIT", why) || rollback(why);
}

bool RecordStore::board(unsigned seed, const std::optional<std::string>& playerKey, Board& board, std::string& why)
{
    if (readBoard(seed, playerKey, board, why))
        return true;
    if (!db->broken() || !db->reconnect(why))
        return false;
    why.clear();
    return readBoard(seed, playerKey, board, why);
}

bool RecordStore::readBoard(unsigned seed, const std::optional<std::string>& playerKey, Board& board,
                            std::string& why)
{
    std::vector<SqlRow> rows;
    // Starts from an empty board, so that a second attempt from board() doesn't add to rows the
    // first had read.
    board = Board();
    board.seed = seed;
    if (!db->run("ranked", {int64_t{seed}}, rows, why) || rows.empty())
        return false;
    board.ranked = static_cast<int>(number(rows[0][0]));
    if (!db->run("top", {int64_t{seed}}, rows, why))
        return false;
    long long steps = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        BoardRow row = rowOf(rows[i]);
        // Equal times share a place: the first of them's.
        const long long these = number(rows[i][4]);
        // The rows come fastest first, so a row's index is the number of runs before it: steps of
        // 100, 100 and 120 get places 1, 1 and 3, as counting the faster runs would give.
        row.place = i > 0 && these == steps ? board.top.back().place : static_cast<int>(i) + 1;
        steps = these;
        board.top.push_back(row);
    }
    if (!playerKey)
        return true;
    if (!db->run("yours", {int64_t{seed}, *playerKey}, rows, why))
        return false;
    // A key without a run of its own on the seed still gets the board, with `yours` empty. "yours"
    // looks at runs without the autopilot only, even when called for an autopilot's submission.
    if (rows.empty())
        return true;
    BoardRow yours = rowOf(rows[0]);
    const long long yourSteps = number(rows[0][4]);
    if (!db->run("faster than", {int64_t{seed}, yourSteps}, rows, why) || rows.empty())
        return false;
    yours.place = static_cast<int>(number(rows[0][0])) + 1;
    board.yours = yours;
    return true;
}

bool RecordStore::ghost(const std::string& runId, std::optional<std::string>& text, std::string& why)
{
    std::vector<SqlRow> rows;
    bool ok = db->run("ghost", {runId}, rows, why);
    if (!ok && db->broken() && db->reconnect(why)) {
        why.clear();
        ok = db->run("ghost", {runId}, rows, why);
    }
    if (!ok)
        return false;
    // An unknown id is a success with `text` empty; false is left for a store that failed.
    text.reset();
    if (!rows.empty())
        text = rows[0][0];
    return true;
}

// The order matters: connect, migrate if asked, then prepare. A failure at any step returns
// nothing, and the connection goes with the store that owns it.
std::unique_ptr<RecordStore> openRecordStore(const StorePlace& place, bool migrate, std::string& why)
{
    std::unique_ptr<SqlConnection> db =
        place.postgres.empty() ? openSqlite(place.sqlitePath, why) : openPostgres(place.postgres, why);
    if (!db)
        return nullptr;
    auto store = std::make_unique<RecordStore>(std::move(db));
    if (migrate && !store->migrate(why))
        return nullptr;
    if (!store->prepare(why))
        return nullptr;
    return store;
}

}  // namespace records
