/*
 * Exercises how the colour filters rewrite the fill and stroke texts of an SVG layer. Most tests
 * put an image in a test database, build a layer on its id, set a filter or colour item and search
 * the resulting text. Colours are integers with red in the lowest byte, so 0x0080FF is 255, 128,
 * 0. Percentages are cut down when read back, which is why many expected values lie one below the
 * drawn ones. The ColorText tests check the text functions without a host, and the last test
 * compares drawn pixels of a symbol and its mirroring.
 */
#include <gtest/gtest.h>

#include <set>

#include "RenderHost.h"
#include "TestHost.h"
#include "model/LayerCodes.h"
#include "model/cSVGItem.h"
#include "model/modColorFunctions.h"
#include "model/modPixelOps.h"
#include "platform/gfx/CairoEngine.h"
#include "tests/support/LibraryStyles.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/TypedArrayList.h"
#include "platform/core/VbError.h"

using namespace pv;
using namespace pv::testing;
namespace cf = pv::modColorFunctions;

namespace {

// Cairo's own spelling of 255, 128, 0, where 128 / 255 is 50.196078%. A filter writes two decimals
// and drops a leading zero, as in 49.80% or .39%, so finding this exact text shows that the
// declaration was left as Cairo wrote it.
const char* kOrange = "fill:rgb(100%,50.196078%,0%)";

// Gives each test a host whose database holds the orange drawing as image 1. A test may add images
// or take the connection away, because SetUp builds a new host every time.
class Filters : public ::testing::Test {
protected:
    void SetUp() override {
        host = InstallHostWithDatabase();
        original = CairoSvg({0x0080FF}); // 255, 128, 0
        AddImage(*host, 1, original);
    }
    // Unsets the model host before the fixture's own pointer to it goes, so the next test does not
    // start with this one's database.
    void TearDown() override { SetModelHost(nullptr); }

    // Builds a layer on image 1. Empty bytes stand for the original drawing; other bytes make the
    // layer's text differ from what the database holds under its id, which shows whether a filter
    // run used the given text or the stored image. The colour item is cloned because a mode may
    // drop parts of it, and the caller's item is used again.
    std::shared_ptr<cSVGItem> Layer(int32_t filter, const cColorItem& item, std::string_view settings = "",
                                    const std::string& bytes = "") {
        auto l = std::make_shared<cSVGItem>();
        auto c = item.Clone();
        l->Init(Variant(1), ToBytes(bytes.empty() ? original : bytes), "Icon", c, true, filter, 2, settings, true);
        return l;
    }
    static std::string Text(const cSVGItem& l) { return ToText(l.SvgBytes()); }

    std::shared_ptr<TestHost> host;
    std::string original;
};

// An empty optional leaves a channel unset, which is not the same as 0: an unset channel keeps its
// old value under a single colour, while 0 overwrites it.
cColorItem Rgb(std::optional<double> r, std::optional<double> g, std::optional<double> b) {
    cColorItem c;
    c.r(r);
    c.G(g);
    c.B(b);
    return c;
}

} // namespace

// Pins the text form that the other tests rely on. If Cairo wrote its colours differently, their
// searches would miss for a reason unrelated to the filters.
TEST_F(Filters, CairoWritesColoursInStyleAttributes) {
    EXPECT_NE(original.find(std::string("style=\" stroke:none;fill-rule:nonzero;") + kOrange), std::string::npos)
        << original;
}

// The drawn green of 128 is read back as 127, so a replace run without any pairs still rewrites
// 50.196078% as 49.80%. Grey gives 151 of 255, or 59.22%, and a colorize with only red set leaves
// the other two channels at that grey. The HSL case turns a hue of about 30 degrees by 90 to 120,
// pure green. With red alone set to 1, only that channel becomes .39% and the others keep their
// original spelling.
TEST_F(Filters, EveryModeWritesTheExpectedChannelTexts) {
    cColorItem hsl;
    hsl.H(90);
    hsl.s(0);
    hsl.l(0);
    cColorItem none;
    struct Case {
        const char* name;
        int32_t filter;
        cColorItem item;
        const char* fill;
    } cases[] = {
        {"grey", -2, none, "fill:rgb(59.22%,59.22%,59.22%)"},
        {"colorize", -4, Rgb(100, {}, {}), "fill:rgb(75.21%,59.22%,59.22%)"},
        {"replace, no pairs", -3, none, "fill:rgb(100.00%,49.80%,.00%)"},
        {"single colour, red only", 0, Rgb(1, {}, {}), "fill:rgb(.39%,50.196078%,0%)"},
        {"single colour, none set", 0, none, kOrange},
        {"single colour", 0, Rgb(255, 0, 0), "fill:rgb(100.00%,.00%,.00%)"},
        {"hsl shift", -5, hsl, "fill:rgb(.00%,100.00%,.00%)"},
        {"gradient", -6, Rgb(1, 2, 3), kOrange},
        {"unchanged", -1, Rgb(1, 2, 3), kOrange},
    };
    for (const auto& c : cases) {
        auto l = Layer(c.filter, c.item);
        std::string text = Text(*l);
        EXPECT_NE(text.find(c.fill), std::string::npos) << c.name << "\n" << text;
    }
}

// Gives every mode the same full colour and checks what survives. A single colour (0) and colorize
// (-4) keep RGB and HSL, the HSL shift (-5) keeps HSL alone, and the remaining modes keep neither.
TEST_F(Filters, ColourItemIsReducedByTheMode) {
    struct Case {
        int32_t filter;
        bool rgb, hsl;
    } cases[] = {{-1, false, false}, {0, true, true}, {-2, false, false}, {-3, false, false},
                 {-4, true, true},   {-5, false, true}, {-6, false, false}};
    cColorItem item;
    item.Color(0x336699);
    for (const auto& c : cases) {
        auto l = Layer(c.filter, item);
        // Assigned again through the setter, so the reduction is checked there and not just for
        // the item passed to Init.
        l->ColorItem(item);
        EXPECT_EQ(!l->ColorItem()->IsEmptyRGB(), c.rgb) << c.filter;
        EXPECT_EQ(l->ColorItem()->H().has_value(), c.hsl) << c.filter;
    }
}

// The old and new lists are paired by position. The second pair, 1 to 2, matches no colour in the
// drawing and must not disturb the first.
TEST_F(Filters, ReplacePairsUseTheWindowAboveTheOldColour) {
    auto l = Layer(-1, cColorItem());
    l->RCOldColorString(std::to_string(255 + 127 * 256) + ",1"); // read back as 255, 127, 0
    l->RCNewColorString(std::to_string(0x00FF00) + ",2");
    l->Filter(-3);
    EXPECT_NE(Text(*l).find("fill:rgb(.00%,100.00%,.00%)"), std::string::npos);
    l->RCOldColorString(std::to_string(255 + 128 * 256)); // 128 is above 127: no match
    l->RCNewColorString("65280");
    // Giving the colour item runs the filter again, so it comes after both lists; the text from
    // the earlier green replacement must be gone.
    l->ColorItem(cColorItem());
    EXPECT_NE(Text(*l).find("fill:rgb(100.00%,49.80%,.00%)"), std::string::npos);
    l->RCNewColorString("65280,1"); // unequal lists replace nothing
    l->ColorItem(cColorItem());
    EXPECT_NE(Text(*l).find("fill:rgb(100.00%,49.80%,.00%)"), std::string::npos);
}

// Grey after colorize must equal grey alone. Since a written channel can read back one lower,
// filtering the previous output would darken the drawing step by step as well as mix the effects.
TEST_F(Filters, EveryRunStartsFromTheOriginal) {
    auto direct = Layer(-2, cColorItem());
    auto l = Layer(-4, Rgb(10, 200, 30));
    l->Filter(-2);
    EXPECT_EQ(Text(*l), Text(*direct));
    l->ColorItem(cColorItem());
    EXPECT_EQ(Text(*l), Text(*direct));

    // the same value does not touch the bytes; another one restores and recolours
    l->XML("<svg/>");
    l->Filter(-2);
    EXPECT_EQ(Text(*l), "<svg/>");
    l->Filter(-6);
    EXPECT_EQ(Text(*l), original);

    // new bytes under a recolouring filter are replaced by the image's own, recoloured
    l->Filter(-2);
    l->SvgBytes(ToBytes(CairoSvg({0})));
    EXPECT_EQ(Text(*l), Text(*direct));
}

// Black is expected in the grey result although neither drawn colour is black, because an outline
// counts as a black stroke.
TEST_F(Filters, OutlinesWorkOnTheirCurrentText) {
    std::string two = CairoSvg({0x0080FF, 0x123456});
    auto grey = Layer(-2, cColorItem(), R"x({"EffIsLine":true})x", two);
    std::string text = Text(*grey);
    // Only Cairo's spelling contains 100%, as a rewritten full channel reads 100.00%. Its absence
    // shows that the orange was rewritten.
    EXPECT_EQ(text.find("100%"), std::string::npos);
    EXPECT_NE(text.find("fill:rgb(.00%,.00%,.00%)"), std::string::npos);

    auto tint = Layer(-4, Rgb(10, 20, 30), R"x({"EffIsLine":true})x", two);
    // Colorize on black gives the tint itself: 10, 20 and 30 of 255 are 3.92%, 7.84% and 11.76%.
    EXPECT_NE(Text(*tint).find("fill:rgb(3.92%,7.84%,11.76%)"), std::string::npos) << Text(*tint);
}

// An outline is coloured from its black stroke whatever an earlier filter or colour left in its text, as a
// fresh stroke of it (the export's) is.
TEST_F(Filters, OutlinesAreColouredFromTheirBlackStroke) {
    cColorItem none, hsl;
    hsl.H(0);
    hsl.s(0);
    hsl.l(40);
    // The last two cases tell a fresh start from a carried-over colour. A lightness of 40 on black
    // gives 102, or 0x66, in each channel, and a second run must not add to it. Setting only red
    // to 255 on black gives 0x0000FF, where starting from the shifted grey would give 0x6666FF.
    struct Case {
        const char* what;
        int32_t from;
        cColorItem fromColour;
        int32_t to;
        cColorItem toColour;
        int32_t stroke; // the colour of every declaration after
    } cases[] = {
        {"colorize, then no HSL shift", -4, Rgb(255, 0, 0), -5, cColorItem(), 0},
        {"a single colour, then no filter", 0, Rgb(255, 0, 0), -1, none, 0},
        {"a single colour, then the gradient", 0, Rgb(255, 0, 0), -6, none, 0},
        {"an HSL shift given again", -5, hsl, -5, hsl, 0x666666},
        {"an HSL shift, then a single red channel", -5, hsl, 0, Rgb(255, {}, {}), 0x0000FF},
    };
    // Collects the distinct colours of all declarations, so equality with a set of one value means
    // that no declaration has another colour.
    auto colours = [](const cSVGItem& l) {
        std::set<int32_t> out;
        for (const auto& d : cf::ColorDeclarations(Text(l))) out.insert(cf::ColorArrayToColorItem(d.channels)->Color());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto l = Layer(-1, none, R"x({"EffIsLine":true,"Style":"Flat"})x");
        l->SettingsRefresh();
        ASSERT_EQ(colours(*l), std::set<int32_t>{0}) << "stroked in black";
        // As the filter panel and the colour panel give them: the filter, then the colour.
        l->Filter(c.from);
        l->ColorItem(c.fromColour);
        l->Filter(c.to);
        l->ColorItem(c.toColour);
        EXPECT_EQ(colours(*l), std::set<int32_t>{c.stroke});
        // The clone is stroked anew with the same settings, so a difference would mean that the
        // layer's text depends on its earlier filters.
        auto fresh = l->Clone();
        fresh->SettingsRefresh();
        EXPECT_EQ(colours(*l), colours(*fresh));
    }
}

// Colours are found in style attributes, in the exact form of a colon followed by lower-case rgb(
// and percentages, but are replaced by text across the whole document. So .a in the style element
// changes because it spells the same colour as the paths, while .b, whose colour occurs in no
// style attribute, stays. Hex values, names, a space after the colon, upper case and plain fill
// attributes are left alone.
TEST_F(Filters, OnlyStyleRgbPercentColoursChange) {
    std::string doc = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">)x"
                      R"x(<style>.a{fill:rgb(100%,50.196078%,0%)} .b{fill:rgb(1%,2%,3%)}</style>)x"
                      R"x(<rect fill="#ff8000" style="fill:#ff8000"/><rect style="fill:red;stroke:none"/>)x"
                      R"x(<rect fill="rgb(100%,0%,0%)"/><rect style="fill: rgb(100%,0%,0%)"/>)x"
                      R"x(<rect style="fill:RGB(100%,0%,0%)"/>)x"
                      R"x(<path style="fill:rgb(100%,50.196078%,0%)" d="M0 0"/>)x"
                      R"x(<path style="stroke:rgb(100%,50.196078%,0%);fill:none" d="M0 0"/></svg>)x";
    auto l = Layer(0, Rgb(1, 2, 3), "", doc); // filter 0 keeps the given bytes
    std::string text = Text(*l);
    std::string expect = doc;
    cf::ReplaceAll(expect, ":rgb(100%,50.196078%,0%)", ":rgb(.39%,.78%,1.18%)");
    EXPECT_EQ(text, expect);
    for (const char* kept : {"fill=\"#ff8000\" style=\"fill:#ff8000\"", "fill:red", "fill=\"rgb(100%,0%,0%)\"",
                             "fill: rgb(100%,0%,0%)", "fill:RGB(100%,0%,0%)", ".b{fill:rgb(1%,2%,3%)}"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    EXPECT_NE(text.find(".a{fill:rgb(.39%,.78%,1.18%)}"), std::string::npos);
}

// The stored drawing has its colour only as a hex fill attribute, which text replacing would not
// touch. Finding a grey percentage in a style shows that a resource layer is brought into Cairo's
// form before it is recoloured. IsResource is therefore set before the filter.
TEST_F(Filters, ResourceLayersAreRecolouredInTheSurfaceForm) {
    std::string own = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">)x"
                      R"x(<rect width="256" height="256" fill="#ff8000"/></svg>)x";
    AddImage(*host, 1, own, true);
    auto l = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    l->Init(Variant(1), ToBytes(own), "Res", none, true, -1, 2, "");
    l->IsResource = true;
    l->Filter(-2);
    EXPECT_NE(Text(*l).find("fill:rgb(59.22%,59.22%,59.22%)"), std::string::npos) << Text(*l);
}

// Two channels instead of three make the colorize run throw. By then the new filter value is
// stored and the image's bytes have replaced the placeholder text, so the layer is left with the
// restored drawing and not a half-rewritten one.
TEST_F(Filters, ShortChannelListIsAnErrorAndKeepsTheItem) {
    std::string doc = R"x(<svg><path style="fill:rgb(1%,2%)" d="M0 0"/></svg>)x";
    AddImage(*host, 2, doc);
    auto l = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    l->Init(Variant(2), ToBytes(doc), "Bad", none, true, -1, 2, "");
    l->XML("<svg/>");
    EXPECT_THROW(l->Filter(-4), VbError);
    EXPECT_EQ(l->Filter(), -4);
    EXPECT_EQ(Text(*l), doc); // restored, not rewritten
}

// A numeric string counts as a number, and an id without an image gives empty bytes. Once the
// connection is gone, a query throws, so the empty results for the text id and the empty id show
// that neither reached the database; the throw for id 3 confirms that a query would have been
// noticed.
TEST_F(Filters, ImageBytesComeFromTheDatabaseOnlyForNumericIds) {
    auto l = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    l->Init(Variant("1"), {}, "", none, true, -1, 2, "");
    EXPECT_EQ(ToText(l->GetSVGBytes()), original);
    l->ID(Variant(17));
    EXPECT_TRUE(l->GetSVGBytes().empty());
    host->cnn = nullptr; // a query would now fail
    l->ID(Variant("141226093000Text"));
    EXPECT_TRUE(l->GetSVGBytes().empty());
    l->ID(Variant());
    EXPECT_TRUE(l->GetSVGBytes().empty());
    l->ID(Variant(3));
    EXPECT_THROW(l->GetSVGBytes(), VbError);
}

// Orange occurs in both images but is listed once, and the layer with a text id adds nothing. The
// drawn 128 appears as 0x7F because the percentage is cut down to 127. The keyed form uses the
// colour's decimal text as its key.
TEST_F(Filters, GetAllColorsListsEachColourOnce) {
    AddImage(*host, 2, CairoSvg({0x808080, 0x0080FF}));
    std::vector<std::shared_ptr<cSVGItem>> layers;
    for (Variant id : {Variant(1), Variant(2), Variant("0102Text")}) {
        auto l = std::make_shared<cSVGItem>();
        std::shared_ptr<cColorItem> none;
        l->Init(id, {}, "", none, true, -1, 2, "");
        layers.push_back(l);
    }
    EXPECT_EQ(cf::GetAllColors(layers), (std::vector<int32_t>{0x007FFF, 0x7F7F7F}));
    KeyedCollection keyed;
    for (auto& l : layers) keyed.Add(Variant(l));
    auto colours = cf::GetAllColors(keyed);
    ASSERT_EQ(colours->Count(), 2);
    EXPECT_EQ(colours->KeyAt(1), std::to_string(0x7F7F7F));
    EXPECT_EQ(colours->ItemAt(1).ToInt(), 0x7F7F7F);
}

// Unlike the reading used by the filters, this conversion rounds: 50% is 127.5 and becomes 128,
// and 50.196078% returns to 128.
TEST(ColorText, PercentToByteValuesRounds) {
    std::string text = R"x(<svg><path style="fill:rgb(50.196078%,0%,100%);stroke:rgb(50%,50%,50%)" d="M0 0"/>)x"
                       R"x(<path style="fill:rgb(50.196078%,0%,100%)" d="M1 1"/></svg>)x";
    EXPECT_EQ(cf::RGBPercentToRGBValues(text),
              R"x(<svg><path style="fill:rgb(128,0,255);stroke:rgb(128,128,128)" d="M0 0"/>)x"
              R"x(<path style="fill:rgb(128,0,255)" d="M1 1"/></svg>)x");
}

// The product is cut down to a whole number: 49.80% of 255 is 126.99 and gives 126, and .39% is
// 0.99 and gives 0. So 127 and 1, once written, come back one lower, whereas 50.20% is 128.01 and
// stays 128.
TEST(ColorText, WrittenChannelsReadBackLower) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"49.80%", 126}, {".39%", 0}, {"50.20%", 128}, {"100.00%", 255}};
    for (const auto& c : cases) {
        std::vector<std::string> parts{c.text, "0%", "0%"};
        EXPECT_EQ(cf::ColorArrayToColorItem(parts)->r(), c.value) << c.text;
    }
}

// ReplaceAll on the whole string is the reference, and the rewriter must give the same text after
// all steps. In the first case the first two colours become the third, and then all three become
// 7,8,9. In the nested case the inner replacement creates the text that the next step looks for,
// giving pZq:rgb(5). Replacing b by c also hits the b in rgb, so the text becomes a:rgc(1)c and
// the following step finds nothing.
TEST(ColorText, RewriterMatchesReplacingTheWholeTextInTurn) {
    using Steps = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::string text;
        Steps steps;
    } cases[] = {
        {"a:rgb(1,2,3)b:rgb(1,2,3)c:rgb(4,5,6)", {{":rgb(1,2,3)", ":rgb(4,5,6)"}, {":rgb(4,5,6)", ":rgb(7,8,9)"}}},
        {"x:rgb(1)y:rgb(2)", {{":rgb(2)", ":rgb(1)"}, {":rgb(1)", ":rgb(3)"}, {":rgb(9)", ":rgb(0)"}}},
        {"p:rgb(1,:rgb(2)q:rgb(2)", {{":rgb(2)", ":rgb(5)"}, {":rgb(1,:rgb(5)", "Z"}}}, // nested colour texts
        {"s:rgb(1,2,3 t:rgb(1,2,3)", {{":rgb(1,2,3 t:rgb(1,2,3)", "!"}}},
        {"open:rgb(1", {{":rgb(1)", "?"}}},
        {"a:rgb(1)b", {{"b", "c"}, {":rgb(1)", ":rgb(2)"}}}, // not a colour text: whole-text replacing
        {"", {{":rgb(1)", "x"}}},
    };
    for (const auto& c : cases) {
        std::string expect = c.text;
        cf::ColorTextRewriter rewriter(c.text);
        for (const auto& [from, to] : c.steps) {
            cf::ReplaceAll(expect, from, to);
            rewriter.Replace(from, to);
        }
        EXPECT_EQ(rewriter.Text(), expect) << c.text;
    }
}

// Red becomes green, and the second pair then turns both greens blue, hence two matches. Pairs
// therefore act in list order on the current text, not all at once on the original colours.
TEST_F(Filters, LaterReplacementsAlsoRewriteEarlierResults) {
    // the first colour becomes exactly the text of the second, which is then replaced as well
    std::string doc = R"x(<svg><path style="fill:rgb(100%,0%,0%)" d="M0 0"/>)x"
                      R"x(<path style="fill:rgb(.00%,100.00%,.00%)" d="M1 1"/></svg>)x";
    AddImage(*host, 3, doc);
    auto l = std::make_shared<cSVGItem>();
    l->Init(Variant(3), ToBytes(doc), "", std::make_shared<cColorItem>(), true, -1, 2,
            R"x({"RCOldColor":"255,65280","RCNewColor":"65280,16711680"})x");
    l->Filter(-3);
    std::string text = Text(*l);
    EXPECT_EQ(cf::ReplaceAll(text, "fill:rgb(.00%,.00%,100.00%)", ""), 2u) << Text(*l);
}

// A mirroring shows the colours of the layer it mirrors under every filter, whether the filter panel
// changed that layer alone (the mirroring then takes its colours) or all layers: each colour once, not
// an HSL shift or a colorize taken twice.
TEST_F(Filters, AMirroringShowsItsSymbolsColoursUnderEveryFilter) {
    host->work = CairoEngine::Instance().NewSurface(512, 512, 0);
    const auto& bold = pvtest::LibraryStyles()[3];
    // The style is picked by position, so this stops the test if the library's order changes; the
    // pixel positions and the replaced colour below belong to this drawing.
    ASSERT_EQ(std::string(bold.style), "Bold");
    const Bytes stored = modPixelOps::NormaliseImportedSvg(ToBytes(bold.source), true, false).svg;
    AddImage(*host, 2, ToText(stored));
    auto colour = [](int32_t c) {
        cColorItem item;
        item.Color(c);
        return item;
    };
    cColorItem hsl;
    hsl.H(233);
    hsl.s(0);
    hsl.l(0);
    struct Case {
        const char* name;
        int32_t filter;
        cColorItem item;
    } cases[] = {
        {"original", FilterMode::Unchanged, cColorItem()},  {"grayscale", FilterMode::Grey, cColorItem()},
        {"color", FilterMode::SingleColour, colour(0x2040E0)}, {"colorize", FilterMode::Colorize, colour(0x2040E0)},
        {"hsl", FilterMode::HslShift, hsl},                    {"replace", FilterMode::Replace, cColorItem()},
        {"gradient", FilterMode::Gradient, cColorItem()},
    };
    for (const auto& c : cases)
        for (bool allLayers : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (allLayers ? ", all layers" : ", the layer"));
            // All modes and both ways of applying them share one host, so the layers of the
            // previous round are removed before the same keys are used again.
            host->design.ClearLayers();
            auto symbol = std::make_shared<cSVGItem>();
            symbol->Init(Variant(2), stored, "Bold", nullptr, true, FilterMode::Unchanged, 2, R"({"Style":"Bold","ZoomPercent":50.0})");
            symbol->OffSetY(-25);
            host->Add("sym", symbol);
            auto mirror = std::make_shared<cSVGItem>();
            mirror->Init(Variant(""), {}, "Mirroring", nullptr, true, FilterMode::Unchanged, 2,
                         R"({"EffType":4,"EffSymbolKey":"sym","EffHeightPerc":100.0,"EffOpacity1":60.0,"EffOpacity2":60.0})");
            host->Add("mirror", mirror);
            mirror->SettingsRefresh();
            // What the filter panel gives the current layer, and with "All layers" every visible layer.
            auto filtered = [&](cSVGItem& l) {
                l.Filter(c.filter);
                if (c.filter == FilterMode::Replace) {
                    l.RCOldColorString("761589"); // F59E0B
                    l.RCNewColorString("40960");  // 00A000
                }
                if (c.filter == FilterMode::Gradient) { // down the drawing: red above, blue below
                    l.GradStopsAdd(0, 0x0000FF, 1, 0);
                    l.GradStopsAdd(0.5, 0x0000FF, 1, 1);
                    l.GradStopsAdd(0.5, 0xFF0000, 1, 2);
                    l.GradStopsAdd(1, 0xFF0000, 1, 3);
                }
                l.ColorItem(c.item);
            };
            if (allLayers)
                host->design.Batch([&] {
                    // The symbol is filtered first because the mirroring copies its pairs, stops
                    // or colour item from it.
                    filtered(*symbol);
                    mirror->Filter(c.filter);
                    if (c.filter == FilterMode::Gradient) mirror->GradCloneIntoMeFrom(*symbol);
                    else if (c.filter == FilterMode::Replace) {
                        mirror->RCOldColorString(symbol->RCOldColorString());
                        mirror->RCNewColorString(symbol->RCNewColorString());
                    } else
                        mirror->ColorItem(*symbol->ColorItem());
                });
            else
                host->design.Edit(symbol, filtered, {.MirroringColour = true});
            auto shown = Draw({symbol}, 256), mirrored = Draw({mirror}, 256);
            // The factor 0.6 matches the 60 percent given for both opacities of the mirroring.
            EXPECT_TRUE(MirrorShowsSymbol(*shown, *mirrored, *symbol, *mirror, 0.6));
            if (c.filter != FilterMode::HslShift) continue;
            // Orange 38 degrees turned by 233 is violet: the roof's middle, and where the mirror shows it.
            for (const Rgba& p : {At(*shown, 128, 36), At(*mirrored, 128, 219)}) {
                EXPECT_NEAR(p.r, 131, 3);
                EXPECT_NEAR(p.g, 10, 3);
                EXPECT_NEAR(p.b, 245, 3);
            }
        }
}
