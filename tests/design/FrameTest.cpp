// The design view's frame in the main window: what construction makes, the widgets of each panel, the
// tool bars' items, the panel sizes and the layout at two zooms, and the tab switch.
#include <gtest/gtest.h>

#include <span>
#include <tuple>

#include "DesignTestSupport.h"
#include "app/cfMain.h"
#include "app/cfToolPopUp.h"
#include "app/modGlobals.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorThemes.h"
#include "data/cConfig.h"
#include "design/cModel.h"
#include "model/modPixelOps.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "design/DesignToolBars.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "design/cwPreview.h"
#include "design/cwRuler.h"
#include "filters/cwColorSettings.h"
#include "model/LayerCodes.h"
#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/FormView.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwTree.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwSlider.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace designtest;

namespace {

// The text keys of the view's tool tips; each gets the tool tip "tip " + key.
const char* const kTipKeys[] = {
    "Sort",        "AddIcon",      "AddFavorit",   "ReplaceIcon", "DeleteDesignElement", "RemoveAllIcons",
    "RemoveIcon",  "MoveIconDown", "MoveIconUp",   "Config",      "OverlaySelection",    "SaveAsTemplate",
    "LoadTemplate", "Text",        "Shapes",       "Effects",     "ClipWithForm",        "ClipWithIcon",
    "FillOptions", "OutLine",      "Rotation",     "Undo",        "Redo",                "CanvasColor",
    "ShowPreview", "Ruler",        "Overlays",     "Offset",      "IconDirection",
};

using Rect = std::tuple<double, double, double, double>;
// Packs a widget's place into one tuple, in the order left, top, width, height, so that a single
// EXPECT_EQ covers all four. The doubles are compared exactly, with no tolerance, which works for
// expected values such as 187.5 that a double holds without rounding.
Rect RectOf(const WidgetCore& w) { return {w.Left(), w.Top(), w.Width(), w.Height()}; }

// Tests use the fixture in two ways. Some construct their own cvIconDesignView and never touch the
// members below; the others call Show() first, which brings up the main window and has the
// registered factory fill in `view`.
class DesignViewTest : public EnvFixture {
protected:
    // Not an owner: the factory in SetUp hands the shared pointer to its caller and keeps only
    // this address. It is null until the factory has run.
    cvIconDesignView* view = nullptr;
    cfMain* main = nullptr;

    // The order matters. The base set-up comes first because the connections and env.app are used
    // here, the texts must be in the table before they are loaded, and the configuration must be
    // set before a test constructs a view.
    void SetUp() override {
        EnvFixture::SetUp();
        for (const char* key : kTipKeys)
            ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, ?)",
                                       {Variant(std::string(key)), Variant(std::string(key)),
                                        Variant("tip " + std::string(key))});
        // Has to follow the inserts, otherwise the tool tips expected as "tip " plus key would not
        // be among the loaded texts.
        env.LoadTexts();
        GConfig()->UserZoom(1.0);
        // The construction test expects this 7 back from History().Max(), which shows that the
        // view takes its limit from the configuration.
        GConfig()->HistoryMax(7);
        // Replaces the way the application gets its design view, so that the test can reach the
        // very object the main window works with. It must be registered before Show() calls
        // fMain().
        env.app->Views().RegisterDesignView([this](cDesign& design, AppContext& app) {
            auto v = std::make_shared<cvIconDesignView>(design, app);
            view = v.get();
            return v;
        });
    }
    // Has to be called before `view`, `main` or Panel() is used. It returns void because
    // ASSERT_TRUE, which leaves the function on failure, needs that.
    void Show() {
        main = &fMain();
        main->Form->Show(0);
        headless::Pump();
        ASSERT_TRUE(view);
    }
    // Goes through `main`, so it is valid only after Show().
    LayoutPanel& Panel(const char* name) { return *main->View->View("IconDesignView")->Panels(name); }
    // Resizes the window at a zoom and lays the view out again, as every later resize finds it.
    void Resize(double zoom, int width, int height) {
        // The zoom is set first so that both the window's own resize and the explicit HandleResize
        // at the end calculate with it.
        GConfig()->UserZoom(zoom);
        headless::Resize(*main->Form, width, height);
        headless::Pump();
        view->HandleResize(width, height);
    }
    // Appends, so the first layer added is row 0 and the next one row 1. It changes the design
    // only; a test that needs the rows in the list widget sets vlstLayers->ListCount itself.
    void Add(const std::string& key, std::shared_ptr<cSVGItem> layer) { Design().AddLayer(std::move(layer), key); }
};

// The view is constructed without a window and without WidgetInit, so whatever exists here is the
// constructor's own work. The pointers expected to be null further down mark the other half of the
// contract: code that runs before WidgetInit or before the matching command must not dereference
// them.
TEST_F(DesignViewTest, ConstructionMakesTheLongLivedWidgetsAndLeavesThePanelOnesForLater) {
    cvIconDesignView v(Design(), *env.app);
    // The list type is spelled out because the pointers belong to different classes, and a plain
    // braced list could not deduce a common type from them.
    for (WidgetOwner* w : std::initializer_list<WidgetOwner*>{
             v.treeOverlays.get(), v.vlstOverlays.get(), v.tbarOverlays.get(), v.tbarTree.get(), v.vlstLayers.get(),
             v.tbarLayers.get(), v.tbarCanvas.get(), v.sldZoom.get(), v.tbarCanvas2.get(), v.tbarCanvasV.get(),
             v.Canvas.get(), v.Preview.get(), v.PosQuad.get(), v.DropDistance.get(), v.lblDistance.get(),
             v.Opacity1.get(), v.ColorThemes.get(), v.ColorSettings.get(), v.ColorAdjust.get(), v.Opacity.get(),
             v.FillOptions.get(), v.tbarCanvasVCont.get()})
        EXPECT_NE(w, nullptr);
    EXPECT_EQ(v.treeOverlays->TypeName(), "cwTree");
    EXPECT_EQ(v.lblDistance->TypeName(), "cwLabel");
    EXPECT_TRUE(v.PopUp && v.TreeModel && v.OverlaysCache && v.LayersCache);
    EXPECT_EQ(v.OverlaysCache->Count(), 0);
    // ASSERT rather than EXPECT, since the next lines dereference the timer. It has its interval
    // from the start but is not running.
    ASSERT_TRUE(v.tmrCanvasLock);
    EXPECT_EQ(v.tmrCanvasLock->Interval(), 30);
    EXPECT_FALSE(v.tmrCanvasLock->Enabled());
    ASSERT_TRUE(v.MenuEffects);
    EXPECT_EQ(v.MenuEffects->Key(), "MenuEffects");
    EXPECT_EQ(v.MenuEffects->Caption(), "MenuEffects");
    ASSERT_EQ(v.MenuEffects->SubItemCount(), 5);
    EXPECT_EQ(v.MenuEffects->SubItem(1)->Key(), "ShadowLong");
    EXPECT_EQ(v.History().Max(), 7);
    EXPECT_FALSE(v.History().UndoEnabled());
    EXPECT_EQ(v.OverlayMouseDownIndex(), -1);
    EXPECT_FALSE(v.HistoryPending());
    EXPECT_FALSE(v.SuspendHistory());
    EXPECT_FALSE(v.IsUpdating);
    EXPECT_FALSE(v.IsDragging);
    EXPECT_FALSE(v.MenuPopUpOpen);
    EXPECT_TRUE(v.TemplateName.empty() && v.TemplateDescription.empty());
    // Made with their panels or on demand.
    EXPECT_FALSE(v.btnPipette || v.ClipForm || v.btnTest || v.tbarCanvasCont || v.tbarCanvas2Cont);
    EXPECT_FALSE(v.RightCont || v.PosQuadCont || v.MenuPopUp || v.MenuSettings || v.tmrDecouple);
    EXPECT_FALSE(v.SaveTemplate || v.LoadTemplate || v.CanvasColor || v.CurDragItem || v.CopiedColorLayer);
    EXPECT_FALSE(v.ShadowLong || v.WallShadow || v.Reflect || v.Glow || v.ConfigBlur || v.Line || v.Rotation ||
                 v.ClipSelect || v.ClipWithIcon || v.SVGProps || v.SVGShapes || v.PipetteColorItem);
}

// The widgets of one panel: key, class, place, size and visibility, in the order of the panel's children.
struct Child {
    std::string key, type;
    Rect rect;
    bool visible;
};
// Copies the values out of the widgets in the order of Items(). The class name comes from the
// owning object, the rest from its WidgetCore.
std::vector<Child> ChildrenOf(ChildWidgets& children) {
    std::vector<Child> out;
    for (auto& w : children.Items())
        out.push_back({w->Widget().Key(), w->TypeName(), RectOf(w->Widget()), w->Widget().Visible()});
    return out;
}
// Compares direct children only, and their order counts. The size check must be an ASSERT because
// the loop indexes `expected` with positions from `actual`. The fields are compared one by one so
// that a failure names the panel, the widget and the differing property.
void ExpectChildren(ChildWidgets& children, const std::vector<Child>& expected, const char* where) {
    const auto actual = ChildrenOf(children);
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].key, expected[i].key) << where << " " << i;
        EXPECT_EQ(actual[i].type, expected[i].type) << where << " " << expected[i].key;
        EXPECT_EQ(actual[i].rect, expected[i].rect) << where << " " << expected[i].key;
        EXPECT_EQ(actual[i].visible, expected[i].visible) << where << " " << expected[i].key;
    }
}

// One view gets its panels one after another, as WidgetInit chooses the widgets by the panel's
// name. The rectangles are those given at creation, before any HandleResize: the tree starts at
// {15, 10, 195, 300} here and is at {3, 7, 186, 300} once the layout has run.
TEST_F(DesignViewTest, WidgetInitBuildsExactlyTheListedWidgetsOfEachPanel) {
    // The set-up values return in the checks below: no mini preview gives a hidden Preview and
    // DrawPreview false, 255 is the canvas colour, the one layer gives one row in vlstLayers and
    // the two overlay entries give two rows in vlstOverlays.
    GConfig()->ShowMiniPreview(false);
    GConfig()->CanvasColor(255);
    Add("one", Layer(RectSvg(0, 0, 10, 10, "#000000")));
    env.app->OverlayList->Add(Variant(1), "a");
    env.app->OverlayList->Add(Variant(2), "b");
    cvIconDesignView v(Design(), *env.app);
    auto def = ViewDefinition::Create("IconDesignView");
    // Makes a panel of the given name, lets the view fill it and returns it, so that the caller
    // can read the children.
    auto build = [&](const char* name) {
        auto panel = def->AddPanel(name, "0", "0", "500", "700");
        v.WidgetInit(*panel);
        return panel;
    };
    // For these names WidgetInit must add nothing, and that includes pnlOther, a name without any
    // widgets of its own in the other checks.
    for (const char* name : {"pnlMenuBar", "pnlTabBar", "pnlLeft00", "pnlLeft01", "pnlStatusBar", "pnlOther"})
        EXPECT_EQ(build(name)->Widgets().Count(), 0) << name;

    auto left = build("pnlLeft");
    ExpectChildren(left->Widgets(),
                   {{"treeOverlays", "cwTree", {15, 10, 195, 300}, true},
                    {"vlstOverlays", "cwVListNew", {15, 305, 195, 400}, true}},
                   "pnlLeft");
    EXPECT_EQ(v.vlstOverlays->RowHeight(), 60);
    EXPECT_EQ(v.vlstOverlays->HeaderHeight(), 36);
    EXPECT_EQ(v.vlstOverlays->ListCount(), 2);
    // Filling the list does not select anything: there are two rows, yet the index stays at -1.
    EXPECT_EQ(v.vlstOverlays->ListIndex(), -1);
    EXPECT_EQ(v.vlstOverlays->Widget().ToolTip(), "tip Overlays");
    EXPECT_EQ(v.vlstOverlays->Widget().ToolTipDelay(), 1000);
    EXPECT_EQ(v.vlstOverlays->Widget().ToolTipDuration(), 2000);
    EXPECT_EQ(v.vlstOverlays->Widget().BackColor(), -1);
    EXPECT_EQ(v.treeOverlays->Widget().BackColor(), -1);
    // The tool bar is a child of the list, as wide as the list (195), and its height of 30 fits
    // into the header of 36.
    EXPECT_EQ(RectOf(v.vlstOverlays->Widgets().Widget("tbarOverlays")), Rect(0, 0, 195, 30));
    EXPECT_FALSE(v.tbarOverlays->AllowGripperDrawing);

    auto layers = build("pnlLeft2");
    ExpectChildren(layers->Widgets(), {{"vlstLayers", "cwVListNew", {10, 10, 150, 320}, true}}, "pnlLeft2");
    EXPECT_EQ(v.vlstLayers->RowHeight(), 70);
    EXPECT_EQ(v.vlstLayers->HeaderHeight(), 36);
    EXPECT_EQ(v.vlstLayers->ListCount(), 1);
    EXPECT_EQ(v.vlstLayers->ListIndex(), -1);
    EXPECT_EQ(v.vlstLayers->Widget().ToolTipDelay(), 2000);
    EXPECT_EQ(v.vlstLayers->Widget().ToolTipDuration(), 1500);
    EXPECT_EQ(v.vlstLayers->Widget().FocusColor(), v.vlstLayers->Widget().BorderColor());
    EXPECT_EQ(RectOf(v.vlstLayers->Widgets().Widget("tbarLayers")), Rect(0, 0, 150, 30));

    auto mainPanel = build("pnlMain");
    // The three bars are not direct children of the panel; each sits in a label that serves as its
    // container, which is what the nested checks below go through.
    ExpectChildren(mainPanel->Widgets(),
                   {{"tbarCanvasCont", "cwLabel", {0, 0, 30, 30}, true},
                    {"tbarCanvas2Cont", "cwLabel", {0, 0, 30, 32}, true},
                    {"tbarCanvasVCont", "cwLabel", {0, 0, 32, 30}, true},
                    {"Canvas", "cwCanvas", {5, 5, 515, 515}, true},
                    {"Preview", "cwPreview", {5, 520, 515, 64}, false},
                    {"btnTest", "cwButton", {80, 79, 120, 30}, false}},
                   "pnlMain");
    ExpectChildren(v.tbarCanvasCont->Widgets(), {{"tbarCanvas", "cwToolBar", {0, 0, 30, 30}, true}}, "zoom row");
    // Item() counts from one, so the only child is Item(1).
    ASSERT_EQ(v.tbarCanvas->Widgets().Count(), 1);
    EXPECT_EQ(v.tbarCanvas->Widgets().Item(1)->Widget().Key(), "sldZoom");
    EXPECT_EQ(v.sldZoom->Unit(), "%");
    EXPECT_EQ(std::tuple(v.sldZoom->Min(), v.sldZoom->Max(), v.sldZoom->Value()), std::tuple(5, 100, 100));
    ExpectChildren(v.tbarCanvas2Cont->Widgets(), {{"tbarCanvas2", "cwToolBar", {0, 0, 30, 32}, true}}, "commands");
    ExpectChildren(v.tbarCanvasVCont->Widgets(), {{"tbarCanvasV", "cwToolBar", {0, 0, 32, 30}, true}}, "options");
    EXPECT_TRUE(v.tbarCanvasV->Vertical());
    // The ten command items come first, which makes the pipette number eleven. It is a button and
    // not a tool bar item, so it has no row in kCommandRows.
    auto& pipette = *v.tbarCanvas2->Widgets().Item(11);
    EXPECT_EQ(pipette.Widget().Key(), "btnPipette");
    EXPECT_EQ(RectOf(pipette.Widget()), Rect(300, 7, 16, 16));
    EXPECT_EQ(v.btnPipette->ImageKey(), "Pipette");
    EXPECT_EQ(v.btnPipette->ImageSize(), 16);
    EXPECT_EQ(v.btnPipette->ImageKeyRenderBehaviour(), 3);
    // The rulers leave 40 free at both ends of the canvas: 515 - 2 * 40 = 435.
    ExpectChildren(v.Canvas->Widgets(),
                   {{"hRuler", "cwRuler", {40, 10, 435, 24}, true},
                    {"vRuler", "cwRuler", {10, 40, 24, 435}, true},
                    {"ClipForm", "cwClipForm", {256, 256, 400, 400}, false}},
                   "Canvas");
    EXPECT_TRUE(v.ClipForm->Widget().DragMovable());
    EXPECT_EQ(v.Canvas->Color(), 255);
    EXPECT_TRUE(v.Canvas->ShowRuler());
    EXPECT_FALSE(v.Canvas->DrawPreview);
    EXPECT_EQ(v.Canvas->Widget().MousePointer(), 32649);
    EXPECT_EQ(v.btnTest->Caption(), "Test");

    auto right = build("pnlRight");
    ExpectChildren(right->Widgets(), {{"RightCont", "cwLabel", {0, 0, 240, 170}, true}}, "pnlRight");
    // RightCont is no widget of its own but points at the WidgetCore inside RightContLabel. That
    // is why it is passed to RectOf directly, while the other containers need Widget().
    EXPECT_EQ(v.RightCont.get(), &v.RightContLabel->Widget());
    EXPECT_EQ(v.RightCont->BackColor(), -1);
    // The four lower widgets all start at top 140 and overlap until HandleResize stacks them. The
    // order here is that of creation, with ColorThemes before ColorSettings; the stack puts them
    // the other way round.
    ExpectChildren(v.RightCont->Widgets(),
                   {{"PosQuadCont", "cwLabel", {5, 5, 100, 100}, true},
                    {"PosQuad", "cwPosQuad", {85, 15, 70, 70}, true},
                    {"DropDistance", "cwDropDownList", {80, 85, 60, 24}, true},
                    {"Opacity1", "cwOpacity1", {5, 140, 220, 60}, true},
                    {"ColorThemes", "cwColorThemes", {5, 140, 220, 160}, true},
                    {"ColorSettings", "cwColorSettings", {5, 140, 220, 145}, true},
                    {"ColorAdjust", "cwColorAdjust", {5, 140, 200, 22}, true}},
                   "RightCont");
    EXPECT_EQ(v.PosQuad->CurPos(), 0);
    EXPECT_FALSE(v.DropDistance->Widget().Enabled());
    EXPECT_EQ(v.DropDistance->Widget().ToolTip(), "tip Offset");
    EXPECT_EQ(v.DropDistance->Widget().ToolTipDelay(), 1000);
    EXPECT_EQ(v.DropDistance->Widget().ToolTipDuration(), 2000);
}

// The tool bars' items as the view creates them, row by row as the design lays them down.
struct ItemRow {
    const char* key;
    const char* image;
    // Without the "tip " prefix, which ExpectItems adds. It can differ from the item's key, as
    // with Plus and AddIcon.
    const char* tip;
    // `arrow` stands for ArrowType 1, otherwise 0. `enabled` holds for a newly made item only.
    bool arrow, enabled, checkable;
};
const ItemRow kElementRows[] = {
    {"Sort", "Sort", "Sort", false, true, false},
    {"Plus", "Plus", "AddIcon", false, true, false},
    {"Favorit", "Favorit", "AddFavorit", false, true, false},
    {"Replace", "Replace", "ReplaceIcon", false, false, false},
    {"Delete", "Trash", "DeleteDesignElement", false, false, false},
};
const ItemRow kLayerRows[] = {
    {"DeleteAll", "Trash", "RemoveAllIcons", false, true, false},
    {"Minus", "Minus", "RemoveIcon", false, true, false},
    {"ArrowDown", "ArrowDown", "MoveIconDown", false, true, false},
    {"ArrowUp", "ArrowUp", "MoveIconUp", false, true, false},
    {"Config", "Gear", "Config", true, true, false},
    {"Overlay", "Picture_Add", "OverlaySelection", false, true, false},
    {"Save", "Save", "SaveAsTemplate", false, true, false},
    {"Open", "Folder_Open", "LoadTemplate", false, true, false},
};
const ItemRow kCommandRows[] = {
    {"Text", "Text", "Text", false, true, false},
    {"Shapes", "Shapes", "Shapes", false, true, false},
    {"Effects", "Shadow_Long", "Effects", true, false, false},
    {"ClipWithForm", "Cut", "ClipWithForm", false, false, true},
    {"ClipWithIcon", "Cut_Form", "ClipWithIcon", false, false, false},
    {"FillOptions", "Color_Fill", "FillOptions", false, true, false},
    {"Line", "Line", "OutLine", false, true, true},
    {"Rotation", "Rotate", "Rotation", false, false, false},
    {"Undo", "Undo", "Undo", false, false, false},
    {"Redo", "Redo", "Redo", false, false, false},
};
const ItemRow kOptionRows[] = {
    {"CanvasBG", "Chess_Board", "CanvasColor", false, true, false},
    {"Preview", "Eye", "ShowPreview", false, true, true},
    {"Ruler", "Ruler", "Ruler", false, true, true},
};

// Items of a bar, compared with the rows; `states` includes the enabled state.
void ExpectItems(cwToolBar& bar, std::span<const ItemRow> rows, bool states, const char* where) {
    // At least, not exactly, as many: tbarCanvas2 holds the pipette after its ten items. The
    // callers check the exact counts.
    ASSERT_GE(bar.Widgets().Count(), int(rows.size())) << where;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows count from zero and Item() from one, so row 0 is compared with Item(1). The cast
        // gives null for a widget of another class, and the ASSERT below stops there.
        auto item = std::dynamic_pointer_cast<cwToolBarItem>(bar.Widgets().Item(int(i) + 1));
        ASSERT_TRUE(item) << where << " " << i;
        const ItemRow& r = rows[i];
        const WidgetCore& w = item->Widget();
        EXPECT_EQ(w.Key(), r.key) << where << " " << i;
        EXPECT_EQ(w.ImageKey(), r.image) << r.key;
        EXPECT_EQ(w.ToolTip(), std::string("tip ") + r.tip) << r.key;
        // The Texts rows also carry a text equal to the key, so an empty caption shows that only
        // the tool tip is taken over.
        EXPECT_EQ(item->Caption, "") << r.key;
        EXPECT_EQ(item->ArrowType, r.arrow ? 1 : 0) << r.key;
        EXPECT_EQ(item->IsCheckable, r.checkable) << r.key;
        if (states) {
            EXPECT_EQ(w.Enabled(), r.enabled) << r.key;
        }
    }
}

// Checks the tables twice: first on bare bars, where the count and the enabled states must match
// exactly, then in the running view, where something else may have been added to a bar or switched
// an item since.
TEST_F(DesignViewTest, TheToolBarsItemsMatchTheirTablesItemByItem) {
    // As created.
    struct Bar {
        std::span<const DesignToolItem> items;
        std::span<const ItemRow> rows;
        const char* name;
    };
    for (const Bar& b : {Bar{DesignToolBars::Elements, kElementRows, "tbarOverlays"},
                         Bar{DesignToolBars::Layers, kLayerRows, "tbarLayers"},
                         Bar{DesignToolBars::Commands, kCommandRows, "tbarCanvas2"},
                         Bar{DesignToolBars::ViewOptions, kOptionRows, "tbarCanvasV"}}) {
        // A new bar for each table, so that the exact count is not disturbed by items of the one
        // before.
        cwToolBar bar;
        DesignToolBars::AddItems(bar, b.items);
        EXPECT_EQ(bar.Widgets().Count(), int(b.rows.size())) << b.name;
        ExpectItems(bar, b.rows, true, b.name);
    }
    // In the shown view (their enabled states follow the rules from then on).
    Show();
    ExpectItems(*view->tbarOverlays, kElementRows, false, "tbarOverlays");
    ExpectItems(*view->tbarLayers, kLayerRows, false, "tbarLayers");
    ExpectItems(*view->tbarCanvas2, kCommandRows, false, "tbarCanvas2");
    ExpectItems(*view->tbarCanvasV, kOptionRows, false, "tbarCanvasV");
    EXPECT_EQ(view->tbarOverlays->Widgets().Count(), 5);
    EXPECT_EQ(view->tbarLayers->Widgets().Count(), 8);
    EXPECT_EQ(view->tbarCanvas2->Widgets().Count(), 11) << "ten items and the pipette";
    EXPECT_EQ(view->tbarCanvasV->Widgets().Count(), 3);
}

// The third case sets the two options differently, so a mix-up of the settings would show. Each
// case gets a new view, because the settings are put in place before the view and its panel are
// made.
TEST_F(DesignViewTest, ThePreviewAndRulerItemsFollowTheirSettings) {
    struct Case {
        bool preview, ruler;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}, Case{true, false}}) {
        GConfig()->ShowMiniPreview(c.preview);
        GConfig()->ShowRuler(c.ruler);
        cvIconDesignView v(Design(), *env.app);
        auto panel = ViewDefinition::Create("IconDesignView")->AddPanel("pnlMain", "0", "0", "800", "800");
        v.WidgetInit(*panel);
        auto item = [&](const char* key) {
            return std::dynamic_pointer_cast<cwToolBarItem>(v.tbarCanvasV->Widgets().Item(key));
        };
        EXPECT_EQ(item("Preview")->Checked(), c.preview);
        EXPECT_EQ(item("Ruler")->Checked(), c.ruler);
        EXPECT_EQ(v.Canvas->DrawPreview, c.preview);
        EXPECT_EQ(v.Preview->Widget().Visible(), c.preview);
        EXPECT_EQ(v.Canvas->ShowRuler(), c.ruler);
        EXPECT_EQ(v.Canvas->hRuler->Widget().Visible(), c.ruler);
    }
}

// All cases run on the same window one after another, so each layout also has to replace the
// previous one completely. Panel sizes are expected in pixels and therefore carry the factor z;
// widget rectangles are in units and do not. At zoom 1.25 pnlLeft is 237.5 wide, while the tree in
// it stays at 186.
TEST_F(DesignViewTest, HandleResizeSizesThePanelsAndSquaresTheCanvasUnder600Units) {
    Show();
    struct Case {
        double zoom;
        int width, height;
        // Both in units. The left edge is half of the free width plus 25. For 1920 x 1080 at 1.25
        // the window is 1536 x 864 units and the panel 861 x 800, so the side is min(809, 565) =
        // 565 and the left edge (861 - 565) / 2 + 25 = 173.
        double side, canvasLeft;
        const char* what;
    };
    // The main panel's inner size is the window's less 675 units across and 64 down; the canvas side
    // is the smaller of (width - 52) and (height - 235), at most 600.
    const Case cases[] = {
        {1.0, 1600, 1000, 600, 187.5, "large window: the cap"},
        {1.0, 1600, 720, 421, 277, "wide and low: the height decides"},
        {1.0, 1024, 1000, 297, 51, "narrow: the width decides"},
        {1.25, 1920, 1080, 565, 173, "zoom 1.25"},
    };
    for (const Case& c : cases) {
        Resize(c.zoom, c.width, c.height);
        const double z = c.zoom;
        EXPECT_DOUBLE_EQ(Panel("pnlLeft00").dx(), 10 * z) << c.what;
        EXPECT_DOUBLE_EQ(Panel("pnlLeft").dx(), 190 * z) << c.what;
        EXPECT_DOUBLE_EQ(Panel("pnlLeft01").dx(), 10 * z) << c.what;
        EXPECT_DOUBLE_EQ(Panel("pnlLeft2").dx(), 240 * z) << c.what;
        // The 675 units taken from the main panel's width are the columns together: 10 + 190 + 10
        // + 240 + 225.
        EXPECT_DOUBLE_EQ(Panel("pnlRight").dx(), -225 * z) << c.what;
        EXPECT_DOUBLE_EQ(Panel("pnlRight").Y(), 48 * z) << c.what;
        EXPECT_DOUBLE_EQ(Panel("pnlTabBar").Y(), 48 * z) << c.what;
        EXPECT_DOUBLE_EQ(Panel("pnlTabBar").dy(), 32 * z) << c.what;
        EXPECT_DOUBLE_EQ(Panel("pnlMain").Y(), 48 * z) << c.what;
        EXPECT_DOUBLE_EQ(Panel("pnlStatusBar").dy(), -16 * z) << c.what;
        // Half a pixel of tolerance, since the result can fall between whole pixels: 1920 - 675 *
        // 1.25 = 1076.25.
        EXPECT_NEAR(Panel("pnlMain").Width(), c.width - 675 * z, 0.5) << c.what;

        const double S = c.side, X = c.canvasLeft;
        // Everything around the canvas hangs on X and S. The command row ends at 72, the zoom row
        // runs from 100 to 130, the canvas starts at 140 and the preview follows directly below it
        // with a height of 95. The 140 above and the 95 below make up the 235 subtracted from the
        // height.
        EXPECT_EQ(RectOf(view->Canvas->Widget()), Rect(X, 140, S, S)) << c.what;
        EXPECT_EQ(RectOf(view->tbarCanvasCont->Widget()), Rect(X, 100, S, 30)) << c.what;
        EXPECT_EQ(RectOf(view->tbarCanvas2Cont->Widget()), Rect(X, 40, S, 32)) << c.what;
        EXPECT_EQ(RectOf(view->tbarCanvasVCont->Widget()), Rect(X - 40, 140, 32, S)) << c.what;
        EXPECT_EQ(RectOf(view->Preview->Widget()), Rect(X, 140 + S, S, 95)) << c.what;
        EXPECT_EQ(view->sldZoom->Widget().Left(), 0) << c.what;
        EXPECT_EQ(view->sldZoom->Widget().Top(), 5) << c.what;
        EXPECT_EQ(view->sldZoom->Widget().Width(), S) << c.what;
        EXPECT_GT(view->sldZoom->Widget().Height(), 0) << c.what;

        // The left column, the layer list and the side panel (heights in units below the tab bar).
        const double leftHeight = c.height / z - 96;
        EXPECT_EQ(RectOf(view->treeOverlays->Widget()), Rect(3, 7, 186, 300)) << c.what;
        EXPECT_EQ(RectOf(view->vlstOverlays->Widget()), Rect(3, 315, 186, leftHeight - 315)) << c.what;
        EXPECT_EQ(RectOf(view->vlstLayers->Widget()), Rect(3, 7, 236, leftHeight - 7)) << c.what;
        // Only 48 + 16 are taken off here, because pnlRight starts at 48 like the tab bar and not
        // below it.
        const double rightHeight = c.height / z - 64;
        EXPECT_EQ(RectOf(*view->RightCont), Rect(0, 0, 220, rightHeight)) << c.what;
        EXPECT_EQ(RectOf(view->PosQuadCont->Widget()), Rect(10, 10, 200, 110)) << c.what;
        // PosQuadCont ends at 10 + 110 = 120, and a gap of 5 follows. Each widget then moves the
        // expected top on by its actual height plus 5, so the test fixes the order and the gaps
        // but not the heights.
        double top = 125;
        for (WidgetOwner* w : std::initializer_list<WidgetOwner*>{view->Opacity1.get(), view->ColorSettings.get(),
                                                                  view->ColorThemes.get(), view->ColorAdjust.get()}) {
            EXPECT_EQ(w->Widget().Left(), 10) << w->TypeName();
            EXPECT_EQ(w->Widget().Top(), top) << w->TypeName() << " " << c.what;
            EXPECT_EQ(w->Widget().Width(), 200) << w->TypeName();
            EXPECT_GT(w->Widget().Height(), 0) << w->TypeName();
            top += w->Widget().Height() + 5;
        }
        // Centred in PosQuadCont: 75 + 35 and 10 + 100 both give 110.
        EXPECT_EQ(RectOf(view->PosQuad->Widget()), Rect(75, 15, 70, 70)) << c.what;
    }
}

TEST_F(DesignViewTest, SwitchingToAnEmptyDesignSelectsNothing) {
    Show();
    // This flag and the resolution of 0 are set to values that the switch has to change, so that
    // the later checks cannot pass merely because nothing happened.
    env.app->ExportViewActive = true;
    Design().OutlineResolution(0);
    // Leaves the design view first, so that the next call is a real change of tab.
    View(ExportView).SwitchToView();
    view->SwitchToView();
    EXPECT_EQ(main->View->CurrentView()->Name(), "IconDesignView");
    EXPECT_FALSE(env.app->ExportViewActive);
    EXPECT_EQ(Design().OutlineResolution(), 1024);
    EXPECT_EQ(view->vlstLayers->ListIndex(), -1);
    EXPECT_FALSE(Design().CurrentLayer());
}

// Covers two rules of SwitchToView: with layers but no selected row it selects row 0, and with
// HistoryPending set it stores the snapshot and clears the flag. The second half shows that an
// existing selection takes precedence over the first rule.
TEST_F(DesignViewTest, SwitchingWithLayersAndNoSelectionSelectsTheTopLayerAndStoresAPendingSnapshot) {
    Show();
    Add("top", Layer(RectSvg(0, 0, 100, 100, "#ff0000")));
    Add("below", Layer(RectSvg(0, 0, 200, 200, "#00ff00")));
    // Add() does not touch the list widget, so the row count is brought in line with the design by
    // hand.
    view->vlstLayers->ListCount(2);
    view->HistoryPending(true);
    view->SwitchToView();
    EXPECT_EQ(view->vlstLayers->ListIndex(), 0);
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(0));
    EXPECT_FALSE(view->HistoryPending());
    EXPECT_TRUE(view->History().UndoEnabled()) << "the pending snapshot was stored";
    EXPECT_TRUE(Design().DesignChanged());

    // A selected row stays selected.
    view->vlstLayers->ListIndex(1);
    view->SwitchToView();
    EXPECT_EQ(view->vlstLayers->ListIndex(), 1);
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(1));
}

// What the switch does depends on the view it comes from. The same design is entered twice, first
// from the export view and then from the selection view, and only the second time may the base
// icon be selected and the glow be redrawn.
TEST_F(DesignViewTest, ComingFromTheSelectionViewSelectsAndRebuildsTheBaseIcon) {
    Show();
    auto glowOf = [&] {
        auto glow = Layer(RectSvg(0, 0, 1, 1, "#ffffff"), "Glow", true,
                          R"({"EffType":5,"EffSymbolKey":"_BaseIco","EffBlur":3,"EffLineWidth":3})");
        // Emptied on purpose: bytes found here later can only come from a redraw.
        glow->SvgBytes(Bytes{});
        return glow;
    };
    Add("glow", glowOf());
    // Placed in row 1, so that selecting the base icon cannot be confused with the usual choice of
    // row 0.
    Add("_BaseIco", Layer(RectSvg(60, 60, 136, 136, "#0000ff"), "Base"));
    view->vlstLayers->ListCount(2);

    // After the export view the base icon and its effect layer stay as they are.
    View(ExportView).SwitchToView();
    view->SwitchToView();
    EXPECT_EQ(view->vlstLayers->ListIndex(), 0);
    EXPECT_TRUE(Design().Layer("glow")->SvgBytes().empty());

    // After the selection view: its row is selected and the glow is drawn anew from it.
    View(SelectView).SwitchToView();
    view->SwitchToView();
    // Row 0 was still selected from the previous step, so here the base icon replaces an existing
    // selection, unlike in an ordinary switch.
    EXPECT_EQ(view->vlstLayers->ListIndex(), 1);
    EXPECT_EQ(Design().CurrentLayer(), Design().Layer("_BaseIco"));
    EXPECT_FALSE(Design().Layer("glow")->SvgBytes().empty());
}

TEST_F(DesignViewTest, TheHiddenTestButtonDoesNothing) {
    Show();
    EXPECT_FALSE(view->btnTest->Widget().Visible());
    const int layers = Design().LayerCount();
    // The handler is called directly, as the button is hidden; the layer count before and after
    // shows that it adds and removes nothing.
    view->btnTest_Click();
    EXPECT_EQ(Design().LayerCount(), layers);
}

} // namespace
