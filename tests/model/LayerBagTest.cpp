/*
 * Checks how a cSVGItem keeps its properties in a JSON bag and what its getters and lets do to
 * that bag. A layer is built by NewLayer from a settings text, changed through its lets, then read
 * back through getters or through Settings(), whose exact text shows which keys were written. The
 * later tests turn to what lies around the bag: the colour item handed to Init, Clone, and the
 * selection index that a layer passes on to the host's design. That last test registers a host and
 * has to unregister it before the host dies.
 */
#include <gtest/gtest.h>

#include "TestHost.h"
#include "model/cSVGItem.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/TypedArrayList.h"
#include "platform/core/VbError.h"
#include "platform/gfx/PathData.h"

using namespace pv;
using namespace pv::testing;

namespace {

// Init takes the colour item by reference and fills it in when it is null, so a named empty
// pointer is passed rather than a temporary. The 2 is the fill options value, and the default
// filter of -1 is the one the colour tests below count on.
std::shared_ptr<cSVGItem> NewLayer(std::string_view settings = "", int32_t filter = -1) {
    auto layer = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    layer->Init(Variant(7), ToBytes("<svg/>"), "Name", none, true, filter, 2, settings);
    return layer;
}

// Numbers go in as doubles, so a colour list read back through ToIntVector also has to turn them
// into integers again.
std::shared_ptr<TypedArrayList> List(std::initializer_list<int> values) {
    auto l = std::make_shared<TypedArrayList>();
    for (int v : values) l->Add(double(v));
    return l;
}

} // namespace

// The getters run while the two tables are being initialised, so by the time Settings() is
// compared with {} each listed property has been read once. A getter that stored its default would
// show up there as a key.
TEST(LayerBag, EveryGetterAnswersItsDefaultWithoutAddingKeys) {
    auto l = NewLayer();
    struct D {
        const char* name;
        double got, expect;
    } numbers[] = {
        {"Width", l->Width(), 256},           {"Height", l->Height(), 256},
        {"Angle", double(l->Angle()), 0},     {"OffSetx", l->OffSetx(), 0},
        {"OffSetY", l->OffSetY(), 0},         {"Opacity", l->Opacity(), 100},
        {"Distance", l->Distance(), 0},       {"ZoomPercent", l->ZoomPercent(), 100},
        {"Pos", double(l->Pos()), 0},         {"TextFontSize", double(l->TextFontSize()), 60},
        {"EffType", double(l->EffType()), 0}, {"EffBlur", l->EffBlur(), 0},
        {"EffOffsetX", l->EffOffsetX(), 0},   {"EffOffsetY", l->EffOffsetY(), 0},
        {"EffHeightPerc", l->EffHeightPerc(), 30}, {"EffOpacity1", l->EffOpacity1(), 100},
        {"EffOpacity2", l->EffOpacity2(), 0}, {"EffLineWidth", l->EffLineWidth(), 3},
        {"EffDashValue1", l->EffDashValue1(), 40}, {"EffDashValue2", l->EffDashValue2(), 20},
        {"LSAngle", l->LSAngle(), 135},       {"ClipIOffset", double(l->ClipIOffset()), 20},
        {"ClipX", l->ClipX(), 0.3515625},     {"ClipY", l->ClipY(), 0.3515625},
        {"ClipDX", l->ClipDX(), 0.80078125},  {"ClipDY", l->ClipDY(), 0.80078125},
        {"ClipBorderRadius", l->ClipBorderRadius(), 0.1171875},
        {"ClipShapeForms", double(l->ClipShapeForms()), 1},
        {"ClipColor", double(l->ClipColor()), -1}, {"ClipOpacity", l->ClipOpacity(), 100},
        {"EffGlowColor", double(l->EffGlowColor()), 16777215},
        {"GradAngleDeg", l->GradAngleDeg(), 0}, {"GradPointCX", l->GradPointCX(), 0.1},
        {"GradPointCY", l->GradPointCY(), 0.1},
    };
    for (const auto& d : numbers) EXPECT_EQ(d.got, d.expect) << d.name;
    struct B {
        const char* name;
        bool got, expect;
    } flags[] = {
        {"IsOverlay", l->IsOverlay(), false},   {"UseAsOverlay", l->UseAsOverlay(), false},
        {"TextFontBold", l->TextFontBold(), false}, {"TextFontItalic", l->TextFontItalic(), false},
        {"TextFontUnderline", l->TextFontUnderline(), false}, {"EffIsLine", l->EffIsLine(), false},
        {"EffIsDash", l->EffIsDash(), false},   {"LSGradient", l->LSGradient(), false},
        {"ClipExists", l->ClipExists(), false}, {"ClipInverted", l->ClipInverted(), true},
        {"ClipVisible", l->ClipVisible(), true}, {"RCUseTheme", l->RCUseTheme(), false},
        {"EffIsGlow", l->EffIsGlow(), false},   {"GradRadial", l->GradRadial(), false},
        {"GradInvert", l->GradInvert(), false},
    };
    for (const auto& b : flags) EXPECT_EQ(b.got, b.expect) << b.name;
    EXPECT_EQ(l->TextFontName(), "Arial");
    for (const std::string& s : {l->Style(), l->Theme(), l->TextContent(), l->EffSymbolKey(), l->EffBGKey(),
                                 l->ClipIBaseKey(), l->ClipIOverlayKey(), l->RCOldColorString(),
                                 l->RCNewColorString()})
        EXPECT_EQ(s, "");
    EXPECT_EQ(l->RCOldColor()->Count(), 0);
    EXPECT_EQ(l->Settings(), "{}");

    // reading the stops adds no key either; the first writer creates them
    EXPECT_EQ(l->GradStops()->Count(), 0);
    EXPECT_EQ(l->Settings(), "{}");
    // Adding one stop and removing it again leaves an empty array, not a missing key. This
    // separates a bag that was only read, {}, from one that was written.
    l->GradStopsAdd(0, 0, 1, 0);
    l->GradStopsRemove(0);
    EXPECT_EQ(l->Settings(), R"({"GradStops":[]})");
}

// A layer is placed either by an anchor (Pos with Distance) or by free offsets, and a let of one
// form resets the other. The exact texts also fix the key order: a changed key keeps its place and
// a new one goes to the end.
TEST(LayerBag, PlacementLetsClearEachOther) {
    auto l = NewLayer(R"({"Pos":3,"Distance":10})");
    l->OffSetx(12.5);
    EXPECT_EQ(l->Settings(), R"({"Pos":0,"Distance":0.0,"OffsetX":12.5})");
    // Going back to an anchor writes both offsets as 0, which is why OffsetY appears in the text
    // below although it was never set here.
    l->Pos(3);
    EXPECT_EQ(l->Pos(), 3);
    EXPECT_EQ(l->OffSetx(), 0);
    EXPECT_EQ(l->OffSetY(), 0);
    EXPECT_EQ(l->Distance(), 0);
    l->Distance(7);
    EXPECT_EQ(l->Pos(), 3); // Distance keeps the anchor
    EXPECT_EQ(l->Settings(), R"({"Pos":3,"Distance":7.0,"OffsetX":0.0,"OffsetY":0.0})");

    // Getter and let share one name, so the member pointer type, void with a double, is what
    // selects the let overload in this table.
    struct Case {
        void (cSVGItem::*let)(double);
        const char* key;
    } offsets[] = {{&cSVGItem::OffSetx, "OffsetX"},
                   {&cSVGItem::OffSetY, "OffsetY"},
                   {&cSVGItem::EffOffsetX, "EffOffsetX"},
                   {&cSVGItem::EffOffsetY, "EffOffsetY"}};
    for (const auto& c : offsets) {
        // Each let starts from a fresh anchored layer, so the zeros checked below come from that
        // let alone. The effect offsets release the anchor just as the layer's own offsets do.
        auto k = NewLayer(R"({"Pos":5,"Distance":3})");
        (k.get()->*c.let)(4);
        EXPECT_EQ(k->Pos(), 0) << c.key;
        EXPECT_EQ(k->Distance(), 0) << c.key;
        EXPECT_EQ(k->Bag()->Item(c.key).ToDouble(), 4) << c.key;
    }
}

// Bags come from templates, settings and other installations: a number is read in the range its editor
// offers (a span far beyond the canvas for positions and angles), before it sizes a surface or a loop.
TEST(LayerBag, NumbersAreReadInTheirRanges) {
    // Getters have different return types, so captureless lambdas bring them all to double behind
    // one plain function pointer type. Both ends of a range matter: ClipIOffset 2147483647 reads
    // as 40 and -7 as 0, while a value inside the range, such as ZoomPercent 37.5, comes through
    // unchanged.
    struct Case {
        const char* json;
        double (*read)(const cSVGItem&);
        double expect;
    } cases[] = {
        {R"({"ClipIOffset":2147483647})", [](const cSVGItem& l) { return double(l.ClipIOffset()); }, 40},
        {R"({"ClipIOffset":-7})", [](const cSVGItem& l) { return double(l.ClipIOffset()); }, 0},
        {R"({"ZoomPercent":1e6})", [](const cSVGItem& l) { return l.ZoomPercent(); }, 100},
        {R"({"ZoomPercent":-3})", [](const cSVGItem& l) { return l.ZoomPercent(); }, 0},
        {R"({"ZoomPercent":37.5})", [](const cSVGItem& l) { return l.ZoomPercent(); }, 37.5},
        {R"({"EffBlur":1e9})", [](const cSVGItem& l) { return l.EffBlur(); }, 20},
        {R"({"EffLineWidth":0})", [](const cSVGItem& l) { return l.EffLineWidth(); }, 1},
        {R"({"EffLineWidth":1e300})", [](const cSVGItem& l) { return l.EffLineWidth(); }, 100},
        {R"({"EffDashValue1":1e-9})", [](const cSVGItem& l) { return l.EffDashValue1(); }, 1},
        {R"({"EffDashValue2":-1})", [](const cSVGItem& l) { return l.EffDashValue2(); }, 1},
        {R"({"TextFontSize":99999999999})", [](const cSVGItem& l) { return double(l.TextFontSize()); }, 256},
        {R"({"TextFontSize":0})", [](const cSVGItem& l) { return double(l.TextFontSize()); }, 1},
        {R"({"Opacity":500})", [](const cSVGItem& l) { return l.Opacity(); }, 100},
        {R"({"EffOpacity1":-5})", [](const cSVGItem& l) { return l.EffOpacity1(); }, 0},
        {R"({"EffHeightPerc":0})", [](const cSVGItem& l) { return l.EffHeightPerc(); }, 10},
        {R"({"Distance":1000})", [](const cSVGItem& l) { return l.Distance(); }, 100},
        {R"({"OffsetX":1e300})", [](const cSVGItem& l) { return l.OffSetx(); }, 1000},
        {R"({"EffOffsetY":-1e300})", [](const cSVGItem& l) { return l.EffOffsetY(); }, -1000},
        {R"({"Angle":1e12})", [](const cSVGItem& l) { return double(l.Angle()); }, 360},
        {R"({"LSAngle":-4000})", [](const cSVGItem& l) { return l.LSAngle(); }, -360},
        // Codes unknown to the drawing keep meaning none; only a number beyond 32 bits is saturated.
        {R"({"Pos":12})", [](const cSVGItem& l) { return double(l.Pos()); }, 12},
        {R"({"EffType":-1e12})", [](const cSVGItem& l) { return double(l.EffType()); }, -2147483648.0},
        {R"({"ClipShapeForms":4294967296})", [](const cSVGItem& l) { return double(l.ClipShapeForms()); }, 2147483647},
        {R"({"ClipColor":1099511627776})", [](const cSVGItem& l) { return double(l.ClipColor()); }, 2147483647},
        {R"({"EffGlowColor":-1e12})", [](const cSVGItem& l) { return double(l.EffGlowColor()); }, -2147483648.0},
        {R"({"ClipDX":1e15})", [](const cSVGItem& l) { return l.ClipDX(); }, 10},
        {R"({"ClipDY":0})", [](const cSVGItem& l) { return l.ClipDY(); }, 1.0 / 256},
        {R"({"ClipX":-1e9})", [](const cSVGItem& l) { return l.ClipX(); }, -10},
        {R"({"ClipBorderRadius":77})", [](const cSVGItem& l) { return l.ClipBorderRadius(); }, 10},
        {R"({"GradPointCX":7})", [](const cSVGItem& l) { return l.GradPointCX(); }, 1},
        {R"({"GradAngleDeg":1e20})", [](const cSVGItem& l) { return l.GradAngleDeg(); }, 720},
    };
    // The text goes in through Init, not through a let, so a value outside its range really
    // reaches the getter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto layer = NewLayer(c.json);
        EXPECT_EQ(c.read(*layer), c.expect);
    }
    // A gradient stop's numbers too: offset and alpha 0 to 1, a colour number that does not overflow.
    auto l = NewLayer(R"({"GradStops":[{"Offset":-2,"Color":1e12,"Alpha":9}]})");
    // The stop is checked on the layer that receives the copy: offset -2 arrives as 0, colour 1e12
    // as 2147483647 and alpha 9 as 1.
    auto target = NewLayer();
    target->GradCloneIntoMeFrom(*l);
    auto stop = target->GradStopsItem(0);
    EXPECT_EQ(stop->Prop("Offset").ToDouble(), 0);
    EXPECT_EQ(stop->Prop("Color").ToInt(), 2147483647);
    EXPECT_EQ(stop->Prop("Alpha").ToDouble(), 1);
}

// The let shifts an angle by at most one turn and is no full modulo: 370 becomes 10 and -90
// becomes 270, but 720 only drops to 360 and -400 only rises to -40. Exactly 360 counts as a full
// turn and becomes 0.
TEST(LayerBag, GradAngleNormalisation) {
    struct Case {
        double in, stored;
    } cases[] = {{360, 0}, {370, 10}, {450, 90}, {-90, 270}, {-30, 330}, {720, 360}, {-400, -40}, {359.5, 359.5}};
    auto l = NewLayer();
    for (const auto& c : cases) {
        l->GradAngleDeg(c.in);
        EXPECT_EQ(l->GradAngleDeg(), c.stored) << c.in;
    }
}

// A colour list lives in the bag as comma separated text, so the list property and the string
// property are two views of one value. Spaces and tabs around an entry are accepted, and an empty
// list and a null list both read back as empty text.
TEST(LayerBag, ColourLists) {
    auto l = NewLayer();
    l->RCOldColor(List({255, 65280, -1}));
    EXPECT_EQ(l->RCOldColorString(), "255,65280,-1");
    EXPECT_EQ(l->RCOldColor()->ToIntVector(), (std::vector<int32_t>{255, 65280, -1}));
    l->RCNewColorString(" 1 ,\t2,3 ");
    EXPECT_EQ(l->RCNewColor()->ToIntVector(), (std::vector<int32_t>{1, 2, 3}));
    l->RCOldColor(List({}));
    EXPECT_EQ(l->RCOldColorString(), "");
    l->RCNewColor(nullptr);
    EXPECT_EQ(l->RCNewColorString(), "");
    EXPECT_EQ(l->RCNewColor()->Count(), 0);

    // entries that are not numbers fail and leave the bag as it was
    for (const char* bad : {"1,,2", "1,x", ","}) {
        // The string let takes the bad text without complaint; the error comes only when the list
        // is read. The bag is therefore captured after the let, so that the comparison covers the
        // failing read alone.
        l->RCOldColorString(bad);
        std::string before = l->Settings();
        EXPECT_THROW(l->RCOldColor(), VbError) << bad;
        EXPECT_EQ(l->Settings(), before);
    }
}

// The JSON type of a stored value need not match its property: the text "55" reads as the number
// 55, the number 1 as true and the number 12 as the text "12". An integer property rounds, so Pos
// 2.5 reads as 2.
TEST(LayerBag, StoredValuesConvertToThePropertyType) {
    auto l = NewLayer(R"({"Angle":44.5,"Opacity":"55","ClipExists":1,"Style":12,"ZoomPercent":true,"Pos":2.5})");
    EXPECT_EQ(l->Angle(), 44); // halves to even
    EXPECT_EQ(l->Opacity(), 55);
    EXPECT_TRUE(l->ClipExists());
    EXPECT_EQ(l->Style(), "12");
    EXPECT_EQ(l->Pos(), 2);
    // Text that is no number raises an error and does not fall back to the default of 100.
    auto bad = NewLayer(R"({"Opacity":"much"})");
    EXPECT_THROW(bad->Opacity(), VbError);
}

// Stops stay in the order of their positions and are not sorted by offset. The four adds give
// offsets 0, then 0 and 1, then 0, 0.5 and 1, and last 0.25, 0, 0.5 and 1.
TEST(LayerBag, GradientStops) {
    auto l = NewLayer();
    l->GradStopsAdd(0, 0, 1, 0);
    l->GradStopsAdd(1, 0xFFFFFF, 1, 99); // past the end: appended
    l->GradStopsAdd(0.5, 255, 0.5, 1);
    l->GradStopsAdd(0.25, 65280, 1, -3); // a negative position goes to the front
    EXPECT_EQ(l->GradStops()->SerializeToJson(),
              R"([{"Offset":0.25,"Color":65280,"Alpha":1.0},{"Offset":0.0,"Color":0,"Alpha":1.0},)"
              R"({"Offset":0.5,"Color":255,"Alpha":0.5},{"Offset":1.0,"Color":16777215,"Alpha":1.0}])");
    l->GradStopsSet("Color", Variant(1), 2); // one value; the others stay
    EXPECT_EQ(l->GradStopsItem(2)->SerializeToJson(), R"({"Offset":0.5,"Color":1,"Alpha":0.5})");
    // Four stops occupy positions 0 to 3, so 4 is out of range. Adding accepts a position past the
    // end, but setting and removing raise an error.
    EXPECT_THROW(l->GradStopsSet("Alpha", Variant(1.0), 4), VbError);
    l->GradStopsSet(0.75, 2, 0.25, 2);
    EXPECT_EQ(l->GradStopsItem(2)->SerializeToJson(), R"({"Offset":0.75,"Color":2,"Alpha":0.25})");
    l->GradStopsRemove(0);
    EXPECT_EQ(l->GradStops()->Count(), 3);
    EXPECT_THROW(l->GradStopsRemove(3), VbError);

    // The target owns a stop beforehand, so equal texts after the copy show that its old stops
    // were replaced and not extended.
    auto target = NewLayer();
    target->GradStopsAdd(0.3, 3, 1, 0);
    l->GradAngleDeg(350);
    l->GradRadial(true);
    l->GradPointCX(0.7);
    target->GradCloneIntoMeFrom(*l);
    EXPECT_EQ(target->GradStops()->SerializeToJson(), l->GradStops()->SerializeToJson());
    EXPECT_EQ(target->GradAngleDeg(), 350);
    EXPECT_TRUE(target->GradRadial());
    EXPECT_EQ(target->GradPointCX(), 0.7);
    target->GradStopsRemove(0);
    EXPECT_EQ(l->GradStops()->Count(), 3); // copies, not shared stops

    // Source and target are the same object here, so clearing the target's stops before reading
    // the source would lose all three.
    l->GradCloneIntoMeFrom(*l); // onto itself keeps its stops
    EXPECT_EQ(l->GradStops()->Count(), 3);

    // copying reads the source: a layer without stops stays as it is
    auto source = NewLayer(R"({"Opacity":50.0})");
    // The revision would reveal a write even where the text came out the same, so both are
    // compared. The target still holds two stops at this point and must end with none.
    const uint64_t revision = source->Revision();
    target->GradCloneIntoMeFrom(*source);
    EXPECT_EQ(target->GradStops()->Count(), 0);
    EXPECT_EQ(source->Settings(), R"({"Opacity":50.0})");
    EXPECT_EQ(source->Revision(), revision);
}

// The values are chosen for what could get lost in text form: quotes and a line break, a negative
// colour, a false where the default is true, and fractions that a double holds exactly, so plain
// equality is enough.
TEST(LayerBag, SettingsRoundTripKeepsEveryValue) {
    auto l = NewLayer();
    l->Angle(45);
    l->ClipX(0.3515625);
    l->EffGlowColor(-197380);
    l->TextContent("a \"quoted\" text\n");
    l->ClipInverted(false);
    l->ZoomPercent(12.75);
    l->GradStopsAdd(0.5, 123, 0.5, 0);
    // This layer never goes through Init; the Settings let alone has to rebuild the whole bag,
    // gradient stops included.
    auto back = std::make_shared<cSVGItem>();
    back->Settings(l->Settings());
    EXPECT_EQ(back->Settings(), l->Settings());
    EXPECT_EQ(back->Angle(), 45);
    EXPECT_EQ(back->ClipX(), 0.3515625);
    EXPECT_EQ(back->EffGlowColor(), -197380);
    EXPECT_EQ(back->TextContent(), "a \"quoted\" text\n");
    EXPECT_FALSE(back->ClipInverted());
    EXPECT_EQ(back->ZoomPercent(), 12.75);
    EXPECT_EQ(back->GradStopsItem(0)->Prop("Color").ToInt(), 123);
}

// Text that does not start with a brace, or that breaks off or fails to parse, leaves an empty bag
// and raises nothing. The rule is stricter than JSON: a leading space already makes a valid object
// be ignored, so the angle stays at its default of 0.
TEST(Layer, InitTakesOnlyObjectTexts) {
    struct Case {
        const char* text;
        bool parsed;
    } cases[] = {{"", false},           {"{}", false},          {"[1,2,3]", false}, {" {\"Angle\":5}", false},
                 {"{\"Angle\":5}", true}, {"{\"Angle\":5", false}, {"{x}", false}};
    for (const auto& c : cases) {
        auto l = NewLayer(c.text);
        EXPECT_EQ(l->Angle(), c.parsed ? 5 : 0) << c.text;
        if (!c.parsed) {
            EXPECT_EQ(l->Settings(), "{}") << c.text;
        }
    }
    // a direct let of a text that is no object leaves an empty bag as well
    auto l = NewLayer("{\"Angle\":5}");
    // The old angle must not survive a rejected text: the let replaces the whole bag instead of
    // merging into it.
    l->Settings("[1]");
    EXPECT_EQ(l->Settings(), "{}");
}

TEST(Layer, InitSharesTheGivenColourItemUntilASetReplacesIt) {
    auto layer = std::make_shared<cSVGItem>();
    // Left null on purpose: Init creates the item and puts it into this variable, so caller and
    // layer hold the same object, and the colour set through one is seen through the other.
    std::shared_ptr<cColorItem> mine;
    layer->Init(Variant("k"), {}, "n", mine, true, -1, 2, "");
    ASSERT_TRUE(mine);
    EXPECT_EQ(layer->ColorItem(), mine); // handed back and shared
    mine->Color(255);
    EXPECT_EQ(layer->ColorItem()->Color(), 255);

    auto given = std::make_shared<cColorItem>();
    given->Color(0x123456);
    auto other = std::make_shared<cSVGItem>();
    other->Init(Variant("k"), {}, "n", given, true, -1, 2, "");
    EXPECT_EQ(other->ColorItem(), given);
    // The let works on a copy and swaps the layer's pointer to it. The caller's item keeps
    // 0x123456 while the layer's own item now reads -1.
    other->ColorItem(*given); // filter -1 empties the layer's clone only
    EXPECT_NE(other->ColorItem(), given);
    EXPECT_EQ(given->Color(), 0x123456);
    EXPECT_EQ(other->ColorItem()->Color(), -1);
}

TEST(Layer, CloneIsIndependentButSharesTheClipPath) {
    auto path = std::make_shared<PathData>();
    auto item = std::make_shared<cColorItem>();
    item->Color(0x00FF00);
    auto l = std::make_shared<cSVGItem>();
    l->Init(Variant(17), ToBytes("<svg/>"), "Leaf", item, false, -1, 14, R"({"Opacity":40.0})", false, path);
    // IsResource and the overlay ID belong to this one object and not to its bag. They are set to
    // values other than their defaults so that the checks below can tell that a clone starts
    // without them.
    l->IsResource = true;
    l->ClipIOverlayID(99);
    l->GradStopsAdd(0, 0, 1, 0);

    auto c = l->Clone();
    EXPECT_EQ(c->ID(), Variant(17));
    EXPECT_EQ(c->SvgBytes(), l->SvgBytes());
    EXPECT_EQ(c->FriendlyName(), "Leaf");
    EXPECT_FALSE(c->Visible());
    EXPECT_EQ(c->Filter(), -1);
    EXPECT_EQ(c->FillOptions(), 14);
    EXPECT_EQ(c->Settings(), l->Settings());
    EXPECT_EQ(c->ClipIPath(), path); // the same immutable path object
    // The values have to match while the pointers differ, otherwise a colour change on the clone
    // would reach the original.
    EXPECT_TRUE(c->ColorItem()->Equal(*l->ColorItem()));
    EXPECT_NE(c->ColorItem(), l->ColorItem());
    EXPECT_FALSE(c->IsResource);
    EXPECT_EQ(c->ClipIOverlayID(), 0);

    // From here only the clone is written and only the original is read. The stop is the sharpest
    // check, because it is an object nested in the bag and a shallow copy would share it.
    c->Opacity(10);
    c->GradStopsSet("Color", Variant(5), 0);
    cColorItem other;
    other.Color(1);
    c->ColorItemAsIs(other);
    EXPECT_EQ(l->Opacity(), 40);
    EXPECT_EQ(l->GradStopsItem(0)->Prop("Color").ToInt(), 0);
    EXPECT_EQ(l->ColorItem()->Color(), 0x00FF00);
}

TEST(Layer, SelectionIndexClampsToTheChosenSelection) {
    auto host = std::make_shared<TestHost>();
    // The model gets a raw pointer and does not keep the host alive, so it is reset to null at the
    // end, before the shared pointer goes out of scope.
    SetModelHost(host.get());
    cDesign& design = host->design;
    // Refills a selection with n fresh layers under the keys "0", "1" and so on, clearing it first
    // so that it can be used again on the same collection.
    auto fill = [](KeyedCollection& c, int n) {
        c.RemoveAll();
        for (int i = 0; i < n; ++i) c.Add(Variant(NewLayer()), std::to_string(i));
    };
    fill(design.BaseIcons(), 3);
    fill(design.OverlayIcons(), 5);
    auto l = NewLayer();
    struct Case {
        int in, out;
        // With three base icons the valid indexes are 0 to 2: -5 becomes 0, where only moving
        // right is possible, and 99 becomes 2, where only moving left is. The last case leaves the
        // base index at 1, which the overlay part below relies on.
        bool left, right;
    } cases[] = {{-5, 0, false, true}, {99, 2, true, false}, {1, 1, true, true}};
    for (const auto& c : cases) {
        l->SelectionIndex(c.in);
        EXPECT_EQ(l->SelectionIndex(), c.out);
        EXPECT_EQ(design.BaseIconIndex(), c.out);
        EXPECT_EQ(design.NavLeftEnabled(*l), c.left);
        EXPECT_EQ(design.NavRightEnabled(*l), c.right);
    }
    // This flag decides which selection the layer's index addresses. The 4 would be cut to 2 among
    // the three base icons but is valid among the five overlays, and the base index stays
    // untouched.
    l->UseAsOverlay(true);
    l->SelectionIndex(4);
    EXPECT_EQ(design.OverlayIndex(), 4);
    EXPECT_EQ(design.BaseIconIndex(), 1);
    fill(design.OverlayIcons(), 0);
    l->SelectionIndex(2); // empty selection
    // With nothing to select the index is -1 and not 0, and both directions are disabled.
    EXPECT_EQ(design.OverlayIndex(), -1);
    EXPECT_FALSE(design.NavLeftEnabled(*l) || design.NavRightEnabled(*l));
    SetModelHost(nullptr);
}
