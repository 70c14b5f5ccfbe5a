// The zoom slider: value rules, track presses, typed values after the delay (or at Return, or when the
// thumb loses the focus), wheel gestures; each gesture ends with one MouseUp.
#include <gtest/gtest.h>

#include "Widgets2Support.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/VirtualKeys.h"
#include "widgets/cwSlider.h"
#include "widgets/cwTextBox.h"

using namespace pv;

namespace {

// Fixture with one slider on the form and a log of its events in the order they arrive. Tests set
// up the value, clear the log, act through mouse, keys, wheel or the simulated clock, and then
// compare the whole log, so the order of ValueChanged, MouseDown and MouseUp is checked along with
// their number.
class Slider : public pvtest::W2Fixture {
protected:
    void SetUp() override {
        W2Fixture::SetUp();
        s = Root().Add(std::make_shared<cwSlider>(), "sldZoom", 10, 10, 250, 24);
        // The value is read inside the handler, so the entry also proves that the new value is
        // already in place when the event arrives.
        s->ValueChanged.Connect([this] { log.push_back("ValueChanged" + std::to_string(s->Value())); });
        s->MouseUp.Connect([this] { log.push_back("MouseUp"); });
        s->MouseDown.Connect([this] { log.push_back("MouseDown"); });
    }
    // On a fresh slider this is silent, because the value already is 100. Called again after the
    // value has moved, it may log a change, so a test that repeats it has to clear the log
    // afterwards.
    void ZoomSetUp() {
        s->Unit("%");
        s->Min(5);
        s->Max(100);
        s->Value(100);
    }
    std::string Text() const { return s->Thumb().Text(); }
    std::shared_ptr<cwSlider> s;
    std::vector<std::string> log;
};

TEST_F(Slider, ZoomSetUpShowsTheValueWithoutAnEventAndTheThumbFollowsTheValue) {
    ZoomSetUp();
    EXPECT_EQ(Text(), "100 %");
    EXPECT_TRUE(log.empty());
    // The slider is 250 wide and the thumb takes 50, which leaves 200 of travel.
    EXPECT_EQ(s->TrackLength(), 200);
    s->Value(50);
    // The position is the value's share of Max and does not start at Min: 50 of 100 over a track
    // of 200 gives 100, although Min is 5.
    EXPECT_DOUBLE_EQ(s->Thumb().Widget().Left(), 100);
    EXPECT_DOUBLE_EQ(s->Thumb().Widget().Width(), 50);
    EXPECT_EQ(Text(), "50 %");
    s->Value(150);
    EXPECT_EQ(s->Value(), 100);
    log.clear();
    s->Value(100);
    EXPECT_TRUE(log.empty()) << "assigning the current value raises nothing";

    // Min pulls the value up without an event.
    s->Value(10);
    log.clear();
    s->Min(20);
    EXPECT_EQ(s->Value(), 20);
    EXPECT_EQ(Text(), "20 %");
    EXPECT_TRUE(log.empty());
}

// The thumb's centre goes to the pointer, so half its width, 25, comes off X before scaling by
// 100/200. X 125 gives 50; X 30 gives 2.5, rounded to 2; X 32 gives 3.5, rounded to 4. X 10 gives
// a negative number, which is raised to Min: 0 in one case, 5 in the next.
TEST_F(Slider, PressOnTheTrackCentresTheThumbWithHalfToEvenRounding) {
    struct Case {
        double x;
        int32_t min, expected;
    } cases[] = {{125, 0, 50}, {30, 0, 2}, {32, 0, 4}, {10, 0, 0}, {10, 5, 5}};
    for (const auto& c : cases) {
        s->Min(c.min);
        s->Value(100); // thumb at the right end, out of the way
        log.clear();
        // Case positions count from the slider's left edge, which is at 10 on the form.
        headless::Click(*form, 10 + c.x, 20);
        EXPECT_EQ(s->Value(), c.expected) << "X " << c.x;
        // Stops the test before log[0] and log[1] are read from a log that is too short.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], "ValueChanged" + std::to_string(c.expected));
        EXPECT_EQ(log[1], "MouseDown") << "MouseDown follows ValueChanged";
    }
}

TEST_F(Slider, TypedDigitsAreAppliedOneSecondAfterTheLastChange) {
    ZoomSetUp();
    // The click ends its own gesture with a MouseUp and leaves the text selected, so the "7" typed
    // below replaces "100 %" and is not added to it.
    headless::Click(s->Thumb().Widget());
    EXPECT_EQ(log.back(), "MouseUp");
    EXPECT_FALSE(s->MouseKeyDown);
    EXPECT_EQ(s->Thumb().SelStart(), 0);
    EXPECT_EQ(s->Thumb().SelLength(), int(Text().size())) << "the whole text is selected for typing";
    log.clear();
    headless::TypeText(*form, "7");
    EXPECT_EQ(Text(), "7");
    // 990 ms is just short of the delay and the further 20 ms pass it, which brackets the one
    // second from both sides.
    headless::AdvanceClock(990);
    EXPECT_EQ(s->Value(), 100);
    headless::AdvanceClock(20);
    EXPECT_EQ(s->Value(), 7);
    EXPECT_EQ(Text(), "7 %");
    // The text is selected again once applied, all three characters of "7 %", ready for the next
    // number.
    EXPECT_EQ(s->Thumb().SelLength(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"ValueChanged7", "MouseUp"})) << "the typed number ends the gesture";

    // Below Min the typed number is shown clamped.
    s->Thumb().Text("3");
    headless::AdvanceClock(1010);
    EXPECT_EQ(s->Value(), 5);
    EXPECT_EQ(Text(), "5 %");
    EXPECT_TRUE(errors.empty());
}

TEST_F(Slider, ANumberBeyondThirtyTwoBitsIsReportedAndChangesNothing) {
    ZoomSetUp();
    s->Value(40);
    // Above 2147483647, the largest signed 32-bit value. The failure is reported when the delay
    // runs out, and the text stays as entered, so text and value differ afterwards.
    s->Thumb().Text("99999999999");
    headless::AdvanceClock(1010);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("cwSlider:tmrDelay_Timer#6", 0), 0u) << errors[0];
    EXPECT_EQ(s->Value(), 40);
    EXPECT_EQ(Text(), "99999999999");
}

// The pointer keeps its place on the thumb during the drag. One value is 2 pixels of track, so
// moving 21 pixels from 100 gives 60.5, rounded to the even 60, and the thumb settles at 120; the
// 4 pixels of vertical movement have no effect. Unlike a press on the track, a press on the thumb
// logs no MouseDown.
TEST_F(Slider, DraggingTheThumbStepsInWholeValuesAndEndsWithMouseUp) {
    ZoomSetUp();
    s->Value(50); // thumb at 100..150
    log.clear();
    double x, y, w, h;
    s->Thumb().Widget().AbsolutePixelRect(x, y, w, h);
    headless::MouseMove(*form, x + 10, y + 5);
    headless::MouseDown(*form, x + 10, y + 5);
    EXPECT_TRUE(s->MouseKeyDown);
    headless::MouseMove(*form, x + 10 + 21, y + 9, 1); // left edge 121: 60.5 -> 60
    EXPECT_EQ(s->Value(), 60);
    EXPECT_DOUBLE_EQ(s->Thumb().Widget().Left(), 120) << "back on the track at the value's place";
    EXPECT_DOUBLE_EQ(s->Thumb().Widget().Top(), 0);
    headless::MouseUp(*form, x + 10 + 21, y + 9);
    EXPECT_FALSE(s->MouseKeyDown);
    EXPECT_EQ(log, (std::vector<std::string>{"ValueChanged60", "MouseUp"}));
}

// Spaces between digits are skipped, and reading stops at the first other character, so "%5"
// yields 0 just as empty text does.
TEST_F(Slider, ThumbTextNumberReading) {
    EXPECT_EQ(cwSlider::ReadNumber("45 %"), 45);
    EXPECT_EQ(cwSlider::ReadNumber("1 2"), 12);
    EXPECT_EQ(cwSlider::ReadNumber(""), 0);
    EXPECT_EQ(cwSlider::ReadNumber("%5"), 0);
}

TEST_F(Slider, WheelStepsEndWithOneMouseUpWhenLeavingAndDoNothingWhileDisabled) {
    ZoomSetUp();
    s->Value(50);
    log.clear();
    headless::MouseMove(*form, 30, 20);
    // The line offset is subtracted from the value: 50, then 47, then 44. The MouseUp waits until
    // the pointer leaves the slider.
    headless::Wheel(*form, 30, 20, -1); // towards the user: line offset +3
    headless::Wheel(*form, 30, 20, -1);
    EXPECT_EQ(s->Value(), 44);
    EXPECT_EQ(log, (std::vector<std::string>{"ValueChanged47", "ValueChanged44"}));
    headless::MouseMove(*form, 400, 300);
    EXPECT_EQ(log.back(), "MouseUp");
    EXPECT_EQ(std::count(log.begin(), log.end(), "MouseUp"), 1);

    s->Widget().Enabled(false);
    log.clear();
    // Both ways a wheel turn can reach the slider are called directly: its own handler, and the
    // thumb's event bubbling up to it. This tests the slider's own check, whatever the form does
    // with input for a disabled widget.
    s->W_MouseWheel(0, -1, 3, 0, 0);
    EventParams P{Variant(0), Variant(-1), Variant(3)};
    s->W_BubblingEvent(s->Thumb().shared_from_this(), "W_MouseWheel", P);
    EXPECT_EQ(s->Value(), 44);
    EXPECT_TRUE(log.empty());
}

// Runs typing and the wheel against four ways of ending the gesture, eight cases in all. Each
// starts at 50, reaches 35 by typing or 47 by one wheel notch, and must produce a single MouseUp
// however it ends.
TEST_F(Slider, ATypedNumberOrAWheelRunEndsWithOneMouseUp) {
    enum class End { Delay, Return, FocusLeaves, Told };
    auto other = Root().Add(std::make_shared<cwTextBox>(), "other", 10, 60, 80, 20);
    for (const bool wheel : {false, true})
        for (const End end : {End::Delay, End::Return, End::FocusLeaves, End::Told}) {
            SCOPED_TRACE(std::string(wheel ? "wheel, " : "typed, ") + std::to_string(int(end)));
            ZoomSetUp();
            s->Value(50);
            headless::AdvanceClock(1010); // the text set by the program waits for nothing
            headless::Click(s->Thumb().Widget());
            log.clear();
            if (wheel) {
                double x, y, w, h;
                s->Thumb().Widget().AbsolutePixelRect(x, y, w, h);
                headless::MouseMove(*form, x + 10, y + 5);
                headless::Wheel(*form, x + 10, y + 5, -1);
            } else {
                headless::TypeText(*form, "35");
            }
            switch (end) {
            case End::Delay: headless::AdvanceClock(1010); break;
            case End::Return: headless::PressKey(*form, vk::Return); break;
            case End::FocusLeaves: headless::Click(other->Widget()); break;
            case End::Told: s->EndEdit(); break;
            }
            // A wheel run ends at the delay, when told or when the pointer leaves (for the click
            // elsewhere); Return leaves it going.
            const bool ended = !wheel || end != End::Return;
            EXPECT_EQ(s->Value(), wheel ? 47 : 35);
            EXPECT_EQ(std::count(log.begin(), log.end(), "MouseUp"), ended ? 1 : 0);
            // Now the remaining endings follow as well: the pointer leaves, more than two delays
            // pass and EndEdit is called. A gesture already ended must not end again, while the
            // wheel run that Return left open gets its one MouseUp here.
            headless::MouseMove(*form, 400, 300);
            headless::AdvanceClock(2100);
            s->EndEdit();
            EXPECT_EQ(std::count(log.begin(), log.end(), "MouseUp"), 1) << "one end";
            EXPECT_EQ(Text(), wheel ? "47 %" : "35 %");
        }
    EXPECT_TRUE(errors.empty());
}

// Uses no fixture, so the slider has no parent and has never been sized. The press must leave the
// starting value of 100, and lowering Max to 0 then pulls the value down with it.
TEST(SliderAlone, APressBeforeTheFirstResizeLeavesTheValue) {
    auto s = std::make_shared<cwSlider>();
    s->W_MouseDown(1, 0, 30, 5); // no track yet: no division by a zero length
    EXPECT_EQ(s->Value(), 100);
    s->Max(0);                   // no scale either
    EXPECT_EQ(s->Value(), 0);
}

} // namespace
