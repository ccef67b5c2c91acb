// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection to the database the boards live in, SQLite or PostgreSQL,
// behind one face: statements are prepared once under a name, with their
// parameters as $1, $2 ... (both read that form), and run with values bound
// to them, never written into the SQL. What a client sends reaches the
// database only so.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace records {

using SqlValue = std::variant<int64_t, std::string>;
using SqlRow = std::vector<std::string>;  // every column as text; NULL as ""

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // Fixed SQL of our own, no parameter: BEGIN, COMMIT, the schema.
    virtual bool execute(const std::string& sql, std::string& why) = 0;
    virtual bool prepare(const std::string& name, const std::string& sql, std::string& why) = 0;
    virtual bool run(const std::string& name, const std::vector<SqlValue>& values, std::vector<SqlRow>& rows,
                     std::string& why) = 0;
    // Begins a transaction that writes: SQLite takes its write lock at once
    // (so that two writers never deadlock upgrading), PostgreSQL begins.
    virtual bool beginWrite(std::string& why) = 0;
    // Serialises the schema's creation and migration between servers
    // starting at once, inside a write transaction.
    virtual bool lockSchema(std::string& why) = 0;
    // After a failure: whether the connection is gone (and reconnect() may help).
    virtual bool broken() const = 0;
    virtual bool reconnect(std::string& why) = 0;
};

// A SQLite file, in WAL mode with synchronous=FULL: a commit is on disk
// before it returns, power loss included. Made when missing.
std::unique_ptr<SqlConnection> openSqlite(const std::string& path, std::string& why);
// A PostgreSQL server by its connection string (a postgresql:// URL or
// key=value words, as libpq reads them).
std::unique_ptr<SqlConnection> openPostgres(const std::string& conninfo, std::string& why);

}  // namespace records
