#include <gtest/gtest.h>

#include "RenderHost.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "tests/support/ScaledBackgrounds.h"

using namespace pv;
using namespace pv::testing;

namespace {

class Render : public ::testing::Test {
protected:
    void SetUp() override { host = InstallRenderHost(); }
    void TearDown() override { SetModelHost(nullptr); }
    std::shared_ptr<RenderHost> host;
};

bool Drawn(DrawingSurface& s, int x, int y) { return At(s, x, y).a > 127; }

// Visible bounds of what is on the surface (margins in pixels).
void Bounds(DrawingSurface& s, double& l, double& t, double& r, double& b) {
    double zoom = 1;
    modPixelOps::GetInnerDimensions(s, {}, l, t, r, b, zoom, 0, true);
}

// Where a drawing lies: its alpha-weighted centre, and the first and last column of its middle row
// that reach half opacity.
struct Spread {
    double cx = 0, cy = 0;
    int left = -1, right = -1;
};

Spread Measure(DrawingSurface& s, int row) {
    Spread r;
    double sum = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const int a = At(s, x, y).a;
            sum += a;
            r.cx += a * (x + 0.5);
            r.cy += a * (y + 0.5);
        }
    if (sum > 0) r.cx /= sum, r.cy /= sum;
    for (int x = 0; x < s.Width(); ++x)
        if (At(s, x, row).a >= 128) {
            if (r.left < 0) r.left = x;
            r.right = x + 1;
        }
    return r;
}

} // namespace

TEST_F(Render, FreePlacementZoomAndMove) {
    auto l = MakeLayer(RectSvg(0, 0, 256, 256), R"({"ZoomPercent":50.0})");
    auto s = Draw({l}, 256);
    EXPECT_FALSE(Drawn(*s, 63, 63));
    EXPECT_TRUE(Drawn(*s, 64, 64));
    EXPECT_TRUE(Drawn(*s, 191, 191));
    EXPECT_FALSE(Drawn(*s, 192, 192));
    // A 300 x 200 canvas draws in the 300 square
    s = Draw({l}, 300, 300);
    auto wide = DrawingSurface::NewImage(300, 300);
    {
        auto cc = wide->NewContext();
        l->RenderTo(*cc, 300, 200);
    }
    double L, T, R, B;
    Bounds(*wide, L, T, R, B);
    EXPECT_EQ(L, 75);
    EXPECT_EQ(T, 75);
    EXPECT_EQ(R, 75);
    // OffsetX 10 and a pending move of 5 shift by 15 % of S; a move of another layer does not
    l->OffSetx(10);
    for (const auto& [moved, shift] : {std::pair{l.get(), 0.15}, std::pair{(cSVGItem*)nullptr, 0.10}}) {
        auto moving = DrawingSurface::NewImage(256, 256);
        {
            auto cc = moving->NewContext();
            RenderOptions options;
            options.Move = {moved, 5, 0};
            l->RenderTo(*cc, 256, 256, options);
        }
        Bounds(*moving, L, T, R, B);
        EXPECT_NEAR(L, 64 + shift * 256, 1);
    }
}

TEST_F(Render, AnchorsWithDistanceOnA512Canvas) {
    // Picture margins 16 / 40 across and 24 / 32 down (256 units), drawn at half size.
    const std::string svg = RectSvg(16, 24, 200, 200);
    const double S = 512, vis = 200; // visible side in pixels at zoom 50 on 512
    for (int pos = 1; pos <= 9; ++pos) {
        auto l = MakeLayer(svg, R"({"ZoomPercent":50.0})");
        l->Pos(pos);
        l->Distance(10);
        auto s = Draw({l}, 512);
        double L, T, R, B;
        Bounds(*s, L, T, R, B);
        const double ex[3] = {51.2, (S - vis) / 2, S - 51.2 - vis};
        const double ey[3] = {51.2, (S - vis) / 2, S - 51.2 - vis};
        EXPECT_NEAR(L, ex[(pos - 1) % 3], 1.0) << "anchor " << pos;
        EXPECT_NEAR(T, ey[(pos - 1) / 3], 1.0) << "anchor " << pos;
        EXPECT_NEAR(S - R - L, vis, 1.5) << "anchor " << pos;
    }
}

TEST_F(Render, RotationAboutTheBoxCentre) {
    auto l = MakeLayer(RectSvg(0, 0, 64, 256), R"({"Angle":90})");
    auto s = Draw({l}, 256);
    EXPECT_TRUE(Drawn(*s, 128, 10)); // the left bar turned to the top
    EXPECT_FALSE(Drawn(*s, 10, 128));
    EXPECT_FALSE(Drawn(*s, 128, 200));
    l->ZoomPercent(50);
    s = Draw({l}, 256);
    EXPECT_TRUE(Drawn(*s, 128, 70));
    EXPECT_FALSE(Drawn(*s, 128, 100));
    EXPECT_FALSE(Drawn(*s, 128, 60));
}

TEST_F(Render, OpacityRules) {
    struct Case {
        double opacity;
        int effType;
        bool global;
        int alpha;
    };
    const Case cases[] = {
        {40, 0, true, 255},  {40, 5, true, 102},  {40, 0, false, 102},
        {99.5, 0, false, 255}, {98.5, 0, false, 250},
    };
    for (const auto& c : cases) {
        host->design.UseGlobalOpacity(c.global);
        auto l = MakeLayer(RectSvg(0, 0, 256, 256, "#ff0000"));
        l->Opacity(c.opacity);
        l->EffType(c.effType);
        auto s = Draw({l}, 64);
        EXPECT_NEAR(At(*s, 32, 32).a, c.alpha, 1) << c.opacity << " " << c.effType << " " << c.global;
    }
}

TEST_F(Render, FillOptionMultipliesOnRasterOnly) {
    auto base = MakeLayer(RectSvg(0, 0, 256, 256, "#ff8000"));
    auto top = MakeLayer(RectSvg(0, 0, 256, 256, "#808080"), "{}", -1, 14);
    auto raster = Draw({top, base}, 64);
    auto p = At(*raster, 32, 32);
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_NEAR(p.g, 64, 2);
    EXPECT_NEAR(p.b, 0, 2);
    auto vector = DrawSvgTarget({top, base}, 64);
    p = At(*vector, 32, 32);
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_NEAR(p.g, 128, 2);
    // A fill option that is no blend mode (0 would clear) draws normally.
    auto odd = MakeLayer(RectSvg(0, 0, 128, 256, "#0000ff"), "{}", -1, 0);
    raster = Draw({odd, base}, 64);
    EXPECT_EQ(At(*raster, 48, 32).r, 255);
    EXPECT_EQ(At(*raster, 16, 32).b, 255);
}

TEST_F(Render, BlurOnlyForPlainLayers) {
    const std::string svg = RectSvg(64, 64, 128, 128, "#000000");
    auto plain = MakeLayer(svg, R"({"EffBlur":20.0})");
    auto s = Draw({plain}, 256);
    EXPECT_GT(At(*s, 56, 128).a, 0);
    EXPECT_LT(At(*s, 72, 128).a, 255);

    auto gradient = MakeLayer(svg, R"({"EffBlur":20.0})", -6);
    gradient->GradStopsAdd(0, 255, 1, 0);
    gradient->GradStopsAdd(1, 16711680, 1, 1);
    s = Draw({gradient}, 256);
    EXPECT_EQ(At(*s, 60, 128).a, 0);
    EXPECT_EQ(At(*s, 68, 128).a, 255);

    auto mirror = MakeLayer(svg, R"({"EffBlur":20.0,"EffType":4,"EffOpacity1":100.0,"EffOpacity2":100.0})");
    s = Draw({mirror}, 256);
    EXPECT_EQ(At(*s, 60, 128).a, 0);
    EXPECT_EQ(At(*s, 68, 128).a, 255);
}

// A blurred layer keeps its centre and its size: the blur only softens its edges.
TEST_F(Render, BlurKeepsCentreAndSize) {
    struct Case {
        const char* settings;
        double cx, left, right; // the 128-unit square in the middle of the 256 box, placed and zoomed
    };
    const std::vector<Case> cases = {
        {R"({"EffBlur":40.0})", 128, 64, 192},
        {R"({"EffBlur":10.0})", 128, 64, 192},
        {R"({"EffBlur":40.0,"ZoomPercent":50.0,"OffsetX":10.0})", 153.6, 121.6, 185.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        auto l = MakeLayer(RectSvg(64, 64, 128, 128), c.settings);
        for (auto s : {Draw({l}, 256), DrawSvgTarget({l}, 256)}) {
            const Spread d = Measure(*s, 128);
            EXPECT_NEAR(d.cx, c.cx, 0.5);
            EXPECT_NEAR(d.cy, 128, 0.5);
            EXPECT_NEAR(d.left, c.left, 1.5);
            EXPECT_NEAR(d.right, c.right, 1.5);
        }
    }
}

// A glow lies where its symbol lies, only softer.
TEST_F(Render, GlowSitsOnItsSymbol) {
    auto symbol = MakeLayer(RectSvg(64, 64, 128, 128), R"({"ZoomPercent":40.0,"OffsetX":10.0,"OffsetY":-5.0})");
    host->Add("sym", symbol);
    auto glow = MakeLayer(Svg256(""), R"({"EffType":5,"EffSymbolKey":"sym","EffBlur":20.0})");
    glow->SettingsRefresh();
    ASSERT_EQ(glow->ZoomPercent(), 40);
    const Spread sym = Measure(*Draw({symbol}, 256), 115);
    const Spread soft = Measure(*Draw({glow}, 256), 115);
    EXPECT_NEAR(sym.cx, 128 + 25.6, 0.5);
    EXPECT_NEAR(sym.cy, 128 - 12.8, 0.5);
    EXPECT_NEAR(soft.cx, sym.cx, 0.5);
    EXPECT_NEAR(soft.cy, sym.cy, 0.5);
    EXPECT_NEAR(soft.left, sym.left, 1.5);
    EXPECT_NEAR(soft.right, sym.right, 1.5);
}

TEST_F(Render, GradientDirectionAndInvert) {
    auto make = [&](std::string_view bag) {
        auto l = MakeLayer(RectSvg(0, 0, 256, 256), bag, -6);
        l->GradStopsAdd(0, 255, 1, 0);          // red first
        l->GradStopsAdd(1, 16711680, 1, 1);     // blue last
        return l;
    };
    struct Case {
        double angle;
        int x1, y1, x2, y2; // near the first stop, near the last
    };
    for (const Case& c : {Case{0, 128, 4, 128, 251}, Case{90, 4, 128, 251, 128}, Case{180, 128, 251, 128, 4},
                          Case{270, 251, 128, 4, 128}}) {
        auto l = make("{}");
        l->GradAngleDeg(c.angle);
        l->GradInvert(true); // no effect on a linear gradient
        auto s = Draw({l}, 256);
        EXPECT_GT(At(*s, c.x1, c.y1).r, 240) << c.angle;
        EXPECT_GT(At(*s, c.x2, c.y2).b, 240) << c.angle;
    }
    // The gradient runs across the layer's drawn box, wherever it was moved.
    auto moved = make(R"({"ZoomPercent":50.0,"GradAngleDeg":90.0})");
    moved->OffSetx(-25);
    auto s = Draw({moved}, 256);
    EXPECT_GT(At(*s, 2, 128).r, 240);
    EXPECT_GT(At(*s, 125, 128).b, 240);
    // Radial: the point holds the first stop when inverted, the last otherwise.
    for (bool invert : {true, false}) {
        auto l = make(R"({"GradRadial":true,"GradPointCX":0.5,"GradPointCY":0.5})");
        l->GradInvert(invert);
        auto r = Draw({l}, 256);
        auto centre = At(*r, 128, 128);
        EXPECT_GT(invert ? centre.r : centre.b, 240) << invert;
    }
    // Without stops the layer keeps its colours.
    auto none = MakeLayer(RectSvg(0, 0, 256, 256, "#00ff00"), "{}", -6);
    EXPECT_EQ(At(*Draw({none}, 64), 32, 32).g, 255);
    EXPECT_EQ(none->Settings().find("GradStops"), std::string::npos);
}

TEST_F(Render, ClipShapesInvertedAndNot) {
    for (bool inverted : {true, false}) {
        auto l = MakeLayer(RectSvg(0, 0, 256, 256));
        l->ClipExists(true);
        l->ClipShapeForms(2);
        l->ClipX(0.25);
        l->ClipY(0.25);
        l->ClipDX(0.5);
        l->ClipDY(0.5);
        l->ClipBorderRadius(0);
        l->ClipInverted(inverted);
        for (auto s : {Draw({l}, 256), DrawSvgTarget({l}, 256)}) {
            EXPECT_EQ(Drawn(*s, 128, 128), !inverted);
            EXPECT_EQ(Drawn(*s, 20, 20), inverted);
        }
        // The clip stays on the square when the layer moves.
        l->OffSetx(10);
        auto s = Draw({l}, 256);
        EXPECT_EQ(Drawn(*s, 128, 128), !inverted);
        EXPECT_EQ(Drawn(*s, 60, 128), inverted);
        // Not visible: no clip at all
        l->ClipVisible(false);
        s = Draw({l}, 256);
        EXPECT_TRUE(Drawn(*s, 128, 128));
        EXPECT_TRUE(Drawn(*s, 240, 128));
    }
}

TEST_F(Render, ClipLineWidthsAndOpacity) {
    // An empty picture: only the line of a CircleAndLine clip is drawn.
    auto l = MakeLayer(Svg256(""));
    l->ClipExists(true);
    l->ClipShapeForms(1);
    l->ClipX(0.25);
    l->ClipY(0.25);
    l->ClipDX(0.5);
    l->ClipDY(0.5);
    l->ClipInverted(false);
    l->ClipColor(255);
    // Width of the line where the arc crosses the row through the centre, on the left.
    auto width = [](DrawingSurface& s) {
        double sum = 0;
        for (int x = 60; x < 110; ++x) sum += At(s, x, 128).a / 255.0;
        return sum;
    };
    EXPECT_NEAR(width(*Draw({l}, 256)), 8.32, 0.6);
    EXPECT_NEAR(width(*DrawSvgTarget({l}, 256)), 6.4, 0.6);
    auto s = Draw({l}, 256);
    EXPECT_EQ(At(*s, 128 - 51, 128).r, 255);
    EXPECT_FALSE(Drawn(*s, 128 + 51, 140)); // a half circle on the left and top only
    // The line follows the layer's opacity.
    l->Opacity(60);
    s = Draw({l}, 256);
    EXPECT_NEAR(At(*s, 128 - 51, 128).a, 153, 2);
}

TEST_F(Render, ClipWithIconCutsOutTheOtherLayer) {
    auto source = MakeLayer(RectSvg(96, 96, 64, 64), "{}", -1, 2, Variant(7));
    host->Add("src", source);
    auto l = MakeLayer(RectSvg(0, 0, 256, 256, "#ff0000"), R"({"ClipIOverlayKey":"src","ClipIOffset":20})");
    host->design.OutlineResolution(256);
    l->SettingsRefresh();
    ASSERT_TRUE(l->ClipIPath());
    auto s = Draw({l}, 256);
    EXPECT_FALSE(Drawn(*s, 128, 128));
    EXPECT_FALSE(Drawn(*s, 90, 128)); // grown by half the offset
    EXPECT_TRUE(Drawn(*s, 70, 128));
    // The clip follows where the source layer is drawn.
    source->ZoomPercent(50);
    s = Draw({l}, 256);
    EXPECT_TRUE(Drawn(*s, 90, 128));
    EXPECT_FALSE(Drawn(*s, 128, 128));
    // A missing source: drawn whole, the clip shape is not used either.
    host->design.RemoveLayer("src");
    l->ClipExists(true);
    s = Draw({l}, 256);
    EXPECT_TRUE(Drawn(*s, 128, 128));
    EXPECT_TRUE(Drawn(*s, 10, 10));
}

TEST_F(Render, WallShadowClippedToItsBackground) {
    auto bg = MakeLayer(RectSvg(0, 0, 128, 256));
    host->Add("bg", bg);
    auto shadow = MakeLayer(RectSvg(0, 0, 256, 256, "#0000ff"), R"({"EffType":2,"EffBGKey":"bg"})");
    auto s = Draw({shadow}, 256);
    EXPECT_TRUE(Drawn(*s, 60, 128));
    EXPECT_FALSE(Drawn(*s, 200, 128));
    host->design.RemoveLayer("bg");
    s = Draw({shadow}, 256);
    EXPECT_TRUE(Drawn(*s, 200, 128));
}

// The shape library's rectangle and circle as the background of a wall shadow that covers the whole
// canvas, at 50 %: the shadow shows exactly on the background. (The SVG surface writes a fill of its
// whole square as a rectangle, not as a path.)
TEST_F(Render, WallShadowConfinedToAScaledBackgroundOfEitherShape) {
    for (const auto& bg : pvtest::ScaledBackgrounds()) {
        SCOPED_TRACE(bg.what);
        host->design.ClearLayers();
        host->Add("bg", MakeLayer(Svg256(bg.body), bg.Settings()));
        auto shadow = MakeLayer(RectSvg(0, 0, 256, 256, "#0000ff"), R"({"EffType":2,"EffBGKey":"bg"})");
        for (bool svg : {false, true}) {
            SCOPED_TRACE(svg ? "SVG target" : "raster target");
            auto s = svg ? DrawSvgTarget({shadow}, 256) : Draw({shadow}, 256);
            int wrongInside = 0, wrongOutside = 0;
            bg.ForClearPixels(256, [&](int x, int y, bool in) {
                const Rgba p = At(*s, x, y);
                if (in) wrongInside += p.a != 255 || p.b != 255;
                else wrongOutside += p.a != 0;
            });
            EXPECT_EQ(wrongInside, 0);
            EXPECT_EQ(wrongOutside, 0);
        }
    }
}

// A wall shadow with a clip shape shows only where both its background and the clip let it through.
TEST_F(Render, WallShadowClipShapeCutsWithinItsBackground) {
    host->Add("bg", MakeLayer(RectSvg(0, 0, 128, 256))); // the left half
    struct Case {
        bool inverted;
        bool at30, at100, at160, at200; // along the middle row; the clip rectangle spans 64 to 192
    };
    const std::vector<Case> cases = {
        {false, false, true, false, false},
        {true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inverted ? "inverted" : "not inverted");
        auto shadow = MakeLayer(RectSvg(0, 0, 256, 256, "#0000ff"), R"({"EffType":2,"EffBGKey":"bg"})");
        shadow->ClipExists(true);
        shadow->ClipShapeForms(2);
        shadow->ClipX(0.25);
        shadow->ClipY(0.25);
        shadow->ClipDX(0.5);
        shadow->ClipDY(0.5);
        shadow->ClipBorderRadius(0);
        shadow->ClipInverted(c.inverted);
        for (auto s : {Draw({shadow}, 256), DrawSvgTarget({shadow}, 256)}) {
            EXPECT_EQ(Drawn(*s, 30, 128), c.at30);
            EXPECT_EQ(Drawn(*s, 100, 128), c.at100);
            EXPECT_EQ(Drawn(*s, 160, 128), c.at160);
            EXPECT_EQ(Drawn(*s, 200, 128), c.at200);
        }
    }
}

// The line of the clip forms 1 and 3 belongs to the shadow: it stays on the background too.
TEST_F(Render, WallShadowClipLineStaysOnItsBackground) {
    host->Add("bg", MakeLayer(RectSvg(0, 0, 128, 256))); // the left half
    auto countDrawn = [](DrawingSurface& s, int fromX, int toX) {
        int n = 0;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = fromX; x < toX; ++x) n += At(s, x, y).a > 0;
        return n;
    };
    for (int form : {1, 3}) {
        SCOPED_TRACE(form);
        auto shadow = MakeLayer(RectSvg(0, 0, 256, 256, "#0000ff"), R"({"EffType":2,"EffBGKey":"bg"})");
        shadow->ClipExists(true);
        shadow->ClipShapeForms(form);
        shadow->ClipColor(255);
        shadow->ClipX(0.25);
        shadow->ClipY(0.25);
        shadow->ClipDX(0.5);
        shadow->ClipDY(0.5);
        const bool svgTarget[] = {false, true};
        for (bool svg : svgTarget) {
            SCOPED_TRACE(svg ? "SVG target" : "raster target");
            auto s = svg ? DrawSvgTarget({shadow}, 256) : Draw({shadow}, 256);
            EXPECT_EQ(countDrawn(*s, 130, 256), 0);
            // The line's part on the background is drawn, in its red.
            int red = 0;
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 126; ++x) red += At(*s, x, y).r > 200 && At(*s, x, y).a > 200;
            EXPECT_GT(red, 50);
        }
    }
}

TEST_F(Render, MirrorFade) {
    // A full square at full size; fades from half opacity at the top to nothing at the bottom.
    auto l = MakeLayer(RectSvg(0, 0, 256, 256),
                       R"({"EffType":4,"EffOpacity1":50.0,"EffOpacity2":0.0,"EffHeightPerc":100.0})");
    for (auto s : {Draw({l}, 256), DrawSvgTarget({l}, 256)}) {
        EXPECT_NEAR(At(*s, 128, 0).a, 127, 3);
        EXPECT_NEAR(At(*s, 128, 128).a, 64, 3);
        EXPECT_LE(At(*s, 128, 255).a, 2);
    }
}

TEST_F(Render, SelectionFrameAndRulerMarks) {
    auto l = MakeLayer(Svg256(""), R"({"ZoomPercent":50.0})");
    RenderOptions canvas;
    canvas.SelectedListLayer = l.get();
    auto s = Draw({l}, 256, 256, canvas);
    EXPECT_EQ(At(*s, 64, 100).a, 0);
    canvas.CanvasInputHeld = true;
    s = Draw({l}, 256, 256, canvas);
    EXPECT_GT(At(*s, 64, 100).a, 0);
    auto svg = DrawSvgTarget({l}, 256, canvas);
    EXPECT_EQ(At(*svg, 64, 100).a, 0);
    // Another layer is selected: no frame.
    auto other = MakeLayer(Svg256(""));
    canvas.SelectedListLayer = other.get();
    s = Draw({l}, 256, 256, canvas);
    EXPECT_EQ(At(*s, 64, 100).a, 0);

    std::vector<std::pair<double, double>> marks;
    canvas.ShowImgPos = [&](double x, double y) { marks.emplace_back(x, y); };
    canvas.SelectedListLayer = l.get();
    auto img = DrawingSurface::NewImage(256, 256);
    auto cc = img->NewContext();
    l->RenderTo(*cc, 256, 256, canvas);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], std::make_pair(128.0, 128.0));
    canvas.SelectedListLayer = nullptr;
    l->RenderTo(*cc, 256, 256, canvas);
    EXPECT_EQ(marks.size(), 1u);
}

TEST_F(Render, ContextStateIsKept) {
    auto l = MakeLayer(RectSvg(0, 0, 256, 256), R"({"ZoomPercent":50.0,"Opacity":50.0})", -1, 14);
    l->ClipExists(true);
    auto s = DrawingSurface::NewImage(256, 256);
    auto cc = s->NewContext();
    cc->Translate(3, 4);
    const auto before = cc->Matrix();
    l->RenderTo(*cc, 256, 256);
    EXPECT_EQ(cc->Matrix(), before);
    EXPECT_EQ(cc->Operator(), 2);
    double x1, y1, x2, y2;
    cc->ClipExtents(x1, y1, x2, y2);
    EXPECT_EQ(x2 - x1, 256);
}
