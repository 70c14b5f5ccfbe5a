// The colour adjustment panel: hex typing, the RGB and HSL links, the shift mode's layout, loading
// without events, the expand animation, and the one MouseUp that ends a typed or wheeled value.
#include "tests/colour/ColourTestSupport.h"

#include "colour/cwColorAdjust.h"
#include "colour/cwColorSlider.h"
#include "model/cColorItem.h"
#include "model/modColorFunctions.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/VirtualKeys.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using namespace colourtest;

namespace {

class AdjustTest : public ColourFixture {
protected:
    std::shared_ptr<cwColorAdjust> NewPanel(double height = 175) {
        auto p = form->Widgets().Add(std::make_shared<cwColorAdjust>(), "ColorAdjust", 10, 10, 200, height);
        p->ValueChanged.Connect([this](const std::shared_ptr<cColorItem>& c) { reported.push_back(c->Clone()); });
        return p;
    }
    void TypeHex(const std::string& text) {
        headless::Click(*form, 10 + 200 - 30, 10 + 11);
        headless::TypeText(*form, text);
    }
    static double Top(cwColorAdjust& p, const char* key) { return p.Slider(key).Widget().Top(); }
    std::vector<std::shared_ptr<cColorItem>> reported;
};

TEST_F(AdjustTest, SixHexDigitsSetTheColourOnce) {
    auto p = NewPanel();
    TypeHex("1A2B3C");
    ASSERT_EQ(reported.size(), 1u);
    const cColorItem& c = *p->ColorItem();
    EXPECT_EQ(*c.r(), 26);
    EXPECT_EQ(*c.G(), 43);
    EXPECT_EQ(*c.B(), 60);
    int32_t h = 0;
    uint8_t s = 0, l = 0;
    modColorFunctions::RGB2HSL(26, 43, 60, h, s, l);
    EXPECT_EQ(*c.H(), h);
    EXPECT_EQ(*c.s(), s);
    EXPECT_EQ(*c.l(), l);
    EXPECT_EQ(reported[0]->Color(), Rgb(26, 43, 60));
    // The sliders show it.
    EXPECT_EQ(p->Slider("sldRed").Value(), 26);
    EXPECT_EQ(p->Slider("sldHue").Value(), h);
}

TEST_F(AdjustTest, LowerCaseHexIsShownUpperAndAppliedTwice) {
    auto p = NewPanel();
    TypeHex("1a2b3c");
    EXPECT_EQ(p->HexBox().Text(), "1A2B3C");
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(p->ColorItem()->Color(), Rgb(26, 43, 60));
    EXPECT_EQ(p->HexBox().CaretPos(), 6);
}

TEST_F(AdjustTest, IncompleteOrDeletedHexKeepsTheColour) {
    auto p = NewPanel();
    cColorItem start;
    start.Color(Rgb(1, 2, 3));
    p->ColorItem(start);
    TypeHex("ABCDE");
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(p->ColorItem()->Color(), Rgb(1, 2, 3));
    p->HexBox().Text("");
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(p->ColorItem()->Color(), Rgb(1, 2, 3));
}

TEST_F(AdjustTest, SlidersFillInTheMissingParts) {
    auto p = NewPanel();
    // Red moved while green and blue are empty: they become 0.
    p->Slider("sldRed").Widget().SimulateMouseDown(1, 0, 20 + 60, 10);
    ASSERT_FALSE(reported.empty());
    const cColorItem& c = *p->ColorItem();
    EXPECT_EQ(*c.r(), 128); // the track is 120 wide: 60 / 120 * 255 = 127.5, the half to the even 128
    EXPECT_EQ(*c.G(), 0);
    EXPECT_EQ(*c.B(), 0);
}

TEST_F(AdjustTest, HueWithoutSaturationAndLightnessGivesThePureHue) {
    auto p = NewPanel();
    p->Slider("sldHue").Value(200);
    const cColorItem& c = *p->ColorItem();
    EXPECT_EQ(*c.H(), 200);
    EXPECT_EQ(*c.s(), 100);
    EXPECT_EQ(*c.l(), 50);
    uint8_t r = 0, g = 0, b = 0;
    modColorFunctions::HSL2RGB(200, 100, 50, r, g, b);
    EXPECT_EQ(c.Color(), Rgb(r, g, b));
    EXPECT_EQ(p->HexBox().Text(), modColorFunctions::RGBtoHex(r, g, b));
}

TEST_F(AdjustTest, LoadingRaisesNothingAndAnEmptyColourShowsAnEmptyBox) {
    auto p = NewPanel();
    cColorItem c;
    c.Color(Rgb(200, 100, 50));
    p->ColorItem(c);
    EXPECT_EQ(p->HexBox().Text(), "C86432");
    EXPECT_EQ(p->Slider("sldGreen").Value(), 100);
    EXPECT_EQ(Pixel(10 + 100, 10 + 11), Screen(Rgb(200, 100, 50))); // the header shows the colour
    cColorItem onlyGreen;
    onlyGreen.G(7);
    p->ColorItem(onlyGreen);
    EXPECT_EQ(p->Slider("sldRed").Value(), 0);
    EXPECT_EQ(p->HexBox().Text(), "000700");
    p->ColorItem(cColorItem{});
    EXPECT_EQ(p->HexBox().Text(), "");
    EXPECT_EQ(Pixel(10 + 100, 10 + 11), Screen(p->Widget().BackColor()));
    EXPECT_TRUE(reported.empty());
    // The panel keeps a copy.
    c.Color(0);
    EXPECT_EQ(p->ColorItem()->Color(), -1);
}

TEST_F(AdjustTest, TheShiftModeKeepsOnlyTheHslSliders) {
    auto p = NewPanel();
    EXPECT_EQ(Top(*p, "sldHue"), 102);
    p->ColorFilter(-4);
    p->ColorFilter(0); // no layout change between absolute modes
    EXPECT_EQ(Top(*p, "sldHue"), 102);
    cColorItem c;
    c.Color(Rgb(40, 80, 120));
    p->ColorItem(c);

    p->ColorFilter(-5);
    EXPECT_FALSE(p->Slider("sldRed").Widget().Visible());
    EXPECT_FALSE(p->Slider("sldBlue").Widget().Visible());
    EXPECT_FALSE(p->HexBox().Widget().Enabled());
    EXPECT_EQ(Top(*p, "sldHue"), 30);
    EXPECT_EQ(Top(*p, "sldSat"), 55);
    EXPECT_EQ(Top(*p, "sldLum"), 80);
    EXPECT_EQ(p->Slider("sldHue").Min(), -359);
    EXPECT_EQ(p->Slider("sldSat").Max(), 100);
    EXPECT_EQ(p->Slider("sldLum").Min(), -100);
    EXPECT_EQ(p->Slider("sldSat").Value(), 0);
    p->ColorFilter(-5); // again: nothing
    EXPECT_TRUE(reported.empty());

    p->Slider("sldSat").Value(-30);
    EXPECT_EQ(*p->ColorItem()->s(), -30);
    EXPECT_EQ(p->ColorItem()->Color(), Rgb(40, 80, 120)); // the colour stays
    EXPECT_FALSE(reported.empty());

    p->ColorFilter(0);
    EXPECT_TRUE(p->Slider("sldRed").Widget().Visible());
    EXPECT_TRUE(p->HexBox().Widget().Enabled());
    EXPECT_EQ(Top(*p, "sldHue"), 105);
    EXPECT_EQ(Top(*p, "sldSat"), 130);
    EXPECT_EQ(Top(*p, "sldLum"), 155);
    EXPECT_EQ(p->Slider("sldHue").Min(), 0);
    EXPECT_EQ(p->Slider("sldHue").Max(), 359);
}

TEST_F(AdjustTest, ExpandingAnimatesInTenUnitStepsOf15Ms) {
    auto p = NewPanel(22);
    std::vector<bool> done;
    p->ExpandedChanged.Connect([&](bool e) { done.push_back(e); });
    p->Expanded(true);
    std::vector<int> heights;
    for (int step = 0; step < 16; ++step) {
        headless::AdvanceClock(15);
        heights.push_back(int(p->Widget().Height()));
    }
    std::vector<int> expected;
    for (int h = 32; h <= 172; h += 10) expected.push_back(h);
    expected.push_back(175);
    EXPECT_EQ(heights, expected);
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_FALSE(p->DelayTimer().Enabled());
    Shot("colour_adjust_expanded.png");

    // A click on the header collapses it again: 165 ... 25, then 22.
    headless::Click(*form, 10 + 100, 10 + 5);
    headless::AdvanceClock(15);
    EXPECT_EQ(p->Widget().Height(), 165);
    for (int step = 0; step < 15; ++step) headless::AdvanceClock(15);
    EXPECT_EQ(p->Widget().Height(), 22);
    EXPECT_EQ(done, (std::vector<bool>{true, false}));
    // A click below the header does nothing.
    p->Widget().SimulateMouseDown(1, 0, 100, 30);
    p->Widget().SimulateClick();
    EXPECT_FALSE(p->Expanded());
}

TEST_F(AdjustTest, WithoutExpandAllowedTheHeaderIgnoresClicksAndNoArrowIsDrawn) {
    auto p = NewPanel(22);
    p->ExpandAllowed(false);
    const uint32_t arrowArea = Pixel(10 + 11, 10 + 11);
    EXPECT_EQ(arrowArea, Screen(p->Widget().BackColor()));
    headless::Click(*form, 10 + 100, 10 + 5);
    EXPECT_FALSE(p->Expanded());
    EXPECT_FALSE(p->DelayTimer().Enabled());
    p->Expanded(true); // the property still animates
    for (int step = 0; step < 16; ++step) headless::AdvanceClock(15);
    EXPECT_EQ(p->Widget().Height(), 175);
}

// A value typed into a box changes the colour at once; Return, Tab, the box losing the focus or the
// panel told to end its edits end it with one MouseUp, as a slider's release does; a wheel run over a box
// ends when the pointer leaves. Loading a colour, or a click into a box and out again, ends nothing.
TEST_F(AdjustTest, ATypedOrWheeledValueEndsWithOneMouseUp) {
    enum class End { Return, Tab, ClickOutside, Told, Wheel };
    struct Box {
        const char* key; // "" for the hex box
        const char* typed;
        int32_t colour; // the colour it gives 10, 20, 30
    };
    const Box boxes[] = {{"", "1A2B3C", Rgb(26, 43, 60)}, {"sldRed", "300", Rgb(255, 20, 30)},
                         {"sldGreen", "99", Rgb(10, 99, 30)}, {"sldBlue", "7", Rgb(10, 20, 7)},
                         {"sldLum", "50", -1},  {"sldHue", "100", -1}, {"sldSat", "80", -1}};
    // Another box, where a click takes the focus.
    form->Widgets().Add(std::make_shared<cwTextBox>(), "other", 260, 240, 80, 20);
    for (const Box& b : boxes)
        for (const End end : {End::Return, End::Tab, End::ClickOutside, End::Told, End::Wheel}) {
            if (end == End::Wheel && !*b.key) continue; // the hex box takes no wheel
            SCOPED_TRACE(std::string(*b.key ? b.key : "hex") + " " + std::to_string(int(end)));
            reported.clear();
            if (form->Widgets().Exists("ColorAdjust")) form->Widgets().Remove("ColorAdjust");
            auto p = NewPanel();
            int ends = 0;
            ScopedConnection up = p->MouseUp.Connect([&] { ++ends; });
            cColorItem start;
            start.Color(Rgb(10, 20, 30));
            p->ColorItem(start);
            cwTextBox& box = *b.key ? *p->Slider(b.key).ValueBox() : p->HexBox();
            // A click into the box and out again, and a load, end nothing.
            headless::Click(box.Widget());
            headless::Click(*form, 300, 250); // the other box
            p->ColorItem(start);
            EXPECT_EQ(ends, 0);
            if (end == End::Wheel) {
                double x = 0, y = 0, w = 0, h = 0;
                box.Widget().AbsolutePixelRect(x, y, w, h);
                headless::MouseMove(*form, x + w / 2, y + h / 2);
                headless::Wheel(*form, x + w / 2, y + h / 2, 1);
                headless::Wheel(*form, x + w / 2, y + h / 2, 1);
                EXPECT_EQ(ends, 0) << "the run goes on";
                EXPECT_GE(reported.size(), 2u) << "each step changes the colour";
                headless::MouseMove(*form, 300, 250);
                EXPECT_EQ(ends, 1);
                continue;
            }
            headless::Click(box.Widget());
            headless::PressKey(*form, 'A', vk::CtrlMask);
            headless::TypeText(*form, b.typed);
            ASSERT_FALSE(reported.empty()) << "the colour changes while typing";
            if (b.colour >= 0) EXPECT_EQ(p->ColorItem()->Color(), b.colour);
            EXPECT_EQ(ends, 0);
            switch (end) {
            case End::Return: headless::PressKey(*form, vk::Return); break;
            case End::Tab: headless::PressKey(*form, vk::Tab); break;
            case End::ClickOutside: headless::Click(*form, 300, 250); break;
            default: p->EndEdit(); break;
            }
            EXPECT_EQ(ends, 1);
            // Ended once: leaving the box or ending again adds nothing.
            headless::Click(*form, 300, 250); // the other box
            p->EndEdit();
            EXPECT_EQ(ends, 1);
        }
    EXPECT_TRUE(errors.empty());
}

} // namespace
