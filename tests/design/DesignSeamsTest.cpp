// What the design tells and the view shows, at the places where a change used to leave a panel, a row
// thumbnail, an effect layer or the history behind: the clip with icon and the effect layers made from
// the clipped layer or clipped themselves, the copy of a key it takes as source, the canvas colour chosen
// on the settings tab, the opacity panel after the effect editors, the gradient in a row's thumbnail, the
// history after a selection hand-over, an undo state that traces an icon clip again, a row selection that
// must leave the layer as it is, and the form clip offered on an effect layer only where its rebuild keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShownViewFixture.h"
#include "tests/support/TransparencyList.h"
#include "app/AppContext.h"
#include "app/AppView.h"
#include "app/cvIconSettingsView.h"
#include "colour/cwCanvasColor.h"
#include "design/cwCanvas.h"
#include "effects/cwClipWithIcon.h"
#include "effects/cwEffectEditor.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "export/ExportJob.h"
#include "export/cPreviewItem.h"
#include "data/modDB.h"
#include "platform/ui/MenuItem.h"
#include "model/DesignRender.h"
#include "model/LayerCodes.h"
#include "model/cHistory.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/core/VbRules.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/PathData.h"
#include "platform/widgets/cwButton.h"
#include "platform/ui/FormView.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "colour/cwColorThemes.h"
#include "design/cwPosQuad.h"
#include "filters/cwColorSettings.h"
#include "model/cColorItem.h"
#include "platform/ui/VirtualKeys.h"
#include "widgets/cwSlider.h"

using namespace pv;
using namespace designtest;

namespace {

constexpr int32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

class DesignSeams : public ShownViewFixture {
  protected:
    std::shared_ptr<cwToolBarItem> Item(cwToolBar& bar, const char* key) {
        return std::dynamic_pointer_cast<cwToolBarItem>(bar.Widgets().Item(key));
    }
    // The current stored state's layer of that key, read by a step back and forth in the history
    // (which restores nothing).
    std::shared_ptr<cSVGItem> StoredLayer(const std::string& key) {
        cUndoRedo& history = Design().History();
        if (history.PreviousState().IsEmpty()) return nullptr;
        auto state = std::dynamic_pointer_cast<cHistory>(history.NextState().ToObject());
        const int32_t i = state ? state->Layers->IndexByKey(key) : -1;
        return i < 0 ? nullptr : std::dynamic_pointer_cast<cSVGItem>(state->Layers->ItemAt(i).ToObject());
    }
    // The design drawn at that size from a copy whose effect layers are built again.
    std::shared_ptr<DrawingSurface> FreshRender(int w, int h) {
        auto copy = CopyDesign(Design());
        for (int i = 0; i < copy->LayerCount(); ++i)
            if (auto l = copy->LayerAt(i); l->EffType() != EffType::None) l->SettingsRefresh();
        auto fresh = DrawingSurface::NewImage(w, h);
        RenderDesign(*copy, *fresh->NewContext(), w, h, RenderOptions{});
        return fresh;
    }
    // The pixels that differ by more than 24 in a channel, as the command sequences count them.
    static int Differing(DrawingSurface& one, DrawingSurface& other) {
        PixelView2D<uint32_t> a, b;
        if (!one.BindPixels2D(a)) return -1;
        if (!other.BindPixels2D(b)) {
            one.ReleasePixels2D(a);
            return -1;
        }
        int pixels = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const uint32_t p = a.Row(y)[x], q = b.Row(y)[x];
                for (int shift = 0; shift < 32; shift += 8)
                    if (std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)) > 24) {
                        ++pixels;
                        break;
                    }
            }
        one.ReleasePixels2D(a);
        other.ReleasePixels2D(b);
        return pixels;
    }
    int CanvasDiffersFromAFreshRender() {
        headless::AdvanceClock(100); // past the canvas's brief redraw lock
        headless::Capture(*main->Form);
        DrawingSurface* shown = view->Canvas->TmpSrf.get();
        if (!shown) return -1;
        return Differing(*shown, *FreshRender(shown->Width(), shown->Height()));
    }
    // A tab of the main window's tab bar, clicked.
    void Tab(int n) {
        auto bar = main->View->CurrentView()->Panels("pnlTabBar");
        headless::Click(bar->Widgets().Item("Tab" + std::to_string(n))->Widget());
        headless::Pump();
    }
};

constexpr const char* kFormClip = R"({"ClipExists":true,"ClipX":0.25,"ClipY":0.25,"ClipDX":0.5,"ClipDY":0.5})";

TEST_F(DesignSeams, ClipWithIconRebuildsTheEffectLayersOfALayerThatLosesItsFormClip) {
    struct Case {
        const char* what;
        int clippedRow;     // the layer the command runs on
        const char* formClipKey; // the layer whose form clip goes, with a glow made from it
    };
    const Case cases[] = {
        {"the command on a layer with a form clip", 1, "11"},
        {"the editor's Ok on a source with a form clip", 2, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Design().ClearLayers();
        const bool sourceClipped = std::string(c.formClipKey) == "10";
        AddImageLayer("10", "Circle", sourceClipped ? kFormClip : "{}");
        if (sourceClipped) AddImageLayer("Glow030124140509", "Glow", R"({"EffType":5,"EffSymbolKey":"10"})");
        AddImageLayer("11", "Star", sourceClipped ? "{}" : kFormClip);
        if (!sourceClipped) AddImageLayer("Glow030124140509", "Glow", R"({"EffType":5,"EffSymbolKey":"11"})");
        auto glow = Design().Layer("Glow030124140509");
        glow->SettingsRefresh();
        ASSERT_TRUE(glow->ClipExists()) << "the glow draws its symbol's form clip";
        Select(c.clippedRow);
        const int before = Snapshots();
        bool glowClippedWhileOpen = true;
        WhenDialogOpens([&](FormWindow& form) {
            if (!sourceClipped) glowClippedWhileOpen = glow->ClipExists();
            ASSERT_TRUE(view->ClipWithIcon);
            view->ClipWithIcon->OverlayIcons().ListIndex(0); // the source "10"
            headless::Click(form, "ToolWindows/btnOk");
        });
        view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "ClipWithIcon"));
        ASSERT_EQ(dialogs, &c == &cases[0] ? 1 : 2);
        if (!sourceClipped) {
            EXPECT_FALSE(glowClippedWhileOpen) << "rebuilt at once, not at the next change";
        }
        EXPECT_FALSE(Design().Layer(c.formClipKey)->ClipExists());
        EXPECT_FALSE(glow->ClipExists());
        EXPECT_EQ(Snapshots(), before + 1);
        auto stored = StoredLayer("Glow030124140509");
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->ClipExists()) << "the undo state holds the rebuilt glow";
        EXPECT_FALSE(StoredLayer(c.formClipKey)->ClipExists());
    }
}

TEST_F(DesignSeams, ClipWithIconOnAGlowOrWallShadowKeepsTheFormClipItDrawsFromItsSymbol) {
    // The effect layer is made from the lower of two copies of "11", whose form clip it draws.
    struct Case {
        const char* what;
        int32_t effType;
        bool ok, chooseSource;
    };
    const Case cases[] = {
        {"glow, Ok unchanged", EffType::Glow, true, false},
        {"glow, Cancel", EffType::Glow, false, false},
        {"wall shadow, Ok unchanged", EffType::WallShadow, true, false},
        {"wall shadow, Ok with a source", EffType::WallShadow, true, true},
        {"wall shadow, Cancel after a source", EffType::WallShadow, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Design().ClearLayers();
        AddImageLayer("10", "Circle", "{}", true, RectSvg(0, 0, 96, 96, "#c03020"));
        AddImageLayer("11", "Star");
        auto symbol = AddImageLayer("11", "Star", kFormClip);
        auto effect = AddImageLayer("Effect030124140509", "Effect",
                                    R"({"EffSymbolKey":"11","EffOffsetX":20,"EffOffsetY":20,"EffType":)" +
                                        std::to_string(c.effType) + "}");
        effect->EffSymbolUid(symbol->LayerUid());
        effect->SettingsRefresh();
        ASSERT_TRUE(effect->ClipExists()) << "drawn with its symbol's form clip";
        Select(3);
        WhenDialogOpens([&](FormWindow& form) {
            ASSERT_TRUE(view->ClipWithIcon);
            if (c.chooseSource) view->ClipWithIcon->OverlayIcons().ListIndex(0); // "10"
            headless::Click(form, c.ok ? "ToolWindows/btnOk" : "ToolWindows/btnCancel");
        });
        view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "ClipWithIcon"));
        EXPECT_TRUE(symbol->ClipExists());
        EXPECT_TRUE(effect->ClipExists()) << "the clip is its symbol's";
        EXPECT_EQ(CanvasDiffersFromAFreshRender(), 0);
    }
}

TEST_F(DesignSeams, AnUndoStateTracesAgainTheIconClipOfAGlowWhoseSourceChangedItsPicture) {
    // The glow of "11" clipped by the outline of "10", which is then given an outline of its own.
    auto source = AddImageLayer("10", "Star", R"({"Style":"Flat","EffLineWidth":40})", true,
                                Svg(R"(<path d="M64 64H192V192H64Z" fill="#2060c0"/>)"));
    AddImageLayer("11", "Square", "{}", true, RectSvg(48, 48, 160, 160, "#20c060"));
    Select(1);
    WhenDialogOpens();
    view->RunEffectsMenuEntry("Glow");
    ASSERT_EQ(Design().KeyAt(2), "Glow030124140509");
    Select(2);
    WhenDialogOpens([&](FormWindow& form) {
        ASSERT_TRUE(view->ClipWithIcon);
        view->ClipWithIcon->OverlayIcons().ListIndex(0); // "10"
        headless::Click(form, "ToolWindows/btnOk");
    });
    view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "ClipWithIcon"));
    auto glow = Design().Layer("Glow030124140509");
    ASSERT_EQ(glow->ClipIOverlayKey(), "10");
    const auto traced = glow->ClipIPath();
    ASSERT_TRUE(traced);

    Select(0);
    WhenDialogOpens([&](FormWindow& form) { headless::Click(form, "ToolWindows/btnOk"); });
    Command("Line").Checked(true);
    view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Line"));
    ASSERT_TRUE(source->EffIsLine());
    EXPECT_EQ(glow->ClipIPath(), traced) << "the outline is kept while the source's image stays";
    EXPECT_EQ(CanvasDiffersFromAFreshRender(), 0);
    const auto stale = FreshRender(256, 256);

    // Undo then redo builds the glow anew: traced from the outlined source, it is cut elsewhere.
    auto undoRedo = [&] {
        view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Undo"));
        view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Redo"));
    };
    undoRedo();
    glow = Design().Layer("Glow030124140509");
    ASSERT_TRUE(glow->ClipIPath());
    EXPECT_FALSE(glow->ClipIPath()->Empty());
    EXPECT_EQ(CanvasDiffersFromAFreshRender(), 0);
    const auto retraced = FreshRender(256, 256);
    const int moved = Differing(*stale, *retraced);
    EXPECT_EQ(moved, 1276) << "the glow in the band the source's outline adds";
    undoRedo();
    EXPECT_EQ(Differing(*retraced, *FreshRender(256, 256)), 0) << "traced again, the same outline";
}

TEST_F(DesignSeams, TheClipWithIconEditorLinksAndShowsAgainTheCopyItChose) {
    // Two copies of "10", the lower one with a form clip, in front of the layer the editor clips.
    auto upper = AddImageLayer("10", "Circle", "{}", true, RectSvg(160, 160, 96, 96, "#c03020"));
    auto lower = AddImageLayer("10", "Circle", kFormClip, true, RectSvg(0, 0, 96, 96, "#c03020"));
    auto clipped = AddImageLayer("12", "Square", "{}", true, RectSvg(0, 0, 256, 256, "#20c060"));
    auto clipWith = [&](int candidate, bool ok) {
        Select(2);
        WhenDialogOpens([&](FormWindow& form) {
            ASSERT_TRUE(view->ClipWithIcon);
            view->ClipWithIcon->OverlayIcons().ListIndex(candidate);
            headless::Click(form, ok ? "ToolWindows/btnOk" : "ToolWindows/btnCancel");
        });
        view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "ClipWithIcon"));
    };

    // Cancel shows the chosen copy's form clip again, not the other copy's.
    const auto before = FreshRender(256, 256);
    clipWith(1, false);
    EXPECT_TRUE(lower->ClipExists());
    EXPECT_TRUE(lower->ClipVisible());
    EXPECT_TRUE(clipped->ClipIOverlayKey().empty());
    EXPECT_EQ(CanvasDiffersFromAFreshRender(), 0);
    EXPECT_EQ(Differing(*FreshRender(256, 256), *before), 0) << "drawn as before the editor";

    // Ok on the upper copy, then on the lower one: the link goes from the first to the second.
    clipWith(0, true);
    EXPECT_EQ(clipped->ClipIOverlayUid(), upper->LayerUid());
    EXPECT_EQ(upper->ClipIBaseKey(), "12");
    clipWith(1, true);
    EXPECT_EQ(clipped->ClipIOverlayUid(), lower->LayerUid());
    EXPECT_EQ(lower->ClipIBaseKey(), "12");
    EXPECT_EQ(upper->ClipIBaseKey(), "") << "the copy chosen first clips nothing any more";
    EXPECT_FALSE(lower->ClipExists()) << "a source's form clip ends with Ok";
    EXPECT_TRUE(lower->ClipVisible()) << "and the flag that hid it returns";
    EXPECT_TRUE(upper->ClipVisible());
    EXPECT_EQ(CanvasDiffersFromAFreshRender(), 0);
}

TEST_F(DesignSeams, ACanvasColourChosenOnTheSettingsTabReachesTheDesignCanvasAtOnce) {
    env.app->Views().Register(SettingsView,
                              [](cDesign& d, AppContext& a) { return std::make_shared<cvIconSettingsView>(d, a); });
    GConfig()->CanvasColor(Red); // stored; the canvas was given another colour on the design tab since
    AddImageLayer("11", "Star");
    Select(0);
    WhenDialogOpens([&](FormWindow&) {
        ASSERT_TRUE(view->CanvasColor);
        view->CanvasColor->ColorChanged.Raise(Green);
    });
    view->tbarCanvasV_Click(Item(*view->tbarCanvasV, "CanvasBG"));
    ASSERT_EQ(view->Canvas->Color(), Green);
    EXPECT_EQ(GConfig()->CanvasColor(), Red) << "tried on the canvas only";

    Tab(4);
    auto& settings = static_cast<cvIconSettingsView&>(View(SettingsView));
    int32_t opened = 0, canvasWhileOpen = 0;
    WhenDialogOpens([&](FormWindow& form) {
        ASSERT_TRUE(settings.CanvasBG);
        opened = settings.CanvasBG->Color();
        settings.CanvasBG->ColorChanged.Raise(Blue);
        canvasWhileOpen = view->Canvas->Color();
        headless::Click(form, "ToolWindows/btnOk");
    });
    headless::Click(settings.btnCanvas->Widget());
    EXPECT_EQ(opened, Green) << "the dialog starts from the canvas's present colour";
    EXPECT_EQ(canvasWhileOpen, Blue) << "the canvas follows while the user chooses";
    EXPECT_EQ(GConfig()->CanvasColor(), Blue);
    Tab(2);
    EXPECT_EQ(view->Canvas->Color(), Blue);
    // Painted so: the icon area's corner shows the colour, not the chess board.
    auto shot = headless::Capture(*main->Form);
    double x, y, w, h;
    view->Canvas->Widget().AbsolutePixelRect(x, y, w, h);
    const double inset = (cwCanvas::RulerInset + cwCanvas::RulerThickness + cwCanvas::FrameWidth + 2) *
                         view->Canvas->Widget().ZoomFactor();
    EXPECT_TRUE(Near(At(*shot, int(x + inset), int(y + inset)), 0, 0, 255));
}

TEST_F(DesignSeams, TheOpacityPanelShowsWhatTheShadowAndBlurEditorsSetAndTheWheelStepsFromIt) {
    AddImageLayer("11", "Star", R"({"Opacity":40})");
    AddImageLayer("Long Shadow030124140509", "Long Shadow", R"({"EffType":1,"EffSymbolKey":"11","Opacity":30})");
    AddImageLayer("12", "Circle", R"({"Opacity":70})");
    AddImageLayer("Wall Shadow030124140509", "Wall Shadow", R"({"EffType":2,"EffSymbolKey":"12","Opacity":20})");
    view->HandleResize(main->Form->InnerWidth(), main->Form->InnerHeight());
    headless::Pump();
    struct Case {
        const char* editor;
        int row;
        int before, chosen;
    };
    const Case cases[] = {{"ShadowLong", 1, 30, 55}, {"WallShadow", 3, 20, 65}, {"Blur", 2, 70, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        Select(c.row);
        auto layer = Design().LayerAt(c.row);
        ASSERT_EQ(view->Opacity1->Opacity(), c.before);
        WhenDialogOpens([&](FormWindow& form) {
            auto* editor = dynamic_cast<cwEffectEditor*>(form.Widgets().Item("ToolWindows").get());
            ASSERT_TRUE(editor);
            pvtest::ChooseTransparency(*editor, c.chosen);
            headless::Click(form, "ToolWindows/btnOk");
        });
        view->ShowToolWindow(c.editor);
        ASSERT_EQ(layer->Opacity(), c.chosen);
        EXPECT_EQ(view->Opacity1->Opacity(), c.chosen);
        // One wheel notch over the panel's digits steps from the value shown.
        double x, y, w, h;
        view->Opacity1->TxtOpacity().Widget().AbsolutePixelRect(x, y, w, h);
        headless::Wheel(*main->Form, x + w / 2, y + h / 2, 1);
        headless::Pump();
        EXPECT_EQ(std::abs(layer->Opacity() - c.chosen), 3) << layer->Opacity();
        EXPECT_EQ(view->Opacity1->Opacity(), CLng(layer->Opacity()));
    }
    // Cancel puts the value back, and the panel with it.
    Select(1);
    const double kept = Design().LayerAt(1)->Opacity();
    WhenDialogOpens([&](FormWindow& form) {
        auto* editor = dynamic_cast<cwEffectEditor*>(form.Widgets().Item("ToolWindows").get());
        ASSERT_TRUE(editor);
        pvtest::ChooseTransparency(*editor, 90);
        headless::Click(form, "ToolWindows/btnCancel");
    });
    view->ShowToolWindow("ShadowLong");
    EXPECT_EQ(Design().LayerAt(1)->Opacity(), kept);
    EXPECT_EQ(view->Opacity1->Opacity(), CLng(kept));
}

TEST_F(DesignSeams, ARowThumbnailShowsTheLayersGradientAndFollowsItsChange) {
    GConfig()->ShowIconBG(false);
    auto layer = AddImageLayer("11", "Square", "{}", true, RectSvg(0, 0, 256, 256, "#00ff00"));
    Select(0);
    layer->Filter(FilterMode::Gradient);
    // Angle 0 runs down the box.
    layer->GradStopsAdd(0, Red, 1, 99);
    layer->GradStopsAdd(1, Blue, 1, 99);
    const int rowHeight = view->vlstLayers->RowHeight();
    auto row = [&] {
        auto surface = CairoEngine::Instance().NewSurface(300, rowHeight, 0);
        {
            auto cc = surface->NewContext();
            view->vlstLayers_OwnerDrawItem(0, *cc, 300, rowHeight, 1);
        }
        return surface;
    };
    // The thumbnail: 64 x 64 at 4, 3.
    auto shot = row();
    EXPECT_TRUE(Near(At(*shot, 36, 4), 255, 0, 0, 12)) << "red at the top";
    EXPECT_TRUE(Near(At(*shot, 36, 65), 0, 0, 255, 12)) << "blue at the bottom";
    EXPECT_TRUE(Near(At(*shot, 36, 35), 128, 0, 128, 12)) << "halfway in the middle";

    layer->GradAngleDeg(180);
    shot = row();
    EXPECT_TRUE(Near(At(*shot, 36, 4), 0, 0, 255, 12)) << "turned: blue at the top";
    EXPECT_TRUE(Near(At(*shot, 36, 65), 255, 0, 0, 12));
    layer->Filter(FilterMode::Unchanged);
    shot = row();
    EXPECT_TRUE(Near(At(*shot, 36, 35), 0, 255, 0)) << "without the filter its own green";
}

TEST_F(DesignSeams, AfterASelectionHandOverRedoIsOffAndTheFirstUndoKeepsTheBaseIcon) {
    auto a = AddImageLayer("11", "Star");
    view->SaveHistoryState();
    AddImageLayer("12", "Circle");
    view->SaveHistoryState();
    AddImageLayer("13", "Square");
    view->SaveHistoryState();
    view->SetHistory(1); // back to "11", "12"; redo could bring "13"
    ASSERT_EQ(Keys(), (std::vector<std::string>{"11", "12"}));
    ASSERT_TRUE(Command("Redo").Widget().Enabled());
    const int states = Snapshots();

    Tab(1);
    auto icon = a->Clone();
    icon->ID(Variant(int32_t(77)));
    icon->FriendlyName("Pen");
    Design().SelectedIcons().Add(Variant(icon), "Pen77");
    Design().NotifySelectedIconsChanged();
    Tab(2);
    ASSERT_EQ(Keys(), (std::vector<std::string>{"_BaseIco", "11", "12"}));
    EXPECT_FALSE(Design().History().RedoEnabled());
    EXPECT_FALSE(Command("Redo").Widget().Enabled());
    EXPECT_EQ(Snapshots(), states - 1) << "the redo state went, and no state was added";

    view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Undo"));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"_BaseIco", "11"})) << "the last change went, the base icon stays";
    auto base = Design().Layer("_BaseIco");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->ID().ToInt(), 77);
    view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Redo"));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"_BaseIco", "11", "12"}));
    EXPECT_FALSE(Command("Redo").Widget().Enabled());
}

TEST_F(DesignSeams, SelectingARowLeavesTheLayerAsItIsAndStoresNothing) {
    const char* bags[] = {R"({"Opacity":42.6})", R"({"Opacity":42.6,"ZoomPercent":66.6})", R"({"Opacity":0.4})",
                          R"({"Opacity":99.5,"Distance":33.3,"Pos":1})"};
    for (const char* bag : bags) AddImageLayer(std::to_string(11 + Design().LayerCount()), "Star", bag);
    const int before = Snapshots();
    for (int row = 0; row < Design().LayerCount(); ++row) {
        SCOPED_TRACE(bags[row]);
        auto layer = Design().LayerAt(row);
        const std::string settings = layer->Settings();
        Select(row);
        view->vlstLayers_Click(); // and loaded once more
        EXPECT_EQ(layer->Settings(), settings);
        EXPECT_EQ(Snapshots(), before);
        EXPECT_EQ(view->Opacity->OpacityAtBinding(), CLng(layer->Opacity()));
    }
    // The popup still writes what the user types, as one undo step, and the side panel shows it.
    Select(0);
    view->Opacity->TxtOpacity().Text("50");
    EXPECT_EQ(Design().LayerAt(0)->Opacity(), 50);
    EXPECT_EQ(Snapshots(), before + 1);
    EXPECT_EQ(view->Opacity1->Opacity(), 50);
}

} // namespace

namespace {

// The design drawn at 256 x 256: how many of its pixels have some alpha.
int CoveredPixels(cDesign& design) {
    auto s = DrawingSurface::NewImage(256, 256);
    {
        auto cc = s->NewContext();
        RenderDesign(design, *cc, 256, 256, RenderOptions{});
    }
    int n = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            n += At(*s, x, y).a > 0;
    return n;
}

// A glow or wall shadow takes its form clip from its symbol at each rebuild, so the command is not offered
// there (a clip given to a glow went at its next rebuild); a long shadow or mirroring keeps the clip it is
// given through rebuilds, undo and redo.
TEST_F(DesignSeams, AFormClipIsOfferedOnlyForEffectLayersThatKeepIt) {
    struct Case {
        const char* effect;
        bool offered;
        int unclipped, clipped; // pixels of the drawing with some alpha: without and with the effect's clip
    };
    const Case cases[] = {
        {"Glow", false, 0, 0},
        {"WallShadow", false, 0, 0},
        {"ShadowLong", true, 0, 0},
        {"Mirroring", true, 23040, 22049},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Design().ClearLayers();
        AddImageLayer("10", "Square");
        Select(0);
        WhenDialogOpens();
        view->RunEffectsMenuEntry(c.effect);
        ASSERT_EQ(Design().LayerCount(), 2);
        auto effect = Design().LayerAt(1);
        Select(1);
        view->SetCanvasToolbarStates();
        auto item = Item(*view->tbarCanvas2, "ClipWithForm");
        EXPECT_EQ(item->Widget().Enabled(), c.offered);
        if (!c.offered) continue;
        // A long shadow without a background to fall on draws nothing here; its clip is followed all the same.
        const bool drawn = c.clipped > 0;
        if (drawn) {
            EXPECT_EQ(CoveredPixels(Design()), c.unclipped);
        }

        GConfig()->ClipSettings(R"({"ClipX":0,"ClipY":0,"ClipDX":0.5,"ClipDY":1})");
        item->Checked(true);
        WhenDialogOpens();
        view->tbarCanvas2_Click(item);
        ASSERT_TRUE(effect->ClipExists());
        const int clipped = drawn ? CoveredPixels(Design()) : 0;
        EXPECT_EQ(clipped, c.clipped);

        // The symbol's change rebuilds the effect layer; its clip stays.
        Select(0);
        view->UpdateShadow();
        EXPECT_TRUE(effect->ClipExists());
        if (drawn) {
            EXPECT_EQ(CoveredPixels(Design()), clipped);
        }
        view->SetHistory(1);
        view->SetHistory(0);
        EXPECT_TRUE(Design().LayerAt(1)->ClipExists());
        if (drawn) {
            EXPECT_EQ(CoveredPixels(Design()), clipped) << "undo then redo";
        }
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

} // namespace

// ---------------------------------------------------------------- what follows a change of the base icon

namespace {

std::shared_ptr<DrawingSurface> Drawn(cDesign& design) {
    auto s = DrawingSurface::NewImage(256, 256);
    RenderDesign(design, *s->NewContext(), 256, 256, RenderOptions{});
    return s;
}

class BaseIconSeams : public DesignSeams {
  protected:
    void SetUp() override {
        DesignSeams::SetUp();
        AddImageStyleAndTheme();
    }
    // An icon of a new library image, as the selection view holds it.
    std::shared_ptr<cSVGItem> LibraryIcon(const std::string& name, const std::string& svg) {
        const int32_t id = ++lastIcon_;
        Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 1, 1)",
                          {Variant(id), Variant(name), Variant(Bytes(svg.begin(), svg.end()))});
        auto icon = std::make_shared<cSVGItem>();
        icon->Init(Variant(id), Bytes(svg.begin(), svg.end()), name, nullptr, true, -1, 2, "{}");
        return icon;
    }
    // The icons chosen on the Icons tab, then back on the Design tab (the hand-over).
    void HandOver(const std::vector<std::shared_ptr<cSVGItem>>& icons) {
        Tab(1);
        Design().SelectedIcons().RemoveAll();
        for (const auto& icon : icons)
            Design().SelectedIcons().Add(Variant(icon), icon->FriendlyName() + icon->ID().ToString());
        Design().NotifySelectedIconsChanged();
        Tab(2);
    }
    // The export's picture of the item at 256.
    std::shared_ptr<DrawingSurface> Exported(int item) {
        ExportItems items(Design(), true, false);
        cPreviewItem record;
        auto s = DrawingSurface::NewImage(256, 256);
        items.Draw(item, record, *s->NewContext(), 256);
        return s;
    }
    // A background layer "11" clipped with the base icon, the icon handed over.
    void ClippedWithTheBaseIcon(const std::shared_ptr<cSVGItem>& icon) {
        auto back = AddImageLayer("11", "Back", "{}", true, RectSvg(0, 0, 256, 256, "#2060c0"));
        HandOver({icon});
        auto base = Design().Layer("_BaseIco");
        if (!base) return;
        base->ClipIBaseKey("11");
        back->ClipIOverlayKey("_BaseIco");
        back->SettingsRefresh();
    }
    int32_t lastIcon_ = 500;
};

// A layer clipped with the base icon shows the outline of the icon the base layer shows now: after a
// hand-over of other icons and after a step to the next one, the canvas draws what the export draws.
TEST_F(BaseIconSeams, ALayerClippedWithTheBaseIconFollowsEachNewBaseIconAsTheExportDoes) {
    auto left = LibraryIcon("Left", RectSvg(16, 16, 96, 224, "#000000"));
    auto right = LibraryIcon("Right", RectSvg(144, 16, 96, 224, "#000000"));
    auto middle = LibraryIcon("Middle", RectSvg(80, 80, 96, 96, "#000000"));
    ClippedWithTheBaseIcon(left);
    ASSERT_TRUE(Design().Layer("_BaseIco"));
    EXPECT_EQ(Differing(*Drawn(Design()), *Exported(0)), 0) << "the icon it was clipped with";

    HandOver({right, middle});
    ASSERT_EQ(Design().Layer("_BaseIco")->ID().ToInt(), right->ID().ToInt());
    EXPECT_EQ(Differing(*Drawn(Design()), *Exported(0)), 0) << "after the hand-over";

    // "+" on the base icon's row.
    Select(0);
    auto row = Design().LayerAt(0);
    view->RowHover = {row, view->vlstLayers->DrawWidth() - 50.0, view->vlstLayers->RowHeight() - 1.0};
    view->HandleLayerRowClick(0);
    ASSERT_EQ(Design().Layer("_BaseIco")->ID().ToInt(), middle->ID().ToInt());
    EXPECT_EQ(Differing(*Drawn(Design()), *Exported(1)), 0) << "after the step";
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// Redo ends at a hand-over only when it hands over other icons.
TEST_F(BaseIconSeams, AVisitToTheIconsTabWithTheSameSelectionKeepsRedo) {
    auto star = LibraryIcon("Star", RectSvg(64, 64, 128, 128, "#000000"));
    auto pen = LibraryIcon("Pen", RectSvg(32, 32, 64, 64, "#000000"));
    AddImageLayer("11", "Back");
    HandOver({star});
    view->SaveHistoryState();
    Select(1);
    view->Opacity->TxtOpacity().Text("50");
    ASSERT_EQ(Design().Layer("11")->Opacity(), 50);
    view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Undo"));
    ASSERT_TRUE(Design().History().RedoEnabled());

    HandOver({star});
    EXPECT_TRUE(Design().History().RedoEnabled()) << "nothing changed";
    EXPECT_TRUE(Command("Redo").Widget().Enabled());
    view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Redo"));
    EXPECT_EQ(Design().Layer("11")->Opacity(), 50);

    view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Undo"));
    HandOver({pen});
    EXPECT_FALSE(Design().History().RedoEnabled()) << "another base icon";
}

// A loaded template shows the base icon it showed when it was saved, and steps through its icons in
// their saved order (the library gives them by name).
TEST_F(BaseIconSeams, ALoadedTemplateShowsTheBaseIconItWasSavedWith) {
    auto duotone = LibraryIcon("Duotone gear", RectSvg(16, 16, 96, 96, "#000000"));
    auto six = LibraryIcon("Bold gear-six", RectSvg(144, 16, 96, 96, "#000000"));
    auto gear = LibraryIcon("Bold gear", RectSvg(16, 144, 96, 96, "#000000"));
    HandOver({duotone, six, gear});
    AddImageLayer("11", "Back");
    ASSERT_EQ(Design().Layer("_BaseIco")->ID().ToInt(), duotone->ID().ToInt());
    const int saved = CoveredPixels(Design());
    ASSERT_TRUE(modDB::WriteCurrentLayerList("Gears", "", {}, 100, false));
    Design().ClearLayers();
    Design().BaseIcons().RemoveAll();
    Design().SelectedIcons().RemoveAll();
    LoadTemplateNamed("Gears");
    auto base = Design().Layer("_BaseIco");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->ID().ToInt(), duotone->ID().ToInt());
    EXPECT_EQ(CoveredPixels(Design()), saved);
    std::vector<int> order;
    for (int i = 0; i < Design().BaseIcons().Count(); ++i)
        order.push_back(std::dynamic_pointer_cast<cSVGItem>(Design().BaseIcons().ItemAt(i).ToObject())->ID().ToInt());
    EXPECT_EQ(order, (std::vector<int>{duotone->ID().ToInt(), six->ID().ToInt(), gear->ID().ToInt()}));
}

// The settings menu offers the form clip where the tool bar does: not on a glow or wall shadow, whose
// clip is their symbol's.
TEST_F(DesignSeams, TheSettingsMenuOffersTheFormClipOnlyWhereTheToolBarDoes) {
    for (const char* effect : {"Glow", "WallShadow", "Mirroring"}) {
        SCOPED_TRACE(effect);
        Design().ClearLayers();
        AddImageLayer("10", "Square", kFormClip);
        Select(0);
        WhenDialogOpens();
        view->RunEffectsMenuEntry(effect);
        ASSERT_EQ(Design().LayerCount(), 2);
        auto layer = Design().LayerAt(1);
        if (!layer->ClipExists()) layer->ClipExists(true); // a mirroring keeps a clip of its own
        Select(1);
        view->SetCanvasToolbarStates();
        view->BuildLayerSettingsMenu();
        ASSERT_TRUE(view->MenuSettings);
        EXPECT_EQ(view->MenuSettings->HasSubItem("ClipWithForm"), Item(*view->tbarCanvas2, "ClipWithForm")->Widget().Enabled());
    }
}

// Pasted colour settings reach the symbol's mirroring as a colour chosen on the swatches does.
TEST_F(DesignSeams, PastedColourSettingsReachTheMirroringOfTheLayer) {
    AddImageLayer("10", "Square");
    Select(0);
    WhenDialogOpens();
    view->RunEffectsMenuEntry("Mirroring");
    ASSERT_EQ(Design().LayerCount(), 2);
    auto symbol = Design().LayerAt(0), mirror = Design().LayerAt(1);
    ASSERT_EQ(mirror->EffType(), EffType::Mirroring);
    auto red = AddImageLayer("12", "Red");
    red->Filter(FilterMode::Colorize);
    cColorItem colour;
    colour.Color(Red);
    red->ColorItem(colour);
    view->CopiedColorLayer = red->Clone(false);
    Select(0);
    view->PasteColorSettings();
    EXPECT_EQ(symbol->Filter(), FilterMode::Colorize);
    EXPECT_EQ(mirror->Filter(), symbol->Filter());
    EXPECT_EQ(mirror->ColorItem()->Color(), Red);
    // Drawn in that colour: the mirroring's pixels are red.
    const RedPixels drawn = RedPixelsOf(*mirror);
    EXPECT_GT(drawn.red, 0);
    EXPECT_EQ(drawn.shown - drawn.red, 0);
}

// A change made on an effect layer itself, or on its symbol, shows on the canvas as every later rebuild
// of the layer (a fresh render, the export, an undo) shows it: what the layer takes from its symbol
// comes back at once and the panels show it; what is its own (a wall shadow's distance from its
// symbol, a glow's place handed to its symbol) stays.
TEST_F(DesignSeams, AChangeOfAnEffectLayerShowsWhatItsRebuildShows) {
    enum class Act { Zoom, Filter, ColourisedSymbolFilter, ArrowKey, Anchor, SymbolSwatch };
    struct Case {
        const char* what;
        const char* effect;
        Act act;
    };
    const Case cases[] = {
        {"zoom on a mirroring", "Mirroring", Act::Zoom},
        {"filter on a mirroring", "Mirroring", Act::Filter},
        {"filter on the mirroring of a colourised symbol", "Mirroring", Act::ColourisedSymbolFilter},
        {"arrow key on a mirroring", "Mirroring", Act::ArrowKey},
        {"anchor on a wall shadow", "WallShadow", Act::Anchor},
        {"arrow key on a wall shadow", "WallShadow", Act::ArrowKey},
        {"zoom on a wall shadow", "WallShadow", Act::Zoom},
        {"anchor on a glow", "Glow", Act::Anchor},
        {"swatch on the symbol of a wall shadow drawn in its colours", "WallShadow", Act::SymbolSwatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Design().ClearLayers();
        AddImageLayer("10", "Square", R"({"ZoomPercent":50,"OffsetX":-10,"OffsetY":-10})", true,
                      RectSvg(8, 8, 240, 240, "#2050d0"));
        Select(0);
        WhenDialogOpens();
        view->RunEffectsMenuEntry(c.effect);
        ASSERT_EQ(Design().LayerCount(), 2);
        auto effect = Design().LayerAt(1);
        ASSERT_NE(effect->EffType(), EffType::None);
        Select(1);
        const double x = effect->OffSetx();
        switch (c.act) {
        case Act::Zoom: view->sldZoom->Value(80); break;
        case Act::Filter: view->ColorSettings->FilterOptionClicked(FilterMode::Colorize); break;
        case Act::ColourisedSymbolFilter:
            Select(0);
            view->ColorSettings->FilterOptionClicked(FilterMode::Colorize);
            Select(1);
            view->ColorSettings->FilterOptionClicked(FilterMode::HslShift);
            break;
        case Act::ArrowKey:
            view->Canvas->Widget().SetFocus();
            headless::KeyDown(*main->Form, vk::Right, 0);
            headless::KeyUp(*main->Form, vk::Right, 0);
            break;
        case Act::Anchor: view->PosQuad->CurPos(3); break;
        case Act::SymbolSwatch: {
            view->ColorSettings->FilterOptionClicked(FilterMode::Unchanged);
            Select(0);
            cColorItem colour;
            colour.Color(0x10A010);
            view->ColorThemes->ColorItem(colour);
            view->ColorThemes->ValueChanged.Raise();
            Select(1);
            break;
        }
        }
        EXPECT_EQ(CanvasDiffersFromAFreshRender(), 0);
        EXPECT_EQ(view->sldZoom->Value(), CLng(effect->ZoomPercent()));
        EXPECT_EQ(view->PosQuad->CurPos(), view->PlacedBy(*effect)->Pos());
        const int32_t anchor = view->PlacedBy(*effect)->Pos();
        EXPECT_EQ(view->DropDistance->Widget().Enabled(), anchor != 0 && anchor != 5);
        EXPECT_EQ(view->ColorSettings->ColorFilter(), effect->Filter());
        if (std::string(c.effect) == "WallShadow" && c.act == Act::ArrowKey)
            EXPECT_GT(effect->OffSetx(), x) << "a wall shadow's distance from its symbol is its own";
        if (std::string(c.effect) == "Glow" && c.act == Act::Anchor)
            EXPECT_EQ(Design().LayerAt(0)->Pos(), 3) << "the glow's place goes to its symbol";
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// An undo state shows the base icon it was stored with, and "+" steps on from that icon.
TEST_F(BaseIconSeams, AnUndoneBaseIconStepsOnFromTheIconItShows) {
    auto one = LibraryIcon("One", RectSvg(16, 16, 96, 96, "#000000"));
    auto two = LibraryIcon("Two", RectSvg(144, 16, 96, 96, "#000000"));
    auto three = LibraryIcon("Three", RectSvg(80, 144, 96, 96, "#000000"));
    HandOver({one, two, three});
    Select(0);
    auto step = [&] {
        auto row = Design().LayerAt(0);
        view->RowHover = {row, view->vlstLayers->DrawWidth() - 50.0, view->vlstLayers->RowHeight() - 1.0};
        view->HandleLayerRowClick(0);
    };
    step();
    ASSERT_EQ(Design().Layer("_BaseIco")->ID().ToInt(), two->ID().ToInt());
    view->SaveHistoryState();
    view->Opacity->TxtOpacity().Text("50");
    view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Undo"));
    ASSERT_EQ(Design().Layer("_BaseIco")->ID().ToInt(), two->ID().ToInt());
    EXPECT_EQ(Design().BaseIconIndex(), 1);
    Select(0);
    step();
    EXPECT_EQ(Design().Layer("_BaseIco")->ID().ToInt(), three->ID().ToInt());
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// The layer clipped with the base icon stays its partner while the base layer shows other icons, also
// beside a copy of its key above it: after a hand-over and in a state undone to, the base layer names
// it, the canvas draws the new icon's outline as the export does, and deleting the base icon's row ends
// its clip.
TEST_F(BaseIconSeams, TheLayerClippedWithTheBaseIconStaysItsPartnerBesideACopyOfItsKey) {
    auto left = LibraryIcon("Left", RectSvg(16, 16, 96, 224, "#000000"));
    auto right = LibraryIcon("Right", RectSvg(144, 16, 96, 224, "#000000"));
    HandOver({left});
    AddImageLayer("11", "Copy", "{}", true, RectSvg(0, 0, 32, 32, "#c02060"));
    auto back = AddImageLayer("11", "Back", "{}", true, RectSvg(0, 0, 256, 256, "#2060c0"));
    auto base = Design().Layer("_BaseIco");
    ASSERT_TRUE(base);
    // Linked as the clip with icon links them: by key and identity.
    base->ClipIBaseKey("11");
    base->ClipIBaseUid(back->LayerUid());
    back->ClipIOverlayKey("_BaseIco");
    back->ClipIOverlayUid(base->LayerUid());
    back->SettingsRefresh();
    view->SaveHistoryState();
    Select(1);
    view->Opacity->TxtOpacity().Text("50");
    ASSERT_EQ(Design().LayerAt(1)->Opacity(), 50);

    auto clippedByTheBase = [&] {
        auto b = Design().Layer("_BaseIco");
        return b ? Design().IndexOf(Design().LinkedLayer(b->ClipIBaseKey(), b->ClipIBaseUid()).get()) : -1;
    };
    HandOver({right});
    ASSERT_EQ(Design().Layer("_BaseIco")->ID().ToInt(), right->ID().ToInt());
    EXPECT_EQ(clippedByTheBase(), 2) << "after the hand-over";
    EXPECT_EQ(Differing(*Drawn(Design()), *Exported(0)), 0) << "after the hand-over";

    view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Undo"));
    ASSERT_EQ(Design().LayerAt(1)->Opacity(), 100);
    EXPECT_EQ(clippedByTheBase(), 2) << "in the state undone to";
    EXPECT_EQ(Differing(*Drawn(Design()), *Exported(0)), 0) << "in the state undone to";

    Select(0);
    view->DeleteSelectedLayer();
    ASSERT_FALSE(Design().HasLayer("_BaseIco"));
    EXPECT_EQ(Design().LayerAt(1)->ClipIOverlayKey(), "") << "the clip ends with its source";
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// An undo state stored before a hand-over shows the new base icon, and the layer clipped with it its
// outline, as the export draws it.
TEST_F(BaseIconSeams, AnUndoAfterAHandOverClipsWithTheOutlineOfTheIconHandedOver) {
    auto left = LibraryIcon("Left", RectSvg(16, 16, 96, 224, "#000000"));
    auto right = LibraryIcon("Right", RectSvg(144, 16, 96, 224, "#000000"));
    ClippedWithTheBaseIcon(left);
    ASSERT_TRUE(Design().Layer("_BaseIco"));
    view->SaveHistoryState();
    Select(1);
    view->Opacity->TxtOpacity().Text("50");
    HandOver({right});
    view->tbarCanvas2_Click(Item(*view->tbarCanvas2, "Undo"));
    ASSERT_EQ(Design().Layer("_BaseIco")->ID().ToInt(), right->ID().ToInt());
    ASSERT_EQ(Design().Layer("11")->Opacity(), 100);
    EXPECT_EQ(Differing(*Drawn(Design()), *Exported(0)), 0);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

} // namespace
