// The progress bar: value clamping, the empty range, marquee steps on the fake clock, the vertical
// form and the task-bar reflection.
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/PlatformTimer.h"
#include "widgets/cwProgressBar.h"

using namespace pv;

namespace {

// Drives a progress bar in a headless 400 x 400 form at zoom 1, so that widget units and captured
// pixels coincide. The tests set the bar up through its setters or move the fake clock, then read
// back either its stored state or the colours of a captured frame. A new form and bar are made for
// each fixture test, and the form is unloaded at its end.
struct BarFixture : testing::Test {
    apptest::AppEnv env{"progress"};
    std::shared_ptr<FormWindow> form;
    std::shared_ptr<cwProgressBar> pb;

    void SetUp() override {
        env.Open();
        form = FormFactory::CreateForm(0, "Bar", true, 400, 400, false);
        form->Root()->ZoomFactor(1);
        form->Show();
        pb = form->Widgets().Add(std::make_shared<cwProgressBar>(), "pb", 0, 0, 380, 22, true);
    }
    void TearDown() override { form->Unload(); }

    // Red, green and blue of a painted pixel.
    void Pixel(int x, int y, int& r, int& g, int& b) {
        auto s = headless::Capture(*form);
        PixelView2D<uint32_t> v;
        // ASSERT_TRUE can only be used in a function that returns void, hence the colours handed
        // back through references.
        ASSERT_TRUE(s && s->BindPixels2D(v));
        const uint32_t p = v(x, y);
        s->ReleasePixels2D(v);
        r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    }
};

} // namespace

TEST_F(BarFixture, ValueStaysInsideMinAndMax) {
    struct Case {
        float min, max, value, stored;
    };
    for (const Case& c : {Case{0, 100, 150, 100}, Case{0, 100, -5, 0}, Case{10, 20, 15, 15}, Case{10, 20, 0, 10}}) {
        pb->Min(c.min);
        pb->Max(c.max);
        // Set last, since the value is clamped to the range in force: 150 in 0 to 100 becomes 100,
        // and 0 in 10 to 20 becomes 10.
        pb->Value(c.value);
        EXPECT_FLOAT_EQ(pb->Value(), c.stored) << c.value;
    }
    pb->Min(0);
    pb->Max(100);
    pb->Value(80);
    pb->Max(50);
    EXPECT_FLOAT_EQ(pb->Value(), 50);
    // Min now lies above Max, 60 against 50, and the value follows Min.
    pb->Min(60);
    EXPECT_FLOAT_EQ(pb->Value(), 60);
    pb->BorderRadius(-3);
    EXPECT_DOUBLE_EQ(pb->BorderRadius(), 0);
    pb->Min(10);
    pb->Max(100);
    pb->Caption("40%");
    // The value is still 60, inside the new range, so the 10 read below comes from Clear, which
    // goes back to Min and not to zero.
    pb->Clear();
    EXPECT_FLOAT_EQ(pb->Value(), 10);
    EXPECT_EQ(pb->Caption(), "");
}

// One form of progress text, at rest as while running: the nearest whole percent, halves to the even
// one, and "%" without a blank.
TEST(ProgressText, WholePercentWithoutABlank) {
    struct Case {
        double done, count;
        const char* text;
    };
    // A count of 0 gives 0% instead of a division by zero. 1 of 8 is 12.5 and goes down to the
    // even 12, while 3 of 8 is 37.5 and goes up to the even 38.
    for (const Case& c : {Case{0, 0, "0%"}, Case{0, 6, "0%"}, Case{1, 6, "17%"}, Case{1, 8, "12%"},
                          Case{3, 8, "38%"}, Case{2, 3, "67%"}, Case{4, 4, "100%"}})
        EXPECT_EQ(cwProgressBar::PercentText(c.done, c.count), c.text) << c.done << " of " << c.count;
}

TEST_F(BarFixture, AnEmptyRangeDrawsAnEmptyBar) {
    pb->Min(0);
    pb->Max(0);
    pb->Value(0);
    pb->Caption("x");
    double x = -1, end = -1;
    pb->BarExtent(380, x, end);
    EXPECT_EQ(end - x, 0);
    EXPECT_NO_THROW(headless::Capture(*form));
    int r, g, b;
    Pixel(100, 11, r, g, b);
    EXPECT_LT(g, 200); // no green bar
}

TEST_F(BarFixture, MarqueeStepsWrapAndBounce) {
    // A range other than 0 to 100, so that the reset made by the marquee style shows.
    pb->Min(10);
    pb->Max(20);
    pb->Style(1);
    EXPECT_FLOAT_EQ(pb->Min(), 0);
    EXPECT_FLOAT_EQ(pb->Max(), 100);
    EXPECT_FLOAT_EQ(pb->Value(), 0);
    ASSERT_TRUE(pb->MarqueeTimer());
    EXPECT_EQ(pb->MarqueeTimer()->Interval(), 15);
    headless::AdvanceClock(15);
    EXPECT_FLOAT_EQ(pb->Value(), 1);
    // One step for each 15 ms: 1 + 124 gives 125, which is exactly 1.25 x 100 and still allowed.
    headless::AdvanceClock(15 * 124);
    EXPECT_FLOAT_EQ(pb->Value(), 125);
    headless::AdvanceClock(15); // past 1.25 x Max: back to Min
    EXPECT_FLOAT_EQ(pb->Value(), 0);

    pb->Style(2);
    EXPECT_FLOAT_EQ(pb->Value(), 0);
    headless::AdvanceClock(15 * 101);
    EXPECT_FLOAT_EQ(pb->Value(), 101);
    // From 101 the two steps lead to 100 and 99, so the turn comes only after Max has been passed.
    headless::AdvanceClock(15 * 2);
    EXPECT_FLOAT_EQ(pb->Value(), 99); // turned at the end
    pb->Style(0);
    EXPECT_FALSE(pb->MarqueeTimer());
    headless::AdvanceClock(15 * 3);
    EXPECT_FLOAT_EQ(pb->Value(), 99);
}

TEST_F(BarFixture, NarrowBarFillsFromTheBottom) {
    pb->Widget().Move(0, 0, 22, 380);
    // Half of 380 fills the rows from 190 down, so y = 370 is inside the bar and y = 10 is
    // outside.
    pb->Value(50);
    int r, g, b;
    Pixel(11, 370, r, g, b);
    EXPECT_GT(g, 120);
    EXPECT_GT(g, r + 40);
    Pixel(11, 10, r, g, b);
    EXPECT_FALSE(g > r + 40);
    // Lying: the bar grows from the left.
    pb->Widget().Move(0, 0, 380, 22);
    Pixel(10, 11, r, g, b);
    EXPECT_GT(g, r + 40);
    Pixel(370, 11, r, g, b);
    EXPECT_FALSE(g > r + 40);
}

TEST_F(BarFixture, TaskBarFollowsValueAndStyle) {
    auto& tb = WidgetEngine::Instance().TaskbarProgress();
    pb->ReflectInTaskBar(true);
    pb->Value(40);
    EXPECT_EQ(tb.State(), 2);
    EXPECT_DOUBLE_EQ(tb.Completed(), 40);
    EXPECT_DOUBLE_EQ(tb.Total(), 100);
    pb->Style(1);
    EXPECT_EQ(tb.State(), 1);
    pb->Style(0);
    EXPECT_EQ(tb.State(), 0);
    pb->ReflectInTaskBar(false);
    // With the reflection on, a value moved the state to 2; now it has to stay at 0.
    pb->Value(70);
    EXPECT_EQ(tb.State(), 0);
}
