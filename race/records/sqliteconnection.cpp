// SPDX-License-Identifier: GPL-3.0-or-later
#include <map>

#include <sqlite3.h>

#include "race/records/sqlconnection.h"

namespace records {

namespace {

// Keeps one SQLite handle and a map of compiled statements, which it owns and finalizes. Opening
// sets the journal and sync modes; after that, callers prepare SQL under a name and run it by that
// name with values, getting each row back as text. Failures come back as false with the reason in
// why. The prepared statements share the handle, so a statement must be prepared before it is run,
// and all of them go before the handle closes.
class SqliteConnection : public SqlConnection {
public:
    ~SqliteConnection() override
    {
        // Finalized before the close: sqlite3_close refuses with SQLITE_BUSY while a statement
        // remains, and the handle would leak.
        for (auto& [name, statement] : statements)
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    bool open(const std::string& path, std::string& why)
    {
        // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use this
        // object at the same time.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open normally still yields a handle, which holds the message and is closed
            // by the destructor; it is null when SQLite could not allocate one.
            why = db ? sqlite3_errmsg(db) : "out of memory";
            return false;
        }
        // Another server's writer (or a checkpoint) is waited for, not failed on.
        sqlite3_busy_timeout(db, 10000);
        // WAL: readers never wait on the writer. synchronous=FULL: the WAL is
        // synced at every commit, so an acknowledged submission survives a
        // power loss too (NORMAL would keep it across a crash of the process,
        // but may lose the last commits when the machine loses power).
        std::vector<SqlRow> rows;
        if (!execute("PRAGMA journal_mode=WAL", why) || !execute("PRAGMA synchronous=FULL", why))
            return false;
        // Asked again through a statement because execute() discards rows, and SQLite can keep
        // another journal mode without reporting an error.
        if (!prepare("journal mode", "PRAGMA journal_mode", why) || !run("journal mode", {}, rows, why))
            return false;
        if (rows.empty() || rows[0].empty() || rows[0][0] != "wal") {
            why = "cannot keep its journal in WAL mode there";
            return false;
        }
        return true;
    }

    bool execute(const std::string& sql, std::string& why) override
    {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied into why before the message is freed; freeing a null pointer does nothing.
            why = error ? error : sqlite3_errmsg(db);
            sqlite3_free(error);
            return false;
        }
        return true;
    }

    bool prepare(const std::string& name, const std::string& sql, std::string& why) override
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK) {
            why = sqlite3_errmsg(db);
            return false;
        }
        // The old statement is dropped after the new one has compiled, so a failed prepare leaves
        // the earlier one usable under its name.
        if (auto old = statements.find(name); old != statements.end())
            sqlite3_finalize(old->second);
        statements[name] = statement;
        return true;
    }

    bool run(const std::string& name, const std::vector<SqlValue>& values, std::vector<SqlRow>& rows,
             std::string& why) override
    {
        rows.clear();
        const auto found = statements.find(name);
        if (found == statements.end()) {
            why = "no statement \"" + name + "\"";
            return false;
        }
        sqlite3_stmt* s = found->second;
        // A statement that has been stepped must be reset before it takes new bindings. Reset
        // keeps the old values, so they are cleared as well: a parameter given no value is then
        // NULL, not what the last run bound.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string parameter = "$" + std::to_string(i + 1);
            // SQLite treats $1 as a name and numbers such names by first appearance: in "SET a =
            // $2 WHERE b = $1", $2 has index 1. Looking the index up puts values[0] in $1 wherever
            // it stands.
            const int at = sqlite3_bind_parameter_index(s, parameter.c_str());
            if (at == 0) {
                why = "statement \"" + name + "\" has no " + parameter;
                return false;
            }
            // SQLITE_TRANSIENT makes SQLite copy the text, so the statement never points into the
            // caller's values.
            const int bound = std::holds_alternative<int64_t>(values[i])
                                  ? sqlite3_bind_int64(s, at, std::get<int64_t>(values[i]))
                                  : sqlite3_bind_text(s, at, std::get<std::string>(values[i]).data(),
                                                      static_cast<int>(std::get<std::string>(values[i]).size()),
                                                      SQLITE_TRANSIENT);
            if (bound != SQLITE_OK) {
                why = sqlite3_errmsg(db);
                return false;
            }
        }
        for (;;) {
            const int status = sqlite3_step(s);
            if (status == SQLITE_DONE)
                break;
            // A lock still held when the busy timeout runs out ends up here too. Rows already read
            // stay in rows, so go by the return value.
            if (status != SQLITE_ROW) {
                why = sqlite3_errmsg(db);
                sqlite3_reset(s);
                return false;
            }
            SqlRow row;
            const int columns = sqlite3_column_count(s);
            for (int c = 0; c < columns; ++c) {
                // The text is fetched before its byte count, since the fetch may convert the
                // value, as for an integer column. Using the count keeps any zero bytes inside the
                // text.
                const unsigned char* text = sqlite3_column_text(s, c);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                                 text ? static_cast<size_t>(sqlite3_column_bytes(s, c)) : 0);
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(s);
        return true;
    }

    bool beginWrite(std::string& why) override { return execute("BEGIN IMMEDIATE", why); }
    bool lockSchema(std::string&) override { return true; }  // BEGIN IMMEDIATE holds the file's write lock
    bool broken() const override { return false; }
    bool reconnect(std::string& why) override
    {
        why = "a SQLite file has no connection to make again";
        return false;
    }

private:
    sqlite3* db = nullptr;
    std::map<std::string, sqlite3_stmt*> statements;
};

}  // namespace

// Returns null with why set on failure; the half-opened connection is closed as the pointer goes
// out of scope.
std::unique_ptr<SqlConnection> openSqlite(const std::string& path, std::string& why)
{
    auto connection = std::make_unique<SqliteConnection>();
    if (!connection->open(path, why))
        return nullptr;
    return connection;
}

}  // namespace records
