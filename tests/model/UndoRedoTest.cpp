/*
 * Checks the undo history by saving states and stepping through them. The newest state has
 * position 1 and older ones follow; a save returns to position 1, PreviousState moves one up and
 * NextState one down. A limit of n keeps up to n + 1 states, since n undos need a base state to
 * end on.
 */
#include <gtest/gtest.h>

#include "model/cUndoRedo.h"

using namespace pv;


TEST(UndoRedo, MaxTwoKeepsThreeStatesNewestFirst) {
    cUndoRedo u;
    u.Max(2);
    // Saving D pushes out A, which leaves D, C, B.
    for (const char* s : {"A", "B", "C", "D"}) u.SaveState(Variant(s));
    EXPECT_EQ(u.HistoryCount(), 3);
    EXPECT_TRUE(u.UndoEnabled());
    EXPECT_FALSE(u.RedoEnabled());

    EXPECT_EQ(u.PreviousState().ToString(), "C");
    EXPECT_EQ(u.PreviousState().ToString(), "B");
    EXPECT_TRUE(u.PreviousState().IsEmpty()); // past the oldest: empty, position kept
    EXPECT_FALSE(u.UndoEnabled());
    EXPECT_TRUE(u.RedoEnabled());
    EXPECT_EQ(u.NextState().ToString(), "C");
    EXPECT_EQ(u.PreviousState().ToString(), "B");

    u.SaveState(Variant("E")); // drops D and C, the states newer than B
    EXPECT_EQ(u.HistoryCount(), 2);
    EXPECT_FALSE(u.RedoEnabled());
    EXPECT_EQ(u.PreviousState().ToString(), "B");
    EXPECT_TRUE(u.PreviousState().IsEmpty());
    EXPECT_EQ(u.NextState().ToString(), "E");
    EXPECT_TRUE(u.NextState().IsEmpty());
}

TEST(UndoRedo, ThreeStatesTwoUndosOneRedo) {
    cUndoRedo u;
    u.Max(2);
    for (const char* s : {"A", "B", "C"}) u.SaveState(Variant(s));
    EXPECT_EQ(u.PreviousState().ToString(), "B");
    EXPECT_EQ(u.PreviousState().ToString(), "A");
    // One redo from A stops at B, the middle of C, B, A, so a step remains either way.
    EXPECT_EQ(u.NextState().ToString(), "B");
    EXPECT_TRUE(u.UndoEnabled());
    EXPECT_TRUE(u.RedoEnabled());
    EXPECT_EQ(u.HistoryCount(), 3);
}

TEST(UndoRedo, MaxZeroKeepsOnlyTheBaseState) {
    cUndoRedo u;
    // No limit is set first, so this relies on a new history starting with 0: each save replaces
    // the state before it.
    for (const char* s : {"A", "B", "C"}) {
        u.SaveState(Variant(s));
        EXPECT_EQ(u.HistoryCount(), 1);
        EXPECT_FALSE(u.UndoEnabled());
        EXPECT_FALSE(u.RedoEnabled());
    }
    EXPECT_TRUE(u.PreviousState().IsEmpty());
    EXPECT_TRUE(u.NextState().IsEmpty());
}

TEST(UndoRedo, LoweringMaxDropsOldestAndMovesPosition) {
    cUndoRedo u;
    u.Max(50);
    for (int i = 0; i < 60; ++i) u.SaveState(Variant(i));
    EXPECT_EQ(u.HistoryCount(), 51);
    // Steps from 59 down to 9; the empty result past 9 ends the loop with the position still 51.
    while (!u.PreviousState().IsEmpty()) {}
    u.Max(50); // position 51 -> 50, nothing dropped
    EXPECT_EQ(u.HistoryCount(), 51);
    EXPECT_EQ(u.PreviousState().ToInt(), 9); // position 51 again: the oldest
    // The position falls from 51 to 10, where 50 sits, so the next step back lands on 49 at
    // position 11.
    u.Max(10);
    EXPECT_EQ(u.HistoryCount(), 11); // the 11 newest, 49..59
    EXPECT_EQ(u.PreviousState().ToInt(), 49);
    EXPECT_TRUE(u.PreviousState().IsEmpty());
    u.Max(0);
    EXPECT_EQ(u.HistoryCount(), 1);
    EXPECT_EQ(u.PreviousState().ToInt(), 59); // position 0 with a state present
}

TEST(UndoRedo, ClearKeepsMaxAndEmptiesEverything) {
    cUndoRedo u;
    u.Max(5);
    u.SaveState(Variant(1));
    u.SaveState(Variant(2));
    u.Clear();
    EXPECT_EQ(u.Max(), 5);
    EXPECT_EQ(u.HistoryCount(), 0);
    // With no states left, a step either way returns empty instead of failing.
    EXPECT_TRUE(u.PreviousState().IsEmpty());
    EXPECT_TRUE(u.NextState().IsEmpty());
    EXPECT_FALSE(u.UndoEnabled());
    EXPECT_FALSE(u.RedoEnabled());
}
