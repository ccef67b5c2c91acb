// SPDX-License-Identifier: GPL-3.0-or-later
// A connection string's password never printed: masked in every form libpq
// reads, and everything else of the string kept.
#include <gtest/gtest.h>

#include "race/records/conninfo.h"

TEST(Conninfo, ThePasswordIsMaskedInEveryFormAndTheRestKept)
{
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://ann:s3cret@db.example.org:5433/boards", "postgresql://ann:***@db.example.org:5433/boards"},
        {"postgres://ann:p@ss@db/boards", "postgres://ann:***@ss@db/boards"},
        {"postgresql://ann:a/b@db/boards", "postgresql://ann:a/b@db/boards"},  // libpq reads no password there either
        {"postgresql://ann@db/boards?password=s3cret&sslmode=require",
         "postgresql://ann@db/boards?password=***&sslmode=require"},
        {"postgresql://ann:x@db/boards?sslmode=require&password=s3cret",
         "postgresql://ann:***@db/boards?sslmode=require&password=***"},
        {"postgresql:///boards?host=/tmp/pg", "postgresql:///boards?host=/tmp/pg"},
        {"postgresql://db", "postgresql://db"},
        {"host=db password=s3cret dbname=boards", "host=db password=*** dbname=boards"},
        {"host=db password = 'a \\' s3cret' dbname=boards", "host=db password = *** dbname=boards"},
        {"dbname=boards", "dbname=boards"},
    };
    for (const auto& [given, shown] : cases) {
        EXPECT_EQ(records::maskedConninfo(given), shown) << given;
        EXPECT_EQ(records::maskedConninfo(given).find("s3cret"), std::string::npos) << given;
    }
    EXPECT_TRUE(records::isPostgresUrl("postgresql://x"));
    EXPECT_TRUE(records::isPostgresUrl("postgres://x"));
    EXPECT_FALSE(records::isPostgresUrl("sqlite://x"));
    EXPECT_FALSE(records::isPostgresUrl("host=db"));
}
