// What a layer keeps of its drawing between calls (margins, blurred copies, the hash of its bytes,
// outlines of a background layer) never outlives a change: a layer drawn, changed and drawn again
// gives the pixels of the same layer changed before it was ever drawn.
#include <gtest/gtest.h>

#include <functional>

#include "RenderHost.h"
#include "model/cColorItem.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingSurface.h"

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
    p.canvas = Pixels(*Draw(scene.drawn, 300));
    p.preview = Pixels(*Draw(scene.drawn, 128));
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

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"new bytes", OneAnchoredLayer, [](Scene& s) { s.drawn[0]->XML(Rect(120, 10, 100, 40, "{}")->XML()); }},
        {"angle", OneAnchoredLayer, [](Scene& s) { s.drawn[0]->Angle(30); }},
        {"blur", OneAnchoredLayer, [](Scene& s) { s.drawn[0]->EffBlur(14); }},
        {"blur through the writable bag", OneAnchoredLayer,
         [](Scene& s) { s.drawn[0]->Bag()->Prop("EffBlur", Variant(14.0)); }},
        {"settings text", OneAnchoredLayer,
         [](Scene& s) { s.drawn[0]->Settings(R"({"ZoomPercent":80.0,"Pos":5,"EffBlur":3.0})"); }},
        {"pending move", [](Scene& s) { s.drawn = {Rect(20, 60, 90, 120, R"({"ZoomPercent":60.0,"EffBlur":6.0})")}; },
         [](Scene& s) { s.drawn[0]->MoveX = 10; }},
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
        {"settings", [](cSVGItem& x) { x.Settings("{}"); }, true, false},
        {"writable bag", [](cSVGItem& x) { x.Bag(); }, true, false},
        {"ID", [](cSVGItem& x) { x.ID(Variant(7)); }, true, false},
        {"name", [](cSVGItem& x) { x.FriendlyName("other"); }, true, false},
        {"visible", [](cSVGItem& x) { x.Visible(false); }, true, false},
        {"fill option", [](cSVGItem& x) { x.FillOptions(14); }, true, false},
        {"clip outline", [](cSVGItem& x) { x.ClipIPath(nullptr); }, true, false},
        {"clip source", [](cSVGItem& x) { x.ClipIOverlayID(3); }, true, false},
        {"colour item", [](cSVGItem& x) { x.ColorItem(cColorItem()); }, true, true},
        {"bytes", [](cSVGItem& x) { x.SvgBytes(x.SvgBytes()); }, true, true},
        {"XML", [](cSVGItem& x) { x.XML(x.XML()); }, true, true},
        {"pending move", [](cSVGItem& x) { x.MoveX = 3; }, false, false},
        {"reads", [](const cSVGItem& x) { (void)x.Settings(), (void)x.Angle(), (void)x.Bag(); }, false, false},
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
