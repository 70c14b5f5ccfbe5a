#include <gtest/gtest.h>

#include <array>

#include "TestHost.h"
#include "model/modPixelOps.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/PathData.h"
#include "platform/gfx/SvgRenderer.h"

using namespace pv;
using namespace pv::testing;
namespace px = pv::modPixelOps;

namespace {

std::string SvgDoc(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)" + body +
           "</svg>";
}
Bytes Rect(double x, double y, double w, double h) {
    return ToBytes(SvgDoc("<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" +
                          std::to_string(w) + "' height='" + std::to_string(h) + "' fill='#204080'/>"));
}

struct Margins {
    double l = 0, t = 0, r = 0, b = 0, zoom = 0;
};
Margins Measure(const Bytes& svg, int side = 256, double angle = 0) {
    auto s = DrawingSurface::NewImage(side, side);
    Margins m;
    px::GetInnerDimensions(*s, svg, m.l, m.t, m.r, m.b, m.zoom, angle, false);
    return m;
}

int SubPaths(const PathData& p) {
    int n = 0;
    for (const auto& s : p.Segments()) n += s.kind == PathData::MoveTo;
    return n;
}

// An image surface with opaque rectangles drawn without antialiasing.
std::shared_ptr<DrawingSurface> Blobs(int side, std::initializer_list<std::array<int, 4>> rects) {
    auto s = DrawingSurface::NewImage(side, side);
    auto cc = s->NewContext();
    cc->SetAntialias(1);
    for (auto& r : rects) cc->Rectangle(r[0], r[1], r[2], r[3]);
    cc->SetSourceColour(0x00FF00);
    cc->Fill();
    return s;
}

} // namespace

TEST(InnerDimensions, MarginsAndZoomOfTheDrawing) {
    auto m = Measure(Rect(10, 20, 236, 216));
    EXPECT_EQ(m.l, 10);
    EXPECT_EQ(m.r, 10);
    EXPECT_EQ(m.t, 20);
    EXPECT_EQ(m.b, 20);
    EXPECT_DOUBLE_EQ(m.zoom, 256.0 / 236);
    // Equal sums: the height decides
    m = Measure(Rect(10, 10, 236, 236));
    EXPECT_DOUBLE_EQ(m.zoom, 256.0 / 236);
    m = Measure(Rect(0, 0, 256, 256));
    EXPECT_EQ(m.l + m.t + m.r + m.b, 0);
    EXPECT_EQ(m.zoom, 1);
}

TEST(InnerDimensions, EmptyPictureGivesNoMarginsAndKeepsTheZoom) {
    auto s = DrawingSurface::NewImage(64, 64);
    double l = 5, t = 5, r = 5, b = 5, zoom = 1.5;
    px::GetInnerDimensions(*s, ToBytes(SvgDoc("")), l, t, r, b, zoom, 0, false);
    EXPECT_EQ(l + t + r + b, 0);
    EXPECT_EQ(zoom, 1.5);
}

TEST(InnerDimensions, RotationAndMeasureOnly) {
    // A bar at the left, turned by 90 degrees about the centre, lies at the top.
    auto m = Measure(Rect(0, 0, 64, 256), 256, 90);
    EXPECT_NEAR(m.t, 0, 1);
    EXPECT_NEAR(m.b, 192, 1);
    // Measure-only reads what is on the surface and leaves it there.
    auto s = Blobs(100, {{{30, 40, 20, 10}}});
    double l, t, r, b, zoom = 0;
    px::GetInnerDimensions(*s, {}, l, t, r, b, zoom, 0, true);
    EXPECT_EQ(l, 30);
    EXPECT_EQ(t, 40);
    EXPECT_EQ(r, 50);
    EXPECT_EQ(b, 50);
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(s->BindPixels2D(v));
    EXPECT_NE(v(35, 45), 0u);
    s->ReleasePixels2D(v);
    // Bad bytes raise
    EXPECT_THROW(Measure(ToBytes("not svg")), VbError);
}

// An alpha-only surface measures what an ARGB32 one measures: the same drawn box, from faint pixels at the
// edge of rounding to masks, filters and groups drawn at an opacity. One alpha-only surface measures
// every case in turn, so nothing of a drawing is left for the next.
TEST(InnerDimensions, AnAlphaOnlySurfaceGivesTheMarginsOfAnArgbOne) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"rect", "<rect x='30.3' y='60.7' width='150' height='100' fill='#204080'/>"},
        {"faint 0.001", "<rect x='20' y='20' width='100' height='40' fill='#000' fill-opacity='0.001'/>"},
        {"faint 0.002", "<rect x='20.5' y='20.5' width='100' height='40' fill='#fff' fill-opacity='0.002'/>"},
        {"faint 0.003", "<circle cx='128' cy='128' r='90' fill='#123456' opacity='0.003'/>"},
        {"faint 0.004 group", "<g opacity='0.004'><circle cx='100' cy='128' r='60' fill='red'/></g>"},
        {"duotone", "<rect x='64' y='64' width='128' height='128' fill='#A78BFA' opacity='0.2'/>"
                    "<circle cx='128' cy='128' r='24' fill='#A78BFA'/>"},
        {"hairline", "<line x1='10.2' y1='200.4' x2='240.7' y2='30.1' stroke='#000' stroke-width='0.05'/>"},
        {"gradient to clear", "<defs><linearGradient id='g'><stop offset='0' stop-color='#f00' stop-opacity='0'/>"
                              "<stop offset='1' stop-color='#00f'/></linearGradient></defs>"
                              "<rect x='10' y='10' width='200' height='200' fill='url(#g)'/>"},
        {"luminance mask", "<defs><mask id='m'><rect x='0' y='0' width='256' height='256' fill='#010101'/></mask></defs>"
                           "<rect x='40' y='50' width='100' height='120' fill='#0f0' mask='url(#m)'/>"},
        {"blur", "<defs><filter id='f'><feGaussianBlur stdDeviation='6'/></filter></defs>"
                 "<rect x='90' y='90' width='40' height='40' fill='#333' filter='url(#f)'/>"},
        {"clip", "<defs><clipPath id='c'><circle cx='128' cy='128' r='40'/></clipPath></defs>"
                 "<rect x='0' y='0' width='256' height='256' fill='#456' clip-path='url(#c)'/>"},
        {"black on nothing", "<path d='M 5 250 L 128 3 L 251 250 Z' fill='#000000'/>"},
        {"nothing drawn", "<rect x='10' y='10' width='100' height='100' fill='#f00' opacity='0'/>"},
    };
    auto alphaOnly = DrawingSurface::NewAlphaImage(256, 256);
    ASSERT_TRUE(alphaOnly->IsAlphaImage());
    for (const auto& [name, body] : cases)
        for (double angle : {0.0, 33.0}) {
            SCOPED_TRACE(::testing::Message() << name << " at " << angle);
            const Bytes svg = ToBytes(SvgDoc(body));
            const Margins argb = Measure(svg, 256, angle);
            Margins a8;
            px::GetInnerDimensions(*alphaOnly, svg, a8.l, a8.t, a8.r, a8.b, a8.zoom, angle, false);
            EXPECT_EQ(a8.l, argb.l);
            EXPECT_EQ(a8.t, argb.t);
            EXPECT_EQ(a8.r, argb.r);
            EXPECT_EQ(a8.b, argb.b);
            EXPECT_EQ(a8.zoom, argb.zoom);
        }
    // The surface is left clear.
    const uint8_t* data = alphaOnly->DataPointer();
    int drawn = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) drawn += data[y * alphaOnly->Stride() + x] != 0;
    EXPECT_EQ(drawn, 0);
}

TEST(InnerDimensions, ClearsTheSurfaceBeforeAndAfter) {
    auto s = Blobs(256, {{{0, 0, 20, 20}}, {{200, 200, 50, 50}}}); // left over from earlier work
    double l, t, r, b, zoom = 0;
    px::GetInnerDimensions(*s, Rect(100.5, 60.25, 30, 40), l, t, r, b, zoom, 0, false);
    EXPECT_EQ(l, 100); // the half-covered column counts
    EXPECT_EQ(t, 60);
    EXPECT_EQ(r, 256 - 130 - 1);
    EXPECT_EQ(b, 256 - 100 - 1);
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(s->BindPixels2D(v));
    int drawn = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) drawn += v(x, y) != 0;
    s->ReleasePixels2D(v);
    EXPECT_EQ(drawn, 0);
}

TEST(ResizeSvg, FitCentresAndFillsUnscaledKeepsPlace) {
    const Bytes src = Rect(30, 60, 216, 108); // margins l30 r10 t60 b88
    auto plain = px::ResizeSVG(src, 256, 256, false, false);
    ASSERT_FALSE(plain.empty());
    auto m = Measure(plain);
    EXPECT_NEAR(m.l, 30, 1);
    EXPECT_NEAR(m.r, 10, 1);
    auto fitted = px::ResizeSVG(src, 256, 256, true, false);
    m = Measure(fitted);
    EXPECT_NEAR(m.l, 0, 1);
    EXPECT_NEAR(m.r, 0, 1);
    EXPECT_NEAR(m.t, (256 - 128) / 2.0, 1.5); // 216 wide scaled to 256 -> 128 high, centred
    EXPECT_NEAR(m.b, (256 - 128) / 2.0, 1.5);
    // The design-element flag alone fits as well; the result is our SVG surface's form.
    auto element = Measure(px::ResizeSVG(src, 256, 256, false, true));
    EXPECT_NEAR(element.l, 0, 1);
    EXPECT_NEAR(element.t, m.t, 0.5);
    EXPECT_NE(ToText(fitted).find("fill:rgb("), std::string::npos);
    // An error is reported and gives empty bytes.
    EXPECT_TRUE(px::ResizeSVG(ToBytes("<svg"), 256, 256, true, false).empty());
}

TEST(ResizeSvg, ImportNormalisation) {
    const Bytes src = Rect(30, 60, 216, 108);
    auto fit = px::NormaliseImportedSvg(src, true, true);
    EXPECT_EQ(fit.zoom, 100);
    EXPECT_EQ(fit.offsetX, 0);
    EXPECT_EQ(fit.offsetY, 0);
    auto element = px::NormaliseImportedSvg(src, false, true);
    EXPECT_NEAR(Measure(element.svg).t, Measure(fit.svg).t, 0.5);
    EXPECT_DOUBLE_EQ(element.zoom, 100 * 216.0 / 256);
    EXPECT_DOUBLE_EQ(element.offsetX, (30 - 10) / 2.0 * 100 / 256);
    EXPECT_DOUBLE_EQ(element.offsetY, (60 - 88) / 2.0 * 100 / 256);
    auto plain = px::NormaliseImportedSvg(src, false, false);
    EXPECT_EQ(plain.zoom, 100);
    EXPECT_EQ(plain.offsetX, 0);
    EXPECT_NEAR(Measure(plain.svg).l, 30, 1);
    EXPECT_THROW(px::NormaliseImportedSvg(ToBytes("garbage"), true, false), VbError);
}

// A two-tone drawing: its light part is drawn at an opacity. Enlarged to fill the square, that part still
// reaches the lower right corner, and it is stored as an opacity over its own colour, which the colour
// filters find in the style text like every other colour.
TEST(ResizeSvg, ImportKeepsAPartDrawnAtAnOpacityWhole) {
    const Bytes src = ToBytes(SvgDoc("<rect x='64' y='64' width='128' height='128' rx='16' fill='#A78BFA' "
                                     "opacity='0.2'/><circle cx='128' cy='128' r='24' fill='#A78BFA'/>"));
    const auto imported = px::NormaliseImportedSvg(src, true, false);
    const std::string doc = ToText(imported.svg);
    EXPECT_EQ(doc.find("<mask"), std::string::npos) << doc;
    EXPECT_NE(doc.find("opacity=\"0.2\""), std::string::npos) << doc;
    EXPECT_NE(doc.find("fill:rgb(65.490198%,54.509807%,98.039216%)"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("rgb(0%,0%,0%)"), std::string::npos) << doc; // no colour but the drawing's own
    // The square fills the document: margins 0, and light pixels at the far corners of the square.
    auto stored = DrawingSurface::NewImage(256, 256);
    SvgRenderer r;
    r.ParseSvg(imported.svg);
    r.RenderSvg(*stored->NewContext(), 0, 0, 256, 256);
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(stored->BindPixels2D(v));
    for (auto [x, y] : {std::pair{128, 8}, {8, 128}, {248, 128}, {128, 248}, {240, 240}, {20, 20}})
        EXPECT_NEAR(int(v(x, y) >> 24), 51, 2) << x << "," << y; // 0.2 of 255
    EXPECT_EQ(v(128, 128) >> 24, 255u);
    stored->ReleasePixels2D(v);
}

TEST(ContourTracer, RegionsAndTheirOuterContours) {
    struct Case {
        const char* name;
        std::initializer_list<std::array<int, 4>> rects;
        int subPaths;
    };
    {
        auto s = Blobs(64, {{{10, 12, 20, 16}}});
        auto cc = s->NewContext();
        auto p = px::PathFromIcon(*cc);
        ASSERT_TRUE(p);
        EXPECT_EQ(SubPaths(*p), 1);
        double x1, y1, x2, y2;
        p->Bounds(x1, y1, x2, y2);
        EXPECT_EQ(x1, 10);
        EXPECT_EQ(y1, 12);
        EXPECT_EQ(x2, 29); // corners at the boundary pixels
        EXPECT_EQ(y2, 27);
    }
    {
        auto s = Blobs(64, {{{2, 2, 10, 10}}, {{30, 40, 8, 8}}});
        auto cc = s->NewContext();
        auto p = px::PathFromIcon(*cc);
        ASSERT_TRUE(p);
        EXPECT_EQ(SubPaths(*p), 2);
    }
    {
        // A ring with an island in its hole: only the outer contour.
        auto s = DrawingSurface::NewImage(64, 64);
        auto cc = s->NewContext();
        cc->SetAntialias(1);
        cc->SetFillRule(1);
        cc->Rectangle(8, 8, 40, 40);
        cc->Rectangle(16, 16, 24, 24);
        cc->Rectangle(24, 24, 6, 6);
        cc->SetSourceColour(255);
        cc->Fill();
        auto p = px::PathFromIcon(*cc);
        ASSERT_TRUE(p);
        EXPECT_EQ(SubPaths(*p), 1);
    }
    {
        auto s = Blobs(32, {{{5, 5, 1, 1}}});
        auto cc = s->NewContext();
        EXPECT_EQ(px::PathFromIcon(*cc), nullptr);
        auto both = Blobs(32, {{{1, 1, 1, 1}}, {{10, 10, 8, 8}}});
        auto c2 = both->NewContext();
        auto p = px::PathFromIcon(*c2);
        ASSERT_TRUE(p);
        EXPECT_EQ(SubPaths(*p), 1);
        double x1, y1, x2, y2;
        p->Bounds(x1, y1, x2, y2);
        EXPECT_EQ(x1, 10);
        EXPECT_EQ(y1, 10);
    }
    {
        auto empty = DrawingSurface::NewImage(16, 16);
        auto cc = empty->NewContext();
        EXPECT_EQ(px::PathFromIcon(*cc), nullptr);
    }
}

TEST(ContourTracer, NextPointTurnsLeftFirstAndGivesUpAfterFourTurns) {
    auto s = Blobs(8, {{{2, 2, 3, 3}}});
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(s->BindPixels2D(v));
    int32_t d = 2;
    auto n = px::GetNextPoint({2, 2}, v, d); // east along the top row
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, (px::cPoint{3, 2}));
    EXPECT_EQ(d, 2);
    d = 2;
    n = px::GetNextPoint({4, 2}, v, d); // top-right corner: turns south
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, (px::cPoint{4, 3}));
    EXPECT_EQ(d, 3);
    d = 0;
    n = px::GetNextPoint({3, 4}, v, d); // bottom row westwards, left turn tested first (below: empty)
    EXPECT_EQ(*n, (px::cPoint{2, 4}));
    EXPECT_EQ(d, 0);
    s->ReleasePixels2D(v);
    auto lone = Blobs(8, {{{0, 0, 1, 1}}});
    ASSERT_TRUE(lone->BindPixels2D(v));
    d = 1;
    EXPECT_FALSE(px::GetNextPoint({0, 0}, v, d)); // neighbours outside count as empty
    lone->ReleasePixels2D(v);
}
