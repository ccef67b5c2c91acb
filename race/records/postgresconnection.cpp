// SPDX-License-Identifier: GPL-3.0-or-later
#include <map>

#include <libpq-fe.h>

#include "race/records/sqlconnection.h"

namespace records {

namespace {

// Any one of the schema's creators and migrators at a time, across servers:
// a transaction-scoped advisory lock under a number of our own.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7291502738461)";

std::string lastLine(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    for (char& c : s)
        if (c == '\n')
            c = ' ';
    return s.empty() ? "no reason given" : s;
}

class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(std::string conninfo) : conninfo(std::move(conninfo)) {}
    ~PostgresConnection() override
    {
        if (conn)
            PQfinish(conn);
    }

    bool connect(std::string& why)
    {
        if (conn)
            PQfinish(conn);
        conn = PQconnectdb(conninfo.c_str());
        if (!conn || PQstatus(conn) != CONNECTION_OK) {
            why = conn ? lastLine(PQerrorMessage(conn)) : "out of memory";
            return false;
        }
        // Notices (a table that exists already) are no business of the log.
        PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
        return true;
    }

    bool execute(const std::string& sql, std::string& why) override
    {
        PGresult* result = PQexec(conn, sql.c_str());
        const bool ok = result && (PQresultStatus(result) == PGRES_COMMAND_OK ||
                                   PQresultStatus(result) == PGRES_TUPLES_OK);
        if (!ok)
            why = lastLine(PQerrorMessage(conn));
        PQclear(result);
        return ok;
    }

    bool prepare(const std::string& name, const std::string& sql, std::string& why) override
    {
        PGresult* result = PQprepare(conn, name.c_str(), sql.c_str(), 0, nullptr);
        const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok)
            why = lastLine(PQerrorMessage(conn));
        PQclear(result);
        if (ok)
            prepared[name] = sql;
        return ok;
    }

    bool run(const std::string& name, const std::vector<SqlValue>& values, std::vector<SqlRow>& rows,
             std::string& why) override
    {
        rows.clear();
        // Every value as text, in PostgreSQL's text format, typed by the
        // statement: an integer as its digits, a text as its bytes.
        std::vector<std::string> texts;
        texts.reserve(values.size());
        for (const SqlValue& v : values)
            texts.push_back(std::holds_alternative<int64_t>(v) ? std::to_string(std::get<int64_t>(v))
                                                               : std::get<std::string>(v));
        std::vector<const char*> pointers;
        std::vector<int> lengths, formats(values.size(), 0);
        for (const std::string& t : texts) {
            pointers.push_back(t.c_str());
            lengths.push_back(static_cast<int>(t.size()));
        }
        PGresult* result = PQexecPrepared(conn, name.c_str(), static_cast<int>(values.size()), pointers.data(),
                                          lengths.data(), formats.data(), 0);
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            why = lastLine(PQerrorMessage(conn));
            PQclear(result);
            return false;
        }
        const int count = PQntuples(result), columns = PQnfields(result);
        rows.reserve(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r) {
            SqlRow row;
            for (int c = 0; c < columns; ++c)
                row.emplace_back(PQgetvalue(result, r, c), static_cast<size_t>(PQgetlength(result, r, c)));
            rows.push_back(std::move(row));
        }
        PQclear(result);
        return true;
    }

    bool beginWrite(std::string& why) override { return execute("BEGIN", why); }
    bool lockSchema(std::string& why) override { return execute(kSchemaLock, why); }
    bool broken() const override { return !conn || PQstatus(conn) != CONNECTION_OK; }

    bool reconnect(std::string& why) override
    {
        if (!connect(why))
            return false;
        const std::map<std::string, std::string> statements = prepared;
        for (const auto& [name, sql] : statements)
            if (!prepare(name, sql, why))
                return false;
        return true;
    }

private:
    const std::string conninfo;
    PGconn* conn = nullptr;
    std::map<std::string, std::string> prepared;
};

}  // namespace

std::unique_ptr<SqlConnection> openPostgres(const std::string& conninfo, std::string& why)
{
    auto connection = std::make_unique<PostgresConnection>(conninfo);
    if (!connection->connect(why))
        return nullptr;
    return connection;
}

}  // namespace records
