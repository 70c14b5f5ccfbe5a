/*
 * Runs recordsets against SQLite databases: moving through rows, searching, editing, saving, and
 * carrying rows or pending edits as bytes. A typical test queries, edits the rows in memory, calls
 * SaveChanges and then queries again, because a fresh query shows what reached the database.
 * Errors are usually compared by number, so those numbers are part of the tested behaviour.
 * Content and ContentChangesOnly move rows into recordsets that have no connection, and the last
 * test calls members by name. Expected counts and IDs rest on the rows MakeDb supplies, so
 * changing that data changes the numbers here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "DbTestUtil.h"

using namespace pv;
using pvtest::CatchVb;

namespace {

class Recordset : public pvtest::DbTest {};

TEST_F(Recordset, NavigatesAndReadsTypedValues) {
    auto cnn = MakeDb();
    ASSERT_TRUE(cnn->ExecuteSql("Update Images Set Zoom = 62.5, Synonyms = NULL Where ID = 2"));
    auto rs = cnn->Query("Select ID, Name, SVG, Zoom, Synonyms From Images Order By ID");
    ASSERT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_FALSE(rs->Bof());
    // Stepping back from row 1 puts the cursor before the first row. No row is current there, so
    // reading a value raises until MoveFirst sets the cursor on a row again.
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(CatchVb([&] { rs->Fields("ID").Value(); }).Number(), dberr::NoCurrentRow);
    rs->MoveFirst();
    rs->MoveNext();
    EXPECT_EQ(rs->RowPosition(), 2);
    // Field names are matched without regard to case, so id and ZOOM reach their columns. A
    // numeric index counts from 0, which makes Fields(0) the ID column.
    EXPECT_EQ(rs->Fields("id").Value().Type(), VarType::Long);
    EXPECT_EQ(rs->Fields(0).Value(), Variant(2));
    EXPECT_EQ(rs->Fields("ZOOM").Value().Type(), VarType::Double);
    EXPECT_EQ(rs->Fields("Zoom").Value().ToDouble(), 62.5);
    EXPECT_EQ(rs->Fields("SVG").Value().AsBytes(), (Bytes{'<', 's', 'v', 'g', '/', '>'}));
    EXPECT_TRUE(rs->Fields("Synonyms").Value().IsNull());
    // A Null can be read as a Variant without trouble; it is the conversion to a string that
    // raises.
    EXPECT_EQ(CatchVb([&] { (void)rs->Fields("Synonyms").Value().ToString(); }).Number(), vberr::InvalidNull);
    EXPECT_EQ(CatchVb([&] { rs->Fields("Nope"); }).Number(), vberr::Subscript);
    // The query selects five columns, so valid indexes run from 0 to 4 and 5 is the first one out
    // of range.
    EXPECT_EQ(CatchVb([&] { rs->Fields(5); }).Number(), vberr::Subscript);
    EXPECT_EQ(rs->FieldName(1), "Name");
    // ValueMatrix counts rows from 0 and does not go by the cursor: row 4 is the fifth record
    // although the cursor is on the second. AbsolutePosition counts from 1.
    EXPECT_EQ(rs->ValueMatrix(4, 1).ToString(), "Star");
    EXPECT_EQ(CatchVb([&] { rs->ValueMatrix(5, 0); }).Number(), vberr::Subscript);

    int seen = 0;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) ++seen;
    EXPECT_EQ(seen, 5);
    // Running off the end leaves the position one past the count, 5 + 1 = 6. Setting a position
    // brings the cursor back from there without a MoveFirst.
    EXPECT_EQ(rs->AbsolutePosition(), 6);
    rs->AbsolutePosition(3);
    EXPECT_EQ(rs->Fields("Name").Value().ToString(), "Filled_Rectangle");

    // A result without rows is at both ends at once, yet it still knows its columns: index 10
    // names the eleventh column of Images.
    auto empty = cnn->Query("Select * From Images Where 1=0");
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->Bof());
    EXPECT_EQ(empty->FieldName(10), "Synonyms");
}

TEST_F(Recordset, FindsWithTheSimpleCriteria) {
    auto cnn = MakeDb();
    auto texts = cnn->Query("Select * From Texts where Language_ID = 2");
    EXPECT_TRUE(texts->FindFirst("Name = Yes"));
    EXPECT_EQ(texts->Fields("Text").Value().ToString(), "Yes");
    // Text is compared without regard to case, and the value needs no quotes.
    EXPECT_TRUE(texts->FindFirst("Name = ok"));
    EXPECT_EQ(texts->Fields("Tooltip").Value().ToString(), "Confirm");
    // A failed search does not stay on the row found before. It leaves the cursor at Eof, so a
    // caller must look at the result before reading fields.
    EXPECT_FALSE(texts->FindFirst("Name = Missing"));
    EXPECT_TRUE(texts->Eof());

    auto pairs = cnn->Query("Select Styles_ID, Themes_ID From Images Order By ID");
    EXPECT_TRUE(pairs->FindFirst("Styles_ID=2"));
    EXPECT_EQ(pairs->AbsolutePosition(), 2);
    // FindNext starts after the current row. Styles_ID is 2 in rows 2 and 3, so the search goes
    // from 2 to 3 and the call after that finds nothing.
    EXPECT_TRUE(pairs->FindNext("Styles_ID=2"));
    EXPECT_EQ(pairs->AbsolutePosition(), 3);
    EXPECT_FALSE(pairs->FindNext("Styles_ID=2"));
    // This search starts from the top wherever the cursor was left: it finds row 1 even after the
    // FindNext that ran out of rows.
    EXPECT_TRUE(pairs->FindFirstMatch("Themes_ID = 19"));
    EXPECT_EQ(pairs->AbsolutePosition(), 1);

    auto styles = cnn->Query("Select * From Styles");
    EXPECT_TRUE(styles->FindFirst("ID = 2"));
    EXPECT_EQ(styles->Fields("Name").Value().ToString(), "Pellavine");
    // A field name may stand in brackets and a value in single quotes, here a value with a space
    // in it.
    EXPECT_TRUE(styles->FindFirst("[Name] = 'Design Elements'"));
    EXPECT_EQ(CatchVb([&] { styles->FindFirst("Nope = 1"); }).Number(), vberr::Subscript);
    // The column exists, so this error is about the operator. An unsupported comparison raises
    // instead of passing for a search without a match.
    EXPECT_EQ(CatchVb([&] { styles->FindFirst("ID > 1"); }).Number(), vberr::InvalidCall);
}

TEST_F(Recordset, AppendedRowsGetTheirIdsAndFailuresStoreNothing) {
    auto cnn = MakeDb();
    // The false condition fetches no rows but still delivers the columns and the base table, which
    // is all that appending needs.
    auto rs = cnn->Query("Select * From Images Where 1=0");
    ASSERT_TRUE(rs->Updatable());
    rs->AddNew();
    rs->Fields("Name").Value("New");
    rs->Fields("Styles_ID").Value(1);
    rs->SaveChanges();
    // SaveChanges puts the key the database assigned into the row in memory, and the cursor still
    // stands on that row. The IDs supplied by MakeDb end at 5, so a new one must be higher.
    int64_t id = rs->Fields("ID").Value().ToLong();
    EXPECT_GT(id, 5);
    auto back = cnn->Query("Select * From Images Where ID = ?", {Variant(static_cast<long long>(id))});
    ASSERT_EQ(back->RecordCount(), 1);
    EXPECT_EQ(back->Fields("Zoom").Value().ToDouble(), 100.0); // unassigned columns take their defaults
    EXPECT_EQ(back->Fields("Custom").Value(), Variant(0));

    // Several rows can be pending at once: the second AddNew keeps the first row's values, and one
    // SaveChanges writes both. With the row saved earlier the recordset holds 3 rows and the table
    // 5 + 3 = 8.
    rs->AddNew();
    rs->Fields("Name").Value("Two");
    rs->AddNew();
    rs->Fields(1).Value("Three");
    rs->SaveChanges();
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->MoveFirst();
    rs->MoveNext();
    int64_t id2 = rs->Fields("ID").Value().ToLong();
    rs->MoveNext();
    // Keys go to the rows in the order they were added: "Two" receives id2 and "Three" the number
    // after it.
    EXPECT_EQ(rs->Fields("ID").Value().ToLong(), id2 + 1);
    EXPECT_EQ(cnn->Query("Select * From Images")->RecordCount(), 8);

    // The trigger makes SQLite itself refuse one insert, so the save fails within a batch whose
    // first row is acceptable. The text given to RAISE must arrive as the error's description.
    ASSERT_TRUE(cnn->ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON Images WHEN NEW.Name = 'bad' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto batch = cnn->Query("Select * From Images Where 1=0");
    batch->AddNew();
    batch->Fields("Name").Value("good");
    batch->AddNew();
    batch->Fields("Name").Value("bad");
    EXPECT_EQ(CatchVb([&] { batch->SaveChanges(); }).Description(), "refused");
    EXPECT_EQ(cnn->Query("Select * From Images Where Name = 'good'")->RecordCount(), 0);
    // After a failed save the edits are still pending, so the caller can correct them and save
    // again. The ID has to be Null as before, since a key kept from the undone insert would name a
    // row that does not exist.
    EXPECT_TRUE(batch->HasChanges());
    batch->MoveFirst();
    EXPECT_TRUE(batch->Fields("ID").Value().IsNull());

    // Inside an open transaction the save is part of it.
    batch->DeleteRow(); // drops the pending "good"
    // With "good" dropped, the cursor is on the row that was "bad". The new name gets it past the
    // trigger.
    batch->Fields("Name").Value("fine");
    cnn->BeginTrans();
    batch->SaveChanges();
    // If SaveChanges had committed on its own, this rollback could not take "fine" out again.
    cnn->RollbackTrans();
    EXPECT_EQ(cnn->Query("Select * From Images Where Name = 'fine'")->RecordCount(), 0);
    EXPECT_FALSE(cnn->InTransaction());
}

// Rows of the same columns share a statement: each row still stores its own values, also after a row
// of other columns came between them.
TEST_F(Recordset, RowsWrittenTogetherEachStoreTheirOwnValues) {
    auto cnn = MakeDb();
    struct Row {
        const char* name;
        std::optional<std::string> svg;
    };
    // Lengths rise and fall and a row without SVG stands between two that have one, so bytes left
    // over from a neighbouring row would show. "b" leaves SVG unassigned and must read as Null,
    // while "d" assigns zero bytes.
    const std::vector<Row> rows = {{"a", "<svg a/>"}, {"b", std::nullopt}, {"c", "<svg ccc/>"}, {"d", ""}, {"e", "<e/>"}};
    auto rs = cnn->Query("Select * From Images Where 1=0");
    for (const Row& r : rows) {
        rs->AddNew();
        rs->Fields("Name").Value(std::string(r.name));
        if (r.svg) rs->Fields("SVG").Value(Bytes(r.svg->begin(), r.svg->end()));
    }
    rs->SaveChanges();
    // The rows from MakeDb have IDs up to 5, so this picks just the new ones, in the order they
    // were added.
    auto back = cnn->Query("Select Name, SVG From Images Where ID > 5 Order By ID");
    ASSERT_EQ(back->RecordCount(), int(rows.size()));
    for (int i = 0; i < back->RecordCount(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(back->ValueMatrix(i, 0).ToString(), rows[i].name);
        if (rows[i].svg)
            EXPECT_EQ(back->ValueMatrix(i, 1).ToBytes(), Bytes(rows[i].svg->begin(), rows[i].svg->end()));
        else
            EXPECT_TRUE(back->ValueMatrix(i, 1).IsNull());
    }
    // Changed rows likewise.
    auto all = cnn->Query("Select * From Images Order By ID");
    int n = 0;
    // Five supplied rows and five new ones get Zoom 10, 20 and so on up to 100. As the values
    // differ, a value stored in the wrong row is noticed below.
    for (all->MoveFirst(); !all->Eof(); all->MoveNext()) all->Fields("Zoom").Value(10.0 * ++n);
    all->SaveChanges();
    auto zooms = cnn->Query("Select Zoom From Images Order By ID");
    for (int i = 0; i < zooms->RecordCount(); ++i) EXPECT_EQ(zooms->ValueMatrix(i, 0).ToDouble(), 10.0 * (i + 1));
}

TEST_F(Recordset, UpdatesAndDeletesFetchedRowsIncludingTablesWithoutId) {
    auto cnn = MakeDb();
    // Config has the single column Settings, so the save must find the row to update without an ID
    // column.
    auto cfg = cnn->Query("Select * From Config");
    cfg->Fields("Settings").Value(std::string("{\"UserZoom\":1.5}"));
    cfg->SaveChanges();
    auto again = cnn->Query("Select * From Config");
    ASSERT_EQ(again->RecordCount(), 1);
    EXPECT_EQ(again->Fields("Settings").Value().ToString(), "{\"UserZoom\":1.5}");

    // SQLite has no TOP keyword, so the connection has to translate it, and the result must still
    // be updatable.
    auto user = cnn->Query("Select top 1 * From User");
    user->Fields("Version").Value("1.1.19");
    user->UpdateBatch();
    EXPECT_EQ(cnn->Query("Select Version From User")->Fields(0).Value().ToString(), "1.1.19");

    auto img = cnn->Query("Select * From Images where ID=2");
    img->Fields("Overlay").Value(true);
    img->SaveChanges();
    // True is stored as -1, the Visual Basic value, and not as 1. Conditions such as Overlay = -1
    // depend on that.
    EXPECT_EQ(cnn->Query("Select Overlay From Images where ID=2")->Fields(0).Value(), Variant(-1));

    auto layers = cnn->Query("Select * From Styles Order By ID");
    layers->AbsolutePosition(2);
    layers->DeleteRow();
    // After the delete the cursor keeps its position, 2, and the row that moved up, ID 3, is
    // current. A loop that deletes rows must not also call MoveNext, or it skips one.
    EXPECT_EQ(layers->Fields("ID").Value(), Variant(3));
    layers->SaveChanges();
    EXPECT_EQ(cnn->Query("Select * From Styles Where ID = 2")->RecordCount(), 0);

    // Joins and aggregates are read-only.
    auto joined = cnn->Query("Select [Images].ID, [Styles].Name From Images join Styles on [Images].Styles_ID=[Styles].ID");
    EXPECT_FALSE(joined->Updatable());
    joined->Fields(1).Value("x");
    // Assigning to a field of a read-only result is accepted in memory; the refusal comes with the
    // save.
    EXPECT_EQ(CatchVb([&] { joined->SaveChanges(); }).Number(), dberr::NotUpdatable);

    // A row deleted elsewhere in the meantime is reported, and nothing else of the batch is written.
    auto two = cnn->Query("Select * From Themes Order By ID");
    two->Fields("Name").Value("Renamed");
    two->MoveNext();
    two->Fields("Name").Value("Gone");
    // The second row disappears behind the recordset's back. The update of the first row would
    // succeed alone, so finding no "Renamed" afterwards proves that it was undone or never
    // written.
    ASSERT_TRUE(cnn->ExecuteSql("Delete From Themes Where ID = 20"));
    EXPECT_EQ(CatchVb([&] { two->SaveChanges(); }).Number(), dberr::RowNotFound);
    EXPECT_EQ(cnn->Query("Select * From Themes Where Name = 'Renamed'")->RecordCount(), 0);
}

TEST_F(Recordset, ContentRoundTripAndRejectsForeignBytes) {
    auto cnn = MakeDb();
    ASSERT_TRUE(cnn->ExecuteSql("Update Images Set Synonyms = 'ä → ü', Zoom = -0.25 Where ID = 1"));
    auto rs = cnn->Query("Select * From Images Order By ID");
    // The cursor position travels with the content, so it is moved off row 1 first. Otherwise a
    // copy that simply started at the top would pass too.
    rs->AbsolutePosition(2);
    Bytes bytes = rs->Content();

    auto copy = NewRecordset();
    copy->Content(bytes);
    ASSERT_EQ(copy->RecordCount(), 5);
    ASSERT_EQ(copy->FieldCount(), 11);
    EXPECT_EQ(copy->AbsolutePosition(), 2);
    for (int r = 0; r < 5; ++r)
        for (int f = 0; f < 11; ++f) EXPECT_EQ(copy->ValueMatrix(r, f), rs->ValueMatrix(r, f)) << r << "," << f;
    EXPECT_TRUE(copy->ValueMatrix(1, 10).IsNull());
    EXPECT_EQ(copy->ValueMatrix(0, 10).ToString(), "ä → ü");
    EXPECT_EQ(copy->ValueMatrix(0, 2).Type(), VarType::Bytes);
    EXPECT_EQ(copy->Content(), bytes); // deterministic

    // Every truncation, a foreign header, trailing bytes and a damaged count raise and change nothing.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Bytes cut(bytes.begin(), bytes.begin() + n);
        EXPECT_EQ(CatchVb([&] { copy->Content(cut); }).Number(), vberr::InvalidCall) << n;
    }
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_THROW(copy->Content(longer), VbError);
    Bytes foreign = {'S', 'Q', 'L', 'i', 't', 'e', 0, 1, 2, 3};
    EXPECT_THROW(copy->Content(foreign), VbError);
    Bytes badVersion = bytes;
    badVersion[4] = 99;
    EXPECT_THROW(copy->Content(badVersion), VbError);
    EXPECT_EQ(copy->RecordCount(), 5);
    // After all the refused lets the copy still gives the same bytes, cursor position included.
    EXPECT_EQ(copy->Content(), bytes);

    // The let checks the bytes at once and reads the rows when they are first used: a damaged let in
    // between leaves the content let before, rows not yet read included.
    auto pending = NewRecordset();
    pending->Content(bytes);
    EXPECT_THROW(pending->Content(longer), VbError);
    EXPECT_EQ(pending->RecordCount(), 5);
    EXPECT_EQ(pending->Content(), bytes);
    EXPECT_EQ(pending->AbsolutePosition(), 2);
    // The value is read only after the refused let, so the rows must come from the bytes accepted
    // first.
    EXPECT_EQ(pending->ValueMatrix(4, 1), rs->ValueMatrix(4, 1));
}

// Rows written as content straight from the statement are the rows a query reads into values: the same
// content, values, key column and base table, whatever the value kinds and whatever is read first.
TEST_F(Recordset, RowsWrittenAsContentAreTheRowsReadIntoValues) {
    auto cnn = MakeDb();
    ASSERT_TRUE(cnn->ExecuteSql("Update Images Set Synonyms = 'ä → ü', Zoom = -0.25 Where ID = 1"));
    // The declared _rowid_ is an ordinary column that hides SQLite's built-in row number of that
    // name, and it is Null in one row. The integer is -(2^53 + 1), which a double cannot hold
    // exactly, so a detour through floating point would change it. Empty text, an empty blob and
    // Null stand side by side because they must stay distinct.
    ASSERT_TRUE(cnn->ExecuteSql("CREATE TABLE Kinds(_rowid_, I INTEGER, R REAL, T TEXT, B BLOB);"
                                "INSERT INTO Kinds VALUES(1, -9007199254740993, 1.5e-300, '', x'');"
                                "INSERT INTO Kinds VALUES(NULL, NULL, NULL, NULL, NULL);"
                                "INSERT INTO Kinds VALUES(3, 0, -0.0, 'long text ' || hex(zeroblob(40)), x'00ff00')"));
    // A second connection to the same file. It keeps query rows as content while cnn reads them
    // into values, so each query can be run both ways and compared.
    auto written = pv::SqliteConnection::Create();
    ASSERT_TRUE(written->OpenDB((dir / "main.db").string()));
    written->QueryRowsAsContent(true);
    const char* queries[] = {
        "Select * From Images Order By ID",                      // one table: keyed rows, integer key column
        "Select ID, Name From Styles Where ID > 99",              // no rows
        "Select Count(*) As N, 'x' || 1 As E From Images",        // expressions: no base table
        "Select * From Kinds Order By I",                         // a key that is not always an integer
        "Select Images.ID, Styles.Name From Images, Styles Where Images.ID = Styles.ID"};
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        auto expected = cnn->Query(sql);
        Bytes content = expected->Content();
        // Read in different orders: the count first, the content first, a value first.
        auto a = written->Query(sql);
        EXPECT_EQ(a->RecordCount(), expected->RecordCount());
        EXPECT_EQ(a->Content(), content);
        auto b = written->Query(sql);
        ASSERT_EQ(b->FieldCount(), expected->FieldCount());
        EXPECT_EQ(b->Updatable(), expected->Updatable());
        EXPECT_EQ(b->BaseTable(), expected->BaseTable());
        EXPECT_EQ(b->AbsolutePosition(), expected->AbsolutePosition());
        for (int r = 0; r < expected->RecordCount(); ++r)
            for (int f = 0; f < expected->FieldCount(); ++f) {
                EXPECT_EQ(b->ValueMatrix(r, f), expected->ValueMatrix(r, f)) << r << "," << f;
                // The type is compared separately, so the check does not rest on how Variant
                // equality treats values of different kinds.
                EXPECT_EQ(b->ValueMatrix(r, f).Type(), expected->ValueMatrix(r, f).Type()) << r << "," << f;
            }
        EXPECT_EQ(b->Content(), content);
        EXPECT_EQ(b->ActiveConnection(), written);
    }
    // Without a usable key in each row there is nothing to address an update by, so the result is
    // read-only.
    EXPECT_FALSE(written->Query("Select * From Kinds")->Updatable());

    // Damaged content given to a recordset whose rows are still written leaves them as they are.
    auto rs = written->Query("Select * From Styles Order By ID");
    Bytes before = rs->Content();
    Bytes cut(before.begin(), before.end() - 1);
    EXPECT_EQ(CatchVb([&] { rs->Content(cut); }).Number(), vberr::InvalidCall);
    EXPECT_EQ(rs->Content(), before);

    // Edited and written back through its connection as any other.
    rs->Fields("Name").Value("Outline 2");
    rs->AddNew();
    rs->Fields("Name").Value("Brand new");
    rs->SaveChanges();
    // The check goes through the other connection, which sees only what was really committed to
    // the file.
    auto names = cnn->Query("Select Name From Styles Order By ID");
    EXPECT_EQ(names->ValueMatrix(0, 0).ToString(), "Outline 2");
    EXPECT_EQ(names->ValueMatrix(names->RecordCount() - 1, 0).ToString(), "Brand new");
    // A query error raises as before.
    EXPECT_EQ(CatchVb([&] { written->Query("Select Nope From Styles"); }).Number(), vberr::MissingColumn);

    // Each larger buffer the rows take is told before it is made; a refusal ends the query with its error.
    const char* many = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) "
                       "SELECT x, hex(zeroblob(100)) FROM c";
    std::vector<size_t> told;
    written->ChargeQueryRowsTo([&](size_t n) { told.push_back(n); });
    const size_t size = written->Query(many)->Content().size();
    ASSERT_FALSE(told.empty());
    // The callback receives sizes that never shrink, and the last one covers the whole content. It
    // is therefore told a total and not the amount added.
    EXPECT_GE(told.back(), size);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    // An exception thrown by the callback passes out of Query with its own number and text.
    written->ChargeQueryRowsTo([](size_t) { Raise(vberr::OutOfMemory, "no room"); });
    pv::VbError refused = CatchVb([&] { written->Query(many); });
    EXPECT_EQ(refused.Number(), vberr::OutOfMemory);
    EXPECT_EQ(refused.Description(), "no room");
    // Rows that fit the first buffer take nothing more: the connection goes on.
    EXPECT_EQ(written->Query("Select * From Styles")->RecordCount(), cnn->Query("Select * From Styles")->RecordCount());
}

TEST_F(Recordset, ChangeSetsApplyToAnotherConnection) {
    // Both databases start with the same rows, so IDs taken from the client name the same styles
    // on the server.
    auto client = MakeDb("client.db");
    auto server = MakeDb("server.db");
    auto rs = client->Query("Select * From Styles Order By ID");
    rs->Fields("Name").Value("Outline 2");        // update ID 1
    rs->AbsolutePosition(3);
    rs->DeleteRow();                             // delete ID 3
    rs->AddNew();
    rs->Fields("Name").Value("Brand new");       // insert
    Bytes changes = rs->ContentChangesOnly();

    auto detached = NewRecordset();
    detached->Content(changes);
    EXPECT_EQ(detached->RecordCount(), 2);       // the update and the insert; the delete is pending
    // The change set carries no connection, so the target is passed in. Rows 1, 2 and 4 remain in
    // ID order, followed by the insert.
    detached->UpdateBatch(server);
    auto names = server->Query("Select Name From Styles Order By ID");
    std::vector<std::string> got;
    for (; !names->Eof(); names->MoveNext()) got.push_back(names->Fields(0).Value().ToString());
    EXPECT_EQ(got, (std::vector<std::string>{"Outline 2", "Pellavine", "Filled", "Brand new"}));
    EXPECT_EQ(client->Query("Select * From Styles")->RecordCount(), 4); // the client wrote nothing

    // A change set naming a table or column the target lacks is refused before anything is written.
    auto other = pv::SqliteConnection::Create();
    ASSERT_TRUE(other->CreateNewDB((dir / "other.db").string()));
    ASSERT_TRUE(other->ExecuteSql("CREATE TABLE Styles (ID INTEGER PRIMARY KEY, Title TEXT)"));
    auto again = NewRecordset();
    again->Content(changes);
    EXPECT_EQ(CatchVb([&] { again->UpdateBatch(other); }).Number(), vberr::MissingColumn);
    EXPECT_EQ(other->Query("Select * From Styles")->RecordCount(), 0);
    auto detachedNoCnn = NewRecordset();
    detachedNoCnn->Content(changes);
    // Without a connection of its own the recordset cannot save; only UpdateBatch with a target
    // works for it.
    EXPECT_EQ(CatchVb([&] { detachedNoCnn->SaveChanges(); }).Number(), dberr::NotOpen);
}

TEST_F(Recordset, ScriptsReachMembersByName) {
    auto cnn = MakeDb();
    // The first argument is the statement and the following ones are bound to its placeholders in
    // order.
    std::vector<Variant> args = {Variant("Select * From Styles Where ID = ?"), Variant(2)};
    Variant rsv = cnn->Call("Query", args);
    auto rs = rsv.ToObject();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->TypeName(), "cRecordset");
    EXPECT_EQ(rs->Get("RecordCount"), Variant(1));
    std::vector<Variant> key = {Variant("Name")};
    auto field = rs->Call("Fields", key).ToObject();
    EXPECT_EQ(field->Get("Value").ToString(), "Pellavine");
    field->Let("Value", Variant("Renamed"));
    // The field object writes through to its recordset: Item sees the new value before anything is
    // saved.
    EXPECT_EQ(rs->Call("Item", key).ToString(), "Renamed");
    rs->Call("SaveChanges", {});
    std::vector<Variant> exec = {Variant("Delete From Styles Where Name = ?"), Variant("Renamed")};
    EXPECT_EQ(cnn->Call("Execute", exec), Variant(true));
    std::vector<Variant> bad = {Variant("Delete From Nowhere")};
    // A failing statement comes back as False here, whereas an unknown member name raises.
    EXPECT_EQ(cnn->Call("ExecuteSql", bad), Variant(false));
    EXPECT_EQ(CatchVb([&] { rs->Call("NoSuchMember", {}); }).Number(), vberr::NotSupported);
}

} // namespace
