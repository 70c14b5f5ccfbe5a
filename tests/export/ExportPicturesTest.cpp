// What the export writes against what the design canvas draws: for a table of designs (every kind of
// effect layer, both kinds of clip, text, a gradient, the whole-design opacity) every format's file at
// the same size; and an SVG file rendered by librsvg, scaled up, against the PNG of the same combination
// at that size (the whole-design opacity over layers that draw through a group, clip forms' curves).
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ExportViewSupport.h"
#include "model/DesignRender.h"
#include "model/cColorItem.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/SvgRenderer.h"
#include "model/modPixelOps.h"
#include "tests/support/LibraryStyles.h"
#include "tests/support/ScaledBackgrounds.h"

using namespace pv;
using namespace exporttest;
namespace fs = std::filesystem;

namespace {

constexpr int Side = 64, IcoSide = 256;
// The tolerance of the design reference pictures (a channel may differ by 10, 40 pixels by more) is the
// Tolerance below.

// Straight RGBA pixels, whoever drew or wrote them.
struct Picture {
    int w = 0, h = 0;
    std::vector<Rgba> px;
    const Rgba& at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

Picture FromSurface(DrawingSurface& s) {
    Picture p{s.Width(), s.Height(), {}};
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) p.px.push_back(At(s, x, y));
    return p;
}

// A file as gdk-pixbuf reads it (JPG and BMP).
Picture FromFile(const std::string& path) {
    Picture p;
    GError* error = nullptr;
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), &error);
    EXPECT_NE(pb, nullptr) << path << ": " << (error ? error->message : "");
    if (error) g_error_free(error);
    if (!pb) return p;
    p.w = gdk_pixbuf_get_width(pb);
    p.h = gdk_pixbuf_get_height(pb);
    const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* data = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const guchar* q = data + size_t(y) * size_t(stride) + size_t(x) * size_t(n);
            p.px.push_back({q[0], q[1], q[2], n == 4 ? q[3] : 255});
        }
    g_object_unref(pb);
    return p;
}

// Straight pixels composed over an opaque colour (red in the low byte).
Picture Over(const Picture& p, int32_t colour) {
    Picture out = p;
    const int bg[3] = {colour & 255, (colour >> 8) & 255, (colour >> 16) & 255};
    for (Rgba& c : out.px) {
        int* ch[3] = {&c.r, &c.g, &c.b};
        for (int i = 0; i < 3; ++i) *ch[i] = (*ch[i] * c.a + bg[i] * (255 - c.a) + 127) / 255;
        c.a = 255;
    }
    return out;
}

// Every channel within the tolerance (colours only where the pixel is not almost transparent), at most
// maxBad pixels beyond it. With reach 1 a pixel may match the wanted one or one of its eight neighbours:
// edges may lie half a pixel apart.
struct Tolerance {
    int channel = 10, maxBad = 40, reach = 0;
    bool alphaOnly = false;
};

int Difference(const Rgba& a, const Rgba& b, bool alphaOnly) {
    int d = std::abs(a.a - b.a);
    if (!alphaOnly && std::min(a.a, b.a) > 32)
        d = std::max({d, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    return d;
}

::testing::AssertionResult Matches(const Picture& got, const Picture& want, Tolerance t = {}) {
    if (got.w != want.w || got.h != want.h)
        return ::testing::AssertionFailure() << got.w << "x" << got.h << " instead of " << want.w << "x" << want.h;
    int bad = 0, worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < got.h; ++y)
        for (int x = 0; x < got.w; ++x) {
            int d = 256;
            for (int dy = -t.reach; dy <= t.reach; ++dy)
                for (int dx = -t.reach; dx <= t.reach; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < got.w && v < got.h)
                        d = std::min(d, Difference(got.at(x, y), want.at(u, v), t.alphaOnly));
                }
            if (d > t.channel) ++bad;
            if (d > worst) worst = d, wx = x, wy = y;
        }
    if (bad <= t.maxBad) return ::testing::AssertionSuccess();
    const Rgba &a = got.at(wx, wy), &b = want.at(wx, wy);
    return ::testing::AssertionFailure() << bad << " pixels differ by more than " << t.channel << "; the worst at "
                                         << wx << "," << wy << ": " << a.r << " " << a.g << " " << a.b << " " << a.a
                                         << " instead of " << b.r << " " << b.g << " " << b.b << " " << b.a;
}

// An SVG document drawn by librsvg at side x side.
Picture Rendered(const Bytes& svg, int side) {
    auto s = DrawingSurface::NewImage(side, side);
    {
        auto cc = s->NewContext();
        SvgRenderer r;
        r.ParseSvg(svg);
        r.RenderSvg(*cc, 0, 0, side, side, 0);
    }
    return FromSurface(*s);
}

std::string Svg(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)" + body +
           "</svg>";
}

class ExportPictures : public ExportViewFixture {
protected:
    // A layer at the bottom of the design; filter -1 keeps its colours, 0 paints it in one colour.
    std::shared_ptr<cSVGItem> Add(const std::string& key, const std::string& body, const std::string& settings = "{}",
                                  int32_t colour = -1) {
        return AddDocument(key, Svg(body), settings, colour);
    }
    std::shared_ptr<cSVGItem> AddDocument(const std::string& key, const std::string& svg,
                                          const std::string& settings = "{}", int32_t colour = -1) {
        auto layer = std::make_shared<cSVGItem>();
        // A library image: recolouring starts again from its stored picture.
        const int32_t id = 100 + Design().LayerCount();
        const Bytes bytes(svg.begin(), svg.end());
        Cnn()->ExecuteSql("Insert Or Replace Into Images (ID, Name, SVG) Values (?, ?, ?)",
                          {Variant(id), Variant(key), Variant(bytes)});
        layer->Init(Variant(id), bytes, key, nullptr, true, -1, 2, settings);
        if (colour != -1) {
            layer->Filter(0);
            cColorItem c;
            c.Color(colour);
            layer->ColorItem(c);
        }
        Design().AddLayer(layer, key);
        return layer;
    }
    // Effect and generated layers are built from the layers they name.
    void Build() {
        for (int i = Design().LayerCount() - 1; i >= 0; --i) {
            auto l = Design().LayerAt(i);
            if (!l->EffSymbolKey().empty() || !l->TextContent().empty() || l->EffIsLine() ||
                !l->ClipIOverlayKey().empty())
                l->SettingsRefresh();
            if (l->Filter() != -1) l->ColorItem(*l->ColorItem());
        }
    }
    // The design as the canvas draws it.
    std::shared_ptr<DrawingSurface> CanvasSurface(int side) {
        auto s = DrawingSurface::NewImage(side, side);
        RenderDesign(Design(), *s->NewContext(), side, side, {});
        return s;
    }
    Picture Canvas(int side) { return FromSurface(*CanvasSurface(side)); }
    // The design made anew by the builder, and the tab shown with it.
    void Make(void (ExportPictures::*build)()) {
        Design().ClearLayers();
        Design().UseGlobalOpacity(false);
        (this->*build)();
        SwitchAgain();
    }
    // Exports the design in the format and returns the one file written.
    std::string Export(const std::string& format, int side) {
        for (auto& e : fs::directory_iterator(out.path)) fs::remove_all(e.path());
        Options(format, side, side);
        view->btnExport_Click();
        std::vector<std::string> files = FilesIn(out.path);
        EXPECT_EQ(files.size(), 1u) << format;
        return files.empty() ? std::string() : out / files[0];
    }

public:
    // Long shadow, glow and text.
    void ShadowGlowText() {
        Add("txt", "", R"({"TextContent":"Ab","TextFontSize":90,"TextFontBold":true})", 0x00A0FF);
        Add("glow", "", R"({"EffType":5,"EffSymbolKey":"txt","EffBlur":8.0})", 0xFFFFFF);
        Add("sym", "<path d='M128 40 L210 190 L46 190 Z' fill='#ffcc00'/>", R"({"ZoomPercent":70.0})");
        Add("ls", "", R"({"EffType":1,"EffSymbolKey":"sym","EffBGKey":"bg","LSAngle":135.0,"Opacity":40.0})", 0);
        Add("bg", "<rect x='16' y='16' width='224' height='224' rx='40' fill='#3060c0'/>");
        Build();
    }
    // A symbol with its wall shadow at its 20 % (drawn through a group of its own) on a background, a
    // mirror image of the symbol where asked; the whole design at 50 %.
    void WallShadowAtHalf(bool mirrored) {
        Add("sym", "<circle cx='128' cy='128' r='100' fill='#d03030'/>", R"({"ZoomPercent":55.0})");
        if (mirrored) Add("mirror", "", R"({"EffType":4,"EffSymbolKey":"sym","EffHeightPerc":40.0,"EffOpacity1":70.0})");
        Add("wall", "", R"({"EffType":2,"EffSymbolKey":"sym","EffBGKey":"bg","EffOffsetX":10.0,"EffOffsetY":10.0,"Opacity":20.0})",
            0);
        Add("bg", "<rect x='24' y='24' width='208' height='208' rx='30' fill='#e0e0e0'/>");
        Build();
        Design().UseGlobalOpacity(true);
        Design().GlobalOpacity(50);
    }
    void WallShadowAtHalf() { WallShadowAtHalf(false); }
    // A square shown only inside a clip circle with its line.
    void ClipCircle() {
        Add("clipped", "<rect x='0' y='0' width='256' height='256' fill='#20a040'/>",
            R"({"ClipExists":true,"ClipShapeForms":1,"ClipInverted":false,"ClipColor":255})");
    }
    // A corner of a square inside a clip circle over the mirrored wall-shadow design at 50 %.
    void WallMirrorClipAtHalf() {
        Add("clipped", "<rect x='0' y='0' width='256' height='256' fill='#20a040'/>",
            R"({"ZoomPercent":50.0,"Pos":3,"ClipExists":true,"ClipShapeForms":0,"ClipInverted":false})");
        WallShadowAtHalf(true);
    }
    // Blur, outline, a clip with an icon, a rounded clip form and a gradient.
    void BlurLineIconClipGradient() {
        Add("src", "<circle cx='128' cy='128' r='90' fill='#000080'/>", R"({"ZoomPercent":40.0})");
        Add("cut", "<rect x='0' y='0' width='256' height='256' fill='#f0a000'/>",
            R"({"ZoomPercent":70.0,"ClipIOverlayKey":"src","ClipIOffset":20})");
        Add("line", "<rect x='40' y='40' width='176' height='176' fill='#000000'/>",
            R"({"EffIsLine":true,"Style":"Flat","EffLineWidth":8.0,"ClipExists":true,"ClipShapeForms":2})");
        Add("blurred", "<rect x='64' y='64' width='128' height='128' fill='#a000a0'/>", R"({"EffBlur":10.0})");
        auto grad = Add("grad", "<rect x='0' y='0' width='256' height='256' fill='#000000'/>");
        grad->GradStopsAdd(0, 255, 1, 0);
        grad->GradStopsAdd(1, 16711680, 0.5, 1);
        grad->GradAngleDeg(45);
        grad->Filter(-6);
        Build();
    }
};

struct DesignCase {
    const char* what;
    void (ExportPictures::*build)();
};

TEST_F(ExportPictures, EveryFormatWritesWhatTheCanvasDraws) {
    Show();
    const DesignCase designs[] = {
        {"long shadow, glow and text", &ExportPictures::ShadowGlowText},
        {"wall shadow, mirroring and a clip circle at 50 %", &ExportPictures::WallMirrorClipAtHalf},
        {"blur, outline, clip with an icon and a gradient", &ExportPictures::BlurLineIconClipGradient},
    };
    view->txtQuality->Text("100");
    for (const auto& d : designs) {
        SCOPED_TRACE(d.what);
        Make(d.build);
        auto canvasSurface = CanvasSurface(Side);
        const Picture canvas = FromSurface(*canvasSurface);
        // The canvas is no blank: every picture below is compared with something drawn.
        ASSERT_GT(std::count_if(canvas.px.begin(), canvas.px.end(), [](const Rgba& p) { return p.a > 0; }), 500);

        auto png = DrawingSurface::LoadPngFile(Export("PNG", Side));
        ASSERT_TRUE(png);
        EXPECT_TRUE(Matches(FromSurface(*png), canvas)) << "PNG";

        // Opaque over the format's background colour; JPG's loss is the same for both pictures.
        const Picture bmp = FromFile(Export("BMP", Side));
        EXPECT_TRUE(Matches(bmp, Over(canvas, view->btnBgColor->Widget().BackColor()))) << "BMP";
        const Picture jpg = FromFile(Export("JPG", Side));
        pvtest::WriteFile(out / "canvas.jpg", canvasSurface->EncodeJpeg(100, view->btnBgColor->Widget().BackColor()));
        EXPECT_TRUE(Matches(jpg, FromFile(out / "canvas.jpg"))) << "JPG";

        // The vector drawing, against a canvas that draws every layer from a raster of its own: edges
        // may lie a pixel apart and be shaded otherwise. (The clip forms with a line are left out here:
        // the canvas strokes the line 1.3 times as wide as vector output does.)
        const Bytes svg = pvtest::ReadFile(Export("SVG", Side));
        EXPECT_TRUE(Matches(Rendered(svg, Side), canvas, {.channel = 32, .reach = 1})) << "SVG";

        // The icon's largest entry is its 256 source, stored as PNG.
        const Bytes ico = pvtest::ReadFile(Export("ICO", Side));
        ASSERT_GT(ico.size(), 6u);
        const int entries = int(pvtest::Le16(ico, 4));
        const size_t last = 6 + 16 * size_t(entries - 1);
        auto source = DrawingSurface::DecodePng(Bytes(ico.begin() + pvtest::Le32(ico, last + 12), ico.end()));
        ASSERT_TRUE(source);
        EXPECT_TRUE(Matches(FromSurface(*source), Canvas(IcoSide))) << "ICO";
    }
}

// The SVG of an item drawn eight times larger by librsvg against the PNG of that item at the larger size:
// what the file holds must scale, its opacity and its clip forms included.
TEST_F(ExportPictures, AnSvgScaledUpMatchesThePngOfTheSameItem) {
    const DesignCase designs[] = {
        {"wall shadow at 50 %", &ExportPictures::WallShadowAtHalf},
        {"clip circle", &ExportPictures::ClipCircle},
        {"wall shadow, mirroring and a clip circle at 50 %", &ExportPictures::WallMirrorClipAtHalf},
    };
    constexpr int Small = 32, Large = 256;
    Show();
    for (const auto& d : designs) {
        SCOPED_TRACE(d.what);
        Make(d.build);
        const Bytes svg = pvtest::ReadFile(Export("SVG", Small));
        auto png = DrawingSurface::LoadPngFile(Export("PNG", Large));
        ASSERT_TRUE(png);
        // The PNG's clip path is flattened to half a pixel, so its edge pixels may differ somewhat.
        EXPECT_TRUE(Matches(Rendered(svg, Large), FromSurface(*png), {.channel = 32, .alphaOnly = true}));
    }
}

// A mirroring of every kind of drawing the icon library holds, and of a text layer: the PNG and SVG files
// show what the canvas shows, the mirror image below the drawing included.
TEST_F(ExportPictures, AMirroringOfEveryLibraryStyleIsExportedAsTheCanvasShowsIt) {
    constexpr int side = 128;
    Show();
    for (const auto& style : pvtest::LibraryStyles()) {
        SCOPED_TRACE(style.style);
        Design().ClearLayers();
        Design().UseGlobalOpacity(false);
        std::shared_ptr<cSVGItem> symbol;
        if (style.source.empty()) {
            symbol = Add("sym", "", style.settings);
        } else {
            const Bytes stored = modPixelOps::NormaliseImportedSvg(Bytes(style.source.begin(), style.source.end()),
                                                                   !style.designElement, style.designElement)
                                     .svg;
            symbol = AddDocument("sym", std::string(stored.begin(), stored.end()), style.settings);
        }
        symbol->ZoomPercent(50);
        symbol->OffSetY(-25);
        auto mirror =
            Add("mirror", "", R"({"EffType":4,"EffSymbolKey":"sym","EffHeightPerc":50.0,"EffOpacity1":60.0,"EffOpacity2":60.0})");
        Build();
        // The mirror image shows: the canvas without it differs.
        mirror->Visible(false);
        const Picture alone = Canvas(side);
        mirror->Visible(true);
        SwitchAgain();
        const Picture canvas = Canvas(side);
        int mirrored = 0;
        for (size_t i = 0; i < canvas.px.size(); ++i) mirrored += Difference(canvas.px[i], alone.px[i], false) > 30;
        EXPECT_GT(mirrored, 100);
        auto png = DrawingSurface::LoadPngFile(Export("PNG", side));
        ASSERT_TRUE(png);
        EXPECT_TRUE(Matches(FromSurface(*png), canvas)) << "PNG";
        EXPECT_TRUE(Matches(Rendered(pvtest::ReadFile(Export("SVG", side)), side), canvas, {.channel = 32, .reach = 1}))
            << "SVG";
    }
}

// A wall shadow over the whole canvas (its symbol hidden) on the shape library's rectangle or circle at
// 50 %, centred or anchored: every format shows the shadow on the placed background only.
TEST_F(ExportPictures, AWallShadowShowsOnlyOnItsScaledBackgroundInEveryFormat) {
    Show();
    view->txtQuality->Text("100");
    // The opaque formats' background colour, as the export view shows it for the format chosen.
    auto paper = [&] {
        const int32_t c = view->btnBgColor->Widget().BackColor();
        return Rgba{c & 255, (c >> 8) & 255, (c >> 16) & 255, 255};
    };
    const Rgba shadow{0, 0, 0, 255}, none{0, 0, 0, 0};
    for (const auto& bg : pvtest::ScaledBackgrounds()) {
        SCOPED_TRACE(bg.what);
        Design().ClearLayers();
        Design().UseGlobalOpacity(false);
        Add("sym", "<rect x='0' y='0' width='256' height='256' fill='#000000'/>")->Visible(false);
        Add("wall", "", R"({"EffType":2,"EffSymbolKey":"sym","EffBGKey":"bg"})", 0);
        Add("bg", bg.body, bg.Settings());
        Build();
        SwitchAgain();
        // Inside the background the shadow's black, outside what the format shows where nothing is drawn.
        auto check = [&](const Picture& p, const Rgba& outside, int tolerance, const char* format) {
            SCOPED_TRACE(format);
            ASSERT_EQ(p.w, p.h);
            int wrong[2] = {0, 0}, counted[2] = {0, 0};
            bg.ForClearPixels(p.w, [&](int x, int y, bool in) {
                ++counted[in];
                wrong[in] += Difference(p.at(x, y), in ? shadow : outside, false) > tolerance;
            });
            EXPECT_GT(counted[1], 100);
            EXPECT_GT(counted[0], 100);
            EXPECT_EQ(wrong[1], 0) << "inside the background";
            EXPECT_EQ(wrong[0], 0) << "outside the background";
        };
        check(Canvas(Side), none, 0, "canvas");
        auto png = DrawingSurface::LoadPngFile(Export("PNG", Side));
        ASSERT_TRUE(png);
        check(FromSurface(*png), none, 0, "PNG");
        const Picture bmp = FromFile(Export("BMP", Side));
        check(bmp, paper(), 0, "BMP");
        const Picture jpg = FromFile(Export("JPG", Side));
        check(jpg, paper(), 24, "JPG");
        check(Rendered(pvtest::ReadFile(Export("SVG", Side)), Side), none, 0, "SVG");
        const Bytes ico = pvtest::ReadFile(Export("ICO", Side));
        ASSERT_GT(ico.size(), 6u);
        const size_t last = 6 + 16 * size_t(pvtest::Le16(ico, 4) - 1);
        auto source = DrawingSurface::DecodePng(Bytes(ico.begin() + pvtest::Le32(ico, last + 12), ico.end()));
        ASSERT_TRUE(source);
        check(FromSurface(*source), none, 0, "ICO");
    }
}

} // namespace
