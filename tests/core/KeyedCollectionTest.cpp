/*
 * Checks KeyedCollection as one set of items seen through two views: positions, which inserts and
 * removals shift, and sorted rows, which order the keys without regard to case. The tests change
 * the collection through one view and read it through the other, so a map between the two that
 * falls behind shows up at once. Later tests cover the errors for bad indexes and keys, repeated
 * keys, the byte form that ContentBytes writes and reads, and calls by member name through
 * DispatchObject.
 */
#include <gtest/gtest.h>

#include "tests/support/VbErrors.h"

#include <algorithm>
#include <random>

#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"

using namespace pv;
using pvtest::ErrorOf;

namespace {


// Gives the keys by position, which is the order of adding only as long as no item was inserted
// before or after another.
std::vector<std::string> InOrder(const KeyedCollection& c) {
    return c.Keys();
}

// Walks the sorted rows one by one instead of asking for a list, so the lookup by row is itself
// under test.
std::vector<std::string> Sorted(const KeyedCollection& c) {
    std::vector<std::string> r;
    for (int i = 0; i < c.Count(); ++i)
        r.push_back(c.KeyAtSortedIndex(i));
    return r;
}

} // namespace

TEST(KeyedCollection, InsertionOrderAndSortedViewAtOnce) {
    KeyedCollection c;
    for (const char* k : {"pear", "Apple", "zebra", "peach", "banana"})
        c.Add(std::string(k) + "!", k);
    EXPECT_EQ(InOrder(c), (std::vector<std::string>{"pear", "Apple", "zebra", "peach", "banana"}));
    EXPECT_EQ(Sorted(c), (std::vector<std::string>{"Apple", "banana", "peach", "pear", "zebra"}));
    EXPECT_EQ(c.ItemAtSortedIndex(2).ToString(), "peach!");
    // Sorted row 2 is "peach", which was added fourth and so has position 3; the next line maps
    // position 3 back to row 2.
    EXPECT_EQ(c.IndexOfSortedIndex(2), 3);
    EXPECT_EQ(c.SortedIndexOfIndex(3), 2);

    // Keys match in any case; the stored spelling stays.
    EXPECT_EQ(c.Item("APPLE").ToString(), "Apple!");
    EXPECT_TRUE(c.Exists("ZeBrA"));
    EXPECT_EQ(c.IndexByKey("BANANA"), 4);
    EXPECT_EQ(c.IndexByKey("cherry"), -1);
    EXPECT_EQ(c.KeyByIndex(1), "Apple");

    // First key at or after the text; past the end gives the last row, empty gives -1.
    EXPECT_EQ(c.FindSortedIndex("p"), 2);
    EXPECT_EQ(c.FindSortedIndex("P"), 2);
    EXPECT_EQ(c.FindSortedIndex("pea"), 2);
    // Row 4 is reached for two reasons: "zebra" is the first key after "q", while "zz" lies behind
    // the last key and is held at the last row.
    EXPECT_EQ(c.FindSortedIndex("q"), 4);
    EXPECT_EQ(c.FindSortedIndex("zz"), 4);
    // With false only a whole key counts, still in any case, so "pe" finds nothing although
    // "peach" and "pear" start with it.
    EXPECT_EQ(c.FindSortedIndex("PEAR", false), 3);
    EXPECT_EQ(c.FindSortedIndex("pe", false), -1);
    EXPECT_EQ(KeyedCollection().FindSortedIndex("a"), -1);

    // The sorted view follows removals and replacements in place.
    c.Remove("PEACH");
    // Removing "peach" left pear, Apple, zebra, banana. Taking out position 0 moves the others
    // down by one, which puts "banana" at position 2 and in sorted row 1.
    c.RemoveByIndex(0); // pear
    EXPECT_EQ(InOrder(c), (std::vector<std::string>{"Apple", "zebra", "banana"}));
    EXPECT_EQ(Sorted(c), (std::vector<std::string>{"Apple", "banana", "zebra"}));
    EXPECT_EQ(c.IndexOfSortedIndex(1), 2);
    // Item and ItemAtSortedIndex give access to the stored item itself, so a value assigned
    // through one view must be read back through the other.
    c.Item("zebra") = 42;
    c.ItemAtSortedIndex(0) = "A";
    EXPECT_EQ(c.ItemAt(1).ToInt(), 42);
    EXPECT_EQ(c.Item("apple").ToString(), "A");
    c.RemoveAll();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_FALSE(c.Exists("apple"));
}

TEST(KeyedCollection, PositionalInsertAndTheAppendRule) {
    KeyedCollection c;
    c.Add(0, "a");
    c.Add(1, "b");
    c.Add(2, "c");
    // The third argument names the position to insert before, the fourth the one to insert after;
    // Add returns the position the new item received.
    EXPECT_EQ(c.Add(9, "x", 1), 1); // before 1
    EXPECT_EQ(InOrder(c), (std::vector<std::string>{"a", "x", "b", "c"}));
    EXPECT_EQ(c.Add(9, "y", std::nullopt, 0), 1); // after 0
    EXPECT_EQ(InOrder(c), (std::vector<std::string>{"a", "y", "x", "b", "c"}));
    EXPECT_EQ(c.Add(9, "z", 0), 0);
    // Below 0 or at / past the count appends, before and after alike.
    EXPECT_EQ(c.Add(9, "m1", -1), 6);
    // Seven items are present here, so 7 is exactly the count, the first value that no longer
    // names an item.
    EXPECT_EQ(c.Add(9, "m2", 7), 7);
    EXPECT_EQ(c.Add(9, "m3", 10000000), 8);
    EXPECT_EQ(c.Add(9, "m4", std::nullopt, -1), 9);
    EXPECT_EQ(c.Add(9, "m5", std::nullopt, 9), 10); // after the last
    EXPECT_EQ(InOrder(c),
              (std::vector<std::string>{"z", "a", "y", "x", "b", "c", "m1", "m2", "m3", "m4", "m5"}));
    // Positions follow inserts.
    EXPECT_EQ(c.IndexByKey("c"), 5);
    EXPECT_EQ(c.ItemAt(c.IndexByKey("a")).ToInt(), 0);
    // Before and after exclude each other, even when both name a valid position.
    EXPECT_EQ(ErrorOf([&] { c.Add(1, "x", 1, 1); }), vberr::InvalidCall);
}

TEST(KeyedCollection, ErrorsForBadIndexMissingAndRepeatedKeys) {
    KeyedCollection c;
    c.Add("one", "Key");
    EXPECT_EQ(ErrorOf([&] { c.ItemAt(1); }), vberr::Subscript);
    EXPECT_EQ(ErrorOf([&] { c.ItemAt(-1); }), vberr::Subscript);
    EXPECT_EQ(ErrorOf([&] { c.KeyByIndex(5); }), vberr::Subscript);
    EXPECT_EQ(ErrorOf([&] { c.RemoveByIndex(1); }), vberr::Subscript);
    EXPECT_EQ(ErrorOf([&] { c.ItemAtSortedIndex(1); }), vberr::Subscript);
    EXPECT_EQ(ErrorOf([&] { c.IndexOfSortedIndex(-1); }), vberr::Subscript);
    EXPECT_EQ(ErrorOf([&] { c.Item("nope"); }), vberr::InvalidCall);
    EXPECT_EQ(ErrorOf([&] { c.Remove("nope"); }), vberr::InvalidCall);
    // "KEY" repeats "Key" because uniqueness ignores case as well. The count below shows that the
    // refused Add left no item behind.
    EXPECT_EQ(ErrorOf([&] { c.Add("two", "KEY"); }), vberr::KeyExists);
    EXPECT_EQ(c.Count(), 1);
    // Reading a missing key through Prop gives an empty value where Item raises an error.
    EXPECT_TRUE(c.Prop("nope").IsEmpty());
}

TEST(KeyedCollection, RepeatedKeysAndUnkeyedItems) {
    // Passing false permits repeated keys; the default refuses them.
    KeyedCollection c(false);
    c.Add("first", "Content");
    c.Add("x"); // no key
    c.Add("second", "content");
    // The positions are now zero, first, x, second. A lookup by a repeated key takes the lowest
    // position, so it finds "zero" although that item was added last.
    c.Add("zero", "CONTENT", 0); // lowest position now
    EXPECT_EQ(c.Count(), 4);
    EXPECT_EQ(c.Item("content").ToString(), "zero");
    // An item without a key is stored with an empty one, yet the empty text never counts as an
    // existing key here.
    EXPECT_FALSE(c.Exists(""));
    EXPECT_EQ(c.KeyByIndex(2), "");
    EXPECT_EQ(c.KeyAtSortedIndex(0), ""); // unkeyed first
    // Equal keys keep the order in which they were added.
    EXPECT_EQ(c.ItemAtSortedIndex(1).ToString(), "first");
    // Row 3 holds "zero" in spite of its position 0: among equal keys the sorted view goes by the
    // time of adding, not by position.
    EXPECT_EQ(c.ItemAtSortedIndex(3).ToString(), "zero");
    // Only the item that a lookup would find is removed, here "zero"; the next one in position
    // order takes over.
    c.Remove("Content");
    EXPECT_EQ(c.Item("content").ToString(), "first");
}

TEST(KeyedCollection, ManyItemsKeepBothViewsConsistent) {
    KeyedCollection c;
    // A fixed seed gives the same keys and positions on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<std::string> keys;
    // The index at the end keeps the keys unique even if the generator gives a number twice; a
    // repeated key would make Add raise.
    for (int i = 0; i < 10000; ++i)
        keys.push_back("K" + std::to_string(rng()) + "_" + std::to_string(i));
    // The collection holds i items at this point, so the insert position runs from 0 to i, and i
    // itself means appending.
    for (size_t i = 0; i < keys.size(); ++i)
        c.Add(static_cast<int>(i), keys[i], static_cast<int>(rng() % (i + 1)));
    for (int i = 0; i < 3000; ++i)
        c.RemoveByIndex(static_cast<int>(rng() % c.Count()));
    ASSERT_EQ(c.Count(), 7000);
    // The empty text sorts before the generated keys, which lets the first comparison pass without
    // a special case.
    std::string prev;
    for (int s = 0; s < c.Count(); ++s) {
        const std::string& k = c.KeyAtSortedIndex(s);
        EXPECT_LE(CompareNoCase(prev, k), 0);
        // Goes round the whole circle: from row to position, from there to the key, from the key
        // back to the position and from the position back to the row.
        int pos = c.IndexOfSortedIndex(s);
        ASSERT_EQ(c.KeyByIndex(pos), k);
        ASSERT_EQ(c.IndexByKey(k), pos);
        ASSERT_EQ(c.SortedIndexOfIndex(pos), s);
        prev = k;
    }
}

TEST(KeyedCollection, ContentBytesRoundTripAndRejectsForeignBytes) {
    KeyedCollection c(false);
    c.Add(Bytes{0x89, 'P', 'N', 'G', 0}, "Image");
    c.Add("Description ä", "Description");
    c.Add(100, "Opacity");
    c.Add(-1, "UseOpacity");
    c.Add("{\"a\":1}", "Content");
    c.Add("{\"b\":2}", "Content");
    auto nested = KeyedCollection::New();
    nested->Add(2.5, "d");
    nested->Add(Variant::Null(), "n");
    c.Add(nested, "Nested");
    c.Add(int64_t(1) << 40);

    Bytes bytes = c.ContentBytes();
    KeyedCollection back;
    back.ContentBytes(bytes);
    // The target was built with unique keys, so the setting has to come from the bytes; the two
    // "Content" items depend on it.
    EXPECT_FALSE(back.UniqueKeys());
    EXPECT_EQ(back.Keys(), c.Keys());
    EXPECT_EQ(back.ItemAt(0).AsBytes(), (Bytes{0x89, 'P', 'N', 'G', 0}));
    // Number types survive the trip: 100 comes back as Integer and 2^40 as Long.
    EXPECT_EQ(back.ItemAt(2).Type(), VarType::Integer);
    EXPECT_EQ(back.ItemAt(5).ToString(), "{\"b\":2}");
    EXPECT_EQ(back.ItemAt(7).Type(), VarType::Long);
    auto n2 = std::dynamic_pointer_cast<KeyedCollection>(back.Item("nested").ToObject());
    ASSERT_TRUE(n2);
    EXPECT_EQ(n2->Item("D").ToDouble(), 2.5);
    EXPECT_TRUE(n2->Item("n").IsNull());
    // Writing the loaded collection again must give identical bytes, so nothing was lost or
    // reordered on the way.
    EXPECT_EQ(back.ContentBytes(), bytes);

    // Foreign, cut or extended bytes are refused and leave the collection as it was.
    Bytes cut(bytes.begin(), bytes.end() - 3);
    Bytes longer = bytes;
    longer.push_back(0);
    Bytes foreign = {'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0};
    for (const Bytes& bad : {cut, longer, foreign, Bytes{}}) {
        EXPECT_EQ(ErrorOf([&] { back.ContentBytes(bad); }), vberr::InvalidCall);
        EXPECT_EQ(back.Count(), 8);
    }
    // A corrupted length must not read past the end.
    for (size_t i = 5; i < bytes.size(); ++i) {
        // One byte at a time is inverted in a fresh copy. Loading may succeed or raise a VbError;
        // another kind of exception would leave the loop and fail the test.
        Bytes b = bytes;
        b[i] ^= 0xFF;
        KeyedCollection t;
        try {
            t.ContentBytes(b);
        } catch (const VbError&) {
        }
    }
}

TEST(KeyedCollection, LateBoundMembers) {
    auto c = KeyedCollection::New();
    // The calls go through the base class, as those of a script do, and find members by name in
    // any case: "Add" and "add" are the same.
    std::shared_ptr<DispatchObject> d = c;
    Variant add[] = {Variant("v1"), Variant("k1")};
    d->Call("Add", add);
    // The third argument is the position to insert before, so "v0" lands ahead of "v1".
    Variant add2[] = {Variant("v0"), Variant("k0"), Variant(0)};
    d->Call("add", add2);
    EXPECT_EQ(d->Get("Count").ToInt(), 2);
    // Item takes a number as a position and a text as a key, told apart by the type of the
    // argument.
    Variant byIndex[] = {Variant(0)};
    EXPECT_EQ(d->Invoke("Item", CallKind::PropertyGet, byIndex).ToString(), "v0");
    Variant byKey[] = {Variant("K1")};
    EXPECT_EQ(d->Invoke("Item", CallKind::PropertyGet, byKey).ToString(), "v1");
    // A property assignment passes its index arguments first and the new value last.
    Variant let[] = {Variant("k1"), Variant(5)};
    d->Invoke("Prop", CallKind::PropertyLet, let);
    EXPECT_EQ(c->Item("k1").ToInt(), 5);
    Variant exists[] = {Variant("K0")};
    EXPECT_TRUE(d->Call("Exists", exists).ToBool());
    // Scripts tell properties from methods by the member kinds.
    EXPECT_EQ(d->MemberKinds("count"), int(CallKind::PropertyGet));
    // Keyed properties are also callable as methods, key first: col:Prop("Key") in a script.
    EXPECT_EQ(d->MemberKinds("Prop"), int(CallKind::Method) | int(CallKind::PropertyGet) | int(CallKind::PropertyLet));
    EXPECT_EQ(d->MemberKinds("Exists"), int(CallKind::Method));
    EXPECT_EQ(d->MemberKinds("Nope"), 0);
}
