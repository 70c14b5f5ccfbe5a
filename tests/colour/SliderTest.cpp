// The colour slider: the value box's processing and its event counts, the press band and banker's
// rounding, the wheel, the spin list, markers, the track, and the hue read of a slider named "H".
#include "tests/colour/ColourTestSupport.h"

#include "colour/cwColorSlider.h"
#include "model/modColorFunctions.h"
#include "platform/db/DataSource.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

using namespace pv;
using namespace colourtest;

namespace {

class SliderTest : public ColourFixture {
protected:
    // 180 wide: the track runs from x 20, 100 wide; the value box at 130.
    std::shared_ptr<cwColorSlider> NewSlider(const std::string& name, int32_t min, int32_t max,
                                             std::vector<cColorStop> stops = {{0, 0, 1}, {1, 0xFFFFFF, 1}}) {
        auto s = form->Widgets().Add(std::make_shared<cwColorSlider>(), "sld", 10, 10, 180, 20);
        s->Init(name, min, max, min, stops);
        s->Changed.Connect([this](int32_t v) { changed.push_back(v); });
        changed.clear();
        return s;
    }
    // Presses (and releases) the slider at x in its own units.
    void Press(cwColorSlider& s, double x) {
        s.Widget().SimulateMouseDown(1, 0, x, 10);
        s.Widget().SimulateMouseUp(1, 0, x, 10);
    }
    std::vector<int32_t> changed;
};

TEST_F(SliderTest, TypingThreeHundredClampsAndReportsEveryStep) {
    auto s = NewSlider("R", 0, 255);
    EXPECT_EQ(s->TrackWidth(), 100);
    EXPECT_EQ(s->ValueBox()->Text(), "0");
    headless::Click(*form, 10 + 130 + 10, 10 + 9); // the click selects the whole text
    headless::TypeText(*form, "300");
    EXPECT_EQ(changed, (std::vector<int32_t>{3, 30, 255, 255}));
    EXPECT_EQ(s->ValueBox()->Text(), "255");
    EXPECT_EQ(s->Value(), 255);
    // The spin list follows the value.
    EXPECT_EQ(s->Values()->FieldValue("Value").ToInt(), 255);
    // A minus sign cannot be typed.
    s->ValueBox()->SelectAll();
    headless::TypeText(*form, "-7");
    EXPECT_EQ(s->ValueBox()->Text().find('-'), std::string::npos);
    EXPECT_GE(s->Value(), 0);
}

TEST_F(SliderTest, AnEmptyBoxTakesTheMinimumAtOnce) {
    auto s = NewSlider("S", 5, 100);
    s->Value(40);
    changed.clear();
    headless::Click(*form, 10 + 130 + 10, 10 + 9);
    headless::PressKey(*form, 8); // Backspace over the selected text
    EXPECT_EQ(s->ValueBox()->Text(), "5");
    EXPECT_EQ(changed, (std::vector<int32_t>{5, 5}));
}

TEST_F(SliderTest, SettingTheValueReportsItTwiceAndAClampedOneMoreOften) {
    auto s = NewSlider("R", 0, 255);
    s->Value(77);
    EXPECT_EQ(changed, (std::vector<int32_t>{77, 77}));
    changed.clear();
    s->Value(77); // equal to the text shown
    EXPECT_EQ(changed, (std::vector<int32_t>{77}));
    changed.clear();
    s->Value(300);
    EXPECT_EQ(s->Value(), 255);
    EXPECT_EQ(s->ValueBox()->Text(), "255");
    EXPECT_EQ(changed, (std::vector<int32_t>{255, 255, 255}));
}

TEST_F(SliderTest, ThePressBandAndBankersRounding) {
    auto s = NewSlider("T", 0, 10);
    struct Case {
        double x;
        int32_t value;
    };
    // x 19 and 18 count and give the minimum; 122 (the track's end + 2) the maximum; halves go even.
    for (Case c : {Case{25, 0}, Case{122, 10}, Case{35, 2}, Case{19, 0}, Case{45, 2}, Case{55, 4}, Case{18, 0},
                   Case{65, 4}, Case{75, 6}}) {
        Press(*s, c.x);
        EXPECT_EQ(s->Value(), c.value) << c.x;
    }
    changed.clear();
    s->Widget().SimulateMouseDown(1, 0, 17, 10); // outside the band
    EXPECT_FALSE(s->Dragging());
    EXPECT_TRUE(changed.empty());
}

TEST_F(SliderTest, MarkersStandAtThePointerAfterAPressAndAtTheValueWhileDragging) {
    auto s = NewSlider("G", 0, 255);
    int downs = 0, ups = 0, moves = 0;
    s->MouseDown.Connect([&] { ++downs; });
    s->MouseUp.Connect([&] { ++ups; });
    s->MouseMove.Connect([&] { ++moves; });
    s->Widget().SimulateMouseDown(1, 0, 57.4, 10);
    EXPECT_EQ(s->Value(), 95); // 37.4 % of 255 = 95.37
    EXPECT_EQ(s->MarkerX(), 57);
    EXPECT_TRUE(s->Dragging());
    s->Widget().SimulateMouseMove(1, 0, 70.6, 10);
    EXPECT_EQ(s->Value(), 129); // 50.6 % = 129.03
    EXPECT_EQ(s->MarkerX(), 71); // the value's own position: 129 / 255 * 100 + 20 = 70.59
    s->Widget().SimulateMouseMove(1, 0, 500, 10);
    EXPECT_EQ(s->Value(), 255);
    s->Widget().SimulateMouseUp(1, 0, 500, 10);
    EXPECT_FALSE(s->Dragging());
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(ups, 1);
    s->Widget().SimulateMouseMove(0, 0, 30, 10); // moves without a press change nothing
    EXPECT_EQ(s->Value(), 255);
}

TEST_F(SliderTest, TheWheelStepsByLinesAndStaysInRange) {
    auto s = NewSlider("B", 0, 255);
    s->Value(250);
    headless::Wheel(*form, 10 + 60, 10 + 10, -1); // towards the user: LineOffset +3
    EXPECT_EQ(s->Value(), 247);
    for (int i = 0; i < 3; ++i) headless::Wheel(*form, 10 + 60, 10 + 10, 1);
    EXPECT_EQ(s->Value(), 255); // at Max a further turn keeps Max
    // Over the value box the box's number moves by the line offset.
    headless::Wheel(*form, 10 + 130 + 10, 10 + 9, -1);
    EXPECT_EQ(s->Value(), 252);
}

TEST_F(SliderTest, TheSpinListHoldsOneRowPerValueFromTheMaximumDown) {
    auto s = NewSlider("H", -359, 359);
    ASSERT_TRUE(s->Values());
    EXPECT_EQ(s->Values()->RecordCount(), 719);
    EXPECT_EQ(s->Values()->ValueMatrix(0, 1).ToInt(), 359);
    EXPECT_EQ(s->Values()->ValueMatrix(718, 1).ToInt(), -359);
    // A negative value from the pointer.
    Press(*s, 20);
    EXPECT_EQ(s->Value(), -359);
    EXPECT_EQ(s->ValueBox()->Text(), "-359");
    // Stepping the spin list writes its row into the box.
    s->Values()->AbsolutePosition(10);
    EXPECT_EQ(s->Value(), 350);
}

TEST_F(SliderTest, TheTrackIsTheGradientOfTheStopsAndNeedsTwoOfThem) {
    auto s = NewSlider("R", 0, 255, {{0, Rgb(255, 0, 0), 1}, {1, Rgb(0, 0, 255), 1}});
    s->Value(0);
    Shot("colour_slider.png");
    // Track from x 20 to 120 of the slider, y 2 to 18: red at the left, blue at the right.
    EXPECT_EQ(Pixel(10 + 20, 10 + 10), Screen(Rgb(254, 0, 1)));
    EXPECT_EQ(Pixel(10 + 119, 10 + 10), Screen(Rgb(1, 0, 254)));
    EXPECT_EQ(Pixel(10 + 70, 10 + 10), Screen(Rgb(126, 0, 129)));
    EXPECT_EQ(Pixel(10 + 70, 10 + 1), Screen(s->Widget().BackColor())); // above the track
    s->ColorStops({{0, Rgb(255, 0, 0), 1}});
    EXPECT_EQ(Pixel(10 + 70, 10 + 10), Screen(s->Widget().BackColor()));
}

TEST_F(SliderTest, APressOnTheHueSliderReadsTheScreenColourUnderIt) {
    auto s = NewSlider("H", 0, 359, modColorFunctions::ColorStopsHue());
    const uint32_t shown = Pixel(10 + 45, 10 + 10); // what the window shows under the press
    Press(*s, 45);
    EXPECT_EQ(Screen(s->HueColor()), shown);
    EXPECT_NE(s->HueColor(), 0);
    // A slider named otherwise reads nothing.
    auto r = form->Widgets().Add(std::make_shared<cwColorSlider>(), "sldR", 10, 40, 180, 20);
    r->Init("R", 0, 255, 0, modColorFunctions::ColorStopsHue());
    r->Widget().SimulateMouseDown(1, 0, 45, 10);
    EXPECT_EQ(r->HueColor(), 0);
}

TEST_F(SliderTest, DisablingDimsOnlyTheValueBox) {
    auto s = NewSlider("R", 0, 255);
    s->Enabled(false);
    EXPECT_DOUBLE_EQ(s->ValueBox()->Widget().Alpha(), 0.2);
    EXPECT_DOUBLE_EQ(s->SpinList()->Widget().Alpha(), 0.2);
    Press(*s, 70);
    EXPECT_EQ(s->Value(), 128); // the pointer still works
    s->Enabled(true);
    EXPECT_DOUBLE_EQ(s->ValueBox()->Widget().Alpha(), 1.0);
}

} // namespace
