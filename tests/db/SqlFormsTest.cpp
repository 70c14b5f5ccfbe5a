/*
 * Checks that the connection accepts the SQL dialect its callers use, including forms SQLite does
 * not know, such as TOP, and an array bound to one placeholder. The main test walks a table of
 * statements and compares row count, column count and one value of the first row. The other two
 * cover errors, where a missing column must be distinguishable from other failures, and names full
 * of SQL punctuation that travel as bound values. Expected values depend on the data from MakeDb,
 * except in the migration test, which builds its own old table.
 */
#include <gtest/gtest.h>

#include "DbTestUtil.h"

using namespace pv;
using pvtest::CatchVb;

namespace {

// The text ends in a space so that a where or order clause can be appended directly. It selects 11
// columns, the number expected in each case built on it.
const std::string kSelectImages =
    "Select [Images].ID, [Images].Name, SVG,[Styles].Name as Styles_Name,[Styles].ID as Styles_ID, "
    "[Themes].Name as Themes_Name,[Themes].ID as Themes_ID, Overlay, Zoom, OffsetX, OffsetY From Images "
    "join Themes on [Images].Themes_ID=[Themes].ID "
    "join Styles on [Images].Styles_ID=[Styles].ID ";

// Distinct folds images with the same style and theme into one row: the five images give four
// pairs, because two of them share Pellavine and Shapes.
const std::string kStylesThemes =
    "SELECT Distinct [Styles].Name as Styles_Name, Styles_ID, [Themes].Name as Themes_Name, Themes_ID from Images "
    "join Themes on [Images].Themes_ID=[Themes].ID "
    "join Styles on [Images].Styles_ID=[Styles].ID ";

// One statement with its bound values and the expected result. An empty field means that no value
// is checked, as in the cases that return no rows.
struct Case {
    std::string sql;
    std::vector<Variant> params;
    int rows;
    int columns; // -1: not checked
    std::string field;
    // Compared after conversion to text, so numbers are written as strings too, such as "5" for an
    // ID.
    std::string firstValue; // of field in the first row
};

class SqlForms : public pvtest::DbTest {};

// The Top cases fix where the limit takes effect. "Select Top 2 Name ... Order By Name Desc; --
// the last two" must give two rows beginning with Star, so the limit applies after sorting and
// must not end up behind the semicolon or inside the trailing comment.
TEST_F(SqlForms, EveryStatementTheProgramSendsRuns) {
    auto cnn = MakeDb();
    // An array bound to In (?) stands for all its elements: IDs 5 and 2 give two rows, and an
    // empty array gives none instead of an error. The "filled" pair shows that text comparison is
    // case-sensitive by default: the plain form finds nothing, and COLLATE NOCASE finds Star.
    const std::vector<Case> cases = {
        {"Select Top 1 ID From Images", {}, 1, 1, "ID", "1"},
        {"Select top 1 ID From Images Where Styles_ID = 1", {}, 1, 1, "ID", "1"},
        {"SELECT Distinct [Images].ID, [Images].Name as Images_Name, SVG, [Styles].Name as Styles_Name, "
         "[Themes].Name as Themes_Name from Images join Themes on [Images].Themes_ID=[Themes].ID join Styles on "
         "[Images].Styles_ID=[Styles].ID where [Styles].Name='Pellavine' and [Themes].Name='Shapes' order by [Images].Name",
         {}, 2, 5, "Images_Name", "Filled_Circle"},
        {"Select * From Resources", {}, 1, 3, "Name", "Plus"},
        {"Select * From Resources where ID=1", {}, 1, 3, "Name", "Plus"},
        {"Select Opacity from Layer Where 1=0", {}, 0, 1, "", ""},
        {"Select UseOpacity from Layer Where 1=0", {}, 0, 1, "", ""},
        {"Select Opacity from ColorFilter Where 1=0", {}, 0, 1, "", ""},
        {"Select UseGlobalOpacity from ColorFilter Where 1=0", {}, 0, 1, "", ""},
        {"Select Layers from ColorFilter Where 1=0", {}, 0, 1, "", ""},
        {"Select top 1 * From User", {}, 1, 1, "Version", "1.1.18"},
        {"Select * From Images where ID=1", {}, 1, 11, "Name", "Arrow"},
        {"Select ID From Images Where ID = ?", {Variant(5)}, 1, 1, "ID", "5"},
        {"Select * From LayerEntries Where Layer_ID=1 Order By OrdIndex", {}, 2, 4, "OrdIndex", "0"},
        {"Select * From LayerEntries Where 1=0", {}, 0, 4, "", ""},
        {kSelectImages + "where Styles_ID = 2 And Themes_ID = 20 order by [Images].Name", {}, 2, 11, "Name", "Filled_Circle"},
        {kSelectImages + "where [Images].ID In (?, ?) order by [Images].Name", {Variant(3), Variant(1)}, 2, 11, "Name", "Arrow"},
        {kSelectImages + "where [Images].ID In (?) order by [Images].Name", {Variant(VariantArray{Variant(5), Variant(2)})}, 2, 11, "Name", "Filled_Circle"},
        {kSelectImages + "where [Images].ID In (?) order by [Images].Name", {Variant(VariantArray{})}, 0, 11, "", ""},
        {kSelectImages + "where Images.Overlay = -1 And [Styles].Name = ? order by [Images].Name", {Variant("filled")}, 0, 11, "", ""},
        {kSelectImages + "where Images.Overlay = -1 And [Styles].Name = ?1 COLLATE NOCASE order by [Images].Name", {Variant("filled")}, 1, 11, "Name", "Star"},
        {kSelectImages + "where [Images].ID = ?", {Variant(4)}, 1, 11, "Styles_Name", "Design Elements"},
        {kSelectImages + "order by Styles_Name, Themes_Name", {}, 5, 11, "Styles_Name", "Design Elements"},
        {kStylesThemes + "order by Styles_Name, Themes_Name", {}, 4, 4, "Styles_Name", "Design Elements"},
        {kStylesThemes + "where [Styles].Name<>'Pellavine' order by Styles_Name, Themes_Name", {}, 3, 4, "Themes_ID", "21"},
        {"Select * From Texts where Language_ID = 2", {}, 2, 4, "Name", "Ok"},
        {"Select * From Config", {}, 1, 1, "Settings", "{}"},
        {"Select * From Layer Order By Name", {}, 1, 6, "Name", "First"},
        {"Select * From Layer where ID = 1", {}, 1, 6, "Description", "a template"},
        {"Select * From Layer Where Name = ? COLLATE NOCASE", {Variant("fIRST")}, 1, 6, "ID", "1"},
        {"Select * From  Templates Where TemplateTypes_ID = ? And Name = ? COLLATE NOCASE", {Variant(1), Variant("x")}, 0, 6, "", ""},
        {"Select * From Language", {}, 2, 2, "Language", "Deutsch"},
        {"Select * From TmpImageBlobs", {}, 0, 1, "", ""},
        {"SELECT  Styles.ID,  Styles.Name, COUNT(Images.Name) AS Count_total FROM Styles LEFT OUTER JOIN Images ON "
         "( Styles.ID = Images.Styles_ID )where Styles.Name <> 'Pellavine' GROUP BY Styles.ID, Styles.Name order by Styles.Name",
         {}, 3, 3, "Name", "Design Elements"},
        {"SELECT  Styles.ID,  Styles.Name, COUNT(Images.Name) AS Count_total FROM Styles LEFT OUTER JOIN Images ON "
         "( Styles.ID = Images.Styles_ID ) GROUP BY Styles.ID, Styles.Name order by Styles.Name",
         {}, 4, 3, "Count_total", "1"},
        {"SELECT Themes.ID, Themes.Name, COUNT(Images.Name) AS Count_total FROM Themes LEFT OUTER JOIN Images ON "
         "( Themes.ID = Images.Themes_ID ) GROUP BY Themes.ID, Themes.Name order by Themes.Name",
         {}, 3, 3, "Count_total", "2"},
        {"Select * from Images where 1=0", {}, 0, 11, "", ""},
        {"Select * from Styles where 1=0", {}, 0, 2, "", ""},
        {"Select * from Themes where 1=0", {}, 0, 2, "", ""},
        {"Select top 1 * from Images where 1=0", {}, 0, 11, "", ""},
        {"Select * From Styles Where Name = ?", {Variant("Outline")}, 1, 2, "ID", "1"},
        {"Select Top 2 Name From Images Order By Name Desc; -- the last two", {}, 2, 1, "Name", "Star"},
        {"select distinct top 1 Styles_ID from Images order by Styles_ID desc -- last style", {}, 1, 1, "Styles_ID", "4"},
        {"Select Color From ColorPalette Order By (Color / 256 & 255) Desc,(Color & 255) Desc, (Color / 65536 & 255) Desc", {}, 0, 1, "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.sql);
        std::shared_ptr<cRecordset> rs;
        // The exception is caught per statement, so one that fails is recorded and the remaining
        // cases still run. The recordset is null then, which is why the loop continues at once.
        try {
            rs = cnn->Query(c.sql, c.params);
        } catch (const VbError& e) {
            ADD_FAILURE() << e.Description();
            continue;
        }
        EXPECT_EQ(rs->RecordCount(), c.rows);
        if (c.columns >= 0) {
            EXPECT_EQ(rs->FieldCount(), c.columns);
        }
        // The value is read only where a row is expected, since an empty result has no current
        // row.
        if (!c.field.empty() && c.rows > 0) {
            EXPECT_EQ(rs->Fields(c.field).Value().ToString(), c.firstValue);
        }
    }
    // The first statement removes both entries of layer 1, the only ones there. The second deletes
    // from a table that is already empty, and that counts as success too.
    for (const char* sql : {"Delete From LayerEntries Where Layer_ID=1", "Delete From TmpImageBlobs"})
        EXPECT_TRUE(cnn->ExecuteSql(sql)) << sql << ": " << cnn->LastError();
    EXPECT_EQ(cnn->Query("Select * From LayerEntries")->RecordCount(), 0);
}

TEST_F(SqlForms, MigrationDecidesOnTheMissingColumnNumber) {
    auto cnn = pv::SqliteConnection::Create();
    ASSERT_TRUE(cnn->CreateNewDB((dir / "old.db").string()));
    // An older table without Opacity, holding one row so that the default of the added column can
    // be seen later.
    ASSERT_TRUE(cnn->ExecuteSql("CREATE TABLE Layer (ID INTEGER PRIMARY KEY, Name TEXT); INSERT INTO Layer (Name) VALUES ('old')"));
    // The condition keeps the probe from returning rows, but SQLite resolves column names when it
    // prepares the statement. A missing column therefore fails even though no row would be read.
    auto e = CatchVb([&] { cnn->Query("Select Opacity from Layer Where 1=0"); });
    EXPECT_EQ(e.Number(), vberr::MissingColumn) << e.Description();
    EXPECT_NE(e.Description().find("no such column"), std::string::npos);
    EXPECT_TRUE(cnn->ExecuteSql("ALTER TABLE Layer ADD COLUMN Opacity Integer Default 100"));
    EXPECT_EQ(cnn->Query("Select Opacity from Layer Where 1=0")->FieldCount(), 1);
    // The row that existed before the column was added reads as the declared default, 100.
    EXPECT_EQ(cnn->Query("Select Opacity from Layer")->Fields("Opacity").Value(), Variant(100));

    // Other failures carry SQLite's message and another number; ExecuteSql reports them as False.
    auto other = CatchVb([&] { cnn->Query("Select * From Images"); });
    // A missing table must not look like a missing column, or a migration that decides by this
    // number would try to add a column to a table that is not there.
    EXPECT_NE(other.Number(), vberr::MissingColumn);
    EXPECT_EQ(other.Description(), "no such table: Images");
    // Running the same change twice fails on the second run, and the reason is found in LastError.
    EXPECT_FALSE(cnn->ExecuteSql("ALTER TABLE Layer ADD COLUMN Opacity Integer Default 100"));
    EXPECT_NE(cnn->LastError().find("duplicate column"), std::string::npos);
    EXPECT_FALSE(cnn->ExecuteSql("Delete From Nowhere"));
    // Query takes a single statement. The row counted afterwards shows that the Delete behind the
    // semicolon did not run.
    EXPECT_EQ(CatchVb([&] { cnn->Query("Select Name From Layer; Delete From Layer"); }).Number(), vberr::InvalidCall);
    EXPECT_EQ(cnn->Query("Select * From Layer")->RecordCount(), 1);
}

TEST_F(SqlForms, NamesWithQuotesPassThroughBoundValues) {
    auto cnn = MakeDb();
    // Contains the characters that would end or alter a literal if the name were pasted into the
    // statement: both kinds of quotes, brackets, a comment mark and a semicolon.
    const std::string name = "O'Brien's \"quoted\" [x] -- ; Drop";
    ASSERT_TRUE(cnn->ExecuteSql("Insert Into Styles (Name) Values (?)", {Variant(name)})) << cnn->LastError();
    // The same name also goes through AddNew and SaveChanges, so the inserts a recordset produces
    // are covered as well as hand-written ones.
    auto rs = cnn->Query("Select * From Themes Where 1=0");
    rs->AddNew();
    rs->Fields("Name").Value(name);
    rs->SaveChanges();
    // The search value differs from the stored name in case alone. NOCASE matches it, and the
    // result is the name as it was stored.
    EXPECT_EQ(cnn->Query("Select Name From Styles Where Name = ? COLLATE NOCASE", {Variant("o'brien's \"QUOTED\" [x] -- ; drop")})
                  ->Fields(0).Value().ToString(),
              name);
    EXPECT_EQ(cnn->Query("Select Name From Themes Where Name = ?", {Variant(name)})->RecordCount(), 1);
    // Four supplied styles and the one inserted make five, so the text after the semicolon in the
    // name did no damage.
    EXPECT_EQ(cnn->Query("Select * From Styles")->RecordCount(), 5);
    // A wrong number of values is refused rather than bound as Null.
    EXPECT_EQ(CatchVb([&] { cnn->Query("Select * From Styles Where Name = ?"); }).Number(), vberr::InvalidCall);
}

} // namespace
