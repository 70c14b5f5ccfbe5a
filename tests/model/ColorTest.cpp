/*
 * Pins the colour arithmetic in two layers: cColorItem, which holds optional RGB and HSL parts and
 * converts them to and from one colour number, and the functions of modColorFunctions, which
 * parse, convert, filter and format colours. Colour numbers carry red in the lowest byte, then
 * green, then blue, so 0x0000FF is red. An item with no RGB part set reads as -1. Most tests run a
 * table of inputs with expected results worked out by hand.
 */
#include <gtest/gtest.h>

#include "model/cColorItem.h"
#include "model/modColorFunctions.h"
#include "platform/core/VbError.h"

using namespace pv;
namespace cf = pv::modColorFunctions;

namespace {

// Sets only the RGB parts, so H, s and l stay empty; later tests rely on that.
cColorItem Rgb(std::optional<double> r, std::optional<double> g, std::optional<double> b) {
    cColorItem c;
    c.r(r);
    c.G(g);
    c.B(b);
    return c;
}

} // namespace

// A single set channel is enough to leave the -1 state: green 128 alone gives 128 * 256 = 32768.
// Parts are rounded and clamped to 0..255 before they are combined, so red -5 with green 1 gives
// 256, not 251.
TEST(ColorItem, ColorGetRoundsClampsAndTreatsEmptyAsZero) {
    struct Case {
        std::optional<double> r, g, b;
        int32_t color;
    } cases[] = {
        {{}, {}, {}, -1},
        {{}, 128, {}, 32768},
        {300, 0, 0, 255},
        {127.5, 0, 0, 128},  // halves to even
        {126.5, 0, 0, 126},
        {-5, 1, 0, 256},     // a negative part does not borrow from green
        {0, 0, 255, 16711680},
    };
    for (const auto& c : cases) {
        auto item = Rgb(c.r, c.g, c.b);
        // -99 stands for an empty part in the failure message.
        EXPECT_EQ(item.Color(), c.color) << c.r.value_or(-99) << "," << c.g.value_or(-99);
    }
    EXPECT_FALSE(Rgb({}, 128, {}).IsEmptyRGB());
    EXPECT_TRUE(Rgb({}, {}, {}).IsEmptyRGB());
}

TEST(ColorItem, ColorLetSetsAllSixPartsOrEmptiesThem) {
    cColorItem c;
    c.Color(0);
    EXPECT_EQ(c.r(), 0.0);
    EXPECT_EQ(c.H(), 0.0);
    EXPECT_EQ(c.s(), 0.0);
    EXPECT_EQ(c.l(), 0.0);
    c.Color(255 + 65536); // 255, 0, 1
    // The hue comes out just below zero, about -0.24 degrees, is lifted to 359.76 and rounds to
    // 360; it is not wrapped back to 0.
    EXPECT_EQ(c.H(), 360.0);
    EXPECT_EQ(c.s(), 100.0);
    EXPECT_EQ(c.l(), 50.0);
    c.Color(0x7F000000 | 0x0080FF); // high byte ignored
    EXPECT_EQ(c.r(), 255.0);
    EXPECT_EQ(c.G(), 128.0);
    EXPECT_EQ(c.B(), 0.0);
    // -1 empties the HSL parts too, not just RGB.
    c.Color(-1);
    for (auto p : {c.r(), c.G(), c.B(), c.H(), c.s(), c.l()}) EXPECT_FALSE(p.has_value());
    EXPECT_EQ(c.Color(), -1);
}

TEST(ColorItem, CloneCopiesPartsAndEmptiness) {
    cColorItem c;
    c.G(12.5);
    c.H(7);
    auto k = c.Clone();
    EXPECT_FALSE(k->r().has_value());
    EXPECT_EQ(k->G(), 12.5);
    EXPECT_EQ(k->H(), 7.0);
    // The clone shares no parts with its source, so this must not show in c.
    k->G(1);
    EXPECT_EQ(c.G(), 12.5);
    // InitRGB empties the RGB parts and leaves the hue alone.
    c.InitRGB();
    EXPECT_TRUE(c.IsEmptyRGB());
    EXPECT_EQ(c.H(), 7.0);
}

TEST(ColorItem, EqualComparesColourThenPartsWithEmptyAsZero) {
    cColorItem a, b;
    a.Color(0x336699);
    b.Color(0x336699);
    EXPECT_TRUE(a.Equal(b));
    b.H({});
    a.H(0);
    b.H({});
    EXPECT_TRUE(a.Equal(b));  // empty equals 0
    a.H(5);
    EXPECT_FALSE(a.Equal(b)); // same colour, different hue part
    cColorItem e1, e2;
    EXPECT_TRUE(e1.Equal(e2));
    cColorItem zero = Rgb(0, 0, 0), onlyR = Rgb(0, {}, {});
    EXPECT_TRUE(zero.Equal(onlyR)); // empty channels count 0 in both tests
    // Red 10.4 rounds to 10, so both items have colour number 10 and only the comparison of the
    // parts tells them apart.
    cColorItem rounded = Rgb(10.4, 0, 0), whole = Rgb(10, 0, 0);
    EXPECT_FALSE(rounded.Equal(whole)); // same colour number, parts differ
}

// After the leading # signs the text is read in pairs, and a lone last digit counts as it stands.
// "FFF" is therefore FF, F and nothing, giving 255, 15, 0, not the short form of white. In
// "G12345" the pair G1 does not start with a hex digit and gives 0.
TEST(ColorFunctions, HexTable) {
    struct Case {
        const char* text;
        int r, g, b;
    } cases[] = {{"#FF8000", 255, 128, 0}, {"ff8000", 255, 128, 0}, {"FFF", 255, 15, 0},
                 {"#12", 18, 0, 0},        {"", 0, 0, 0},          {"#F F8000", 15, 248, 0},
                 {"G12345", 0, 0x23, 0x45}, {"##0a0B0c", 10, 11, 12}};
    for (const auto& c : cases) {
        // Left unset on purpose of the check: HEXtoRGB has to write all three, even for empty
        // text.
        uint8_t r, g, b;
        cf::HEXtoRGB(c.text, r, g, b);
        EXPECT_EQ(r, c.r) << c.text;
        EXPECT_EQ(g, c.g) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
    }
    EXPECT_EQ(cf::RGBtoHex(255, 8, 0), "FF0800");
    EXPECT_EQ(cf::RGBtoHex(0, 171, 205), "00ABCD");
}

// Both tables share one field order, but in toRgb the h, s, l columns are the input and r, g, b
// the expected result.
TEST(ColorFunctions, HslTable) {
    struct Case {
        int r, g, b, h, s, l;
    } toHsl[] = {{255, 128, 0, 30, 100, 50}, {128, 128, 128, 0, 0, 50}, {255, 0, 1, 360, 100, 50},
                 {0, 0, 0, 0, 0, 0},         {255, 255, 255, 0, 0, 100}, {0, 0, 255, 240, 100, 50}};
    for (const auto& c : toHsl) {
        int32_t h;
        uint8_t s, l;
        cf::RGB2HSL(c.r, c.g, c.b, h, s, l);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(l, c.l);
    }
    Case toRgb[] = {{255, 128, 0, 30, 100, 50}, {0, 128, 0, 120, 100, 25}, {255, 0, 0, 360, 100, 50},
                    {255, 0, 0, 0, 100, 50},    {128, 128, 128, 0, 0, 50}};
    // Hues 0 and 360 both give pure red, so the 360 that RGB2HSL can return converts back. Halves
    // go up to 128 here: lightness 25 at full saturation makes green 127.5.
    for (const auto& c : toRgb) {
        uint8_t r, g, b;
        cf::HSL2RGB(c.h, c.s, c.l, r, g, b);
        EXPECT_EQ(r, c.r) << c.h << "," << c.s << "," << c.l;
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

// Unlike the colour getter, this conversion drops the fraction: 50% of 255 is 127.5 and gives 127,
// and 70% is 178.5 and gives 178. Parts after the third are ignored.
TEST(ColorFunctions, ColorArrayCutsPercentages) {
    struct Case {
        std::vector<std::string> parts;
        int r, g, b;
    } cases[] = {{{"50%", "20%", "70%"}, 127, 51, 178},
                 {{"50.196078%", "0%", "100%"}, 127, 0, 255},
                 {{"50", " 20 %", "x"}, 127, 51, 0}, // no "%" still a percentage, no number gives 0
                 {{"100%", "100%", "100%", "junk"}, 255, 255, 255}};
    for (const auto& c : cases) {
        auto item = cf::ColorArrayToColorItem(c.parts);
        EXPECT_EQ(item->r(), double(c.r));
        EXPECT_EQ(item->G(), double(c.g));
        EXPECT_EQ(item->B(), double(c.b));
        EXPECT_FALSE(item->H().has_value());
    }
    // With fewer than three parts the call must raise the subscript error and not fill in a zero.
    std::vector<std::string> two{"1%", "2%"};
    try {
        cf::ColorArrayToColorItem(two);
        FAIL();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), vberr::Subscript);
    }
}

TEST(ColorFunctions, ColourStops) {
    auto dummy = cf::ColorStopDummy();
    ASSERT_EQ(dummy.size(), 2u);
    EXPECT_EQ(dummy[0].Offset, 0);
    EXPECT_EQ(dummy[1].Offset, 1);
    EXPECT_EQ(dummy[1].Color, 0x808080);
    EXPECT_EQ(dummy[1].Alpha, 1);

    // Offsets are k / 23 rounded to two decimals, such as 2 / 23 = 0.087 to 0.09. The half
    // channels are uneven, 128 at stop 2 but 127 at stops 14 and 18, and the last stop ends short
    // of pure red.
    auto hue = cf::ColorStopsHue();
    ASSERT_EQ(hue.size(), 24u);
    struct Case {
        int k;
        double offset;
        int r, g, b;
    } cases[] = {{0, 0, 255, 0, 0},      {1, 0.04, 255, 64, 0},  {2, 0.09, 255, 128, 0}, {12, 0.52, 0, 255, 255},
                 {13, 0.57, 0, 191, 255}, {14, 0.61, 0, 127, 255}, {18, 0.78, 127, 0, 255}, {23, 1, 255, 0, 64}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(hue[c.k].Offset, c.offset) << c.k;
        EXPECT_EQ(hue[c.k].Color, c.r + 256 * c.g + 65536 * c.b) << c.k;
        EXPECT_EQ(hue[c.k].Alpha, 1);
    }
    // Rounding the offsets must not make two neighbours equal.
    for (size_t k = 1; k < hue.size(); ++k) EXPECT_GT(hue[k].Offset, hue[k - 1].Offset);
}

TEST(ColorFunctions, FilterArithmetic) {
    // grey of 255, 127, 0 is 151
    auto grey = cf::RGBToGray(Rgb(255, 127, 0));
    EXPECT_EQ(grey->r(), 151.0);
    EXPECT_EQ(grey->G(), 151.0);
    EXPECT_EQ(grey->B(), 151.0);
    EXPECT_FALSE(grey->H().has_value());
    EXPECT_EQ(cf::RGBToBlack()->Color(), 0);

    // colorize: screen blend of the set channels, not rounded
    auto tinted = cf::ColorizeColorItem(cf::RGBToGray(Rgb(255, 127, 0)), Rgb(100, {}, {}));
    // The tint is scaled by the room left above the base: 151 + (104 / 255) * 100 is about 191.78.
    // An empty tint channel leaves its base as it is.
    EXPECT_NEAR(*tinted->r(), 151 + (1 - 151.0 / 255) * 100, 1e-9);
    EXPECT_EQ(tinted->G(), 151.0);
    EXPECT_EQ(cf::ColorizeColorItem(cf::RGBToBlack(), Rgb(10, 20, 30))->Color(), 10 + 256 * 20 + 65536 * 30);

    // HSL shift: hue wraps once, saturation and lightness clamp
    cColorItem off;
    off.H(-40);
    off.s(0);
    off.l(0);
    auto shifted = cf::ChangeHSL(Rgb(255, 128, 0), off); // hue 30 -> 350
    uint8_t r, g, b;
    cf::HSL2RGB(350, 100, 50, r, g, b);
    EXPECT_EQ(shifted->Color(), r + 256 * g + 65536 * b);
    EXPECT_FALSE(shifted->H().has_value()); // parts read from text carry no HSL
    off.H(0);
    // Lightness 50 + 80 is held at 100, which is white whatever the hue.
    off.l(80);
    EXPECT_EQ(cf::ChangeHSL(Rgb(255, 128, 0), off)->Color(), 0xFFFFFF);
}

TEST(ColorFunctions, ReplaceWindowLiesAboveTheOldColour) {
    // As red is the low byte, 128 is a dark red and 0xFF0000 is blue. A colour matches when its
    // channels lie from the old value up to 3 above it: 131, 3, 3 is replaced, while red 127 and
    // 132 are not.
    const std::vector<int32_t> oldC{128, 0xFF0000}, newC{0x00FF00, 0x0000FF};
    struct Case {
        double r, g, b;
        int32_t expect;
    } cases[] = {
        {128, 0, 0, 0x00FF00}, {131, 3, 3, 0x00FF00}, {127, 0, 0, 127}, {132, 0, 0, 132},
        {0, 0, 255, 0x0000FF}, // second pair
    };
    for (const auto& c : cases) {
        auto x = std::make_shared<cColorItem>(Rgb(c.r, c.g, c.b));
        EXPECT_EQ(cf::ReplaceColor(x, oldC, newC)->Color(), c.expect) << c.r;
    }
    auto x = std::make_shared<cColorItem>(Rgb(128, 0, 0));
    const std::vector<int32_t> oneNew{0x00FF00};
    // The first pair would match on its own, but lists of different length switch the replacement
    // off.
    EXPECT_EQ(cf::ReplaceColor(x, oldC, oneNew)->Color(), 128); // unequal lists change nothing
}

// The text is v / 255 in percent with two decimals and no zero before the point, so 1 gives .39%.
TEST(ColorFunctions, ChannelPercentText) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {{255, "100.00%"}, {128, "50.20%"}, {1, ".39%"}, {0, ".00%"},
                 {151, "59.22%"},  {127, "49.80%"}, {151 + (1 - 151.0 / 255) * 100, "75.21%"}};
    for (const auto& c : cases) EXPECT_EQ(cf::ChannelPercentText(c.v), c.text) << c.v;
}
