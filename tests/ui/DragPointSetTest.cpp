/*
 * Exercises one drag point set in a single sequence: hit testing with and without hover, a drag
 * whose proposed position a handler changes, and lookup by key. Each step builds on the hover and
 * drag state left by the one before.
 */
#include <gtest/gtest.h>

#include "platform/core/VbError.h"
#include "platform/ui/DragPointSet.h"

using namespace pv;

TEST(DragPointSet, HitHoverAndDragWithAHandlerThatCorrectsTheProposal) {
    auto set = DragPointSet::Create();
    auto left = set->AddPoint("LeftDrag", 8, 50, 16711935, 12, 0.25, true);
    auto centre = set->AddPoint("CenterDrag", 50, 50, 16711935, 8, 0.25, true);
    bool changed = false;
    EXPECT_EQ(set->HitTest(10, 53, false, changed), left);
    EXPECT_EQ(set->HitTest(30, 30, false, changed), nullptr);
    EXPECT_EQ(set->HitTest(51, 49, true, changed), centre);
    EXPECT_TRUE(changed && centre->Hovered());
    set->HitTest(51, 49, true, changed);
    EXPECT_FALSE(changed);

    // The handler sees the old position and keeps the point on its axis.
    double seenOldY = -1;
    left->PositionChanging.Connect([&](double&, double& ny) {
        seenOldY = left->Y();
        ny = 50;
    });
    left->BeginDrag(10, 52); // grabbed 2 units right of and below the centre
    EXPECT_EQ(set->HitTest(30, 70, true, changed), left);
    EXPECT_TRUE(changed);
    EXPECT_EQ(seenOldY, 50);
    // The proposal keeps the grab offset: x is 30 - 2 = 28. For y it would be 70 - 2 = 68, but the
    // handler writes 50 through its reference.
    EXPECT_DOUBLE_EQ(left->X(), 28);
    EXPECT_DOUBLE_EQ(left->Y(), 50);
    set->EndDrag();
    EXPECT_EQ(set->HitTest(30, 70, true, changed), nullptr);
    EXPECT_EQ(set->Point("centerdrag"), centre);
    EXPECT_THROW(set->Point("none"), VbError);
}
