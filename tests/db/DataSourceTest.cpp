/*
 * Exercises DataSource over three kinds of content: a keyed collection, a recordset from the
 * fixture database and a tree built node by node. The tests move, sort or search the source, then
 * compare positions, cell values and what the event handlers collected. Two ways of counting run
 * through the checks: AbsolutePosition is one-based, with 0 for no current row, while ValueMatrix,
 * TreeRow, NodePath and the Move event count rows from zero.
 */
#include <gtest/gtest.h>

#include "DbTestUtil.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"

using namespace pv;
using pvtest::CatchVb;

namespace {

// Keys run from "100" down to "0" and each value is ten times its key, so zero-based row r holds
// key 100 - r: row 43 has key "57" and value 570.
std::shared_ptr<KeyedCollection> Countdown() {
    auto c = KeyedCollection::New();
    for (int i = 100; i >= 0; --i) c->Add(Variant(i * 10), std::to_string(i));
    return c;
}

TEST(DataSource, CollectionSourceMovesAndTellsEveryHolder) {
    auto ds = DataSource::New();
    ds->Init(Variant(Countdown()), "Distances");
    std::vector<int> first, second;
    auto c1 = ds->Move.Connect([&](int row) { first.push_back(row); });
    auto c2 = ds->Move.Connect([&](int row) { second.push_back(row); });

    EXPECT_EQ(ds->RecordCount(), 101);
    EXPECT_EQ(ds->Count(), 101);
    EXPECT_EQ(ds->FieldCount(), 2);
    EXPECT_EQ(ds->FieldName(0), "Key");
    EXPECT_EQ(ds->FieldName(1), "Value");
    EXPECT_EQ(ds->AbsolutePosition(), 0);
    // Init leaves the source without a current row, so reading a field throws until something
    // moves it.
    EXPECT_EQ(CatchVb([&] { ds->FieldValue(0); }).Number(), dberr::NoCurrentRow);

    ds->AbsolutePosition(1);
    ds->AbsolutePosition(101);
    EXPECT_EQ(ds->FieldValue(0).ToString(), "0");
    EXPECT_EQ(ds->FieldValue("value"), Variant(0));
    EXPECT_TRUE(ds->Find("57"));
    EXPECT_EQ(ds->AbsolutePosition(), 44);
    EXPECT_EQ(ds->ValueMatrix(43, 1), Variant(570));
    EXPECT_TRUE(ds->Find("57")); // already there: no second Move
    // A search without a match returns false and leaves the current row alone, hence position 44
    // again.
    EXPECT_FALSE(ds->Find("257"));
    EXPECT_EQ(ds->AbsolutePosition(), 44);
    ds->MoveFirst();
    // Stepping back from the first row is allowed: it leaves no current row, which Move reports as
    // -1.
    ds->MovePrevious();
    EXPECT_EQ(ds->AbsolutePosition(), 0);
    EXPECT_TRUE(ds->FindFirst("Value = 1000"));
    EXPECT_FALSE(ds->FindFirst("Key = 101"));
    EXPECT_EQ(CatchVb([&] { ds->AbsolutePosition(102); }).Number(), vberr::Subscript);
    EXPECT_EQ(CatchVb([&] { ds->ValueMatrix(101, 0); }).Number(), vberr::Subscript);

    // One entry per real move: position 1, position 101, key 57, MoveFirst, MovePrevious, then
    // Value = 1000 in row 0. The repeated Find, the failed searches and the two calls that throw
    // add nothing.
    const std::vector<int> expected = {0, 100, 43, 0, -1, 0};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);

    // A holder that moves the source from inside its handler sees the nested move.
    c2.Disconnect();
    auto c3 = ds->Move.Connect([&](int row) {
        // The inner move reports row 0, which fails this condition, so the handler does not
        // recurse without end.
        if (row == 5) ds->AbsolutePosition(1);
    });
    ds->AbsolutePosition(6);
    EXPECT_EQ(ds->AbsolutePosition(), 1);
    EXPECT_EQ(first.back(), 0);
}

TEST(DataSource, SortsRefreshesAndIsFoundByKey) {
    auto c = KeyedCollection::New();
    for (const char* k : {"Verdana", "arial", "Courier", "Liberation Sans"}) c->Add(Variant(k), k);
    auto ds = DataSource::New();
    ds->Init(Variant(c), "FontList");
    EXPECT_EQ(DataSources().Item("fontlist"), ds);
    ds->Find("courier");
    // The sort ignores letter case: a plain byte comparison would put "arial" after "Verdana".
    ds->Sort("Key Asc");
    std::vector<std::string> order;
    for (int i = 0; i < ds->RecordCount(); ++i) order.push_back(ds->ValueMatrix(i, 0).ToString());
    EXPECT_EQ(order, (std::vector<std::string>{"arial", "Courier", "Liberation Sans", "Verdana"}));
    EXPECT_EQ(ds->FieldValue(0).ToString(), "Courier"); // the current row stays the same row

    int arrived = 0;
    auto conn = ds->NewDataContentArrived.Connect([&] { ++arrived; });
    c->Add(Variant("Dejavu"), "DejaVu Sans");
    ds->Refresh();
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(ds->RecordCount(), 5);
    // Refresh picks up the new entry and keeps the sort: it lands between "Courier" and
    // "Liberation Sans", not at the end.
    EXPECT_EQ(ds->ValueMatrix(2, 0).ToString(), "DejaVu Sans");

    auto later = DataSource::New();
    later->Init(Variant(KeyedCollection::New()), "FontList");
    EXPECT_EQ(DataSources().Item("FontList"), later); // the last one wins
    // Once the test lets go of this source the lookup gives null; it does not fall back to ds,
    // still alive under the same name.
    later.reset();
    EXPECT_EQ(DataSources().Item("FontList"), nullptr);
    EXPECT_EQ(CatchVb([&] { ds->Init(Variant(5), "x"); }).Number(), vberr::ObjectRequired);
}

class DataSourceDb : public pvtest::DbTest {};

TEST_F(DataSourceDb, RecordsetSourceFollowsItsKeyColumn) {
    auto cnn = MakeDb();
    auto rs = cnn->Query("SELECT  Styles.ID,  Styles.Name, COUNT(Images.Name) AS Count_total FROM Styles LEFT OUTER JOIN "
                         "Images ON ( Styles.ID = Images.Styles_ID ) GROUP BY Styles.ID, Styles.Name order by Styles.Name");
    auto ds = DataSource::New();
    // For a recordset the second argument names the column that Find searches; for the collections
    // above it was the name of the source.
    ds->Init(Variant(rs), "ID");
    ds->MoveFirst();
    ds->MovePrevious();
    EXPECT_EQ(ds->FieldCount(), 3);
    EXPECT_EQ(ds->FieldName(2), "Count_total");
    EXPECT_TRUE(ds->Find("4"));
    EXPECT_EQ(ds->FieldValue("Name").ToString(), "Filled");
    EXPECT_EQ(rs->Fields("Name").Value().ToString(), "Filled"); // the recordset follows
    EXPECT_TRUE(ds->FindFirst("ID = 2"));
    EXPECT_EQ(ds->AbsolutePosition(), 4);
    EXPECT_FALSE(ds->FindFirst("ID = 99"));
    EXPECT_EQ(ds->AbsolutePosition(), 4);
}

TEST(DataSource, TreeSourceDescribesVisibleRows) {
    auto ds = DataSource::New();
    ds->InitTree("TreeSrc");
    // Set before any node exists, the order still applies to later additions, among siblings at
    // each level: "Design Elements" is added after "Styles & Themes" but listed first.
    ds->Sort("Asc");
    std::vector<int> reasons;
    auto conn = ds->TreeStateChanged.Connect([&](std::shared_ptr<KeyedCollection>, int reason) { reasons.push_back(reason); });
    auto all = ds->TreeAddNode(ds->TreeRoot(), "Styles & Themes", true);
    auto outline = ds->TreeAddNode(all, "Outline", false);
    ds->TreeAddLeaf(outline, "Arrows", Variant("1|19"));
    auto filled = ds->TreeAddNode(all, "Filled", false);
    ds->TreeAddLeaf(filled, "Frames", Variant("4|21"));
    ds->TreeAddLeaf(filled, "Arrows", Variant("4|19"));
    auto elements = ds->TreeAddNode(ds->TreeRoot(), "Design Elements", true);
    ds->TreeAddLeaf(elements, "Frames", Variant("3|21"));

    auto texts = [&] {
        std::vector<std::string> r;
        TreeRowInfo info;
        // TreeRow returns false past the last visible row, which ends the loop. A row at level 2
        // gets two dashes.
        for (int i = 0; ds->TreeRow(i, info); ++i) r.push_back(std::string(info.level, '-') + info.text);
        return r;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"Design Elements", "-Frames", "Styles & Themes", "-Filled", "-Outline"}));
    TreeRowInfo info;
    ASSERT_TRUE(ds->TreeRow(3, info));
    EXPECT_EQ(info.expander, TreeExpander::Collapsed);
    EXPECT_EQ(info.parent, all);
    // A node's row carries the node itself as its value; a leaf's row carries the Variant it was
    // added with.
    EXPECT_EQ(info.value.ToObject(), filled);
    EXPECT_FALSE(ds->TreeRow(5, info));

    ds->AbsolutePosition(4); // "Filled"
    ds->ExpandNode(filled);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Design Elements", "-Frames", "Styles & Themes", "-Filled", "--Arrows",
                                                 "--Frames", "-Outline"}));
    EXPECT_EQ(ds->AbsolutePosition(), 4);
    ASSERT_TRUE(ds->TreeRow(4, info));
    EXPECT_EQ(info.expander, TreeExpander::None);
    EXPECT_EQ(info.value.ToString(), "4|19");
    EXPECT_EQ(ds->NodePath(4), "Styles & Themes\\Filled\\Arrows");
    EXPECT_EQ(ds->NodePath(6), "Styles & Themes\\Outline");
    EXPECT_EQ(ds->TreeRowIndex(filled, "frames"), 5);
    EXPECT_EQ(ds->TreeRowIndex(outline, "Arrows"), -1); // not shown
    ds->ExpandNode(all, false);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Design Elements", "-Frames", "Styles & Themes"}));
    EXPECT_EQ(ds->AbsolutePosition(), 0); // the current row was hidden
    // 1 comes from the expansion and 0 from the collapse. Adding nodes raised nothing, although
    // the handler was connected first.
    EXPECT_EQ(reasons, (std::vector<int>{1, 0}));
}

} // namespace
