/*
 * Supplies database tests with a private folder, a filled fixture database and helpers that read
 * or write a whole file. MakeDb places its file in the folder that SetUp creates, so it can only
 * be called once SetUp has run.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/core/VbError.h"
#include "tests/support/VbErrors.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"

namespace pvtest {

inline std::string ReadText(const std::filesystem::path& p) {
    // Streaming to the end needs no file size, so /proc/self/maps reads as well. A file that
    // cannot be opened gives an empty string.
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// A temporary folder per test, removed afterwards.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("pv_db_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid()));
        // Clears what an aborted run with the same process id may have left.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A new database with the fixture schema and rows.
    std::shared_ptr<pv::SqliteConnection> MakeDb(const std::string& name = "main.db", const std::string& password = "") {
        auto c = pv::SqliteConnection::Create();
        EXPECT_TRUE(c->CreateNewDB((dir / name).string(), password)) << c->LastError();
        // Comes before BEGIN because SQLite does not change this setting inside a transaction.
        EXPECT_TRUE(c->ExecuteSql("PRAGMA synchronous=OFF"));
        EXPECT_TRUE(c->ExecuteSql("BEGIN;" + ReadText(std::filesystem::path(PV_FIXTURES) / "db" / "schema.sql") + ";COMMIT;"))
            << c->LastError();
        return c;
    }

    std::filesystem::path dir;
};

} // namespace pvtest
