// The colour rectangle and the generated-palette page: marker places and the pixels read under them,
// the field of each colour model, marker counts, dragging with the line between the end markers,
// the snap back onto the field, and the page's models, counts, slider and swatches.
#include "tests/colour/ColourTestSupport.h"

#include <cmath>

#include "colour/cwColorRectangle.h"
#include "colour/cwColorSlider.h"
#include "colour/cwPalette.h"
#include "model/modColorFunctions.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwImage.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwUpDown.h"

using namespace pv;
using namespace colourtest;

namespace {

struct Point {
    double x, y;
    bool operator==(const Point&) const = default;
};

// The colour of the sample surface at a pixel (bytes blue, green, red, alpha).
int32_t SamplePixel(const DrawingSurface& s, int x, int y) {
    PixelView2D<uint8_t> v;
    auto& surface = const_cast<DrawingSurface&>(s);
    if (!surface.BindBytes2D(v)) return -1;
    const int32_t c = v(4 * x + 2, y) + 256 * v(4 * x + 1, y) + 65536 * v(4 * x, y);
    surface.ReleaseBytes2D(v);
    return c;
}

int32_t Hsl(int h, int s, int l) {
    uint8_t r, g, b;
    modColorFunctions::HSL2RGB(h, uint8_t(s), uint8_t(l), r, g, b);
    return Rgb(r, g, b);
}

// Each channel within tol.
bool Near(int32_t a, int32_t b, int tol) {
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 255) - ((b >> shift) & 255)) > tol) return false;
    return true;
}

class RectangleTest : public ColourFixture {
protected:
    // The rectangle at (left, top) of the window, with the count laid out as the page does.
    std::shared_ptr<cwColorRectangle> NewRectangle(int count = 5) {
        auto r = form->Widgets().Add(std::make_shared<cwColorRectangle>(), "ColorRect", left, top, 220, 220);
        r->ColorsCount(count);
        r->ColorsChange.Connect([this](const auto&) { ++reports; });
        return r;
    }
    Point Centre(const cwColorRectangle& r, int marker) {
        Point p;
        r.MarkerCentre(marker, p.x, p.y);
        return p;
    }
    // Drags a marker's centre by (dx, dy) in window pixels and releases it there.
    void Drag(const cwColorRectangle& r, int marker, double dx, double dy) {
        const Point c = Centre(r, marker);
        const double x = left + c.x, y = top + c.y;
        headless::MouseDown(*form, x, y);
        headless::MouseMove(*form, x + dx / 2, y + dy / 2, 1);
        headless::MouseMove(*form, x + dx, y + dy, 1);
        headless::MouseUp(*form, x + dx, y + dy);
    }
    double left = 60, top = 60;
    int reports = 0;
};

TEST_F(RectangleTest, FiveMarkersStandEvenlyAndReadTheSampleUnderTheirCentres) {
    auto r = NewRectangle();
    r->ColorModel(cwColorRectangle::SaturationLightness);
    r->Value(0); // hue 0: saturation across, lightness down
    const std::vector<Point> centres = {{24, 192}, {66, 150}, {108, 108}, {150, 66}, {192, 24}};
    const std::vector<Point> pixels = {{14, 182}, {56, 140}, {98, 98}, {140, 56}, {182, 14}};
    const KeyedCollection& colours = *r->ColorSelection();
    ASSERT_EQ(colours.Count(), 5);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(Centre(*r, i), centres[size_t(i - 1)]) << "Pt" << i;
        EXPECT_EQ(colours.KeyAt(i - 1), "Pt" + std::to_string(i));
        const Point p = pixels[size_t(i - 1)];
        const int32_t c = colours.ItemAt(i - 1).ToInt();
        EXPECT_EQ(c, SamplePixel(r->SampleSurface(), int(p.x), int(p.y))) << "Pt" << i;
        // The field there: saturation x / 2, lightness y / 2 percent.
        EXPECT_TRUE(Near(c, Hsl(0, int(p.x / 2), int(p.y / 2)), 6)) << "Pt" << i << " " << std::hex << c;
    }
    // The end markers are 16 and the inner ones 12 units; only the end markers can be dragged.
    EXPECT_EQ(r->Marker(1).Widget().Width(), 16);
    EXPECT_EQ(r->Marker(3).Widget().Width(), 12);
    EXPECT_TRUE(r->Marker(1).Moveable());
    EXPECT_FALSE(r->Marker(3).Moveable());
    EXPECT_TRUE(r->Marker(5).Moveable());
    EXPECT_FALSE(r->Marker(6).Widget().Visible());
    Shot("colour_rectangle.png");
}

TEST_F(RectangleTest, EachModelDrawsItsField) {
    auto r = NewRectangle();
    const int x0 = int(left) + 10, y0 = int(top) + 10; // the field's top-left in the window
    struct Case {
        int32_t model, value;
        Point at;
        int32_t expected;
    };
    // Window pixel p shows the field at (p + 0.5) / 200 of its extent; the outermost pixels blend
    // with the frame.
    const Case cases[] = {
        {cwColorRectangle::HueLightness, 100, {100, 1}, 0},                      // black along the top
        {cwColorRectangle::HueLightness, 100, {100, 198}, Rgb(255, 255, 255)},   // white along the bottom
        {cwColorRectangle::HueLightness, 100, {1, 100}, Hsl(3, 100, 50)},         // hue 3 at half lightness
        {cwColorRectangle::HueLightness, 100, {66, 100}, Hsl(120, 100, 50)},      // hue 120 a third across
        {cwColorRectangle::SaturationLightness, 240, {1, 100}, Hsl(240, 0, 50)},  // grey on the left
        {cwColorRectangle::SaturationLightness, 240, {198, 100}, Hsl(240, 100, 50)},
        {cwColorRectangle::HueSaturation, 30, {100, 1}, Hsl(0, 0, 30)}, // the grey of the lightness on top
        {cwColorRectangle::HueSaturation, 30, {1, 198}, Hsl(3, 99, 30)},
    };
    for (const Case& c : cases) {
        r->ColorModel(c.model);
        r->Value(c.value);

        EXPECT_TRUE(Near(int32_t(Pixel(x0 + int(c.at.x), y0 + int(c.at.y))), Screen(c.expected), 8))
            << "model " << c.model << " at " << c.at.x << "," << c.at.y << ": " << std::hex
            << Pixel(x0 + int(c.at.x), y0 + int(c.at.y));
    }
    EXPECT_EQ(r->FieldSurface().Width(), 360);
    // Setting the model alone changes nothing; the next value draws the field in it.
    r->ColorModel(cwColorRectangle::SaturationLightness);
    EXPECT_EQ(r->FieldSurface().Width(), 360);
    r->Value(0);
    EXPECT_EQ(r->FieldSurface().Width(), 100);
    EXPECT_THROW(r->ColorModel(3), VbError);
}

TEST_F(RectangleTest, ChangingTheCountLaysTheMarkersOutAgain) {
    auto r = NewRectangle();
    r->Value(50);
    reports = 0;
    r->ColorsCount(7);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(r->Marker(6).Widget().Visible());
    EXPECT_TRUE(r->Marker(7).Widget().Visible());
    EXPECT_FALSE(r->Marker(5).Moveable());
    EXPECT_TRUE(r->Marker(7).Moveable());
    EXPECT_EQ(r->Marker(5).Widget().Width(), 12);
    EXPECT_EQ(Centre(*r, 7), (Point{192, 24}));
    EXPECT_EQ(Centre(*r, 4), (Point{108, 108})); // the middle one of seven
    EXPECT_EQ(r->ColorSelection()->Keys(),
              (std::vector<std::string>{"Pt1", "Pt2", "Pt3", "Pt4", "Pt5", "Pt6", "Pt7"}));

    auto same = r->ColorSelection();
    r->ColorsCount(3);
    EXPECT_EQ(r->ColorSelection(), same); // one collection for the widget's life
    EXPECT_EQ(same->Count(), 3);
    for (int i = 4; i <= 7; ++i) {
        EXPECT_FALSE(r->Marker(i).Widget().Visible()) << i;
        EXPECT_FALSE(r->Marker(i).Moveable()) << i;
    }
    EXPECT_TRUE(r->Marker(3).Moveable());
    EXPECT_THROW(r->ColorsCount(11), VbError);
    EXPECT_THROW(r->ColorsCount(1), VbError);
}

TEST_F(RectangleTest, InnerMarkersFollowTheDraggedEndMarkers) {
    auto r = NewRectangle(3);
    r->Value(50);
    // The end marker to the left of the start marker: the one inner marker stays in the middle.
    Drag(*r, 3, -172, 96); // from (192, 24) to (20, 120)
    EXPECT_EQ(Centre(*r, 3), (Point{20, 120}));
    EXPECT_EQ(Centre(*r, 2), (Point{22, 156}));
    EXPECT_EQ(r->ColorSelection()->Keys(), (std::vector<std::string>{"Pt1", "Pt2", "Pt3"}));

    // With five markers the walk starts at the end marker: Pt2 lies next to it.
    r->ColorsCount(5);
    Drag(*r, 5, -172, 96);
    EXPECT_EQ(Centre(*r, 5), (Point{20, 120}));
    EXPECT_EQ(Centre(*r, 2), (Point{21, 138}));
    EXPECT_EQ(Centre(*r, 4), (Point{23, 174}));
    const auto colours = Items(*r->ColorSelection());
    EXPECT_EQ(colours[1], SamplePixel(r->SampleSurface(), 11, 128));
    EXPECT_EQ(colours[4], SamplePixel(r->SampleSurface(), 10, 110));

    // A drag of the start marker moves the line as well.
    Drag(*r, 1, 100, -100);
    EXPECT_EQ(Centre(*r, 1), (Point{124, 92}));
    EXPECT_EQ(Centre(*r, 3), (Point{72, 106}));
}

TEST_F(RectangleTest, AReleasedMarkerComesBackOntoTheField) {
    auto r = NewRectangle();
    r->Value(50);
    const int32_t endColour = r->ColorSelection()->Item("Pt5").ToInt();
    Drag(*r, 5, 40, -40); // the centre to (232, -16), outside the field
    EXPECT_EQ(Centre(*r, 5), (Point{210, 10}));
    // The snap is reported as a move: the inner markers stand on the new line.
    EXPECT_EQ(Centre(*r, 3), (Point{117, 101}));
    // Pixel row 0 is not read: the end marker keeps the colour it had.
    EXPECT_EQ(r->ColorSelection()->Item("Pt5").ToInt(), endColour);
    // A release inside the field moves nothing.
    Drag(*r, 1, 20, -20);
    EXPECT_EQ(Centre(*r, 1), (Point{44, 172}));
}

TEST_F(RectangleTest, AModelChangeKeepsTheMarkers) {
    auto r = NewRectangle();
    r->Value(50);
    Drag(*r, 5, -40, 60);
    std::vector<Point> before;
    for (int i = 1; i <= 5; ++i) before.push_back(Centre(*r, i));
    const auto coloursBefore = Items(*r->ColorSelection());
    r->ColorModel(cwColorRectangle::HueSaturation);
    r->Value(50);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(Centre(*r, i), before[size_t(i - 1)]) << i;
    const auto colours = Items(*r->ColorSelection());
    EXPECT_NE(colours, coloursBefore);
    // The new field under the same places: H/S, hue across, saturation down, lightness 50.
    const Point p = before[2];
    EXPECT_TRUE(Near(colours[2], Hsl(int(std::floor(p.x - 10) * 1.8), int(std::floor(p.y - 10) / 2), 50), 8));
}

TEST_F(RectangleTest, RefreshReadsOnlyWhileVisibleAndReportsNothing) {
    auto r = NewRectangle();
    r->Value(50);
    const int32_t before = r->ColorSelection()->Item("Pt3").ToInt();
    // An inner marker moved from code raises nothing; Refresh reads its new place.
    r->Marker(3).Widget().Move(30 - 6, 180 - 6);
    r->Widget().Visible(false);
    reports = 0;
    r->Refresh();
    EXPECT_EQ(r->ColorSelection()->Item("Pt3").ToInt(), before);
    r->Widget().Visible(true);
    r->Refresh();
    EXPECT_EQ(r->ColorSelection()->Item("Pt3").ToInt(), SamplePixel(r->SampleSurface(), 20, 170));
    EXPECT_EQ(reports, 0);
}

class PaletteTest : public ColourFixture {
protected:
    std::shared_ptr<cwPalette> NewPage() {
        return form->Widgets().Add(std::make_shared<cwPalette>(), "Palette", 0, 30, 350, 340);
    }
    // A swatch's centre colour in the window (the page at 0, 30).
    uint32_t Swatch(int x, int y) { return Pixel(x + 15, 30 + y + 15); }
};

TEST_F(PaletteTest, ANewPageShowsFiveHuesOfRedOnTheSaturationLightnessField) {
    auto page = NewPage();
    EXPECT_EQ(page->DropColorModel().Text(), "S/L");
    EXPECT_EQ(page->ColorCount(), 5);
    EXPECT_EQ(page->UpdnCount().DataSource()->FieldValue("Key").ToString(), "5");
    cwColorSlider& slider = *page->Slider();
    EXPECT_EQ(slider.Name(), "H");
    EXPECT_EQ(slider.Min(), 0);
    EXPECT_EQ(slider.Max(), 359);
    EXPECT_EQ(slider.Value(), 0);
    EXPECT_EQ(page->ColorRect().ColorModel(), cwColorRectangle::SaturationLightness);
    EXPECT_TRUE(page->OverwriteColors());
    EXPECT_EQ(page->OverwriteButton().ButtonStyle(), 2);
    // The 14 x 14 switch shows its state (as a check box: no room for a track).
    const uint32_t on = Pixel(240 + 7, 30 + 280 + 7);
    headless::Click(page->OverwriteButton().Widget());
    EXPECT_FALSE(page->OverwriteColors());
    EXPECT_NE(Pixel(240 + 7, 30 + 280 + 7), on);
    headless::Click(page->OverwriteButton().Widget());
    EXPECT_TRUE(page->OverwriteColors());
    // Five swatches in the first column, in marker order.
    const auto colours = Items(*page->ColorSelection());
    ASSERT_EQ(colours.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Swatch(240, 65 + 40 * i), Screen(colours[size_t(i)])) << i;
    EXPECT_EQ(Swatch(280, 65), Pixel(320, 90)); // nothing in the second column
    EXPECT_TRUE(Near(colours[4], Hsl(0, 91, 7), 6)); // the end marker near the top right: dark red
    Shot("colour_palette.png");
}

TEST_F(PaletteTest, EachModelSetsUpTheSliderOfItsFixedComponent) {
    auto page = NewPage();
    struct Case {
        int row;
        const char *text, *name;
        int32_t model, max, value;
    };
    for (Case c : {Case{0, "H/L", "S", 0, 100, 50}, Case{1, "H/S", "L", 2, 100, 50}, Case{2, "S/L", "H", 1, 359, 0}}) {
        page->DropColorModel().ListIndex(c.row);
        EXPECT_EQ(page->DropColorModel().Text(), c.text);
        EXPECT_EQ(page->ColorRect().ColorModel(), c.model) << c.text;
        EXPECT_EQ(page->Slider()->Name(), c.name);
        EXPECT_EQ(page->Slider()->Max(), c.max);
        EXPECT_EQ(page->Slider()->Value(), c.value);
        EXPECT_EQ(page->ColorRect().Value(), c.value) << c.text;
    }
    // The slider moves the field's fixed component.
    page->Slider()->Value(120);
    EXPECT_EQ(page->ColorRect().Value(), 120);
    EXPECT_TRUE(Near(page->ColorSelection()->ItemAt(4).ToInt(), Hsl(120, 91, 7), 6));
}

TEST_F(PaletteTest, TheCountShowsTenSwatchesInTwoColumnsOrThreeInOne) {
    auto page = NewPage();
    page->UpdnCount().DataSource()->Find("10");
    EXPECT_EQ(page->ColorCount(), 10);
    auto colours = Items(*page->ColorSelection());
    ASSERT_EQ(colours.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Swatch(240, 65 + 40 * i), Screen(colours[size_t(i)])) << i;
        EXPECT_EQ(Swatch(280, 65 + 40 * i), Screen(colours[size_t(i + 5)])) << i + 5;
    }
    page->UpdnCount().DataSource()->Find("3");
    colours = Items(*page->ColorSelection());
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(Swatch(240, 145), Screen(colours[2]));
    EXPECT_EQ(Swatch(240, 185), Pixel(320, 90));
    EXPECT_EQ(Swatch(280, 65), Pixel(320, 90));
    // Init chooses the count and then the model.
    page->Init(0, 4);
    EXPECT_EQ(page->ColorCount(), 4);
    EXPECT_EQ(page->DropColorModel().Text(), "H/L");
    EXPECT_EQ(page->Slider()->Name(), "S");
}

} // namespace
