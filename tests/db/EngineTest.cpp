// The database engine the build compiles: its version, the files of the earlier engine, and what a
// confined connection (the page host's) may and may not do.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "DbTestUtil.h"

using namespace pv;
using pvtest::ReadText;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DbEngine : public pvtest::DbTest {
protected:
    // A copy of a fixture written by the build on the earlier engine.
    std::string Fixture(const std::string& name) {
        fs::copy_file(fs::path(PV_FIXTURES) / "db" / "engine3" / name, dir / name);
        return (dir / name).string();
    }
    // Whether a raw handle opens the file with the engine's own default settings or with SQLCipher 3's.
    static bool OpensWith(const std::string& path, const std::string& password, bool earlierSettings) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        int rc = sqlite3_key(db, password.data(), static_cast<int>(password.size()));
        if (rc == SQLITE_OK && earlierSettings) rc = sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        return rc == SQLITE_OK;
    }
};

TEST_F(DbEngine, IsTheCurrentSqlCipherAndTheOnlySqliteInTheProcess) {
    auto c = SqliteConnection::Create();
    ASSERT_TRUE(c->CreateNewDB(":memory:"));
    std::string version = c->Query("select sqlite_version()")->ValueMatrix(0, 0).ToString();
    EXPECT_GE(version, "3.51.3");
    EXPECT_EQ(c->Query("PRAGMA cipher_version")->ValueMatrix(0, 0).ToString().substr(0, 2), "4.");
    std::string maps = ReadText("/proc/self/maps");
    EXPECT_EQ(maps.find("libsqlcipher"), std::string::npos);
    EXPECT_EQ(maps.find("libsqlite3"), std::string::npos);
}

// Files written by the build on SQLCipher 3.4.1 open unchanged, and what is written into them now still
// has the earlier format (an earlier installation reads an exchanged icon database file).
TEST_F(DbEngine, FilesOfTheEarlierEngineReadUnchangedAndKeepTheirFormat) {
    struct Case {
        const char* file;
        const char* password;
        std::vector<std::pair<const char*, const char*>> queries; // SQL, the value it gives
    } cases[] = {
        {"main.db", "fixture-main-password-0123456789",
         {{"Select Name || '|' || Styles_ID || '|' || Themes_ID || '|' || Zoom || '|' || length(SVG) From Images Where ID = 1",
           "Fixture_Circle|2|20|90.5|118"},
          {"Select count(*) From sqlite_master Where type = 'table'", "13"},
          {"Select count(*) From Config Where Settings Like '%IconDatabasePassword%'", "1"}}},
        {"icons.db", "Tw7kRb4mWq9sLe2hXv",
         {{"Select group_concat(Name, ',') From (Select Name From Styles Order By ID)", "Pellavine,Fixture Style"},
          {"Select Synonyms From Images Where Name = 'Fixture_Circle'", "round ball"}}},
        {"resources.db", "", {{"Select Text || '|' || Tooltip From Texts Where Name = 'Fixture'", "Fixture text|Its tooltip"}}},
    };
    for (auto& k : cases) {
        std::string path = Fixture(k.file);
        std::string before = ReadText(path);
        auto c = SqliteConnection::Create();
        ASSERT_TRUE(c->OpenDB(path, k.password)) << k.file << ": " << c->LastError();
        for (auto& [sql, expected] : k.queries) EXPECT_EQ(c->Query(sql)->ValueMatrix(0, 0).ToString(), expected) << k.file << ": " << sql;
        c->CloseDB();
        EXPECT_EQ(ReadText(path), before) << k.file << " was changed by reading it";
    }
    // A row written now, and a new file made now: both keep SQLCipher 3's format.
    auto c = SqliteConnection::Create();
    ASSERT_TRUE(c->OpenDB((dir / "icons.db").string(), "Tw7kRb4mWq9sLe2hXv"));
    ASSERT_TRUE(c->ExecuteSql("Insert Into Styles(Name) Values('Written now')")) << c->LastError();
    c->CloseDB();
    EXPECT_TRUE(OpensWith((dir / "icons.db").string(), "Tw7kRb4mWq9sLe2hXv", true));
    ASSERT_TRUE(c->CreateNewDB((dir / "new.db").string(), "Tw7kRb4mWq9sLe2hXv"));
    c->CloseDB();
    EXPECT_TRUE(OpensWith((dir / "new.db").string(), "Tw7kRb4mWq9sLe2hXv", true));
    EXPECT_FALSE(OpensWith((dir / "new.db").string(), "Tw7kRb4mWq9sLe2hXv", false)) << "a new file took the engine's newer format";
    // A backup is a file of the same format, with the same password.
    ASSERT_TRUE(c->OpenDB((dir / "main.db").string(), "fixture-main-password-0123456789"));
    c->BackupTo((dir / "backup.db").string());
    EXPECT_TRUE(OpensWith((dir / "backup.db").string(), "fixture-main-password-0123456789", true));
}

TEST_F(DbEngine, ConfinedConnectionsRunOnlyAllowedFunctionsAndPragmas) {
    auto c = MakeDb();
    c->Confine();
    ASSERT_TRUE(c->ExecuteSql("CREATE TABLE T(a, b); INSERT INTO T VALUES(1, 'x'), (2, 'y')"));
    for (const char* sql : {"SELECT rtreenode(2, x'00000400')", "SELECT fts3_tokenizer('simple')",
                            "SELECT sqlite_compileoption_get(0)", "SELECT sqlite_source_id()", "SELECT json('{}')",
                            "SELECT load_extension('libc.so.6')", "PRAGMA database_list", "SELECT * FROM pragma_database_list",
                            "SELECT file FROM pragma_database_list()", "PRAGMA compile_options", "PRAGMA function_list",
                            "PRAGMA cipher_settings", "CREATE VIRTUAL TABLE R USING rtree(id, a, b)",
                            "UPDATE sqlite_master SET sql = 'x'", "PRAGMA user_version = 3"}) {
        bool ran = true;
        try {
            c->Query(sql);
        } catch (const VbError&) {
            ran = false;
        }
        EXPECT_FALSE(ran) << sql;
    }
    // One value cannot take the memory of the machine.
    for (const char* sql : {"SELECT length(printf('%.*c', 500000000, 'x'))", "SELECT length(zeroblob(40000000))",
                            "SELECT length(replace(zeroblob(20000000), x'00', 'abc'))"}) {
        try {
            Variant length = c->Query(sql)->ValueMatrix(0, 0); // Null: the value was refused
            if (!length.IsNull()) EXPECT_LE(length.ToLong(), 32 << 20) << sql;
        } catch (const VbError& e) {
            EXPECT_NE(e.Description().find("too big"), std::string::npos) << sql << ": " << e.Description();
        }
    }

    struct Allowed {
        const char* sql;
        const char* expected;
    } allowed[] = {
        {"SELECT sqlite_version() >= '3.51'", "1"},
        {"SELECT group_concat(upper(b), '-') FROM T", "X-Y"},
        {"SELECT count(*) + sum(a) + total(a) FROM T", "8"},
        {"SELECT printf('%05d', max(a)) FROM T", "00002"},
        {"SELECT date('2024-02-29', '+1 day')", "2024-03-01"},
        {"SELECT group_concat(r) FROM (SELECT row_number() OVER (ORDER BY a DESC) AS r FROM T)", "1,2"},
        {"SELECT coalesce(NULL, substr('abc', 2), 'z') || length(hex(randomblob(4)))", "bc8"},
        {"SELECT name FROM pragma_table_info('T') WHERE cid = 1", "b"},
        {"PRAGMA user_version", "0"},
    };
    for (auto& a : allowed) EXPECT_EQ(c->Query(a.sql)->ValueMatrix(0, 0).ToString(), a.expected) << a.sql;
    EXPECT_TRUE(c->ExecuteSql("ALTER TABLE T RENAME COLUMN b TO c; ALTER TABLE T ADD COLUMN d DEFAULT 0")) << c->LastError();
    EXPECT_EQ(c->Query("SELECT group_concat(name) FROM pragma_table_info('T')")->ValueMatrix(0, 0).ToString(), "a,c,d");
}

// A statement that never ends is stopped at its time limit, lets go of the file, and the connection
// serves the next one; stopping the process ends it at once.
TEST_F(DbEngine, ConfinedStatementsEndAtTheirTimeLimit) {
    MakeDb()->CloseDB();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto c = SqliteConnection::Create();
    ASSERT_TRUE(c->OpenDB((dir / "main.db").string()));
    ConfinedLimits limits;
    limits.statementTime = 300ms;
    limits.stop = stop;
    c->Confine(limits);
    const char* forever = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n";
    // The statement never ends on its own: the limit named in the error ends it.
    try {
        c->Query(forever);
        ADD_FAILURE() << "the statement ended by itself";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), dberr::TimedOut);
        EXPECT_NE(e.Description().find("300 ms"), std::string::npos) << e.Description();
    }
    EXPECT_FALSE(c->ExecuteSql(std::string("BEGIN; INSERT INTO Styles(Name) VALUES('lost'); ") + forever));
    EXPECT_FALSE(c->InTransaction());
    auto writer = SqliteConnection::Create();
    ASSERT_TRUE(writer->OpenDB((dir / "main.db").string()));
    EXPECT_TRUE(writer->ExecuteSql("INSERT INTO Styles(Name) VALUES('kept')")) << writer->LastError();
    EXPECT_EQ(c->Query("SELECT count(*) FROM Styles WHERE Name IN ('lost', 'kept')")->ValueMatrix(0, 0).ToInt(), 1);

    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms); // the statement is running by then; the test holds either way
        *stop = true;
    });
    limits.statementTime = std::chrono::milliseconds(0);
    c->Confine(limits);
    EXPECT_FALSE(c->ExecuteSql(forever));
    stopper.join();
}

// A transaction begun by a text whose commit is refused (the file is busy) is rolled back: the next
// write is not swallowed by it and lost when the connection closes.
TEST_F(DbEngine, ARefusedCommitOfAStatementTextLeavesNoTransactionOpen) {
    MakeDb()->CloseDB();
    const std::string path = (dir / "main.db").string();
    auto c = SqliteConnection::Create();
    ASSERT_TRUE(c->OpenDB(path));
    sqlite3* reader = nullptr;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT * FROM Styles", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW); // holds the file's read lock
    EXPECT_FALSE(c->ExecuteSql("BEGIN; INSERT INTO Styles(Name) VALUES('refused'); COMMIT"));
    EXPECT_FALSE(c->InTransaction());
    sqlite3_finalize(st);
    sqlite3_close_v2(reader);
    EXPECT_TRUE(c->ExecuteSql("INSERT INTO Styles(Name) VALUES('saved')")) << c->LastError();
    c->CloseDB();
    ASSERT_TRUE(c->OpenDB(path));
    EXPECT_EQ(c->Query("SELECT group_concat(Name) FROM Styles WHERE Name IN ('refused', 'saved')")->ValueMatrix(0, 0).ToString(), "saved");
}

} // namespace
