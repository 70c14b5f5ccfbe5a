// The stop bar on a layer's stops: a press selects the stop within 4 units (the lower index first) or
// adds one before the last stop with the colour the bar shows, dragging pins the stop to the bar's
// ends, a release below the strip or Delete removes it while more than two are left, and every
// release reports the selected stop.
#include "FilterTestSupport.h"

#include <cmath>
#include <cstdlib>

#include "filters/cwGradSlider.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"

using namespace pv;
using namespace filtertest;

namespace {

// A 242 x 30 bar: bar left 6, bar width 230, right end 236.
constexpr double kWidth = 242, kHeight = 30, kBarLeft = 6, kBarWidth = 230;

class GradSliderTest : public FilterTest {
  protected:
    void SetUp() override {
        FilterTest::SetUp();
        layer = ImageLayer(1);
        Select(layer, "1");
        slider = std::make_shared<cwGradSlider>(Design());
        slider->IndexChanged.Connect([this](int32_t i) { events.push_back("index " + std::to_string(i)); });
        slider->DblClick.Connect([this](int32_t i) { events.push_back("double " + std::to_string(i)); });
        Place(slider, kWidth, kHeight);
    }
    // The stops given in list order (offset, colour), all opaque.
    void Stops(std::initializer_list<std::pair<double, int32_t>> stops) {
        while (layer->GradStops()->Count() > 0) layer->GradStopsRemove(0);
        int i = 0;
        for (auto [offset, colour] : stops)
            layer->GradStopsAdd(offset, colour, 1, i++);
        headless::Capture(*form);
    }
    std::vector<double> Offsets() {
        std::vector<double> o;
        for (int i = 0; i < layer->GradStops()->Count(); ++i)
            o.push_back(layer->GradStopsItem(i)->Prop("Offset").ToDouble());
        return o;
    }
    static double X(double offset) { return std::nearbyint(kBarLeft + kBarWidth * offset); }
    void Press(double x, double y = 10) { headless::MouseDown(*form, x, y); }
    void Release(double x, double y = 10) { headless::MouseUp(*form, x, y); }

    std::shared_ptr<cSVGItem> layer;
    std::shared_ptr<cwGradSlider> slider;
    std::vector<std::string> events;
};

TEST_F(GradSliderTest, BarGeometryIsTakenWhenTheBarJoinsItsParent) {
    EXPECT_EQ(slider->BarLeft(), kBarLeft);
    EXPECT_EQ(slider->BarWidth(), kBarWidth);
    slider->Widget().Width(400); // later size changes keep the bar
    EXPECT_EQ(slider->BarWidth(), kBarWidth);
    EXPECT_EQ(slider->StopX(0.52), 126);
}

TEST_F(GradSliderTest, APressSelectsTheFirstStopWithinFourUnits) {
    // Markers at 6, 236, 121 and 126 (offset 0.52 gives 125.6).
    const std::pair<double, int> cases[] = {
        {123, 2},   // 121 and 126 both within 4: the lower index
        {125.5, 3}, // 121 is 4.5 away
        {117, 2},   // exactly 4 left of 121
        {237.5, 1}, // beyond the end but inside the margin: clamped to 236
        {10, 0},
    };
    for (auto [x, expected] : cases) {
        Stops({{0, 0}, {1, Rgb(255, 255, 255)}, {0.5, Rgb(255, 0, 0)}, {0.52, Rgb(0, 0, 255)}});
        events.clear();
        Press(x);
        Release(x);
        EXPECT_EQ(slider->CurrentIndex(), expected) << "press at " << x;
        EXPECT_EQ(layer->GradStops()->Count(), 4) << "press at " << x;
        EXPECT_EQ(events, std::vector<std::string>{"index " + std::to_string(expected)});
    }
}

TEST_F(GradSliderTest, APressAwayFromEveryMarkerInsertsBeforeTheLastStop) {
    Stops({{0, 0}, {1, Rgb(255, 255, 255)}});
    Press(121);
    Release(121);
    ASSERT_EQ(layer->GradStops()->Count(), 3);
    EXPECT_EQ(slider->CurrentIndex(), 1);
    auto added = layer->GradStopsItem(1);
    EXPECT_DOUBLE_EQ(added->Prop("Offset").ToDouble(), 0.5);
    EXPECT_DOUBLE_EQ(added->Prop("Alpha").ToDouble(), 1.0);
    // The bar's own colour at that point: the middle grey of black to white.
    const int32_t c = added->Prop("Color").ToInt();
    EXPECT_NEAR(c & 255, 128, 2);
    EXPECT_EQ(c & 255, (c >> 8) & 255);
    EXPECT_EQ(c & 255, (c >> 16) & 255);

    // Between the first and the new stop: index 2, so the list leaves offset order.
    headless::Capture(*form);
    Press(60);
    Release(60);
    EXPECT_EQ(slider->CurrentIndex(), 2);
    const auto offsets = Offsets();
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_DOUBLE_EQ(offsets[0], 0);
    EXPECT_DOUBLE_EQ(offsets[1], 0.5);
    EXPECT_DOUBLE_EQ(offsets[2], 54.0 / 230);
    EXPECT_DOUBLE_EQ(offsets[3], 1);
}

TEST_F(GradSliderTest, PressesBesideTheBarActAtItsEndOrNotAtAll) {
    Stops({{0.3, 0}, {1, Rgb(255, 255, 255)}});
    slider->CurrentIndex(1);
    events.clear();
    for (double x : {3.5, 238.5}) { // beyond the 2-unit margins
        Press(x);
        EXPECT_EQ(slider->CurrentIndex(), 1);
        EXPECT_FALSE(slider->Dragging());
    }
    EXPECT_EQ(layer->GradStops()->Count(), 2);
    Press(5); // inside the margin: a press at the bar's left end, where no marker is
    EXPECT_EQ(layer->GradStops()->Count(), 3);
    EXPECT_DOUBLE_EQ(layer->GradStopsItem(1)->Prop("Offset").ToDouble(), 0.0);
    Release(5);
}

TEST_F(GradSliderTest, ALayerWithoutStopsGetsNoneFromAPress) {
    Stops({});
    Press(100);
    Release(100);
    EXPECT_EQ(layer->GradStops()->Count(), 0);
    EXPECT_EQ(events, std::vector<std::string>{"index -1"});
}

TEST_F(GradSliderTest, DraggingPinsTheStopToTheEndsAndReportsOnlyOnRelease) {
    Stops({{0, 0}, {1, Rgb(255, 255, 255)}, {0.5, Rgb(255, 0, 0)}});
    events.clear();
    Press(X(0.5));
    headless::MouseMove(*form, -50, 10, 1);
    EXPECT_DOUBLE_EQ(layer->GradStopsItem(2)->Prop("Offset").ToDouble(), 0.0);
    headless::MouseMove(*form, 400, 10, 1);
    EXPECT_DOUBLE_EQ(layer->GradStopsItem(2)->Prop("Offset").ToDouble(), 1.0);
    headless::MouseMove(*form, 63.5, 10, 1);
    EXPECT_DOUBLE_EQ(layer->GradStopsItem(2)->Prop("Offset").ToDouble(), 0.25);
    EXPECT_TRUE(events.empty());
    Release(63.5, 25);
    EXPECT_EQ(events, std::vector<std::string>{"index 2"});
    EXPECT_EQ(layer->GradStops()->Count(), 3);
}

TEST_F(GradSliderTest, ReleasingBelowTheStripRemovesOnlyWhileMoreThanTwoStopsExist) {
    Stops({{0, 0}, {1, Rgb(255, 255, 255)}});
    Press(X(1));
    Release(X(1), 40);
    EXPECT_EQ(layer->GradStops()->Count(), 2);
    EXPECT_EQ(events, std::vector<std::string>{"index 1"});

    Stops({{0, 0}, {1, Rgb(255, 255, 255)}, {0.5, Rgb(255, 0, 0)}});
    events.clear();
    Press(X(0.5));
    headless::MouseMove(*form, X(0.5), 40, 1); // straight down
    Release(X(0.5), 40);
    EXPECT_EQ(Offsets(), (std::vector<double>{0, 1}));
    EXPECT_EQ(slider->CurrentIndex(), -1);
    EXPECT_EQ(events, std::vector<std::string>{"index -1"});

    // A press outside the bar's range keeps the stop current; the release below removes it.
    Stops({{0, 0}, {1, Rgb(255, 255, 255)}, {0.5, Rgb(255, 0, 0)}});
    slider->CurrentIndex(2);
    Press(1);
    Release(1, 34);
    EXPECT_EQ(Offsets(), (std::vector<double>{0, 1}));
}

TEST_F(GradSliderTest, DeleteRemovesTheSelectedStopWhileMoreThanTwoExist) {
    Stops({{0, 0}, {1, Rgb(255, 255, 255)}, {0.5, Rgb(255, 0, 0)}});
    Press(X(0.5));
    Release(X(0.5));
    events.clear();
    headless::KeyUp(*form, vk::Delete);
    EXPECT_EQ(Offsets(), (std::vector<double>{0, 1}));
    EXPECT_EQ(events, std::vector<std::string>{"index -1"});
    slider->CurrentIndex(0);
    events.clear();
    headless::KeyUp(*form, vk::Delete);
    EXPECT_EQ(layer->GradStops()->Count(), 2);
    EXPECT_TRUE(events.empty());
}

TEST_F(GradSliderTest, SettingTheSameIndexStillReports) {
    Stops({{0, 0}, {1, Rgb(255, 255, 255)}});
    slider->CurrentIndex(1);
    slider->CurrentIndex(1);
    EXPECT_EQ(events, (std::vector<std::string>{"index 1", "index 1"}));
}

TEST_F(GradSliderTest, ADoubleClickReportsTheIndexThenTheDoubleClick) {
    Stops({{0, 0}, {1, Rgb(255, 255, 255)}, {0.5, Rgb(255, 0, 0)}});
    events.clear();
    headless::DoubleClick(*form, X(0.5), 10);
    EXPECT_EQ(events, (std::vector<std::string>{"index 2", "index 2", "double 2"}));
    EXPECT_EQ(layer->GradStops()->Count(), 3);
}

TEST_F(GradSliderTest, TheBarShowsTheGradientAndTheSelectedMarkerStandsOut) {
    Stops({{0, Rgb(255, 0, 0)}, {1, Rgb(0, 0, 255)}, {0.5, Rgb(0, 255, 0)}});
    slider->CurrentIndex(2);
    // Red at the left end, green in the middle (the stops drawn in offset order), blue at the right.
    auto near = [](uint32_t p, uint32_t q) {
        for (int s : {0, 8, 16})
            if (std::abs(int((p >> s) & 255) - int((q >> s) & 255)) > 6) return false;
        return true;
    };
    EXPECT_TRUE(near(Pixel(7, 13), 0xFF0000)) << std::hex << Pixel(7, 13);
    EXPECT_TRUE(near(Pixel(121, 13), 0x00FF00)) << std::hex << Pixel(121, 13);
    EXPECT_TRUE(near(Pixel(235, 13), 0x0000FF)) << std::hex << Pixel(235, 13);
    // The markers below the bar: the selected one in another colour than the others.
    EXPECT_NE(Pixel(121, 24), Pixel(6, 24));
    EXPECT_EQ(Pixel(6, 24), Pixel(236, 24));
    Shot("filters_stop_bar.png");
}

} // namespace
