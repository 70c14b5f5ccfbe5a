// Templates from the design view: the thumbnail, the save dialog opened below the "Save" item and
// pre-filled with the template last saved or loaded, a save that leaves the history alone, a
// loaded template taken over as the design, outlined effect layers loaded as saved, and a loaded design
// that exports the pixels the saved one did.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShownViewFixture.h"
#include "app/AppContext.h"
#include "app/modTemplateHost.h"
#include "data/cwLoadTemplate.h"
#include "data/cwSaveTemplate.h"
#include "data/modDB.h"
#include "design/cwCanvas.h"
#include "export/ExportJob.h"
#include "export/cPreviewItem.h"
#include "model/DesignRender.h"
#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using namespace designtest;

namespace {

std::shared_ptr<DrawingSurface> Solid(int side, int32_t colour) {
    auto s = DrawingSurface::NewImage(side, side);
    auto cc = s->NewContext();
    cc->SetSourceColour(colour);
    cc->Paint();
    return s;
}

TEST(TemplateThumbnail, IsTheDesignScaledIntoAGreyFrame) {
    struct Case {
        const char* what;
        int designSide; // 0: no design drawn yet
        double opacity;
        int centreAlpha;
    };
    const std::vector<Case> cases = {
        {"opaque, from a large canvas", 515, 1.0, 255},
        {"at 40 %", 300, 0.4, 102},
        {"from a small canvas", 40, 1.0, 255},
        {"nothing drawn yet", 0, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto design = c.designSide ? Solid(c.designSide, 0x0000FF) : nullptr; // red
        const auto png = cvIconDesignView::TemplateThumbnail(design.get(), c.opacity);
        auto t = DrawingSurface::DecodePng(png);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Width(), 64);
        EXPECT_EQ(t->Height(), 64);
        // The frame: a line of 2 on the edge, grey (192, 192, 192) at full opacity.
        for (auto [x, y] : {std::pair{0, 32}, {63, 32}, {32, 0}, {32, 63}, {0, 0}}) {
            const Rgba p = At(*t, x, y);
            EXPECT_TRUE(Near(p, 192, 192, 192, 0)) << x << "," << y;
            EXPECT_EQ(p.a, 255) << x << "," << y;
        }
        // Between the frame and the design, nothing; the design fills 2 to 62.
        EXPECT_EQ(At(*t, 1, 32).a, 0);
        const Rgba centre = At(*t, 32, 32);
        EXPECT_NEAR(centre.a, c.centreAlpha, 2);
        if (c.centreAlpha) {
            EXPECT_TRUE(Near(centre, 255, 0, 0));
        }
        if (c.designSide >= 60) {
            EXPECT_NEAR(At(*t, 2, 32).a, c.centreAlpha, 2);
            EXPECT_NEAR(At(*t, 61, 61).a, c.centreAlpha, 2);
        }
        // An enlarged design keeps to its box too.
        EXPECT_EQ(At(*t, 62, 32).a, 0);
    }
}

class Templates : public ShownViewFixture {
  protected:
    void SetUp() override {
        ShownViewFixture::SetUp();
        ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, "
                                   "'SavePreset', 'Save template', '')");
        env.LoadTexts();
        AddImageStyleAndTheme();
        headless::Resize(*main->Form, 1400, 900);
        view->HandleResize(1400, 900);
        headless::Pump();
    }
    // The next save dialog: notes where and how it opened and what it offered, then types the name and
    // description (each replacing what its box held) and presses Save; an empty name closes it instead.
    void SaveAs(const std::string& name, const std::string& description) {
        headless::OnModal([this, name, description](FormWindow& f) {
            ++dialogs;
            caption = f.Caption();
            dialogLeft = f.Left();
            dialogTop = f.Top();
            offeredName = view->SaveTemplate->txtName().Text();
            offeredDescription = view->SaveTemplate->txtDescription().Text();
            if (name.empty()) return f.Hide();
            view->SaveTemplate->txtName().Text(name);
            view->SaveTemplate->txtDescription().Text(description);
            headless::Click(f, "ToolWindows/btnSave");
        });
    }
    std::shared_ptr<cRecordset> Stored(const std::string& name) {
        return Cnn()->Query("Select * From Layer Where Name = ?", {Variant(name)});
    }
    std::string caption, offeredName, offeredDescription;
    double dialogLeft = 0, dialogTop = 0;
};

TEST_F(Templates, SaveOpensBelowTheSaveItemAndNotesTheTemplate) {
    auto layer = AddImageLayer("101", "square");
    Select(0);
    view->SaveHistoryState();
    ASSERT_TRUE(Design().DesignChanged());
    Design().UseGlobalOpacity(true);
    Design().GlobalOpacity(40);
    headless::Capture(*main->Form); // the canvas draws the design
    const int states = Snapshots();

    SaveAs("  Sunset ", "Warm colours");
    view->ShowSaveTemplate();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(caption, "Save template");
    EXPECT_EQ(offeredName, "") << "the first save offers nothing";
    EXPECT_EQ(offeredDescription, "");
    // 10 units below the item, its left edge at the item's.
    double x = 0, y = 0;
    const WidgetCore& save = view->ToolItem(*view->tbarLayers, "Save")->Widget();
    save.CalculateScreenOffsets(x, y);
    EXPECT_NEAR(dialogLeft, x, 1);
    EXPECT_NEAR(dialogTop, y + save.Height() + 10, 1);

    EXPECT_FALSE(view->SaveTemplate) << "the view holds the dialog only while it is shown";
    EXPECT_EQ(view->TemplateName, "  Sunset ") << "as typed";
    EXPECT_EQ(view->TemplateDescription, "Warm colours");
    EXPECT_FALSE(Design().DesignChanged());
    EXPECT_EQ(Snapshots(), states) << "the history stays";
    EXPECT_TRUE(Design().History().UndoEnabled());
    // The stored picture: the design at the whole-design opacity inside the grey frame.
    auto rs = Stored("Sunset");
    ASSERT_EQ(rs->RecordCount(), 1);
    auto thumb = DrawingSurface::DecodePng(rs->Value("Thumbnail").ToBytes());
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Width(), 64);
    EXPECT_TRUE(Near(At(*thumb, 0, 20), 192, 192, 192, 0));
    const Rgba centre = At(*thumb, 32, 32);
    EXPECT_NEAR(centre.a, 102, 3);
    EXPECT_TRUE(Near(centre, 0x20, 0x60, 0xC0, 4));

    // The next change marks the design again; the dialog offers the template saved last.
    view->SaveHistoryState();
    EXPECT_TRUE(Design().DesignChanged());
    SaveAs("", "");
    view->ShowSaveTemplate();
    EXPECT_EQ(offeredName, "  Sunset ");
    EXPECT_EQ(offeredDescription, "Warm colours");
    EXPECT_TRUE(Design().DesignChanged()) << "closed without saving";
    (void)layer;
}

TEST_F(Templates, LoadingSelectsTheTopLayerAndStartsTheHistoryAnew) {
    AddImageLayer("101", "top");
    AddImageLayer("102", "bottom");
    ASSERT_TRUE(modDB::WriteCurrentLayerList("Sky", "Blue sky", {}, 100, false));
    Design().ClearLayers();
    ASSERT_TRUE(modDB::WriteCurrentLayerList("Empty", "nothing", {}, 100, false));
    AddImageLayer("103", "other");
    Select(0);
    view->SaveHistoryState();
    view->SaveHistoryState();
    ASSERT_TRUE(Design().History().UndoEnabled());

    LoadTemplateNamed("Sky");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"101", "102"}));
    EXPECT_EQ(view->vlstLayers->ListCount(), 2);
    EXPECT_EQ(view->vlstLayers->ListIndex(), 0);
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(0));
    EXPECT_FALSE(Design().History().UndoEnabled());
    EXPECT_FALSE(Design().History().RedoEnabled());
    EXPECT_FALSE(view->ToolItem(*view->tbarCanvas2, "Undo")->Widget().Enabled());
    EXPECT_FALSE(Design().DesignChanged());
    EXPECT_EQ(Snapshots(), 1);
    EXPECT_EQ(view->TemplateName, "Sky");
    EXPECT_EQ(view->TemplateDescription, "Blue sky");
    // The save dialog offers the loaded template.
    SaveAs("", "");
    view->ShowSaveTemplate();
    EXPECT_EQ(offeredName, "Sky");

    // A template without layers: the remembered name goes, the history still starts anew.
    view->SaveHistoryState();
    LoadTemplateNamed("Empty");
    EXPECT_EQ(Design().LayerCount(), 0);
    EXPECT_EQ(view->TemplateName, "");
    EXPECT_EQ(view->TemplateDescription, "");
    EXPECT_FALSE(Design().History().UndoEnabled());
    EXPECT_FALSE(Design().DesignChanged());

    // Closing without loading changes nothing.
    AddImageLayer("104", "kept");
    LoadTemplateNamed("");
    EXPECT_EQ(Keys(), std::vector<std::string>{"104"});
    EXPECT_TRUE(errors.empty());
}

// The design drawn at 256 x 256: its pixels with some alpha, and the ones that differ from another drawing.
std::shared_ptr<DrawingSurface> Drawn(cDesign& design) {
    auto s = DrawingSurface::NewImage(256, 256);
    auto cc = s->NewContext();
    RenderDesign(design, *cc, 256, 256, RenderOptions{});
    return s;
}
int Covered(DrawingSurface& s) {
    int n = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            n += At(s, x, y).a > 0;
    return n;
}
int Differing(DrawingSurface& a, DrawingSurface& b) {
    int n = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const Rgba p = At(a, x, y), q = At(b, x, y);
            n += std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2 ||
                 std::abs(p.a - q.a) > 2;
        }
    return n;
}

// A shadow or mirroring layer is made from its symbol when the template loads; its outline was traced from
// a drawing it did not have yet and the load failed.
TEST_F(Templates, AnOutlinedShadowOrMirroringLoadsAsSaved) {
    struct Case {
        const char* effect;
        int covered; // pixels of the 256 x 256 drawing with some alpha: the square (16384) and its effect
    };
    const Case cases[] = {{"WallShadow", 20704}, {"Mirroring", 23040}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Design().ClearLayers();
        AddImageLayer("101", "Star", R"({"Style":"Slimline"})", true,
                      Svg("<path d='M64 64 H192 V192 H64 Z' fill='#2060c0'/>"));
        Select(0);
        WhenDialogOpens();
        view->RunEffectsMenuEntry(c.effect);
        ASSERT_EQ(Design().LayerCount(), 2);
        Select(1);
        Command("Line").Checked(true);
        view->ToggleOutline();
        ASSERT_TRUE(Design().LayerAt(1)->EffIsLine());
        auto saved = Drawn(Design());
        const std::string name = std::string("Lined ") + c.effect;
        ASSERT_TRUE(modDB::WriteCurrentLayerList(name, "", {}, 100, false));

        LoadTemplateNamed(name);
        EXPECT_EQ(errors, std::vector<std::string>{});
        errors.clear();
        ASSERT_EQ(Design().LayerCount(), 2);
        EXPECT_TRUE(Design().LayerAt(1)->EffIsLine());
        auto loaded = Drawn(Design());
        EXPECT_EQ(Covered(*saved), c.covered);
        EXPECT_EQ(Differing(*saved, *loaded), 0);
    }
}

// The export's picture of an item at 256.
std::shared_ptr<DrawingSurface> Exported(cDesign& design, int item) {
    ExportItems items(design, true, false);
    cPreviewItem record;
    auto s = DrawingSurface::NewImage(256, 256);
    items.Draw(item, record, *s->NewContext(), 256);
    return s;
}
// Pixels that differ at all, and by how much at most.
std::string ExactDiff(DrawingSurface& a, DrawingSurface& b) {
    int n = 0, most = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const Rgba p = At(a, x, y), q = At(b, x, y);
            const int d = std::max(
                {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            n += d > 0;
            most = std::max(most, d);
        }
    return n == 0 ? "" : std::to_string(n) + " pixels differ, by up to " + std::to_string(most);
}

// A design of curved, partly translucent drawings with what drives the drawing set to numbers that are
// not round (zoom, offsets, opacities, a gradient at an angle, an HSL shift, the effects' settings):
// exported, saved, and loaded again after the drawing caches are emptied (as after a new start), every
// base-icon item exports the very same pixels.
TEST_F(Templates, ASavedAndLoadedDesignExportsTheSamePixels) {
    const std::string gear = Svg(
        "<path d='M128 24 C140 24 146 44 156 48 C166 52 184 40 194 48 C204 56 196 76 200 86 C204 96 226 100 "
        "228 112 C230 124 210 132 208 142 C206 152 222 168 216 178 C210 188 188 182 180 190 C172 198 176 "
        "220 166 226 C156 232 142 214 130 214 C118 214 104 232 94 226 C84 220 88 198 80 190 C72 182 50 188 "
        "44 178 C38 168 54 152 52 142 C50 132 30 124 32 112 C34 100 56 96 60 86 C64 76 56 56 66 48 C76 40 "
        "94 52 104 48 C114 44 116 24 128 24 Z M128 96 A32 32 0 1 0 128.1 96 Z' fill='#204080' "
        "fill-rule='evenodd'/><circle cx='128' cy='128' r='60' fill='#204080' opacity='0.2'/>");
    for (int i = 0; i < 3; ++i) {
        const int32_t id = 700 + i;
        const std::string name = "Gear" + std::to_string(i);
        // The three icons differ in where the drawing sits.
        const std::string svg =
            Svg("<g transform='rotate(" + std::to_string(17 * i) + " 128 128)'>" +
                gear.substr(gear.find('>') + 1, gear.rfind("</svg>") - gear.find('>') - 1) + "</g>");
        Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 1, 1)",
                          {Variant(id), Variant(name), Variant(Bytes(svg.begin(), svg.end()))});
        auto icon = std::make_shared<cSVGItem>();
        icon->Init(Variant(id), Bytes(svg.begin(), svg.end()), name, nullptr, true, -1, 2, "{}");
        Design().SelectedIcons().Add(Variant(icon), name + std::to_string(id));
    }
    Design().NotifySelectedIconsChanged();
    Design().UpdateSelection(false);
    auto element = AddImageLayer("101", "Disc", R"({"ZoomPercent":61.3,"OffsetX":-13.7,"OffsetY":9.1})", true,
                                 Svg("<circle cx='128' cy='128' r='110' fill='#c05020'/>"));
    view->vlstLayers->ListCount(Design().LayerCount());
    auto base = Design().Layer("_BaseIco");
    ASSERT_TRUE(base);
    Design().Edit(base,
                  [](cSVGItem& l) {
                      l.ZoomPercent(100.0 * 7 / 9);
                      l.OffSetx(1.0 / 3);
                      l.OffSetY(-5.0 / 7);
                      l.Opacity(200.0 / 3);
                      l.Filter(FilterMode::Gradient);
                      l.GradStopsAdd(0.1 + 0.2, 0x3A77D4, 0.9, 99);
                      l.GradStopsAdd(2.0 / 3, 0xF0C040, 1.0 / 3, 99);
                      l.GradAngleDeg(37.3);
                  },
                  {.Record = true});
    Design().Edit(element,
                  [](cSVGItem& l) {
                      cColorItem c;
                      c.Color(0x3050C0);
                      c.H(217.24137931034483);
                      c.s(43.1);
                      c.l(51.7);
                      l.ColorItem(c);
                      l.Filter(FilterMode::HslShift);
                      l.Opacity(61.7);
                  },
                  {.Record = true});
    Select(Design().IndexOf(base.get()));
    WhenDialogOpens();
    view->RunEffectsMenuEntry("Mirroring");
    Design().Edit(Design().LayerAt(Design().IndexOf(base.get()) + 1),
                  [](cSVGItem& l) {
                      l.EffHeightPerc(100.0 / 3);
                      l.EffOpacity1(71.3);
                      l.EffOffsetY(-2.0 / 7);
                  },
                  {.Record = true});
    Select(Design().IndexOf(element.get()));
    WhenDialogOpens();
    view->RunEffectsMenuEntry("Glow");
    Design().Edit(Design().LayerAt(Design().IndexOf(element.get()) + 1),
                  [](cSVGItem& l) {
                      l.EffBlur(7.3);
                      l.EffLineWidth(4.0 / 3);
                      l.EffGlowColor(0x40E0F0);
                      l.Opacity(83.3);
                  },
                  {.Record = true});
    ASSERT_EQ(Design().LayerCount(), 4);

    std::vector<std::shared_ptr<DrawingSurface>> live;
    for (int item = 0; item < 3; ++item)
        live.push_back(Exported(Design(), item));
    ASSERT_TRUE(modDB::WriteCurrentLayerList("Exact", "", {}, 100, false));
    Design().ClearLayers();
    SvgRenderer::ClearCache();
    env.app->SurfaceCache().Clear();
    LoadTemplateNamed("Exact");
    ASSERT_EQ(Design().LayerCount(), 4);
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(item);
        EXPECT_GT(Covered(*live[item]), 20000);
        EXPECT_EQ(ExactDiff(*live[item], *Exported(Design(), item)), "");
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

} // namespace
