// What a layer keeps of its drawing between calls (margins, blurred copies, the hash of its bytes,
// outlines of a background layer) never outlives a change: a layer drawn, changed and drawn again
// gives the pixels of the same layer changed before it was ever drawn.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "RenderHost.h"
#include "model/cColorItem.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

using namespace pv;
using namespace pv::testing;

namespace {

// A layer in the form the library stores (recorded by our SVG surface): a rectangle in 256 units.
std::shared_ptr<cSVGItem> Rect(double x, double y, double w, double h, std::string_view bag, int32_t filter = -1) {
    auto l = MakeLayer(RectSvg(x, y, w, h, "#2060c0"), bag, filter);
    l->XML(l->XML());
    return l;
}

struct Scene {
    std::shared_ptr<RenderHost> host = InstallRenderHost();
    std::vector<std::shared_ptr<cSVGItem>> drawn; // index 0 on top; [0] is the layer the case changes
    RenderOptions options;                         // a drag of one of them, as the canvas draws it
};

// Everything the canvas, the mini preview and a drag read from the layers.
struct Probe {
    std::vector<uint8_t> canvas, preview;
    double dx = 0, dy = 0, x1 = 0, y1 = 0;
    bool operator==(const Probe&) const = default;
};

std::vector<uint8_t> Pixels(DrawingSurface& s) {
    const uint8_t* p = s.DataPointer();
    return {p, p + size_t(s.Stride()) * size_t(s.Height())};
}

Probe Take(Scene& scene) {
    Probe p;
    p.canvas = Pixels(*Draw(scene.drawn, 300, 0, scene.options));
    p.preview = Pixels(*Draw(scene.drawn, 128, 0, scene.options));
    scene.drawn[0]->Clone()->CalcOffSet(0, 0, p.dx, p.dy, p.x1, p.y1);
    return p;
}

struct Case {
    const char* name;
    std::function<void(Scene&)> build;
    std::function<void(Scene&)> change;
    bool changesPicture = true;
};

const char* Anchored = R"({"ZoomPercent":60.0,"Pos":3,"Distance":5.0,"EffBlur":6.0})";

void OneAnchoredLayer(Scene& s) { s.drawn = {Rect(20, 60, 90, 120, Anchored)}; }

// A mirroring of a coloured symbol, drawn under it; the fade of the mirroring is placed by its margins.
void MirroredSymbol(Scene& s) {
    auto symbol = Rect(20, 60, 90, 120, R"({"ZoomPercent":70.0})", 0);
    s.host->Add("_BaseIco", symbol);
    auto mirror = Rect(0, 0, 1, 1, R"({"EffType":4,"EffSymbolKey":"_BaseIco","EffHeightPerc":60.0})");
    mirror->SettingsRefresh();
    s.drawn = {mirror, symbol};
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"new bytes", OneAnchoredLayer, [](Scene& s) { s.drawn[0]->XML(Rect(120, 10, 100, 40, "{}")->XML()); }},
        {"angle", OneAnchoredLayer, [](Scene& s) { s.drawn[0]->Angle(30); }},
        {"blur", OneAnchoredLayer, [](Scene& s) { s.drawn[0]->EffBlur(14); }},
        {"bag keys of another layer", OneAnchoredLayer,
         [](Scene& s) {
             s.drawn[0]->CopyBagKeys(*Rect(0, 0, 1, 1, R"({"EffBlur":14.0})"), {"EffBlur", "Pos"});
         }},
        {"settings text", OneAnchoredLayer,
         [](Scene& s) { s.drawn[0]->Settings(R"({"ZoomPercent":80.0,"Pos":5,"EffBlur":3.0})"); }},
        {"pending move", [](Scene& s) { s.drawn = {Rect(20, 60, 90, 120, R"({"ZoomPercent":60.0,"EffBlur":6.0})")}; },
         [](Scene& s) { s.options.Move = {s.drawn[0].get(), 10, 0}; }},
        {"recoloured",
         [](Scene& s) { s.drawn = {Rect(20, 60, 90, 120, Anchored, 0)}; },
         [](Scene& s) {
             cColorItem red;
             red.Color(255);
             s.drawn[0]->ColorItem(red);
         }},
        {"a clone changed and drawn", OneAnchoredLayer,
         [](Scene& s) {
             auto clone = s.drawn[0]->Clone();
             clone->XML(Rect(120, 10, 100, 40, "{}")->XML());
             Draw({clone}, 300);
             Draw({clone}, 128);
         },
         false},
        {"background of a wall shadow",
         [](Scene& s) {
             s.host->Add("bg", Rect(40, 40, 120, 120, "{}"));
             s.drawn = {Rect(0, 0, 256, 256, R"({"EffType":2,"EffBGKey":"bg"})")};
         },
         [](Scene& s) { s.host->design.Layer("bg")->XML(Rect(100, 100, 150, 150, "{}")->XML()); }},
        {"glow regenerated after its symbol changed",
         [](Scene& s) {
             s.host->Add("_BaseIco", Rect(20, 60, 90, 120, R"({"ZoomPercent":70.0})"));
             auto glow = Rect(0, 0, 1, 1, R"({"EffType":5,"EffSymbolKey":"_BaseIco","EffBlur":8.0})");
             glow->SettingsRefresh();
             s.drawn = {glow};
         },
         [](Scene& s) {
             s.host->design.Layer("_BaseIco")->XML(Rect(120, 10, 100, 40, "{}")->XML());
             s.drawn[0]->SettingsRefresh();
         }},
        // A mirroring made again keeps its measured shape only while its symbol's shape and its height stay.
        {"mirroring regenerated after its symbol was recoloured", MirroredSymbol,
         [](Scene& s) {
             cColorItem red;
             red.Color(255);
             s.host->design.Layer("_BaseIco")->ColorItem(red);
             s.drawn[0]->SettingsRefresh();
         }},
        {"mirroring regenerated at another height", MirroredSymbol,
         [](Scene& s) {
             s.drawn[0]->EffHeightPerc(25);
             s.drawn[0]->SettingsRefresh();
         }},
        {"mirroring regenerated after its symbol shows another picture", MirroredSymbol,
         [](Scene& s) {
             s.host->design.Layer("_BaseIco")->XML(Rect(120, 10, 100, 200, "{}", 0)->XML());
             s.drawn[0]->SettingsRefresh();
         }},
    };
    return cases;
}

} // namespace

TEST(DrawMemo, AChangedLayerIsNeverDrawnFromWhatWasKeptBefore) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Probe before, warm, cold;
        {
            Scene s;
            c.build(s);
            before = Take(s);
            c.change(s);
            warm = Take(s);
        }
        {
            Scene s;
            c.build(s);
            c.change(s);
            cold = Take(s);
        }
        SetModelHost(nullptr);
        EXPECT_TRUE(warm == cold);
        EXPECT_EQ(before.canvas != warm.canvas, c.changesPicture);
    }
}

// A turned layer whose drawing has an element at an opacity (drawn upright, then turned) is drawn once:
// painted again unchanged, or after a change its picture does not show (its opacity), it is not drawn
// again. A change of its picture draws it again, and the paint is that of the changed layer drawn by a
// program that kept nothing. The drawing: a bar down the left quarter at 0.6, which a quarter turn lays
// along the top.
TEST(DrawMemo, ATurnedLayerIsDrawnAgainOnlyWhenItsPictureChanges) {
    auto host = InstallRenderHost();
    auto bar = [](int x) {
        return Svg256(R"(<g opacity="0.6"><rect x=")" + std::to_string(x) +
                      R"(" width="64" height="256" fill="#ff0000"/></g>)");
    };
    auto layer = MakeLayer(bar(0), R"({"Angle":90})");
    layer->XML(layer->XML()); // in the form the program records
    ASSERT_NE(ToText(layer->SvgBytes()).find(" opacity="), std::string::npos);
    struct Probe {
        int x, y;
        Rgba colour; // alpha 0: nothing drawn there
    };
    const Rgba red{255, 0, 0, 153}, fainter{255, 0, 0, 77}, blue{0, 0, 255, 153}, none{0, 0, 0, 0};
    const struct {
        const char* change;
        std::function<void()> make;
        int side;
        bool drawn;
        std::vector<Probe> probes;
    } steps[] = {
        {"first paint", [] {}, 64, true, {{32, 4, red}, {32, 20, none}, {4, 40, none}}},
        {"painted again", [] {}, 64, false, {{32, 4, red}, {32, 20, none}}},
        {"opacity down", [&] { layer->Opacity(50); }, 64, false, {{32, 4, fainter}, {32, 20, none}}},
        {"opacity up", [&] { layer->Opacity(100); }, 64, false, {{32, 4, red}, {32, 20, none}}},
        {"three quarters", [&] { layer->Angle(270); }, 64, true, {{32, 60, red}, {32, 4, none}, {32, 44, none}}},
        {"recoloured",
         [&] {
             cColorItem colour;
             colour.Color(0xFF0000);
             layer->Filter(0);
             layer->ColorItem(colour);
         },
         64, true, {{32, 60, blue}, {32, 4, none}}},
        // Down the right quarter, which three quarters of a turn lay along the top.
        {"another drawing", [&] { layer->XML(MakeLayer(bar(192))->XML()); }, 64, true,
         {{32, 4, {-1, -1, -1, 153}}, {32, 60, none}}},
        {"a larger canvas", [] {}, 128, true, {{64, 8, {-1, -1, -1, 153}}, {64, 120, none}}},
        {"upright", [&] { layer->Angle(0); }, 128, true, {{120, 64, {-1, -1, -1, 153}}, {64, 8, none}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        // Every drawing parses its document anew: the parses count the drawings.
        SvgRenderer::ClearCache();
        const uint64_t parses = SvgRenderer::ParseCount();
        const auto painted = Draw({layer}, step.side);
        EXPECT_EQ(SvgRenderer::ParseCount() != parses, step.drawn);
        for (const Probe& p : step.probes) {
            const Rgba c = At(*painted, p.x, p.y);
            EXPECT_NEAR(c.a, p.colour.a, 1) << p.x << "," << p.y;
            if (p.colour.a == 0 || p.colour.r < 0) continue;
            EXPECT_EQ(c.r, p.colour.r) << p.x << "," << p.y;
            EXPECT_EQ(c.g, p.colour.g) << p.x << "," << p.y;
            EXPECT_EQ(c.b, p.colour.b) << p.x << "," << p.y;
        }
        SvgRenderer::ClearCache(); // the upright pictures kept with the documents go as well
        std::vector<uint8_t> fresh;
        {
            RenderHost other;
            SetModelHost(&other);
            fresh = Pixels(*Draw({layer->Clone()}, step.side));
            SetModelHost(host.get());
        }
        EXPECT_TRUE(Pixels(*painted) == fresh);
    }
    SetModelHost(nullptr);
}

TEST(DrawMemo, EveryChangeThroughTheLayerGivesANewRevision) {
    auto host = InstallRenderHost();
    auto l = Rect(20, 60, 90, 120, "{}", 0);
    struct Step {
        const char* name;
        std::function<void(cSVGItem&)> act;
        bool revision, bytes;
    };
    const std::vector<Step> steps = {
        {"bag property", [](cSVGItem& x) { x.ZoomPercent(50); }, true, false},
        {"anchor", [](cSVGItem& x) { x.Pos(4); }, true, false},
        {"colour list", [](cSVGItem& x) { x.RCOldColor(nullptr); }, true, false},
        {"gradient stop", [](cSVGItem& x) { x.GradStopsAdd(0.5, 255, 1, 0); }, true, false},
        {"one value of a stop", [](cSVGItem& x) { x.GradStopsSet("Alpha", Variant(0.5), 0); }, true, false},
        {"settings", [](cSVGItem& x) { x.Settings("{}"); }, true, false},
        {"bag keys", [](cSVGItem& x) { x.CopyBagKeys(x, {"Angle"}); }, true, false},
        {"colour item as it is", [](cSVGItem& x) { x.ColorItemAsIs(cColorItem()); }, true, false},
        {"ID", [](cSVGItem& x) { x.ID(Variant(7)); }, true, false},
        {"name", [](cSVGItem& x) { x.FriendlyName("other"); }, true, false},
        {"visible", [](cSVGItem& x) { x.Visible(false); }, true, false},
        {"fill option", [](cSVGItem& x) { x.FillOptions(14); }, true, false},
        {"clip outline", [](cSVGItem& x) { x.ClipIPath(nullptr); }, true, false},
        {"clip source", [](cSVGItem& x) { x.ClipIOverlayID(3); }, true, false},
        {"colour item", [](cSVGItem& x) { x.ColorItem(cColorItem()); }, true, true},
        {"bytes", [](cSVGItem& x) { x.SvgBytes(x.SvgBytes()); }, true, true},
        {"XML", [](cSVGItem& x) { x.XML(x.XML()); }, true, true},
        {"reads",
         [](const cSVGItem& x) {
             (void)x.Settings(), (void)x.Angle(), (void)x.Bag(), (void)x.GradStops()->Count();
             (void)x.ColorItem(), (void)x.ExistingGradStops();
         },
         false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const uint64_t r = l->Revision(), b = l->BytesRevision();
        s.act(*l);
        EXPECT_EQ(l->Revision() != r, s.revision);
        EXPECT_EQ(l->BytesRevision() != b, s.bytes);
    }
    // A clone keeps the bytes' number while its bytes are the same, and never takes another layer's.
    auto clone = l->Clone();
    EXPECT_EQ(clone->BytesRevision(), l->BytesRevision());
    EXPECT_NE(clone->Revision(), l->Revision());
    clone->XML(clone->XML());
    EXPECT_NE(clone->BytesRevision(), l->BytesRevision());
    EXPECT_NE(clone->BytesRevision(), Rect(0, 0, 10, 10, "{}")->BytesRevision());
    SetModelHost(nullptr);
}

// Margins are shared by the drawing's content: a layer that never measured finds the margins another
// layer measured from the same bytes, and they are those of a fresh measurement.
namespace {

struct Box {
    double l = 0, t = 0, r = 0, b = 0;
    bool operator==(const Box&) const = default;
};

Box Fresh(const std::string& svg, int w, int h, double angle) {
    auto s = DrawingSurface::NewImage(w, h);
    Box m;
    double zoom = 0;
    modPixelOps::GetInnerDimensions(*s, ToBytes(svg), m.l, m.t, m.r, m.b, zoom, angle, false);
    return m;
}

// A surface whose every pixel is drawn: a measurement on it clears it, so one left as it was shows
// that nothing was measured.
std::shared_ptr<DrawingSurface> Painted(int w, int h) {
    auto s = DrawingSurface::NewImage(w, h);
    auto cc = s->NewContext();
    cc->SetSourceColour(0x00FF00, 1.0);
    cc->Paint();
    return s;
}

bool AllPainted(DrawingSurface& s) {
    const uint8_t* p = s.DataPointer();
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (p[size_t(y) * s.Stride() + 4 * size_t(x) + 3] != 0xFF) return false;
    return true;
}

Box Layered(const cSVGItem& layer, DrawingSurface& s, double angle) {
    Box m;
    layer.InnerDimensions(&s, s.Width(), s.Height(), angle, m.l, m.t, m.r, m.b);
    return m;
}

} // namespace

TEST(DrawMemo, MarginsSharedByContentAreThoseOfAFreshMeasurement) {
    SvgRenderer::ClearCache();
    const std::vector<std::string> drawings = {
        RectSvg(20, 60, 90, 120),
        RectSvg(0, 0, 256, 256),
        Svg256("<circle cx='180.5' cy='70.25' r='33'/>"),
        Svg256("<path d='M10 240 L128 12 L250 200 Z' fill='#a02020'/>"),
        Svg256(""),
    };
    const std::vector<std::pair<int, int>> sizes = {{256, 256}, {300, 300}, {48, 48}, {512, 200}};
    const double angles[] = {0, 30, 90, 137.5};
    for (const std::string& svg : drawings)
        for (auto [w, h] : sizes)
            for (double angle : angles) {
                SCOPED_TRACE(svg + " " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(angle));
                const Box fresh = Fresh(svg, w, h, angle);
                // Two layers of their own (no clones: their memos are apart).
                auto first = MakeLayer(svg), second = MakeLayer(svg);
                auto measuring = Painted(w, h), kept = Painted(w, h);
                EXPECT_EQ(Layered(*first, *measuring, angle), fresh);
                EXPECT_FALSE(AllPainted(*measuring));
                EXPECT_EQ(Layered(*second, *kept, angle), fresh);
                EXPECT_TRUE(AllPainted(*kept));
            }
}

TEST(DrawMemo, AChangedDrawingOfTheSameSizeIsMeasuredAnew) {
    SvgRenderer::ClearCache();
    // The same number of bytes, the same size and angle; only the picture differs.
    const std::string a = RectSvg(20, 60, 90, 120), b = RectSvg(60, 20, 90, 120);
    ASSERT_EQ(a.size(), b.size());
    const Box freshA = Fresh(a, 256, 256, 30), freshB = Fresh(b, 256, 256, 30);
    ASSERT_NE(freshA, freshB);
    auto layer = MakeLayer(a), other = MakeLayer(b);
    auto s = Painted(256, 256);
    EXPECT_EQ(Layered(*layer, *s, 30), freshA);
    // The layer's bytes replaced by the other drawing, which nobody measured yet.
    layer->XML(b);
    s = Painted(256, 256);
    EXPECT_EQ(Layered(*layer, *s, 30), freshB);
    EXPECT_FALSE(AllPainted(*s));
    // Another layer of each drawing finds what was measured of its own bytes.
    s = Painted(256, 256);
    EXPECT_EQ(Layered(*other, *s, 30), freshB);
    EXPECT_TRUE(AllPainted(*s));
    s = Painted(256, 256);
    EXPECT_EQ(Layered(*MakeLayer(a), *s, 30), freshA);
    EXPECT_TRUE(AllPainted(*s));
}

// Layers on several threads measure and find the same drawings at once.
TEST(DrawMemo, MarginsSharedAcrossThreads) {
    SvgRenderer::ClearCache();
    const std::vector<std::string> drawings = {RectSvg(20, 60, 90, 120), RectSvg(100, 10, 40, 200),
                                               Svg256("<circle cx='128' cy='128' r='50'/>")};
    std::vector<Box> fresh;
    for (const auto& svg : drawings) fresh.push_back(Fresh(svg, 64, 64, 45));
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                const size_t d = size_t(i + t) % drawings.size();
                auto layer = MakeLayer(drawings[d]);
                auto s = DrawingSurface::NewImage(64, 64);
                if (!(Layered(*layer, *s, 45) == fresh[d])) ++wrong[size_t(t)];
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// A recolouring rewrites colours only: the margins measured before serve the new colours without drawing
// the picture again; bytes of another picture are measured.
TEST(DrawMemo, ARecolourKeepsTheMeasuredMarginsAndNewBytesAreMeasured) {
    auto host = InstallRenderHost();
    auto l = Rect(20, 60, 90, 120, "{}", 0);
    double before[4], after[4];
    l->InnerDimensions(nullptr, 300, 300, 0, before[0], before[1], before[2], before[3]);
    // Measured on the given surface: whatever was on it goes.
    auto scratch = DrawingSurface::NewImage(300, 300);
    auto measuredOn = [&](const std::function<void()>& measure) {
        {
            auto cc = scratch->NewContext();
            cc->SetSourceColour(0x123456, 1.0);
            cc->Paint();
        }
        const auto painted = Pixels(*scratch);
        measure();
        return Pixels(*scratch) != painted;
    };
    cColorItem red;
    red.Color(255);
    const uint64_t bytes = l->BytesRevision();
    l->ColorItem(red);
    ASSERT_NE(l->BytesRevision(), bytes);
    auto measure = [&] {
        l->InnerDimensions(scratch.get(), 300, 300, 0, after[0], after[1], after[2], after[3]);
    };
    EXPECT_FALSE(measuredOn(measure));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]);

    l->XML(Rect(100, 10, 100, 40, "{}")->XML());
    EXPECT_TRUE(measuredOn(measure));
    EXPECT_NE(after[1], before[1]);
}
