/*
 * Checks how a main database from an older release gets its newer columns and version number, and
 * that the creation scripts produce the expected tables. The migration tests start from a new
 * database, put its tables or version back to an earlier state, run UpdateDB and then compare
 * columns, version and reported errors. A database is current here when it has the five migrated
 * columns and version 1.1.19.
 */
#include "DataTestUtil.h"

#include "data/modUpdateDB.h"

using namespace pv;
using pvtest::DataTest;

namespace {

class UpdateDBTest : public DataTest {
  protected:
    // The two tables as releases before the migrated columns had them, with one old row each.
    void MakeOld(const std::string& version) {
        Exec(
            "DROP TABLE Layer; DROP TABLE ColorFilter;"
            "CREATE TABLE Layer (ID INTEGER PRIMARY KEY, Name TEXT, Description TEXT, Thumbnail BLOB);"
            "CREATE TABLE ColorFilter (ID INTEGER PRIMARY KEY, Name TEXT, Description TEXT, ColorFilter "
            "INTEGER,"
            " OldColors TEXT, NewColors TEXT, Gradient TEXT, R REAL, G REAL, B REAL, H REAL, S REAL, L REAL);"
            "INSERT INTO Layer (Name) VALUES ('old');"
            "INSERT INTO ColorFilter (Name) VALUES ('old');");
        Exec("UPDATE User SET Version = '" + version + "'");
    }
    // The condition 1=0 yields no rows, so the outcome depends on whether SQLite accepts the
    // column name. Any VbError counts as absent, including one for a missing table.
    bool HasColumn(const std::string& table, const std::string& column) {
        try {
            ctx->Cnn->Query("Select " + column + " From " + table + " Where 1=0");
            return true;
        } catch (const VbError&) {
            return false;
        }
    }
    // Adds up the bools, so 0 means an untouched old database, 5 a complete one, and anything
    // between a partial migration.
    int MigratedColumns() {
        return HasColumn("Layer", "Opacity") + HasColumn("Layer", "UseOpacity") +
               HasColumn("ColorFilter", "Opacity") + HasColumn("ColorFilter", "UseGlobalOpacity") +
               HasColumn("ColorFilter", "Layers");
    }
    std::string Version() { return Scalar("Select Version From User").ToString(); }
    // Lists the columns in table order, which also works on an empty table because the names come
    // from the query and not from rows.
    static std::string Columns(SqliteConnection& c, const std::string& table) {
        auto rs = c.Query("Select * From " + table + " Where 1=0");
        std::string names;
        for (int i = 0; i < rs->FieldCount(); ++i)
            names += rs->FieldName(i) + ",";
        return names;
    }
};

TEST(VersionCompare, NumbersNotText) {
    // As text, 1.1.9 would sort after 1.1.19; as numbers, 9 is below 19. A missing part counts as
    // 0, so 1.1 equals 1.1.0, and an empty or non-numeric version sorts before 1.1.19.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {{"1.1.9", "1.1.19", -1}, {"1.1.2", "1.1.19", -1},  {"1.1.19", "1.1.19", 0},
                 {"1.2.0", "1.1.19", 1},  {"1.1.18", "1.1.19", -1}, {"2", "1.1.19", 1},
                 {"1.1", "1.1.0", 0},     {"", "1.1.19", -1},       {"x.y", "1.1.19", -1}};
    for (const auto& c : cases) {
        int r = modUpdateDB::CompareVersions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign matters.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(UpdateDBTest, FreshDatabaseIsCurrent) {
    EXPECT_EQ(Version(), "1.1.19");
    EXPECT_EQ(MigratedColumns(), 5);
    EXPECT_TRUE(modUpdateDB::UpdateDB());
    EXPECT_TRUE(ctx->boxes.empty());
}

TEST_F(UpdateDBTest, OldDatabaseGetsColumnsAndVersionOnce) {
    // The second version is the one a text comparison would take for newer. MakeOld drops the
    // tables migrated in the first pass, so both passes start alike.
    for (const char* old : {"1.1.18", "1.1.9"}) {
        SCOPED_TRACE(old);
        MakeOld(old);
        ASSERT_EQ(MigratedColumns(), 0);
        EXPECT_TRUE(modUpdateDB::UpdateDB());
        EXPECT_EQ(MigratedColumns(), 5);
        EXPECT_EQ(Version(), "1.1.19");
        // Rows saved before the migration take the column defaults.
        EXPECT_EQ(Scalar("Select Opacity From Layer").ToInt(), 100);
        EXPECT_EQ(Scalar("Select UseOpacity From Layer").ToInt(), 0);
        EXPECT_EQ(
            Scalar("Select Opacity || ',' || UseGlobalOpacity || ',' || Layers From ColorFilter").ToString(),
            "100,0,0");

        // The same columns in the same order as a new database.
        auto fresh = SqliteConnection::Create();
        // The old version in the name gives each pass a new file of its own.
        schema::CreateMainDatabase(*fresh, (dir / (std::string("fresh") + old)).string());
        for (const char* t : {"Layer", "ColorFilter"})
            EXPECT_EQ(Columns(*ctx->Cnn, t), Columns(*fresh, t));

        // A second start changes nothing.
        Reopen();
        // The stored SQL of all tables in one string: a column added a second time would change
        // it.
        const std::string schemaBefore =
            Scalar("Select group_concat(sql, ';') From sqlite_master").ToString();
        EXPECT_TRUE(modUpdateDB::UpdateDB());
        EXPECT_EQ(Scalar("Select group_concat(sql, ';') From sqlite_master").ToString(), schemaBefore);
        EXPECT_TRUE(ctx->boxes.empty());
    }
}

TEST_F(UpdateDBTest, OlderVersionWithAllColumnsKeepsItsVersion) {
    // The tables already have all the columns, so there is nothing to add, and the version is not
    // raised on its own.
    Exec("UPDATE User SET Version = '1.0.5'");
    EXPECT_TRUE(modUpdateDB::UpdateDB());
    EXPECT_EQ(Version(), "1.0.5");
}

TEST_F(UpdateDBTest, FailingAlterKeepsEarlierColumnsAndReports) {
    MakeOld("1.1.18");
    // A view in place of ColorFilter: its probes fail as missing columns, and a view takes no column.
    Exec("DROP TABLE ColorFilter; CREATE VIEW ColorFilter AS SELECT ID, Name FROM Layer;");
    EXPECT_FALSE(modUpdateDB::UpdateDB());
    ASSERT_EQ(ctx->boxes.size(), 1u);
    EXPECT_EQ(ctx->boxes[0].rfind("Error UpdateDB: ", 0), 0u) << ctx->boxes[0];
    // The Layer columns added before the failure stay, while the version remains the old one, so
    // the database is not marked as current.
    EXPECT_TRUE(HasColumn("Layer", "Opacity"));
    EXPECT_TRUE(HasColumn("Layer", "UseOpacity"));
    EXPECT_EQ(Version(), "1.1.18");
}

TEST_F(UpdateDBTest, UnreadableVersionIsReportedAndChangesNothing) {
    MakeOld("1.1.18");
    // Without a row in User there is no version to read, and the migration stops before it touches
    // any table.
    Exec("DELETE FROM User");
    EXPECT_FALSE(modUpdateDB::UpdateDB());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("modUpdateDB:UpdateDB|", 0), 0u) << errors[0];
    EXPECT_EQ(MigratedColumns(), 0);
}

TEST_F(UpdateDBTest, ResourcesScriptMakesItsTables) {
    auto res = SqliteConnection::Create();
    schema::CreateResourcesDatabase(*res, (dir / "Resources.db").string());
    EXPECT_TRUE(
        res->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, 'Ok', 'OK', '')"));
    EXPECT_TRUE(res->ExecuteSql("Insert Into Resources (Name, SVG) Values ('Save', x'3c73')"));
    // The ID belongs to the latest insert on this connection, here the first row of Resources.
    EXPECT_EQ(res->LastInsertID(), 1);
    // A second creation on an existing file is refused.
    auto again = SqliteConnection::Create();
    EXPECT_THROW(schema::CreateResourcesDatabase(*again, (dir / "Resources.db").string()), VbError);
}

} // namespace
