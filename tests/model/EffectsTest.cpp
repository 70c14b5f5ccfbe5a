#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RenderHost.h"
#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "model/cSVGItem.h"
#include "model/modLayerFunctions.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/gfx/PathData.h"
#include "platform/gfx/TransformMatrix.h"
#include "tests/support/LibraryStyles.h"

using namespace pv;
using namespace pv::testing;
namespace mf = pv::modFunctions;

namespace {

class Effects : public ::testing::Test {
protected:
    void SetUp() override { host = InstallRenderHost(); }
    void TearDown() override { SetModelHost(nullptr); }
    std::shared_ptr<RenderHost> host;
};

bool Drawn(DrawingSurface& s, int x, int y) { return At(s, x, y).a > 127; }

// Scale of the transform the outline was recorded with.
double RecordedScale(const Bytes& svg) {
    const std::string text = ToText(svg), key = "transform=\"matrix(";
    const size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::stod(text.substr(at + key.size()));
}

int DiffPixels(DrawingSurface& a, DrawingSurface& b) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (std::abs(At(a, x, y).a - At(b, x, y).a) > 8) ++n;
    return n;
}

// Channels of a faint pixel come back from premultiplied values a few steps apart.
void ExpectColour(const Rgba& c, int r, int g, int b, int a) {
    EXPECT_NEAR(c.r, r, 3);
    EXPECT_NEAR(c.g, g, 3);
    EXPECT_NEAR(c.b, b, 3);
    EXPECT_NEAR(c.a, a, 2);
}

// The drawing of a library style as the library stores it, or the text layer made from its bag.
std::shared_ptr<cSVGItem> StyleLayer(const pvtest::LibraryStyle& style) {
    if (style.source.empty()) {
        auto text = MakeLayer(Svg256(""), style.settings);
        text->SettingsRefresh();
        return text;
    }
    const auto stored =
        modPixelOps::NormaliseImportedSvg(ToBytes(style.source), !style.designElement, style.designElement);
    return MakeLayer(ToText(stored.svg), style.settings);
}

} // namespace

// A mirroring of a drawing of every kind the icon library holds shows the drawing upside down and squeezed
// to its height, in the drawing's colours at the mirroring's opacity: a Duotone drawing's under-shape (a
// group at opacity 0.2) among them, which the SVG library does not draw through a flip.
TEST_F(Effects, AMirroringShowsItsSymbolOfEveryLibraryStyleUpsideDown) {
    for (const auto& style : pvtest::LibraryStyles()) {
        SCOPED_TRACE(style.style);
        host->design.ClearLayers();
        auto symbol = StyleLayer(style);
        symbol->ZoomPercent(50);
        symbol->OffSetY(-25);
        host->Add("sym", symbol);
        auto mirror = MakeLayer(
            Svg256(""), R"({"EffType":4,"EffSymbolKey":"sym","EffHeightPerc":50.0,"EffOpacity1":60.0,"EffOpacity2":60.0})");
        host->Add("mirror", mirror);
        mirror->SettingsRefresh();
        auto shown = Draw({symbol}, 256), mirrored = Draw({mirror}, 256);
        EXPECT_TRUE(MirrorShowsSymbol(*shown, *mirrored, *symbol, *mirror, 0.6));
        // Vector output draws the mirroring as the canvas does (edges shaded a little otherwise).
        EXPECT_LT(DiffPixels(*mirrored, *DrawSvgTarget({mirror}, 256)), 150);
        if (std::string(style.style) != "Duotone") continue;
        // The roof (its middle at 128, 72.6 of the stored square) and the under-shape (128, 182.2): the
        // symbol's square spans rows 0 to 128, the mirror image's rows 96 to 224 at half height.
        ExpectColour(At(*mirrored, 128, 173), 167, 139, 250, 153);
        ExpectColour(At(*mirrored, 128, 146), 167, 139, 250, 31); // 0.2 x 0.6
    }
}

// The other effect layers of a Duotone drawing show its under-shape too.
TEST_F(Effects, EveryEffectLayerOfADuotoneDrawingShowsItsUnderShape) {
    const auto& duotone = pvtest::LibraryStyles()[5];
    ASSERT_EQ(std::string(duotone.style), "Duotone");
    host->filledRectangle = MakeLayer(RectSvg(0, 0, 256, 256), "{}", 0);
    struct Case {
        const char* what;
        const char* bag;
        int x, y; // where the under-shape shows, on a 256 canvas
    } cases[] = {
        {"glow", R"({"EffType":5,"EffSymbolKey":"sym"})", 128, 182},
        {"wall shadow", R"({"EffType":2,"EffSymbolKey":"sym","EffOffsetX":10.0})", 153, 182},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host->design.ClearLayers();
        auto symbol = StyleLayer(duotone);
        host->Add("sym", symbol);
        auto effect = MakeLayer(Svg256(""), c.bag);
        host->Add("effect", effect);
        effect->SettingsRefresh();
        auto drawn = Draw({effect}, 256);
        ExpectColour(At(*drawn, c.x, c.y), 167, 139, 250, 51);
    }
    // The long shadow of the whole drawing, under-shape included, down and to the right.
    host->design.ClearLayers();
    host->Add("sym", StyleLayer(duotone));
    auto shadow = MakeLayer(Svg256(""), R"({"EffType":1,"EffSymbolKey":"sym","LSAngle":135.0})");
    host->Add("shadow", shadow);
    shadow->SettingsRefresh();
    auto cast = Rasterise(shadow->SvgBytes(), 256);
    EXPECT_TRUE(Drawn(*cast, 128, 128));
    EXPECT_TRUE(Drawn(*cast, 250, 250));
    EXPECT_FALSE(Drawn(*cast, 10, 250));
}

TEST_F(Effects, OutlineWidensTheSquareByTheLineWidthAndIsStable) {
    for (double w : {2.5, 3.0, 3.5}) {
        auto l = MakeLayer(RectSvg(64, 64, 128, 128), R"({"EffIsLine":true,"Style":"Flat"})");
        l->XML(l->XML());
        l->EffLineWidth(w);
        l->SettingsRefresh();
        const double side = w == 2.5 ? 258 : w == 3 ? 259 : 260;
        EXPECT_NEAR(RecordedScale(l->SvgBytes()), 256 / side, 1e-6) << w;
    }
    auto l = MakeLayer(RectSvg(64, 64, 128, 128), R"({"EffIsLine":true,"Style":"Flat","EffLineWidth":8.0})");
    l->XML(l->XML());
    l->SettingsRefresh();
    auto first = Rasterise(l->SvgBytes(), 256);
    EXPECT_TRUE(Drawn(*first, 65, 128)); // the stroke, not the fill
    EXPECT_FALSE(Drawn(*first, 128, 128));
    l->SettingsRefresh();
    auto again = Rasterise(l->SvgBytes(), 256);
    EXPECT_EQ(DiffPixels(*first, *again), 0);
    // Dashes leave gaps along the edge
    l->EffIsDash(true);
    l->EffDashValue1(10);
    l->EffDashValue2(10);
    l->SettingsRefresh();
    auto dashed = Rasterise(l->SvgBytes(), 256);
    int gaps = 0;
    for (int x = 70; x < 190; ++x) gaps += !Drawn(*dashed, x, 65);
    EXPECT_GT(gaps, 30);
}

TEST_F(Effects, OutlineNeedsAnAllowedLayerAndPaths) {
    const Bytes before = ToBytes(RectSvg(64, 64, 128, 128));
    auto l = MakeLayer(RectSvg(64, 64, 128, 128), R"({"EffIsLine":true,"Style":"Strokes"})");
    l->SettingsRefresh();
    EXPECT_EQ(l->SvgBytes(), before);
    auto nopaths = MakeLayer(RectSvg(64, 64, 128, 128), R"({"EffIsLine":true,"Style":"Flat"})");
    nopaths->SettingsRefresh(); // a <rect> is no path element
    EXPECT_EQ(nopaths->SvgBytes(), before);
    // A text layer is always allowed
    auto text = MakeLayer(Svg256(""), R"({"TextContent":"Hi","TextFontSize":100,"EffIsLine":true})");
    text->SettingsRefresh();
    EXPECT_NE(ToText(text->SvgBytes()).find("stroke-width:3"), std::string::npos);
}

TEST_F(Effects, TextLayerIsDrawnAsGlyphOutlines) {
    auto l = MakeLayer(Svg256(""), R"({"TextContent":"HH","TextFontSize":100})");
    l->SettingsRefresh();
    auto s = Rasterise(l->SvgBytes(), 256);
    double L, T, R, B, zoom = 1;
    modPixelOps::GetInnerDimensions(*s, {}, L, T, R, B, zoom, 0, true);
    EXPECT_NEAR(L, R, 3); // centred
    EXPECT_NEAR(T, B, 40);
    EXPECT_GT(256 - L - R, 60);
    // Larger sizes use the doubled box about the same centre
    l->TextFontSize(140);
    l->SettingsRefresh();
    auto big = Rasterise(l->SvgBytes(), 256);
    double L2, T2, R2, B2;
    modPixelOps::GetInnerDimensions(*big, {}, L2, T2, R2, B2, zoom, 0, true);
    EXPECT_NEAR(L2, R2, 3);
    EXPECT_LT(L2, L);
}

// A text longer than the editor takes (stored by an earlier build) is drawn as its first 1,000 characters.
// Laid out whole, the word of 2,000,000 characters at the smallest size could not end: the layout grows
// with the square of a word's length (in an optimised build 400,000 characters took 49 s, 1,000,000 did not
// end within 10 minutes).
TEST_F(Effects, ATextBeyondWhatTheEditorTakesIsDrawnAsItsFirstCharacters) {
    const auto times = [](const std::string& piece, size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += piece;
        return text;
    };
    // Each text and its first 1,000 characters (code points).
    const struct {
        const char* shape;
        std::string text, first;
    } cases[] = {
        {"one long word", times("W", 2000000), times("W", 1000)},
        {"many short words", times("ab c ", 40000), times("ab c ", 200)},
        // Arabic, CJK, an emoji and a letter with a combining mark: five code points of 1 to 4 bytes.
        {"mixed scripts", times("\xD8\xB3\xE6\xBC\xA2\xF0\x9F\x98\x80" "e\xCC\x81", 40000),
         times("\xD8\xB3\xE6\xBC\xA2\xF0\x9F\x98\x80" "e\xCC\x81", 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        auto whole = MakeLayer(Svg256(""), R"({"TextFontSize":1})");
        whole->TextContent(c.text);
        whole->SettingsRefresh();
        auto first = MakeLayer(Svg256(""), R"({"TextFontSize":1})");
        first->TextContent(c.first);
        first->SettingsRefresh();
        EXPECT_EQ(whole->TextContent(), c.text) << "the stored text is kept";
        EXPECT_FALSE(whole->SvgBytesRef().empty());
        EXPECT_EQ(whole->SvgBytes(), first->SvgBytes());
    }
}

TEST_F(Effects, GlowCopiesItsSymbolOrKeepsItsBytes) {
    auto symbol = MakeLayer(RectSvg(0, 0, 64, 64), R"({"ZoomPercent":70.0,"Style":"Flat","Angle":15})", -1, 2,
                            Variant(42));
    symbol->OffSetx(5);
    symbol->ClipExists(true);
    symbol->ClipShapeForms(3);
    host->Add("sym", symbol);
    auto glow = MakeLayer(RectSvg(1, 1, 2, 2), R"({"EffType":5,"EffSymbolKey":"gone","EffIsLine":true,"Style":"Flat"})");
    const Bytes kept = glow->SvgBytes();
    glow->SettingsRefresh();
    EXPECT_EQ(glow->SvgBytes(), kept);
    glow->EffSymbolKey("sym");
    glow->EffIsLine(false);
    glow->ClipColor(255);
    glow->SettingsRefresh();
    EXPECT_EQ(glow->SvgBytes(), symbol->SvgBytes());
    EXPECT_EQ(glow->ID().ToInt(), 42);
    EXPECT_EQ(glow->ZoomPercent(), 70);
    EXPECT_EQ(glow->OffSetx(), 5);
    EXPECT_EQ(glow->Angle(), 15);
    EXPECT_TRUE(glow->ClipExists());
    EXPECT_EQ(glow->ClipShapeForms(), 3);
    EXPECT_EQ(glow->ClipColor(), 255);
    // A symbol without a clip switches the copy's clip off.
    symbol->ClipExists(false);
    glow->SettingsRefresh();
    EXPECT_FALSE(glow->ClipExists());
}

TEST_F(Effects, WallShadowAndMirroringOffsets) {
    auto symbol = MakeLayer(RectSvg(0, 0, 256, 256), R"({"ZoomPercent":50.0})");
    symbol->OffSetx(20);
    host->Add("sym", symbol);
    auto wall = MakeLayer(Svg256(""), R"({"EffType":2,"EffSymbolKey":"sym"})");
    wall->EffOffsetX(10);
    wall->SettingsRefresh();
    EXPECT_DOUBLE_EQ(wall->OffSetx(), 25);
    EXPECT_EQ(wall->ZoomPercent(), 50);

    symbol->ZoomPercent(100);
    symbol->OffSetx(0);
    auto mirror = MakeLayer(Svg256(""), R"({"EffType":4,"EffSymbolKey":"sym","EffHeightPerc":30.0})");
    mirror->SettingsRefresh();
    EXPECT_NEAR(mirror->OffSetY(), 65, 1e-9);
    // The mirror image: the symbol upside down and squeezed about the centre line.
    auto pic = Rasterise(mirror->SvgBytes(), 256);
    EXPECT_TRUE(Drawn(*pic, 128, 128));
    EXPECT_FALSE(Drawn(*pic, 128, 80));
    EXPECT_FALSE(Drawn(*pic, 128, 180));

    auto half = MakeLayer(RectSvg(0, 64, 256, 128));
    half->OffSetY(10);
    host->design.ReplaceLayer("sym", half);
    mirror->EffHeightPerc(100);
    mirror->EffOffsetY(25.6);
    mirror->SettingsRefresh();
    EXPECT_NEAR(mirror->OffSetY(), 70, 1e-9);
}

TEST_F(Effects, MirroringTakesTheSymbolsGradientTurned) {
    auto symbol = MakeLayer(RectSvg(0, 0, 256, 256), "{}", -6);
    symbol->GradStopsAdd(0, 255, 1, 0);
    host->Add("sym", symbol);
    for (double angle : {0.0, 90.0, 180.0, 270.0}) {
        symbol->GradAngleDeg(angle);
        auto mirror = MakeLayer(Svg256(""), R"({"EffType":4,"EffSymbolKey":"sym"})");
        mirror->SettingsRefresh();
        EXPECT_EQ(mirror->Filter(), -6);
        EXPECT_EQ(mirror->GradAngleDeg(), angle == 0 ? 180 : angle == 180 ? 0 : angle);
        EXPECT_EQ(mirror->GradStops()->Count(), 1);
    }
}

TEST_F(Effects, LongShadowDirectionAndFallbackBackground) {
    host->Add("sym", MakeLayer(RectSvg(112, 112, 32, 32, "#ff0000")));
    auto shadow = MakeLayer(RectSvg(1, 1, 2, 2), R"({"EffType":1,"EffSymbolKey":"sym","EffBGKey":"nothing"})");
    const Bytes kept = shadow->SvgBytes();
    shadow->SettingsRefresh(); // no background and no library rectangle: nothing to build
    EXPECT_EQ(shadow->SvgBytes(), kept);

    host->filledRectangle = MakeLayer(RectSvg(16, 16, 224, 224), "{}", 0);
    shadow->LSAngle(90);
    shadow->SettingsRefresh();
    auto right = Rasterise(shadow->SvgBytes(), 256);
    EXPECT_TRUE(Drawn(*right, 200, 128));
    EXPECT_TRUE(Drawn(*right, 128, 128)); // covers the symbol
    EXPECT_FALSE(Drawn(*right, 60, 128));
    EXPECT_FALSE(Drawn(*right, 128, 200));
    EXPECT_FALSE(Drawn(*right, 245, 128)); // ends at the background's edge

    shadow->LSAngle(180);
    shadow->SettingsRefresh();
    auto down = Rasterise(shadow->SvgBytes(), 256);
    EXPECT_TRUE(Drawn(*down, 128, 200));
    EXPECT_FALSE(Drawn(*down, 200, 128));
    EXPECT_FALSE(Drawn(*down, 128, 60));

    // A background layer of the design wins over the library shape.
    host->Add("bg", MakeLayer(RectSvg(0, 0, 180, 256)));
    shadow->EffBGKey("bg");
    shadow->LSAngle(90);
    shadow->SettingsRefresh();
    auto limited = Rasterise(shadow->SvgBytes(), 256);
    EXPECT_TRUE(Drawn(*limited, 170, 128));
    EXPECT_FALSE(Drawn(*limited, 190, 128));
}

// A symbol in a corner of the canvas casts its shadow there too: at 135 degrees the canvas is turned by 45,
// and its corners reach past the square the canvas itself takes.
TEST_F(Effects, LongShadowOfASymbolInACornerOfTheCanvas) {
    host->filledRectangle = MakeLayer(RectSvg(0, 0, 256, 256), "{}", 0);
    struct Case {
        const char* corner;
        double offsetX, offsetY;
        std::vector<std::pair<int, int>> shaded, bare;
    };
    // The symbol, a square of 51.2 units (zoom 20), fills the corner; its shadow runs down and right.
    const Case cases[] = {
        {"top right", 40, -40, {{230, 25}, {250, 60}, {253, 3}}, {{210, 100}, {128, 128}, {180, 25}}},
        {"bottom left", -40, 40, {{25, 230}, {60, 250}, {3, 253}}, {{100, 210}, {128, 128}, {25, 180}}},
        {"top left", -40, -40, {{3, 3}, {25, 25}, {128, 128}, {250, 250}}, {{128, 20}, {20, 128}, {250, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        host->design.ClearLayers();
        host->Add("sym", MakeLayer(RectSvg(0, 0, 256, 256, "#ff0000"),
                                   R"({"ZoomPercent":20,"OffsetX":)" + std::to_string(c.offsetX) +
                                       R"(,"OffsetY":)" + std::to_string(c.offsetY) + "}"));
        auto shadow = MakeLayer("", R"({"EffType":1,"EffSymbolKey":"sym","LSAngle":135})");
        shadow->SettingsRefresh();
        ASSERT_FALSE(shadow->SvgBytesRef().empty()) << "no shadow built";
        auto drawn = Rasterise(shadow->SvgBytes(), 256);
        for (auto [x, y] : c.shaded) EXPECT_EQ(At(*drawn, x, y).a, 255) << x << "," << y;
        for (auto [x, y] : c.bare) EXPECT_EQ(At(*drawn, x, y).a, 0) << x << "," << y;
    }
}

// A long shadow traced again after a change of its symbol or background shows what a shadow made afresh from
// the changed layers shows: a change of the shape or the place of either, and only such a change, moves it.
// The symbol casts the same shadow in every colour, the background's own grey among them.
TEST_F(Effects, LongShadowFollowsTheShapeAndPlaceOfItsLayersNotTheirColours) {
    using Change = void (*)(cSVGItem& symbol, cSVGItem& background);
    struct Case {
        const char* name;
        Change change;
        bool moves;
    };
    const Case cases[] = {
        {"symbol coloured",
         [](cSVGItem& s, cSVGItem&) {
             s.Filter(FilterMode::Colorize);
             cColorItem c;
             c.Color(0x30C060);
             s.ColorItem(c);
         },
         false},
        {"symbol in the background's grey",
         [](cSVGItem& s, cSVGItem&) {
             s.Filter(FilterMode::SingleColour);
             cColorItem c;
             c.Color(modPixelOps::ShadowBackgroundColour);
             s.ColorItem(c);
         },
         false},
        {"symbol's drawing", [](cSVGItem& s, cSVGItem&) { s.XML(RectSvg(112, 60, 32, 32, "#ff0000")); }, true},
        {"symbol moved", [](cSVGItem& s, cSVGItem&) { s.OffSetY(-20); }, true},
        {"symbol smaller", [](cSVGItem& s, cSVGItem&) { s.ZoomPercent(60); }, true},
        {"symbol turned", [](cSVGItem& s, cSVGItem&) { s.Angle(45); }, true},
        {"background's drawing", [](cSVGItem&, cSVGItem& b) { b.XML(RectSvg(16, 16, 180, 224)); }, true},
        {"background moved", [](cSVGItem&, cSVGItem& b) { b.OffSetx(-20); }, true},
    };
    // The shadow of a fresh symbol and background, changed first when asked; the layers stay in the design.
    struct Scene {
        std::shared_ptr<cSVGItem> symbol, background, shadow;
    };
    auto scene = [&](Change change) {
        host->design.ClearLayers();
        // Not a library image: its colours are taken from the drawing it holds.
        Scene s{MakeLayer(RectSvg(112, 112, 32, 32, "#ff0000"), "{}", -1, 2, Variant("drawn")),
                MakeLayer(RectSvg(16, 16, 224, 224)),
                MakeLayer("", R"({"EffType":1,"EffSymbolKey":"sym","EffBGKey":"bg","LSAngle":90})")};
        s.symbol->XML(s.symbol->XML()); // its colours in the notation a filter rewrites
        if (change) change(*s.symbol, *s.background);
        host->Add("bg", s.background);
        host->Add("sym", s.symbol);
        s.shadow->SettingsRefresh();
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene live = scene(nullptr);
        auto before = Rasterise(live.shadow->SvgBytes(), 256);
        c.change(*live.symbol, *live.background);
        live.shadow->SettingsRefresh();
        auto after = Rasterise(live.shadow->SvgBytes(), 256);
        const Scene made = scene(c.change);
        ASSERT_FALSE(made.shadow->SvgBytesRef().empty()) << "no shadow made afresh";
        auto fresh = Rasterise(made.shadow->SvgBytes(), 256);
        EXPECT_EQ(DiffPixels(*after, *fresh), 0);
        EXPECT_EQ(DiffPixels(*before, *after) > 0, c.moves);
    }
}

// A layer without a drawing (a long shadow whose symbol casts none) is an empty cell in every list and
// draws nothing on the canvas: no error is reported for it.
TEST_F(Effects, ALayerWithoutADrawingIsAnEmptyCell) {
    host->Add("sym", MakeLayer(RectSvg(112, 112, 32, 32, "#ff0000")));
    auto shadow = MakeLayer("", R"({"EffType":1,"EffSymbolKey":"sym","EffBGKey":"nothing"})");
    shadow->SettingsRefresh(); // no background and no library rectangle: no shadow
    ASSERT_TRUE(shadow->SvgBytesRef().empty());
    auto blank = [](DrawingSurface& s) {
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                if (At(s, x, y).a != 0) return false;
        return true;
    };
    modPixelOps::SurfaceCache cache;
    std::shared_ptr<DrawingSurface> cell;
    ASSERT_NO_THROW(cell = modPixelOps::GetCachedThumbnail(*shadow, cache, 24, 10));
    EXPECT_TRUE(cell && blank(*cell)) << "the layer list's cell";
    ASSERT_NO_THROW(cell = modPixelOps::GetCachedSurface(*shadow->Clone(), cache, 32, 10));
    EXPECT_TRUE(cell && blank(*cell)) << "the canvas's raster";
    std::vector<std::shared_ptr<DrawingSurface>> page;
    ASSERT_NO_THROW(page = modPixelOps::GetCachedSurfaces({shadow.get()}, cache, 40, 10, false));
    EXPECT_TRUE(page.size() == 1 && page[0] && blank(*page[0])) << "a page of cells";
    std::shared_ptr<DrawingSurface> canvas;
    ASSERT_NO_THROW(canvas = Draw({shadow}, 64));
    EXPECT_TRUE(blank(*canvas));
}

TEST_F(Effects, ClipWithIconOutlineIsTracedOncePerSourceImage) {
    auto source = MakeLayer(RectSvg(0, 0, 256, 256), "{}", -1, 2, Variant(9));
    host->Add("src", source);
    host->design.OutlineResolution(0);
    auto l = MakeLayer(RectSvg(0, 0, 256, 256), R"({"ClipIOverlayKey":"src"})");
    l->SettingsRefresh();
    EXPECT_EQ(host->design.OutlineResolution(), 1024);
    auto path = l->ClipIPath();
    ASSERT_TRUE(path);
    EXPECT_EQ(l->ClipIOverlayID(), 9);
    double x1, y1, x2, y2;
    path->Bounds(x1, y1, x2, y2);
    EXPECT_NEAR(x1, -10, 1);
    EXPECT_NEAR(y1, -10, 1);
    EXPECT_NEAR(x2, 266, 1);
    EXPECT_NEAR(y2, 266, 1);
    host->design.OutlineResolution(256);
    l->ClipIOffset(40);
    l->SettingsRefresh();
    EXPECT_EQ(l->ClipIPath(), path); // same source image: not traced again
    l->ClipIOverlayID(0);
    l->SettingsRefresh();
    ASSERT_NE(l->ClipIPath(), path);
    l->ClipIPath()->Bounds(x1, y1, x2, y2);
    EXPECT_NEAR(x1, -20, 2);
    // A missing source skips only this step
    host->design.RemoveLayer("src");
    l->ClipIOverlayID(0);
    l->SettingsRefresh();
    EXPECT_EQ(l->ClipIOverlayID(), 0);
}

TEST_F(Effects, ClipWithIconOutlineGrowsByHalfTheOffset) {
    host->Add("src", MakeLayer(RectSvg(64, 64, 128, 128), "{}", -1, 2, Variant(9)));
    host->design.OutlineResolution(1024);
    auto l = MakeLayer(RectSvg(0, 0, 256, 256), R"({"ClipIOverlayKey":"src"})");
    // The editor offers 0 to 40; 0 and below grow nothing (a width-0 stroke hung the drawing), and a template's
    // offset beyond 40 grows by 40 (the largest sized a surface past what cairo takes, or overflowed).
    const std::vector<std::pair<int, double>> cases = {{40, 44},   {20, 54},   {0, 64},
                                                       {-5, 64},   {1000, 44}, {2147483647, 44}};
    for (auto [offset, left] : cases) {
        SCOPED_TRACE(offset);
        l->ClipIOffset(offset);
        l->ClipIOverlayID(0);
        l->SettingsRefresh();
        ASSERT_TRUE(l->ClipIPath());
        double x1, y1, x2, y2;
        l->ClipIPath()->Bounds(x1, y1, x2, y2);
        EXPECT_NEAR(x1, left, 1);
        EXPECT_NEAR(y1, left, 1);
        EXPECT_NEAR(x2, 256 - left, 1);
    }
}

TEST_F(Effects, GuardAndSuppressedColourStep) {
    auto l = MakeLayer(Svg256(""), R"({"TextContent":"A"})", 0);
    cColorItem red;
    red.Color(255);
    l->ColorItem(red);
    l->SettingsRefresh();
    EXPECT_NE(ToText(l->SvgBytes()).find("fill:rgb(100.00%,.00%,.00%)"), std::string::npos);
    // Filter -1: the text stays black
    l->Filter(-1);
    l->SettingsRefresh();
    EXPECT_NE(ToText(l->SvgBytes()).find("fill:rgb(0%,0%,0%)"), std::string::npos);
}

// --- thumbnail cache ---

TEST_F(Effects, CacheKeepsGreyAndColouredApartAndFifo) {
    modPixelOps::SurfaceCache cache;
    auto icon = MakeLayer(RectSvg(0, 0, 256, 256, "#ff0000"), R"({"Style":"Strokes"})", -1);
    icon->XML(icon->XML());
    auto copy = icon->Clone();
    auto grey = modPixelOps::GetCachedSurface(*copy, cache, 32, 200, "", 0, true);
    EXPECT_EQ(At(*grey, 16, 16).r, 204);
    auto coloured = modPixelOps::GetCachedSurface(*icon, cache, 32, 128, "", 0, false);
    EXPECT_NE(coloured, grey);
    EXPECT_EQ(At(*coloured, 16, 16).r, 255);
    EXPECT_EQ(At(*coloured, 16, 16).g, 0);
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_EQ(modPixelOps::GetCachedSurface(*icon, cache, 32, 128), coloured);
    // With the icon background shown there is no grey picture.
    host->showIconBG = true;
    auto shown = modPixelOps::GetCachedSurface(*icon->Clone(), cache, 32, 200, "", 0, true);
    EXPECT_EQ(shown, coloured);

    // FIFO: over the maximum, one eviction per call before the lookup.
    modPixelOps::SurfaceCache fifo;
    for (int i = 0; i < 4; ++i) {
        auto l = MakeLayer(RectSvg(i, 0, 10, 10));
        modPixelOps::GetCachedSurface(*l, fifo, 16, 2);
    }
    EXPECT_EQ(fifo.Count(), 3);
    const std::string oldest = fifo.KeyAt(0);
    modPixelOps::GetCachedSurface(*MakeLayer(RectSvg(9, 0, 10, 10)), fifo, 16, 2);
    EXPECT_EQ(fifo.Count(), 3);
    EXPECT_FALSE(fifo.Exists(oldest));

    // A background image under the picture, which is inset by the margin.
    auto pattern = DrawingSurface::NewImage(8, 8);
    {
        auto cc = pattern->NewContext();
        cc->SetSourceColour(0x00FF00);
        cc->Paint();
    }
    CairoEngine::Instance().ImageList()->AddSurface("TestPat", pattern);
    auto framed = modPixelOps::GetCachedSurface(*MakeLayer(RectSvg(0, 0, 256, 256, "#0000ff")), fifo, 64, 10,
                                                "TestPat", 5, false);
    EXPECT_EQ(At(*framed, 2, 2).g, 255);
    EXPECT_EQ(At(*framed, 6, 6).b, 255);

    // The same layers in one cache, the background switched by the setting: each raster shows its own.
    // A bar down the left half: upright, turned a quarter (along the top), and in a red gradient.
    auto upright = MakeLayer(RectSvg(0, 0, 128, 256, "#0000ff"));
    auto turned = MakeLayer(RectSvg(0, 0, 128, 256, "#0000ff"), R"({"Angle":90})");
    auto graded = MakeLayer(RectSvg(0, 0, 128, 256, "#0000ff"), "{}", FilterMode::Gradient);
    graded->GradStopsAdd(0, 255, 1, 0);
    graded->GradStopsAdd(1, 255, 1, 0);
    ASSERT_TRUE(graded->GradientPattern(0, 0, 64, 64, 64));
    const struct {
        const char* key;
        int margin;
        bool ground, inset; // the pattern shows (in the far corner); the bar leaves the near corner to it
    } grounds[] = {{"TestPat", 5, true, true}, {"", 5, false, false}, {"TestPat", 0, true, false},
                   {"TestPat", 5, true, true}};
    modPixelOps::SurfaceCache lists;
    for (const auto& g : grounds) {
        SCOPED_TRACE(std::string(g.key) + " " + std::to_string(g.margin));
        auto up = modPixelOps::GetCachedSurface(*upright, lists, 64, 32, g.key, g.margin);
        auto tu = modPixelOps::GetCachedSurface(*turned, lists, 64, 32, g.key, g.margin);
        auto gr = modPixelOps::GetCachedThumbnail(*graded, lists, 64, 32, g.key, g.margin);
        for (auto* raster : {up.get(), tu.get(), gr.get()}) {
            const Rgba far = At(*raster, 58, 58);
            EXPECT_EQ(far.a, g.ground ? 255 : 0);
            EXPECT_EQ(far.g, g.ground ? 255 : 0);
        }
        const int bar = g.inset ? 0 : 255;
        EXPECT_EQ(At(*up, 2, 2).b, bar);
        EXPECT_EQ(At(*tu, 62, 2).b, bar);
        EXPECT_EQ(At(*gr, 2, 2).r, bar);
        for (const Rgba near : {At(*up, 2, 2), At(*tu, 62, 2), At(*gr, 2, 2)}) EXPECT_EQ(near.g, 255 - bar);
    }
    CairoEngine::Instance().ImageList()->Remove("TestPat");
}

// A turned layer's raster is kept like an upright one's, by angle, size and drawing, and drawn again when
// any of them changes. A layer keeps one per size: the raster of its former angle or drawing goes unless
// another layer shows it. The drawing has an element at an opacity (drawn upright, then turned): a red bar
// down the left quarter at 0.6, which a quarter turn clockwise lays along the top.
TEST_F(Effects, ATurnedLayerIsKeptPerAngleSizeAndDrawingAndDrawnAgainWhenOneChanges) {
    const std::string svg = Svg256(R"(<g opacity="0.6"><rect width="64" height="256" fill="#ff0000"/></g>)");
    auto layer = MakeLayer(svg, R"({"Angle":90})");
    layer->XML(layer->XML()); // in the form the program records
    auto twin = layer->Clone();
    twin->NewLayerUid(); // another layer of the same drawing
    ASSERT_NE(ToText(layer->SvgBytes()).find(" opacity="), std::string::npos);
    modPixelOps::SurfaceCache cache;
    auto get = [&](cSVGItem& l, int size) { return modPixelOps::GetCachedSurface(l, cache, size, 128); };
    cColorItem blue;
    blue.Color(0xFF0000);
    struct Pixel {
        int x, y;
        Rgba colour;
    };
    const Rgba red{255, 0, 0, 153}, navy{0, 0, 255, 153}, none{0, 0, 0, 0};
    const struct {
        const char* change;
        std::function<void()> make;
        int size;
        std::vector<Pixel> pixels;
        bool formerStays; // the raster of the step before
    } steps[] = {
        {"a quarter turn", [] {}, 16, {{8, 1, red}, {8, 3, red}, {8, 5, none}, {1, 14, none}}, true},
        {"three quarters", [&] { layer->Angle(270); }, 16, {{8, 14, red}, {8, 12, red}, {8, 10, none}, {8, 1, none}},
         true}, // the twin shows it
        {"a larger size", [] {}, 32, {{16, 29, red}, {16, 24, red}, {16, 22, none}, {16, 2, none}}, true},
        {"a new colour", [&] { layer->Filter(FilterMode::SingleColour), layer->ColorItem(blue); }, 32,
         {{16, 29, navy}, {16, 24, navy}, {16, 22, none}}, false},
        {"upright", [&] { layer->Angle(0); }, 32, {{2, 16, navy}, {6, 16, navy}, {9, 16, none}}, false},
    };
    std::shared_ptr<DrawingSurface> before;
    std::string keyBefore;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        const auto raster = get(*layer, step.size);
        if (step.size == 16 && layer->Angle() == 90) EXPECT_EQ(get(*twin, 16), raster) << "one raster for both layers";
        EXPECT_NE(raster, before) << "drawn again";
        for (const Pixel& p : step.pixels) {
            const Rgba c = At(*raster, p.x, p.y);
            EXPECT_EQ(c.a, p.colour.a) << p.x << "," << p.y;
            if (p.colour.a == 0) continue;
            EXPECT_EQ(c.r, p.colour.r) << p.x << "," << p.y;
            EXPECT_EQ(c.b, p.colour.b) << p.x << "," << p.y;
        }
        EXPECT_EQ(get(*layer, step.size), raster) << "kept";
        EXPECT_EQ(get(*layer->Clone(), step.size), raster) << "kept for a copy of the layer";
        const std::string key = modPixelOps::CacheKey(*layer, step.size, false);
        EXPECT_EQ(key.find('@') != std::string::npos, layer->Angle() != 0);
        if (before) EXPECT_EQ(cache.Exists(keyBefore), step.formerStays);
        before = raster;
        keyBefore = key;
    }
    // The twin still shows the quarter turn at 16 pixels; turned too, that raster goes.
    const std::string quarter = modPixelOps::CacheKey(*twin, 16, false);
    EXPECT_TRUE(cache.Exists(quarter));
    twin->Angle(180);
    EXPECT_EQ(At(*get(*twin, 16), 14, 8).a, 153);
    EXPECT_FALSE(cache.Exists(quarter));
}

TEST_F(Effects, ManyThumbnailsAtOnceAsOneAfterTheOtherAndAllKept) {
    // Grey and coloured styles, a layer twice, a rotated one, more than the cache holds.
    std::vector<std::shared_ptr<cSVGItem>> layers;
    for (int i = 0; i < 6; ++i) {
        layers.push_back(MakeLayer(RectSvg(10 * i, 0, 100, 100, i % 2 ? "#ff0000" : "#00aa00"),
                                   i % 2 ? R"({"Style":"Strokes"})" : R"({"Style":"Bold"})"));
        if (i == 1) layers.push_back(layers[1]);
    }
    layers.push_back(MakeLayer(RectSvg(0, 0, 64, 256), R"({"Angle":30})"));
    for (auto& l : layers) l->XML(l->XML());

    modPixelOps::SurfaceCache one, many;
    modPixelOps::GetCachedSurface(*MakeLayer(RectSvg(0, 0, 9, 9)), one, 24, 4);
    // Kept already, the oldest entry: it stays, the newest.
    const auto keptBefore = modPixelOps::GetCachedSurface(*layers[3]->Clone(), many, 24, 4, "", 0, true);
    modPixelOps::GetCachedSurface(*MakeLayer(RectSvg(0, 0, 9, 9)), many, 24, 4);
    std::vector<std::shared_ptr<DrawingSurface>> expected;
    for (auto& l : layers) expected.push_back(modPixelOps::GetCachedSurface(*l->Clone(), one, 24, 4, "", 0, true));

    std::vector<const cSVGItem*> passed;
    std::vector<TransformMatrix> placements;
    for (size_t i = 0; i < layers.size(); ++i) {
        passed.push_back(layers[i].get());
        placements.push_back({0.5, 0, 0, 0.5, 10.0 * double(i) + 0.25, 3.5});
    }
    const std::string before = ToText(layers[1]->SvgBytes());
    const auto got = modPixelOps::GetCachedSurfaces(passed, many, 24, 4, true, placements);

    // Each raster the cache keeps has its copy for the placement (before the pixels are looked at: a
    // pixel view drops the copies).
    for (size_t i = 0; i < got.size(); ++i) {
        bool kept = false;
        for (int k = 0; k < many.Count(); ++k) kept = kept || many.Item(many.KeyAt(k)) == got[i];
        EXPECT_EQ(got[i]->HasScaledCopy(placements[i]), kept) << i;
    }
    EXPECT_TRUE(got[5]->HasScaledCopy(placements[5]));
    // The same pictures; every raster of the call is kept (over the maximum): the one kept already first,
    // then the others in the order of the layers. The older entry went.
    EXPECT_EQ(got[3], keptBefore);
    std::vector<std::string> keys;
    for (size_t i : {3, 0, 1, 4, 5, 6, 7}) keys.push_back(modPixelOps::CacheKey(*layers[i], 24, layers[i]->Style() == "Strokes"));
    ASSERT_EQ(many.Count(), int(keys.size()));
    for (int i = 0; i < many.Count(); ++i) EXPECT_EQ(many.KeyAt(i), keys[size_t(i)]) << i;
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        for (auto [x, y] : {std::pair{2, 12}, {5, 5}, {12, 12}, {20, 3}, {23, 23}})
            EXPECT_EQ(At(*got[i], x, y).r, At(*expected[i], x, y).r) << i << " at " << x << "," << y;
        EXPECT_EQ(got[i] == got[1], expected[i] == expected[1]) << i;
    }
    EXPECT_EQ(got[2], got[1]) << "one raster for the layer given twice";
    EXPECT_EQ(At(*got[1], 5, 5).r, 204) << "grey";
    EXPECT_EQ(ToText(layers[1]->SvgBytes()), before) << "the layers passed keep their colours";
}

// --- layer links ---

// A drawing that cannot be drawn (a broken row, one too large) raises once, then gives an empty raster:
// a list paints an empty cell instead of an error report per paint.
TEST_F(Effects, CacheReportsADrawingThatCannotBeDrawnOnce) {
    modPixelOps::SurfaceCache cache;
    auto broken = MakeLayer("<svg a drawing the cache cannot draw");
    EXPECT_THROW(modPixelOps::GetCachedSurface(*broken, cache, 16, 10), VbError);
    auto empty = modPixelOps::GetCachedSurface(*broken, cache, 16, 10);
    ASSERT_TRUE(empty);
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) drawn += At(*empty, x, y).a != 0;
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(modPixelOps::GetCachedSurface(*broken->Clone(), cache, 16, 10), empty) << "kept, not tried again";
    EXPECT_NO_THROW(modPixelOps::GetCachedSurface(*broken, cache, 24, 10)) << "reported once at any size";
}

TEST(LayerLinks, LineAllowed) {
    struct Case {
        const char *style, *theme, *text;
        bool allowed;
    };
    for (const auto& c : {Case{"Pellavine", "Shapes", "", true}, Case{"Pellavine", "Icons", "", false},
                          Case{"Pellavine", "Icons", "x", true}, Case{"Slimline", "", "", true},
                          Case{"Shapes", "", "", true}, Case{"Flat", "", "", true}, Case{"flat", "", "", false},
                          Case{"Strokes", "", "", false}})
        EXPECT_EQ(mf::LineAllowed(c.style, c.theme, c.text), c.allowed) << c.style << "/" << c.theme;
}

TEST_F(Effects, DrawingHelpers) {
    auto layer = MakeLayer(RectSvg(16, 16, 224, 224)); // a full-square fill would be written as a rect
    host->Add("l", layer);
    auto s = DrawingSurface::NewImage(512, 512);
    auto cc = s->NewContext();
    ASSERT_TRUE(mf::ApplyLayerTransform(*cc, "l", 512, 512));
    auto m = cc->Matrix();
    cc->Restore();
    EXPECT_EQ(m, TransformMatrix::Scaling(2, 2));
    layer->ZoomPercent(50);
    ASSERT_TRUE(mf::ApplyLayerTransform(*cc, "l", 256, 256));
    m = cc->Matrix();
    cc->Restore();
    EXPECT_EQ(m.x0, 64);
    EXPECT_EQ(m.y0, 64);
    EXPECT_EQ(m.xx, 0.5);
    EXPECT_FALSE(mf::ApplyLayerTransform(*cc, "missing", 256, 256));
    EXPECT_EQ(cc->Matrix(), TransformMatrix::Identity());

    host->Add("empty", MakeLayer(Svg256("")));
    EXPECT_FALSE(mf::ClipToLayerPath(*cc, "empty", 256, 256));
    EXPECT_TRUE(mf::ClipToLayerPath(*cc, "l", 256, 256));
    double x1, y1, x2, y2;
    cc->PathExtents(x1, y1, x2, y2);
    EXPECT_NEAR(x1, 64 + 8, 0.01);
    EXPECT_NEAR(x2, 192 - 8, 0.01);
    EXPECT_EQ(cc->Matrix(), TransformMatrix::Identity());

    auto ellipse = mf::CreateShapePath(0, 10, 20, 100, 50, 0);
    ellipse->Bounds(x1, y1, x2, y2);
    EXPECT_NEAR(x2 - x1, 100, 0.6);
    EXPECT_NEAR(y2 - y1, 50, 0.6);
    EXPECT_TRUE(mf::CreateShapePath(4, 10, 20, 100, 50, 0)->Empty());

    // blur/256 of the source's width more than the canvas, or the whole blurred copy where that is larger.
    auto small = DrawingSurface::NewImage(64, 64);
    int32_t border = -1;
    auto scaled = mf::CreateScaledSurface(*small, 256, 256, border, 16);
    EXPECT_EQ(scaled->Width(), 260);
    EXPECT_EQ(scaled->Height(), 260);
    EXPECT_GT(border, 0);
    border = 0;
    auto one = mf::CreateScaledSurface(*small, 256, 256, border, 0); // blur 0 blurs as 1
    EXPECT_EQ(one->Width(), 256);
    EXPECT_GT(border, 0);
    auto src = DrawingSurface::NewImage(256, 256);
    {
        auto cc = src->NewContext();
        cc->Rectangle(0, 0, 256, 256);
        cc->SetSourceColour(0, 1.0);
        cc->Fill();
    }
    auto whole = mf::CreateScaledSurface(*src, 256, 256, border, 16);
    EXPECT_EQ(whole->Width(), 256 + 2 * border);
    EXPECT_EQ(whole->Height(), 256 + 2 * border);
    // The source's own pixels lie at (border, border): the copy is as opaque there as at the far side.
    EXPECT_EQ(At(*whole, border + 128, border + 128).a, 255);
    EXPECT_EQ(At(*whole, border + 10, border + 128).a, At(*whole, border + 245, border + 128).a);
}
