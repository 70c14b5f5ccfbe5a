// The design view's handlers of its side panel, its popups, the editors' change events and its menus:
// which store a snapshot and what they redraw, the colour filters for one layer or all, theme colours,
// distance, anchor and zoom, the menu entries and the brief redraw lock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DesignViewHost.h"
#include "app/cfToolPopUp.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorThemes.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity1.h"
#include "filters/cwColorSettings.h"
#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwMenu.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwSlider.h"

using namespace pv;
using namespace designtest;

namespace {

// Fixture for tests that call the view's handlers directly or through its widgets. It adds to the
// host one library image and two paint counters, which tell a canvas redraw from a redraw of the
// layer list.
class ToolEvents : public DesignViewHost {
  protected:
    void SetUp() override {
        // The base set-up runs first because the lines below use its database connection, the view
        // and the layer list.
        DesignViewHost::SetUp();
        // The layers' library image (ID 1), from which a recoloured layer takes its drawing again.
        const std::string svg = RectSvg(32, 32, 192, 192, "#3060c0");
        // The drawing is bound as a byte parameter, so its quotes never meet the quotes of the SQL
        // text.
        Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (1, 'a', ?, 1, 1)",
                          {Variant(Bytes(svg.begin(), svg.end()))});
        // Both counters hang on paint events, so they rise when something is really drawn and not
        // when a handler merely asks for it.
        conns_.emplace_back(view->Canvas->Refresh.Connect([this] { ++canvasPaints; }));
        conns_.emplace_back(List().OwnerDrawItem.Connect(
            [this](int, DrawingContext&, double, double, double) { ++rowPaints; }));
    }
    // Paints what is pending (after the redraw lock of a selection), then counts the paints from here on.
    void StartCounting() {
        // 40 ms is longer than the 30 ms redraw lock that a selection starts. The clock has to
        // move before the capture, otherwise the held-back canvas paint would come later and be
        // counted for the handler under test.
        headless::AdvanceClock(40);
        headless::Capture(Form());
        canvasPaints = rowPaints = 0;
    }
    // The picture is discarded; capturing the form is just the way to make pending paints happen,
    // so a test calls this before it reads the counters.
    void Paint() { headless::Capture(Form()); }
    static cColorItem Colour(int32_t rgb) {
        cColorItem c;
        c.Color(rgb);
        return c;
    }
    // The distance list's row with that text.
    void PickDistance(int steps) { view->DropDistance->ListIndex(pv::cvIconDesignView::DistanceSteps - steps); }

    // Numbers of paint events since StartCounting, with rowPaints counting single rows. Tests
    // compare them with zero and not with an exact number.
    int canvasPaints = 0, rowPaints = 0;

  private:
    // Holds the connections for the fixture's life; their lambdas capture the fixture and write
    // its counters.
    std::vector<ScopedConnection> conns_;
};

// ---------------------------------------------------------------- snapshots and redraws

TEST_F(ToolEvents, EachHandlerStoresASnapshotOnlyForACompletedChangeAndRedrawsWhatChanged) {
    // One handler call and its expected effect. snapshots is the exact growth of the stored
    // states, 0 or 1 in this table.
    struct Case {
        const char* handler;
        std::function<void(cvIconDesignView&)> raise;
        int snapshots;
        bool canvas, list; // a handler that changed the layer redraws its row with the canvas
    };
    // Made outside the table because the handler takes a shared pointer; the lambda keeps its own
    // reference to it.
    auto colour = std::make_shared<cColorItem>(Colour(0x2040F0));
    // The cases run in this order on one design, so each starts from what the earlier ones left. A
    // new case must not change the angle or the zoom of layer 0 after their own cases, because
    // both are checked after the loop.
    const std::vector<Case> cases = {
        {"ClipForm_Changed", [](auto& v) { v.ClipForm_Changed(); }, 0, true, true},
        {"ClipForm_KeyUp", [](auto& v) { v.ClipForm_KeyUp(37, 0); }, 1, false, false},
        {"ClipForm_MouseUp", [](auto& v) { v.ClipForm_MouseUp(1, 0, 5, 5); }, 1, false, false},
        {"ClipWithIcon_Changed", [](auto& v) { v.ClipWithIcon_Changed(); }, 0, true, true},
        {"ConfigBlur_Changed", [](auto& v) { v.ConfigBlur_Changed(); }, 0, true, true},
        {"Glow_Changed", [](auto& v) { v.Glow_Changed(); }, 0, true, true},
        {"Reflect_Changed", [](auto& v) { v.Reflect_Changed(); }, 0, true, true},
        {"Rotation_AngleChanged", [](auto& v) { v.Rotation_AngleChanged(45); }, 0, true, true},
        {"WallShadow_Changed", [](auto& v) { v.WallShadow_Changed(); }, 0, true, true},
        {"ShadowLong_Changed", [](auto& v) { v.ShadowLong_Changed(); }, 0, true, true},
        {"Line_Changed", [](auto& v) { v.Line_Changed(); }, 0, true, true},
        {"SVGProps_Changed", [](auto& v) { v.SVGProps_Changed(); }, 0, true, true},
        {"SVGShapes_Changed", [](auto& v) { v.SVGShapes_Changed(); }, 0, true, true},
        {"Opacity_Changed", [](auto& v) { v.Opacity_Changed(); }, 0, true, false},
        {"Opacity_AddHistory", [](auto& v) { v.Opacity_AddHistory(); }, 1, false, false},
        // The design names the layer whose opacity changed: its row is drawn anew with the canvas.
        {"Opacity1_Changed", [](auto& v) { v.Opacity1_Changed(0, 55); }, 0, true, true},
        {"Opacity1_LayerChanged", [](auto& v) { v.Opacity1_LayerChanged(1); }, 1, true, false},
        {"Opacity1_AddHistory", [](auto& v) { v.Opacity1_AddHistory(); }, 1, false, false},
        {"FillOptions_ValueChanged", [](auto& v) { v.FillOptions_ValueChanged(); }, 1, true, true},
        {"ColorSettings_ValueChanged (a mode)", [](auto& v) { v.ColorSettings_ValueChanged(0, true, -2); }, 1, true,
         true},
        {"ColorSettings_ValueChanged (a preset)", [](auto& v) { v.ColorSettings_ValueChanged(0, false, -2); }, 0, true,
         true},
        {"ColorAdjust_ValueChanged", [colour](auto& v) { v.ColorAdjust_ValueChanged(colour); }, 0, true, true},
        {"ColorAdjust_MouseUp", [](auto& v) { v.ColorAdjust_MouseUp(); }, 1, false, false},
        {"btnPipette_ColorChanged", [](auto& v) { v.btnPipette_ColorChanged(0x00FF00); }, 0, true, true},
        {"btnPipette_MouseUp", [](auto& v) { v.btnPipette_MouseUp(0x00FF00); }, 1, false, false},
        {"ColorThemes_ValueChanged", [](auto& v) { v.ColorThemes_ValueChanged(); }, 1, true, true},
        {"DropDistance_Click", [](auto& v) { v.DropDistance_Click(); }, 1, true, true},
        {"PosQuad_Click", [](auto& v) { v.PosQuad_Click(3); }, 1, true, true},
        {"sldZoom_MouseDown", [](auto& v) { v.sldZoom_MouseDown(); }, 1, false, false},
        {"sldZoom_ValueChanged", [](auto& v) { v.sldZoom->Value(40); }, 0, true, true},
        {"sldZoom_MouseUp", [](auto& v) { v.sldZoom_MouseUp(); }, 1, true, true},
        {"MenuPopUp_MenuDestroyed", [](auto& v) { v.MenuPopUp_MenuDestroyed(false); }, 0, false, false},
        // The layer has no clip: as after the user deleted it in the editor.
        {"ClipSelect_ValueChanged (clip removed)", [](auto& v) { v.ClipSelect_ValueChanged(); }, 0, false, true},
        {"ColorSettings_ThemesChanged", [](auto& v) { v.ColorSettings_ThemesChanged(); }, 0, false, false},
    };
    // Two layers are needed: the handlers act on the selected layer 0, while layer 1 can be
    // altered separately to make the design differ from the last stored state.
    AddRows(2);
    // The theme handler reads its colour from this widget, so the colour has to be there before
    // its case is reached.
    view->ColorThemes->ColorItem(Colour(0x10A010));
    // Rises only in cases that expect a snapshot, giving layer 1 the opacities 21, 22, 23 and so
    // on. No value repeats, so an earlier case's state can't make a later one look unchanged.
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // A state is stored only where the design differs from the last one stored.
        if (c.snapshots) Design().LayerAt(1)->Opacity(20 + ++step);
        // Selecting starts the redraw lock and repaints, so it comes before the counters are
        // cleared. It also gives each handler a current layer.
        Select(0);
        Paint();
        StartCounting();
        // Read after the selection and right before the call, so the difference below belongs to
        // the handler alone.
        const int states = Snapshots();
        c.raise(*view);
        Paint();
        EXPECT_EQ(Snapshots(), states + c.snapshots);
        // The canvas is checked in one direction: a false entry doesn't forbid a repaint. The row
        // check below works both ways, so an unexpected row paint fails the case.
        if (c.canvas) {
            EXPECT_GT(canvasPaints, 0);
        }
        EXPECT_EQ(rowPaints > 0, c.list) << rowPaints;
        // A handler that left this flag set would silence the handlers called after it, as the
        // next test shows.
        EXPECT_FALSE(view->IsUpdating);
    }
    // Both values come from cases in the middle of the table and must have survived the later
    // ones, including the slider's release.
    EXPECT_EQ(Design().LayerAt(0)->Angle(), 45);
    EXPECT_EQ(Design().LayerAt(0)->ZoomPercent(), 40);
}

// Covers two separate guards: there is no current layer, or the view is filling its own widgets.
// In both the handlers must leave the design as it was.
TEST_F(ToolEvents, TheSidePanelsHandlersIgnoreWhatTheViewWritesAndAnEmptyDesign) {
    // No row, no layer: nothing changes, nothing is stored.
    const int states = Snapshots();
    view->Opacity1_Changed(1, 20);
    view->Opacity1_LayerChanged(1);
    view->DropDistance_Click();
    view->PosQuad_Click(4);
    view->sldZoom_MouseUp();
    view->ColorThemes_ValueChanged();
    view->btnPipette_ColorChanged(255);
    view->ColorAdjust_ValueChanged(std::make_shared<cColorItem>(Colour(255)));
    EXPECT_EQ(Design().GlobalOpacity(), 100);
    EXPECT_FALSE(Design().UseGlobalOpacity());
    EXPECT_EQ(Snapshots(), states);
    EXPECT_TRUE(errors.empty());
    // While the view loads its widgets it hears their events and writes nothing back.
    AddRows(1);
    // The row is selected while the flag is still clear, so the normal loading has finished before
    // the flag is set by hand.
    Select(0);
    view->IsUpdating = true;
    view->Opacity1_Changed(0, 20);
    view->PosQuad_Click(4);
    // Goes through the slider itself, which raises its change event. The slider then holds 30
    // while the layer keeps 100.
    view->sldZoom->Value(30);
    view->ColorAdjust_ValueChanged(std::make_shared<cColorItem>(Colour(255)));
    view->IsUpdating = false;
    auto layer = Design().LayerAt(0);
    EXPECT_EQ(layer->Opacity(), 100);
    EXPECT_EQ(layer->Pos(), 0);
    EXPECT_EQ(layer->ZoomPercent(), 100);
    EXPECT_EQ(layer->Filter(), FilterMode::Unchanged);
}

// ---------------------------------------------------------------- opacity

TEST_F(ToolEvents, TheOpacityPanelSetsTheLayerOrTheWholeDesign) {
    // The layer and the design each hold an opacity of their own, and the panel's scope decides
    // which one is shown and written.
    AddRows(1);
    Design().LayerAt(0)->Opacity(62.4);
    Select(0);
    view->Opacity1_Changed(cwOpacity1::CurrentLayer, 70);
    EXPECT_EQ(Design().LayerAt(0)->Opacity(), 70);
    // Changing the scope reloads the panel: it shows the design's 100 and not the 70 just given to
    // the layer.
    view->Opacity1_LayerChanged(cwOpacity1::AllLayers);
    EXPECT_TRUE(Design().UseGlobalOpacity());
    EXPECT_EQ(view->Opacity1->Opacity(), 100) << "the whole design's opacity";
    // Writes 35 to the design only. The layer keeps its 70, which the panel shows again once the
    // scope returns to the current layer.
    view->Opacity1_Changed(cwOpacity1::AllLayers, 35);
    EXPECT_EQ(Design().GlobalOpacity(), 35);
    EXPECT_EQ(Design().LayerAt(0)->Opacity(), 70);
    view->Opacity1_LayerChanged(cwOpacity1::CurrentLayer);
    EXPECT_FALSE(Design().UseGlobalOpacity());
    EXPECT_EQ(view->Opacity1->Opacity(), 70);
}

// ---------------------------------------------------------------- colours

TEST_F(ToolEvents, AColourFilterGivesAColourlessLayerItsFirstColourAndOpensTheEditorWhenLeavingColour) {
    // A filter change from before to chosen. expanded is true in the rows that start on
    // SingleColour or HslShift, whatever filter follows, and false in those that start on
    // Unchanged or Grey.
    struct Case {
        int32_t before, chosen;
        bool hadColour, expanded;
        // A colour the layer already has survives a change between colour filters: SingleColour to
        // Colorize keeps 0x123456. The sentinel is negative because 0 is itself a valid colour.
        int32_t colour; // afterwards; -1: none
    };
    // A layer on no colour filter holds no colour (its colour item is emptied with such a filter).
    const std::vector<Case> cases = {
        {FilterMode::Unchanged, FilterMode::SingleColour, false, false, 16744512},
        {FilterMode::Unchanged, FilterMode::Colorize, false, false, 16744512},
        {FilterMode::SingleColour, FilterMode::Colorize, true, true, 0x123456},
        {FilterMode::SingleColour, FilterMode::Grey, true, true, -1},
        {FilterMode::HslShift, FilterMode::Unchanged, false, true, -1},
        {FilterMode::Grey, FilterMode::Replace, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.chosen));
        // Each case gets a fresh layer, so no colour or filter is carried over from the case
        // before.
        Design().ClearLayers();
        AddRows(1);
        auto layer = Design().LayerAt(0);
        // The filter is set before the colour, since a filter without colour empties the colour
        // item.
        layer->Filter(c.before);
        if (c.hadColour) layer->ColorItem(Colour(0x123456));
        Select(0);
        // The editor outlives the cases and selecting may load it, so it is closed here, just
        // before the call. Only the handler can then have opened it.
        view->ColorAdjust->Expanded(false);
        // Scope 0 is the current layer, and true marks a change of mode as opposed to a preset.
        view->ColorSettings_ValueChanged(0, true, c.chosen);
        EXPECT_EQ(layer->Filter(), c.chosen);
        EXPECT_EQ(view->ColorAdjust->Expanded(), c.expanded);
        if (c.colour >= 0) EXPECT_EQ(layer->ColorItem()->Color(), c.colour);
        else EXPECT_TRUE(layer->ColorItem()->IsEmptyRGB());
        EXPECT_EQ(view->ColorAdjust->ColorFilter(), c.chosen) << "the editor follows";
        EXPECT_FALSE(view->IsUpdating);
    }
}

// The current layer is the source: its filter data is copied to the other visible layers along
// with the filter. Layer 1 is the visible target and layer 2 the hidden one that must stay
// untouched.
TEST_F(ToolEvents, ForAllLayersTheFilterAndItsDataGoToTheVisibleLayersOnly) {
    AddRows(3);
    Design().LayerAt(2)->Visible(false);
    auto current = Design().LayerAt(0);
    // The stops and the replacement colours are set up together, though each filter chosen below
    // carries over only its own kind of data that is then checked.
    current->GradStopsAdd(0, 255, 1, -1);
    current->GradStopsAdd(1, 65280, 1, -1);
    current->RCOldColorString("255");
    current->RCNewColorString("65280");
    Select(0);
    // The scope is set in the panel as well as passed to the handler, because
    // ColorAdjust_ValueChanged further down has no scope argument.
    view->ColorSettings->Layer(1);
    view->ColorSettings_ValueChanged(1, true, FilterMode::Gradient);
    EXPECT_EQ(Design().LayerAt(1)->Filter(), FilterMode::Gradient);
    EXPECT_EQ(Design().LayerAt(1)->GradStops()->Count(), 2);
    EXPECT_EQ(Design().LayerAt(2)->Filter(), FilterMode::Unchanged) << "hidden";
    EXPECT_EQ(Design().LayerAt(2)->GradStops()->Count(), 0);
    view->ColorSettings_ValueChanged(1, true, FilterMode::Replace);
    EXPECT_EQ(Design().LayerAt(1)->RCNewColorString(), "65280");
    EXPECT_EQ(Design().LayerAt(2)->RCNewColorString(), "");
    // The current layer has no colour yet, so it first receives the default one, and the visible
    // layer ends up with the same colour.
    view->ColorSettings_ValueChanged(1, true, FilterMode::Colorize);
    EXPECT_EQ(current->ColorItem()->Color(), 16744512) << "a colour filter's first colour";
    EXPECT_EQ(Design().LayerAt(1)->ColorItem()->Color(), 16744512);
    EXPECT_TRUE(Design().LayerAt(2)->ColorItem()->IsEmptyRGB());
    // The colour editor for all: colorize unless a layer is on a colour filter already.
    Design().LayerAt(1)->Filter(FilterMode::SingleColour);
    // At this point layer 0 is on Colorize and layer 1 on SingleColour. The new colour reaches
    // layer 1 without changing its filter, and the hidden layer still gets none.
    view->ColorAdjust_ValueChanged(std::make_shared<cColorItem>(Colour(0x00FFFF)));
    EXPECT_EQ(Design().LayerAt(1)->Filter(), FilterMode::SingleColour);
    EXPECT_EQ(Design().LayerAt(1)->ColorItem()->Color(), 0x00FFFF);
    EXPECT_TRUE(Design().LayerAt(2)->ColorItem()->IsEmptyRGB());
    view->ColorSettings->Layer(0);
}

// Moving the pipette raises a change for each colour passed over. Storing a snapshot for each
// would flood the undo history, so only the release stores one.
TEST_F(ToolEvents, ThePipetteColoursTheLayerLiveAndStoresOneSnapshotOnRelease) {
    AddRows(1);
    Select(0);
    const int states = Snapshots();
    // Three live changes in a row; the last one, 0xFF0000, is what the layer and the colour editor
    // must hold.
    for (int32_t c : {0x0000FF, 0x00FF00, 0xFF0000}) view->btnPipette_ColorChanged(c);
    auto layer = Design().LayerAt(0);
    EXPECT_EQ(layer->Filter(), FilterMode::Colorize) << "the image's own colours become colorized";
    EXPECT_EQ(layer->ColorItem()->Color(), 0xFF0000);
    EXPECT_EQ(view->ColorAdjust->ColorItem()->Color(), 0xFF0000);
    EXPECT_EQ(Snapshots(), states);
    view->btnPipette_MouseUp(0xFF0000);
    EXPECT_EQ(Snapshots(), states + 1);
}

// The layer's style decides the filter only when the layer isn't already on a one-colour filter.
TEST_F(ToolEvents, AThemeColourPaintsLineStylesInOneColourAndColorizesTheOthers) {
    struct Case {
        const char* style;
        int32_t before, after;
    };
    // Shapes, Slimline and Strokes lead to SingleColour, Flat and the lower-case shapes to
    // Colorize. The last two rows start on Colorize and SingleColour and keep them, even where the
    // style alone would give the other filter.
    const std::vector<Case> cases = {
        {"Shapes", FilterMode::Unchanged, FilterMode::SingleColour},
        {"Slimline", FilterMode::Grey, FilterMode::SingleColour},
        {"Strokes", FilterMode::Gradient, FilterMode::SingleColour},
        {"Flat", FilterMode::Unchanged, FilterMode::Colorize},
        {"shapes", FilterMode::HslShift, FilterMode::Colorize},
        {"Shapes", FilterMode::Colorize, FilterMode::Colorize},
        {"Flat", FilterMode::SingleColour, FilterMode::SingleColour},
    };
    // Set once for all cases; the handler is then called by hand for each new layer.
    view->ColorThemes->ColorItem(Colour(0x3399CC));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.before));
        Design().ClearLayers();
        AddRows(1);
        auto layer = Design().LayerAt(0);
        // Style and old filter are set before the selection, so the filter panel first loads the
        // old filter. The last check then shows that the handler loaded it again.
        layer->Style(c.style);
        layer->Filter(c.before);
        Select(0);
        view->ColorThemes_ValueChanged();
        EXPECT_EQ(layer->Filter(), c.after);
        EXPECT_EQ(layer->ColorItem()->Color(), 0x3399CC);
        EXPECT_EQ(view->ColorAdjust->ColorItem()->Color(), 0x3399CC);
        EXPECT_EQ(view->ColorSettings->ColorFilter(), c.after) << "the filter panel reloaded";
    }
}

// The mirror is a layer of its own, tied to its symbol by the key "a" in its effect data. It takes
// over the symbol's colour and filter when a change is completed.
TEST_F(ToolEvents, AMirroringLayerFollowsItsSymbolsColourOnlyForTheCurrentLayerScope) {
    Add("a", Rect("a"));
    Add("Mirroring010124120000", Rect("mirror", "#3060c0", R"({"EffType":4,"EffSymbolKey":"a"})"));
    auto mirror = Design().LayerAt(1);
    Select(0);
    view->ColorThemes->ColorItem(Colour(0x00AA00));
    view->ColorThemes_ValueChanged();
    EXPECT_EQ(mirror->Filter(), Design().LayerAt(0)->Filter());
    EXPECT_EQ(mirror->ColorItem()->Color(), 0x00AA00);
    // Stands for a slider being dragged: the symbol changes at once and the mirror still shows the
    // theme colour 0x00AA00 until the release below.
    view->ColorAdjust_ValueChanged(std::make_shared<cColorItem>(Colour(0x0000AA)));
    EXPECT_EQ(mirror->ColorItem()->Color(), 0x00AA00) << "a live change leaves the mirror";
    view->ColorAdjust_MouseUp();
    EXPECT_EQ(mirror->ColorItem()->Color(), 0x0000AA) << "the released slider takes it along";
    // With the scope all layers the follow-up does not run (the mirror is colourized with the rest).
    view->ColorSettings->Layer(1);
    // Hidden so that colouring all visible layers passes it by. A visible mirror would get the new
    // colour that way, and the check couldn't tell whether the follow-up had run.
    mirror->Visible(false);
    view->ColorThemes->ColorItem(Colour(0xAA0000));
    view->ColorThemes_ValueChanged();
    // Still the colour from the slider's release, not the theme's new 0xAA0000.
    EXPECT_EQ(mirror->ColorItem()->Color(), 0x0000AA);
    view->ColorSettings->Layer(0);
}

// ---------------------------------------------------------------- distance, anchor, zoom

TEST_F(ToolEvents, TheDistanceRowIsInTwoHundredFiftySixthsOfTheIconSize) {
    // distance is a percentage: row * 100 / 256, so row 64 gives 25 and row 1 gives 0.390625.
    struct Case {
        int row;
        double distance;
    };
    AddRows(1);
    // Cell 1 is an anchor that uses the distance; cells 0 and 5 would disable the list, as the
    // next test checks.
    Design().LayerAt(0)->Pos(1);
    Select(0);
    // Neighbouring rows differ, so each pick changes the design and stores exactly one state.
    // Picking the same row twice running would break the count.
    for (const Case& c : std::vector<Case>{{64, 25}, {1, 0.390625}, {128, 50}, {256, 100}, {0, 0}}) {
        SCOPED_TRACE(c.row);
        const int states = Snapshots();
        // The list runs downwards, from the largest distance to 0, so the helper subtracts the
        // step from DistanceSteps. Setting the index is enough to run the handler.
        PickDistance(c.row);
        EXPECT_DOUBLE_EQ(Design().LayerAt(0)->Distance(), c.distance);
        EXPECT_EQ(Snapshots(), states + 1);
    }
}

TEST_F(ToolEvents, TheCentreAndNoAnchorDisableTheDistanceEveryOtherCellEnablesIt) {
    AddRows(1);
    Select(0);
    // Covers the nine cells and 0, which means no anchor. Cell 5 is the centre, where there is no
    // edge to keep a distance from.
    for (int32_t cell = 0; cell <= 9; ++cell) {
        SCOPED_TRACE(cell);
        view->PosQuad->CurPos(cell); // raises the picker's Click
        const bool distance = cell != 0 && cell != 5;
        EXPECT_EQ(view->DropDistance->Widget().Enabled(), distance);
        EXPECT_EQ(view->lblDistance->Widget().Enabled(), distance);
        EXPECT_EQ(Design().LayerAt(0)->Pos(), cell);
    }
    // The enabling comes before the guards.
    List().ListIndex(-1);
    view->PosQuad_Click(2);
    EXPECT_TRUE(view->DropDistance->Widget().Enabled());
}

TEST_F(ToolEvents, TheZoomSliderSetsTheLayersZoomAndStoresOnPressAndRelease) {
    AddRows(1);
    // A fraction on purpose: the slider holds whole numbers and loads 37.6 as 38.
    Design().LayerAt(0)->ZoomPercent(37.6);
    Select(0);
    ASSERT_EQ(view->sldZoom->Value(), 38);
    int states = Snapshots();
    // The slider already stands at 38, so the layer must keep its exact 37.6. Writing the rounded
    // value back would alter a design merely by showing it.
    view->sldZoom->Value(38);
    EXPECT_EQ(Design().LayerAt(0)->ZoomPercent(), 37.6) << "the same value rounded changes nothing";
    view->sldZoom->Value(55);
    EXPECT_EQ(Design().LayerAt(0)->ZoomPercent(), 55);
    // The live change to 55 stores nothing; the release adds the one state for the whole drag.
    EXPECT_EQ(Snapshots(), states);
    view->sldZoom_MouseUp();
    EXPECT_EQ(Snapshots(), states + 1);
}

// ---------------------------------------------------------------- menus and the popup

TEST_F(ToolEvents, TheMenuEntriesRunTheirCommands) {
    AddRows(2);
    Select(0);
    // Builds the popup menu and gives it its entries without showing it, which is enough for the
    // click handler to look up a key.
    auto showMenu = [&](const std::shared_ptr<MenuItem>& root) {
        view->MenuPopUp = New_w<cwMenu>("cwMenu");
        view->MenuPopUp->MenuData(root);
    };
    // The settings menu: Copy keeps a clone, Paste gives its colours, any other key is a tool window.
    Design().LayerAt(0)->Filter(FilterMode::Colorize);
    Design().LayerAt(0)->ColorItem(Colour(0x112233));
    Design().LayerAt(1)->TextContent("Hi");
    Select(0);
    showMenu(view->MenuSettings);
    view->MenuPopUp_Click("Copy");
    ASSERT_TRUE(view->CopiedColorLayer);
    // A different object from the layer itself, so the copy doesn't share the layer's later
    // changes.
    EXPECT_NE(view->CopiedColorLayer, Design().LayerAt(0));
    Select(1); // its menu offers Paste now
    showMenu(view->MenuSettings);
    // A key may be the bare entry name, as with Copy above, or the path from the menu's root, as
    // here.
    view->MenuPopUp_Click("MenuSettings>Paste");
    EXPECT_EQ(Design().LayerAt(1)->ColorItem()->Color(), 0x112233);
    view->MenuPopUp_Click("Text");
    // The whole list is compared, which also shows that Copy and Paste opened no tool window. The
    // empty and the unknown key below add nothing either.
    EXPECT_EQ(view->ToolWindows, (std::vector<std::string>{"Text"}));
    view->MenuPopUp_Click("");
    view->MenuPopUp_Click("NoSuchEntry");
    EXPECT_EQ(view->ToolWindows.size(), 1u);
    // The effects menu: "Blur" keeps the layer's effect layer, another entry replaces it.
    Add("Glow010124120000", Rect("glow", "#3060c0", R"({"EffType":5,"EffSymbolKey":"a"})"));
    // Row 0 is the symbol "a" that the glow layer names in its effect data, so the effects menu
    // now works on that pair.
    Select(0);
    showMenu(view->MenuEffects);
    view->MenuPopUp_Click("Blur");
    EXPECT_TRUE(Design().HasLayer("Glow010124120000"));
    EXPECT_EQ(view->ToolWindows.back(), "Blur");
    view->MenuPopUp_Click("MenuEffects>Mirroring");
    EXPECT_FALSE(Design().HasLayer("Glow010124120000"));
    // The new effect layer gets a generated key, so only the part that names the effect is looked
    // for.
    EXPECT_NE(Design().EffectKeyBySymbolKey("a").find("Mirroring"), std::string::npos);
    EXPECT_EQ(view->ToolWindows.back(), "Mirroring");
    // Another menu's entries change nothing.
    auto other = MenuItem::Create("Other");
    // The entry exists in this menu and its key is found, yet no tool window opens, because the
    // menu is neither the settings nor the effects menu.
    other->AddSubItem("Glow");
    showMenu(other);
    const size_t opened = view->ToolWindows.size();
    view->MenuPopUp_Click("Glow");
    EXPECT_EQ(view->ToolWindows.size(), opened);
}

TEST_F(ToolEvents, AClickOutsideThePopupHidesItUnlessTheFillOptionsListIsOpen) {
    AddRows(2);
    Select(0);
    // The collection hands out the general widget type, while the handler takes a toolbar item,
    // hence the cast. The click opens the popup with the fill options.
    view->tbarCanvas2_Click(std::static_pointer_cast<cwToolBarItem>(view->tbarCanvas2->Widgets().Item("FillOptions")));
    ASSERT_TRUE(view->PopUp->Form && view->PopUp->Form->Visible());
    auto& list = view->FillOptions->DropFillOptions();
    headless::Click(list.Widget());
    headless::Pump();
    if (view->FillOptions->IsPopup()) {
        view->PopUp_MouseClickOutside();
        EXPECT_TRUE(view->PopUp->Form->Visible()) << "its list reaches outside the popup";
        // The list has to be closed before the second half, which checks that the same outside
        // click now hides the popup.
        list.DropDown().ClosePopup();
    }
    ASSERT_FALSE(view->FillOptions->IsPopup());
    view->PopUp_MouseClickOutside();
    EXPECT_FALSE(view->PopUp->Form->Visible());
}

// ---------------------------------------------------------------- the redraw lock

TEST_F(ToolEvents, SelectionsWithinThirtyMillisecondsKeepTheCanvasLockedUntilThirtyAfterTheLast) {
    AddRows(3);
    Select(0);
    // Lets the lock of the first selection run out, so the timeline below starts unlocked.
    headless::AdvanceClock(100);
    StartCounting();
    // The selections fall at 0, 20 and 40 ms, and the lock is checked at 20, 40 and 60. The check
    // at 40 would fail if the first selection's timer still ran out at 30.
    for (int row : {1, 2, 0}) {
        Select(row);
        headless::AdvanceClock(20);
        EXPECT_TRUE(view->Canvas->Widget().RedrawLocked());
    }
    // Brings the time to 75 ms, 35 after the last selection at 40, so the lock has ended at 70.
    headless::AdvanceClock(15);
    EXPECT_FALSE(view->Canvas->Widget().RedrawLocked()) << "30 ms after the last selection";
    EXPECT_FALSE(view->tmrCanvasLock->Enabled()) << "one tick only";
    // The paint held back by the lock must still arrive once it is lifted, with the last selected
    // row as the current layer.
    Paint();
    EXPECT_GT(canvasPaints, 0);
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(0));
}

} // namespace
