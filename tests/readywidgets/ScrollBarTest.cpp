// Scroll bars: clamping, arrows, track, thumb dragging and the wheel.
#include <gtest/gtest.h>

#include "ReadyWidgetsSupport.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwScrollBar.h"

using namespace pv;
using pvtest::FormTest;

// Drives vertical and horizontal scroll bars on a headless form and checks the values and events
// that follow. Each test adds a bar of its own to the form from FormTest, sets its range, then
// sets values or sends clicks, drags, wheel steps or clock time at form coordinates. Those
// coordinates follow from the bar's rectangle and its 15-unit arrows, so moving or resizing a bar
// means working them out again.
class ScrollBars : public FormTest {};

TEST_F(ScrollBars, ValueIsClampedAndEveryChangeRaisesChange) {
    auto bar = form->Widgets().Add(New_w<cwVScrollBar>("cwVScrollBar"), "VScroll", 10, 10, 15, 200);
    int changes = 0;
    bar->Change.Connect([&] { ++changes; });
    bar->Max(300);
    bar->Value(500);
    EXPECT_EQ(bar->Value(), 300);
    bar->Value(-4);
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(changes, 2);
    bar->Value(0);
    EXPECT_EQ(changes, 2) << "no change, no event";
    bar->Value(250);
    bar->Max(100); // lowering Max pulls Value along
    EXPECT_EQ(bar->Value(), 100);
    // A Min above Max lifts Max, and Value follows: Min 120 over Max 100 leaves all three at 120.
    bar->Min(120);
    EXPECT_EQ(bar->Max(), 120);
    EXPECT_EQ(bar->Value(), 120);
}

TEST_F(ScrollBars, ArrowsStepByOneAndTheTrackByLargeChange) {
    auto bar = form->Widgets().Add(New_w<cwVScrollBar>("cwVScrollBar"), "VScroll", 10, 10, 15, 200);
    bar->Max(100);
    bar->LargeChange(25);
    int changes = 0;
    bar->Change.Connect([&] { ++changes; });
    // The bar spans y 10 to 210 with 15 units for each arrow, so 205 hits the lower arrow and 15
    // the upper.
    headless::Click(*form, 17, 205); // down arrow
    EXPECT_EQ(bar->Value(), 1);
    headless::Click(*form, 17, 205);
    EXPECT_EQ(bar->Value(), 2);
    headless::Click(*form, 17, 15); // up arrow
    EXPECT_EQ(bar->Value(), 1);
    headless::Click(*form, 17, 170); // track below the thumb
    EXPECT_EQ(bar->Value(), 26);
    EXPECT_EQ(changes, 4);
    for (int i = 0; i < 5; ++i)
        headless::Click(*form, 17, 15);
    EXPECT_EQ(bar->Value(), 21);

    auto h = form->Widgets().Add(New_w<cwHScrollBar>("cwHScrollBar"), "HScroll", 50, 300, 200, 15);
    h->Max(10);
    h->RightMargin(15);
    // The margin cuts the bar off at x 235, so 230 lies in the arrow and 245 beyond it.
    headless::Click(*form, 50 + 200 - 15 - 5, 307); // right arrow, left of the margin
    EXPECT_EQ(h->Value(), 1);
    headless::Click(*form, 50 + 200 - 5, 307); // in the margin: nothing
    EXPECT_EQ(h->Value(), 1);
}

TEST_F(ScrollBars, AHeldArrowRepeatsAndTheReleaseBubblesFromTheBar) {
    auto bar = form->Widgets().Add(New_w<cwVScrollBar>("cwVScrollBar"), "VScroll", 10, 10, 15, 200);
    bar->Max(100);
    std::string upFrom;
    form->BubblingEvent.Connect(
        [&](const std::shared_ptr<DispatchObject>& sender, const std::string& name, EventParams&) {
            if (name == "W_MouseUp") upFrom = sender->TypeName();
        });
    headless::MouseDown(*form, 17, 205);
    EXPECT_EQ(bar->Value(), 1);
    headless::AdvanceClock(300);
    EXPECT_EQ(bar->Value(), 1) << "a pause before repeating";
    // By 600 ms after the press at least two repeats have come on top of the first step; the exact
    // rate is left open.
    headless::AdvanceClock(300);
    int held = bar->Value();
    EXPECT_GE(held, 3);
    headless::MouseUp(*form, 17, 205);
    headless::AdvanceClock(500);
    EXPECT_EQ(bar->Value(), held) << "the release stops it";
    EXPECT_EQ(upFrom, "cwVScrollBar");
}

TEST_F(ScrollBars, DraggingTheThumbScrollsThenChangesOnce) {
    auto bar = form->Widgets().Add(New_w<cwVScrollBar>("cwVScrollBar"), "VScroll", 10, 10, 15, 215);
    bar->Max(100);
    bar->LargeChange(100); // thumb: half of the 185-unit track
    int scrolls = 0, changes = 0;
    bar->Scroll.Connect([&] { ++scrolls; });
    bar->Change.Connect([&] { ++changes; });
    // The track starts at y 25 and the thumb is 92.5 units long, so 40 grabs it. Moving to 200 is
    // 160 units against 92.5 of free track, which ends at Max.
    headless::MouseDown(*form, 17, 40);
    headless::MouseMove(*form, 17, 80, 1);
    headless::MouseMove(*form, 17, 200, 1);
    headless::MouseUp(*form, 17, 200);
    EXPECT_EQ(bar->Value(), 100);
    EXPECT_GE(scrolls, 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(ScrollBars, TheWheelGoesToAHandlerOrMovesTheBarWithinItsRange) {
    auto bar = form->Widgets().Add(New_w<cwVScrollBar>("cwVScrollBar"), "VScroll", 10, 10, 15, 200);
    bar->Max(10);
    headless::Wheel(*form, 17, 100, -1); // towards the user: down by 3 lines
    EXPECT_EQ(bar->Value(), 3);
    // Five notches ask for 15 lines: 3 + 15 = 18 stops at Max 10.
    headless::Wheel(*form, 17, 100, -5);
    EXPECT_EQ(bar->Value(), 10);
    int offset = 0;
    bar->MouseWheel.Connect([&](int, int, int lineOffset, double, double) { offset = lineOffset; });
    headless::Wheel(*form, 17, 100, 1);
    EXPECT_EQ(offset, -3);
    EXPECT_EQ(bar->Value(), 10) << "the handler decides";
}

TEST_F(ScrollBars, DegenerateSizesAndRangesPaintWithoutHarm) {
    auto bar = form->Widgets().Add(New_w<cwVScrollBar>("cwVScrollBar"), "VScroll", 0, 0, 0, 0);
    bar->Max(0);
    headless::Capture(*form);
    bar->Widget().Move(10, 10, 15, 3);
    bar->Max(2147483647);
    bar->Value(2147483647);
    bar->LargeChange(2147483647);
    headless::Capture(*form);
    headless::Click(*form, 17, 11);
    EXPECT_EQ(bar->Value(), 2147483646);
    // Written as a subtraction because 2147483648 does not fit an int. The range now spans
    // 4294967295, more than an int holds, and a step up at Min must stay put instead of wrapping.
    bar->Min(-2147483647 - 1);
    bar->Value(-2147483647 - 1);
    headless::Click(*form, 17, 11);
    EXPECT_EQ(bar->Value(), -2147483647 - 1);
}
