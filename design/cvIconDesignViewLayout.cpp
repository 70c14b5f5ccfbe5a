// The widgets of each panel, the tool bars' items, the panel sizes and the layout on resize. Numbers
// are widget units; the main window scales them by the user zoom.
#include <algorithm>
#include <cmath>
#include <span>

#include "app/AppContext.h"
#include "app/modColourHost.h"
#include "app/modFunctions.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorThemes.h"
#include "data/cConfig.h"
#include "design/cModel.h"
#include "effects/cwClipForm.h"
#include "effects/cwEffectEditor.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "filters/cwColorSettings.h"
#include "design/DesignToolBars.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "design/cwPreview.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwTree.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwSlider.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

// ---- geometry ----
struct Box {
    // Left, top, width and height, in the order in which AddTo passes them on to
    // ChildWidgets::Add.
    double l, t, w, h;
};

// "pnlLeft"
constexpr Box TreeBox{15, 10, 195, 300};
// The element list has no Box because its top depends on the tree: InitLeftPanel adds the gap to
// the tree's height, 300 + 5 = 305 while the tree has the height given in TreeBox. LayoutLeftPanel
// later places it anew.
constexpr double ElementListLeft = 15, ElementListGap = 5, ElementListWidth = 195, ElementListHeight = 400;
constexpr int ElementRowHeight = 60;
// "pnlLeft2"
constexpr Box LayerListBox{10, 10, 150, 320};
constexpr int LayerRowHeight = 70;
// Both lists carry their tool bar in a header.
constexpr int ListHeaderHeight = 36;
// Must stay below ListHeaderHeight, or the bar would reach over the first row; 30 in a header of
// 36 leaves 6 free.
constexpr double ListToolBarHeight = 30;
// "pnlMain"
constexpr Box ZoomRowBox{0, 0, 30, 30};
constexpr double ZoomSliderTop = 2, ZoomSliderHeight = 24;
constexpr Box CommandBarBox{0, 0, 30, 32};
constexpr double ToolBarItemWidth = 30;
constexpr Box PipetteBox{0, 7, 16, 16}; // left: after the command bar's items
constexpr int PipetteImageSize = 16, ImageCentred = 3;
constexpr Box VerticalBarBox{0, 0, 32, 30};
constexpr Box CanvasBox{5, 5, 515, 515};
constexpr Box ClipFormBox{256, 256, 400, 400};
constexpr Box PreviewBox{5, 520, 515, 64};
constexpr Box TestButtonBox{80, 79, 120, 30};
constexpr int HandPointer = 32649;
// "pnlRight"
constexpr Box RightContBox{0, 0, 240, 170};
constexpr Box PosQuadContBox{5, 5, 100, 100};
constexpr Box PosQuadBox{5, 5, 70, 70};
// In a container 240 wide the distance list starts at 240 / 2 - 40 = 80 from the left, and at 5 +
// 70 + 10 = 85 from the top, just under PosQuadBox.
constexpr double DistanceWidth = 60, DistanceHeight = 24, DistanceBelowPicker = 10, DistanceLeftOfMiddle = 40;
// The four boxes from here on share the same left and top, so the editors lie on top of each other
// until LayoutRightPanel stacks them. Of these numbers only the heights matter after that, as the
// layout sets left, top and width itself.
constexpr Box Opacity1Box{5, 140, 220, 60};
constexpr Box ColorThemesBox{5, 140, 220, 160};
constexpr Box ColorSettingsBox{5, 140, 220, 145};
constexpr Box ColorAdjustBox{5, 140, 200, 22};

// Tool tips: delay and duration in milliseconds.
constexpr int ElementTipDelay = 1000, ElementTipDuration = 2000;
constexpr int LayerTipDelay = 2000, LayerTipDuration = 1500;
constexpr int DistanceTipDelay = 1000, DistanceTipDuration = 2000;

// HandleResize
constexpr double CanvasMaxSide = 600;
constexpr double CanvasSpare = 20, CanvasBottomSpare = 10; // beside and below the canvas
constexpr double CanvasShift = 20, CanvasInset = 5;
constexpr double CommandBarTop = 40, ZoomRowTop = 100, CanvasTop = 140;
constexpr double PreviewHeight = 95;
constexpr double VerticalBarLeftOfCanvas = 35;
constexpr double ZoomSliderRowTop = 5;
// Both lists and the tree at (3, 7), as wide as their panel less ListInset.
constexpr Box TreeLayout{3, 7, 0, 300};
constexpr double ListInset = 4, ElementListBelowTree = 15;
constexpr double RightContInset = 5, PanelLeft = 10, PanelInset = 20, PosQuadContFoot = 110, PanelGap = 5;

// ---- panel extents, each times the user zoom ----
struct PanelExtent {
    // Key under which the view holds the panel; SetDesignPanelSizes dereferences the lookup
    // directly, so the name must match a panel of the view.
    const char* Panel;
    // Tells which setter of LayoutPanel receives the value; a new entry here also needs a case in
    // SetDesignPanelSizes.
    enum { dx, Y, dy } Property;
    double Value;
};
// One row sets one property, so a panel with two of them has two rows, as pnlRight has for dx and
// Y. The four Y values of 48 keep those panels' tops level and should change together.
constexpr PanelExtent PanelExtents[] = {
    {"pnlLeft00", PanelExtent::dx, 10}, {"pnlLeft", PanelExtent::dx, 190},  {"pnlLeft01", PanelExtent::dx, 10},
    {"pnlLeft2", PanelExtent::dx, 240}, {"pnlRight", PanelExtent::dx, -225}, {"pnlRight", PanelExtent::Y, 48},
    {"pnlTabBar", PanelExtent::Y, 48},  {"pnlTabBar", PanelExtent::dy, 32},  {"pnlMain", PanelExtent::Y, 48},
    {"pnlStatusBar", PanelExtent::dy, -16},
};

// The cast is unchecked, so the key must belong to a cwToolBarItem that AddItems has already put
// on the bar. Bars hold other widgets too, such as sldZoom and btnPipette, and asking for one of
// those here would be undefined behaviour.
cwToolBarItem& Item(cwToolBar& bar, const char* key) {
    return static_cast<cwToolBarItem&>(*bar.Widgets().Item(key));
}

// Returns the pointer with its own type, so a container can be created, added and stored in a
// member in one statement.
template <class T>
std::shared_ptr<T> AddTo(ChildWidgets& parent, std::shared_ptr<T> widget, const char* key, const Box& b) {
    return parent.Add(std::move(widget), key, b.l, b.t, b.w, b.h, true);
}

void NoBackground(WidgetOwner& w) { w.Widget().BackColor(-1); }

// Measured in the parent's coordinates, so the result can only be used to place a sibling of the
// widget.
double Bottom(const WidgetCore& w) { return w.Top() + w.Height(); }

// A list of the left column: no row selected, its rows, a header for its tool bar, no background.
void PrepareList(cwVListNew& list, int rowHeight, int rows) {
    list.RowHeight(rowHeight);
    list.ClearSelections(-1);
    // Without a selected row SelectedRow() returns -1, which the layer commands take as nothing to
    // work on and InsertCopy turns into position 0.
    list.ListIndex(-1);
    list.ListCount(rows);
    list.HeaderHeight(ListHeaderHeight);
    NoBackground(list);
}

// The list's tool bar in its header, with its items.
void AddHeaderBar(cwVListNew& list, const std::shared_ptr<cwToolBar>& bar, const char* key,
                  std::span<const DesignToolItem> items) {
    // The bar takes the list's width at this moment, so the list has to be added to its panel with
    // its size before this runs.
    AddTo(list.Widgets(), bar, key, {0, 0, list.Widget().Width(), ListToolBarHeight});
    NoBackground(*bar);
    bar->AllowGripperDrawing = false;
    DesignToolBars::AddItems(*bar, items);
}

} // namespace

// ---------------------------------------------------------------- WidgetInit

void cvIconDesignView::WidgetInit(LayoutPanel& PanelDef) {
    // Each panel is filled on its own call, and a panel with another name gets no widgets here.
    // Code that can run between these calls must allow for missing widgets, as LayoutMainPanel,
    // LayoutRightPanel and CommandItem do.
    const std::string& name = PanelDef.Name();
    if (name == "pnlLeft") InitLeftPanel(PanelDef);
    else if (name == "pnlLeft2") InitLayerPanel(PanelDef);
    else if (name == "pnlMain") InitMainPanel(PanelDef);
    else if (name == "pnlRight") InitRightPanel(PanelDef);
}

void cvIconDesignView::InitLeftPanel(LayoutPanel& panel) {
    ChildWidgets& children = panel.Widgets();
    AddTo(children, treeOverlays, "treeOverlays", TreeBox);
    treeOverlays->DataSource(TreeModel->DS);
    NoBackground(*treeOverlays);

    // Added after the tree, whose height decides where this list begins.
    AddTo(children, vlstOverlays, "vlstOverlays",
          {ElementListLeft, treeOverlays->Widget().Height() + ElementListGap, ElementListWidth, ElementListHeight});
    // The element list may not be loaded yet; the widget then starts with no rows.
    PrepareList(*vlstOverlays, ElementRowHeight, app_.OverlayList ? app_.OverlayList->Count() : 0);
    WidgetCore& list = vlstOverlays->Widget();
    list.ToolTip(LanguageText("Overlays").ToolTip);
    list.ToolTipDelay(ElementTipDelay);
    list.ToolTipDuration(ElementTipDuration);
    AddHeaderBar(*vlstOverlays, tbarOverlays, "tbarOverlays", DesignToolBars::Elements);
    SetOverlaysToolbarStates();
}

void cvIconDesignView::InitLayerPanel(LayoutPanel& panel) {
    AddTo(panel.Widgets(), vlstLayers, "vlstLayers", LayerListBox);
    PrepareList(*vlstLayers, LayerRowHeight, design_.LayerCount());
    WidgetCore& list = vlstLayers->Widget();
    list.ToolTipDelay(LayerTipDelay);
    list.ToolTipDuration(LayerTipDuration);
    list.FocusColor(list.BorderColor()); // focus leaves the frame as it is
    AddHeaderBar(*vlstLayers, tbarLayers, "tbarLayers", DesignToolBars::Layers);
    SetLayersToolbarStates();
}

void cvIconDesignView::InitMainPanel(LayoutPanel& panel) {
    ChildWidgets& children = panel.Widgets();
    cConfig& config = Config();

    // The label serves as a holder for the tool bar, and LayoutMainPanel moves the holder. That
    // method also takes an empty tbarCanvasCont as the sign that this panel has not been built.
    tbarCanvasCont = AddTo(children, New_w<cwLabel>("cwLabel"), "tbarCanvasCont", ZoomRowBox);
    NoBackground(*tbarCanvasCont);
    AddTo(tbarCanvasCont->Widgets(), tbarCanvas, "tbarCanvas", ZoomRowBox);
    tbarCanvas->AllowGripperDrawing = false;
    // Added without a size, the slider keeps a height that fills its row.
    AddTo(tbarCanvas->Widgets(), sldZoom, "sldZoom", {0, ZoomSliderTop, ToolBarItemWidth, ZoomSliderHeight});
    sldZoom->Unit("%");
    sldZoom->Min(5);
    sldZoom->Max(100);
    sldZoom->Value(100);
    WidgetCore& slider = sldZoom->Widget();
    slider.BackColor(int32_t(std::nearbyint(slider.BackColor() / 2.0)));

    tbarCanvas2Cont = AddTo(children, New_w<cwLabel>("cwLabel"), "tbarCanvas2Cont", CommandBarBox);
    NoBackground(*tbarCanvas2Cont);
    AddTo(tbarCanvas2Cont->Widgets(), tbarCanvas2, "tbarCanvas2", CommandBarBox);
    tbarCanvas2->AllowGripperDrawing = false;
    NoBackground(*tbarCanvas2);
    DesignToolBars::AddItems(*tbarCanvas2, DesignToolBars::Commands);
    // The left edge is counted from the number of commands, so a command added to the table moves
    // the pipette along: with 6 commands it would start at 30 * 6 = 180. This relies on items
    // being ToolBarItemWidth wide.
    btnPipette = AddTo(tbarCanvas2->Widgets(), std::make_shared<cwColorButton>(ShellColourHost()), "btnPipette",
                       {ToolBarItemWidth * DesignToolBars::Commands.size(), PipetteBox.t, PipetteBox.w, PipetteBox.h});
    btnPipette->ImageKey("Pipette");
    btnPipette->ImageSize(PipetteImageSize);
    btnPipette->ImageKeyRenderBehaviour(ImageCentred);

    tbarCanvasVCont = AddTo(children, New_w<cwLabel>("cwLabel"), "tbarCanvasVCont", VerticalBarBox);
    NoBackground(*tbarCanvasVCont);
    tbarCanvasV->Vertical(true);
    AddTo(tbarCanvasVCont->Widgets(), tbarCanvasV, "tbarCanvasV", VerticalBarBox);
    tbarCanvasV->AllowGripperDrawing = false;
    NoBackground(*tbarCanvasV);
    DesignToolBars::AddItems(*tbarCanvasV, DesignToolBars::ViewOptions);
    // Starts unchecked and is checked further down if the configuration shows the mini preview.
    // The item, the Preview widget's visibility and Canvas->DrawPreview have to agree, so change
    // them together.
    Item(*tbarCanvasV, "Preview").Checked(false);
    if (config.ShowRuler()) Item(*tbarCanvasV, "Ruler").Checked(true);

    AddTo(children, Canvas, "Canvas", CanvasBox);
    design_.CanvasColor(config.CanvasColor()); // the canvas follows
    Canvas->ShowRuler(config.ShowRuler());
    Canvas->Widget().MousePointer(HandPointer);

    // Created here and not earlier, which is why HandleResize tests ClipForm before using it. As a
    // child of the canvas it is placed in canvas coordinates and moves along with it.
    ClipForm = std::make_shared<cwClipForm>(design_, config);
    AddTo(Canvas->Widgets(), ClipForm, "ClipForm", ClipFormBox);
    ClipForm->Widget().Visible(false);
    ClipForm->Widget().DragMovable(true);

    AddTo(children, Preview, "Preview", PreviewBox);
    Preview->Widget().Visible(config.ShowMiniPreview());
    if (config.ShowMiniPreview()) {
        Item(*tbarCanvasV, "Preview").Checked(true);
        Canvas->DrawPreview = true;
    }
    SetCanvasToolbarStates();

    btnTest = AddTo(children, New_w<cwButton>("cwButton"), "btnTest", TestButtonBox);
    btnTest->Widget().Visible(false);
    btnTest->Caption("Test");

    // Comes after the widgets this method creates itself, among them ClipForm, btnPipette and
    // btnTest, so that they exist when the panel's widgets are connected.
    ConnectMainPanelWidgets();
}

void cvIconDesignView::InitRightPanel(LayoutPanel& panel) {
    RightContLabel = AddTo(panel.Widgets(), New_w<cwLabel>("cwLabel"), "RightCont", RightContBox);
    // RightContLabel keeps the label object and RightCont its widget, which the layout works with.
    // RightCont stays empty until here, and LayoutRightPanel returns early on that.
    RightCont = RightContLabel->WidgetPtr();
    // The border must take the back colour before the next line clears it; the other way round the
    // border would get -1.
    RightCont->BorderColor(RightCont->BackColor());
    RightCont->BackColor(-1);
    ChildWidgets& children = RightCont->Widgets();

    PosQuadCont = AddTo(children, New_w<cwLabel>("cwLabel"), "PosQuadCont", PosQuadContBox);
    // The picker is added to RightCont, beside PosQuadCont and not inside it, so both boxes use
    // the same coordinates.
    AddTo(children, PosQuad, "PosQuad", PosQuadBox);
    PosQuad->CurPos(0);

    // Below the picker as it was added (it centres itself in its container afterwards).
    AddTo(children, DropDistance, "DropDistance",
          {RightCont->Width() / 2 - DistanceLeftOfMiddle, PosQuadBox.t + PosQuadBox.h + DistanceBelowPicker,
           DistanceWidth, DistanceHeight});
    WidgetCore& distance = DropDistance->Widget();
    distance.ToolTip(LanguageText("Offset").ToolTip);
    distance.ToolTipDelay(DistanceTipDelay);
    distance.ToolTipDuration(DistanceTipDuration);
    distance.Enabled(false);

    AddTo(children, Opacity1, "Opacity1", Opacity1Box);
    AddTo(children, ColorThemes, "ColorThemes", ColorThemesBox);
    AddTo(children, ColorSettings, "ColorSettings", ColorSettingsBox);
    AddTo(children, ColorAdjust, "ColorAdjust", ColorAdjustBox);

    InitDistanceList();
    SetRightPanelEnabledStates();
}

// ---------------------------------------------------------------- sizes and layout

void cvIconDesignView::SetDesignPanelSizes() {
    auto view = OwnView();
    for (const PanelExtent& e : PanelExtents) {
        LayoutPanel& panel = *view->Panels(e.Panel);
        // Computed from the table's fixed value each time, so repeated calls do not add up. At a
        // user zoom of 1.5 the 240 of pnlLeft2 becomes 360 and the -225 of pnlRight becomes
        // -337.5.
        const double value = e.Value * Config().UserZoom();
        switch (e.Property) {
        case PanelExtent::dx: panel.dx(value); break;
        case PanelExtent::Y: panel.Y(value); break;
        case PanelExtent::dy: panel.dy(value); break;
        }
    }
}

// The passed size is ignored. The panel extents are set first because the four layout methods read
// the inner sizes of their panels, and the clip form comes last because it belongs to the canvas
// that has just been resized.
void cvIconDesignView::HandleResize(double, double) {
    SetDesignPanelSizes();
    auto view = OwnView();
    LayoutMainPanel(*view->Panels("pnlMain"));
    LayoutLeftPanel(*view->Panels("pnlLeft"));
    LayoutLayerPanel(*view->Panels("pnlLeft2"));
    LayoutRightPanel(*view->Panels("pnlRight"));

    const int row = vlstLayers->ListIndex();
    // The list's index is checked against the design as well, since LayerAt needs a row that still
    // exists.
    if (row >= 0 && ClipForm && row < design_.LayerCount()) {
        auto layer = design_.LayerAt(row);
        if (layer->ClipExists() && layer->ClipVisible()) ClipForm->Init();
    }
}

void cvIconDesignView::LayoutMainPanel(LayoutPanel& panel) {
    if (!tbarCanvasCont) return; // the panel is not built yet
    const double W = panel.Widget().InnerWidth(), H = panel.Widget().InnerHeight();
    const WidgetCore& zoomRow = tbarCanvasCont->Widget();
    // The canvas is a square, as large as the smaller of the free width and height allows, up to
    // 600. With W = 700, H = 900, a bar 32 wide, a zoom row at 100 that is 30 high and a preview
    // of 95, the room is 648 by 665, so S is 600. The preview's height is taken off even while it
    // is hidden.
    double S = std::min(W - tbarCanvasV->Widget().Width() - CanvasSpare,
                        H - zoomRow.Top() - zoomRow.Height() - Preview->Widget().Height() - CanvasBottomSpare);
    S = std::min(S, CanvasMaxSide);
    // Centred, then shifted right to make room for the vertical bar. With W = 700 and S = 600, X
    // is 50 + 20 = 70: the canvas runs from 75 to 675, and the bar starts at 70 - 35 = 35 and, 32
    // wide, ends at 67.
    const double X = (W - S) / 2 + CanvasShift;

    Canvas->Widget().Move(X + CanvasInset, CanvasTop, S, S);
    tbarCanvasCont->Widget().Move(X + CanvasInset, ZoomRowTop, S, 0);
    sldZoom->Widget().Move(0, ZoomSliderRowTop, S, 0);
    // Placed after the canvas has moved, as its top comes from the canvas's new height: 140 + 600
    // = 740 for the largest canvas.
    Preview->Widget().Move(X + CanvasInset, CanvasTop + Canvas->Widget().Height(), S, PreviewHeight);
    WidgetCore& commandBar = tbarCanvas2Cont->Widget();
    commandBar.Move(X + CanvasInset, CommandBarTop, S, commandBar.Height());
    WidgetCore& verticalBar = tbarCanvasVCont->Widget();
    verticalBar.Move(X - VerticalBarLeftOfCanvas, CanvasTop, verticalBar.Width(), S);
    panel.Refresh();
}

void cvIconDesignView::LayoutLeftPanel(LayoutPanel& panel) {
    // Unlike the main and right panels there is no test for a panel not yet built: the tree and
    // the list must exist before the first resize.
    const double W = panel.Widget().InnerWidth(), H = panel.Widget().InnerHeight();
    WidgetCore& tree = treeOverlays->Widget();
    tree.Move(TreeLayout.l, TreeLayout.t, W - ListInset, TreeLayout.h);
    // Read after the move, so that the list below fits the tree's new height. With an inner height
    // of 300 and H = 800 the list starts at 315 and is 485 high, which ends it exactly at the
    // panel's foot.
    const double treeHeight = tree.InnerHeight();
    vlstOverlays->Widget().Move(TreeLayout.l, treeHeight + ElementListBelowTree, W - ListInset,
                                H - ElementListBelowTree - treeHeight);
    vlstOverlays->Widget().Refresh();
    panel.Refresh();
}

void cvIconDesignView::LayoutLayerPanel(LayoutPanel& panel) {
    const double W = panel.Widget().InnerWidth(), H = panel.Widget().InnerHeight();
    // The top offset is taken off the height, so the list ends at the panel's foot.
    vlstLayers->Widget().Move(TreeLayout.l, TreeLayout.t, W - ListInset, H - TreeLayout.t);
    vlstLayers->Widget().Refresh();
    panel.Refresh();
}

void cvIconDesignView::LayoutRightPanel(LayoutPanel& panel) {
    if (!RightCont) return; // the panel is not built yet
    const double W = panel.Widget().InnerWidth(), H = panel.Widget().InnerHeight();
    RightCont->Move(0, 0, W - RightContInset, H);
    // Read after RightCont has its new width, because everything below is sized from it.
    const double R = RightCont->InnerWidth();
    // The height follows the width and not the panel's height: for R = 220 the container is 200
    // wide and 110 high, ends at 120, and the first editor starts at 125.
    PosQuadCont->Widget().Move(PanelLeft, PanelLeft, R - PanelInset, R - PosQuadContFoot);
    // Stacked by their present heights, in this order (not the order in which they were added).
    const WidgetCore* above = &PosQuadCont->Widget();
    // Each editor hangs from the one before it, so the order of this list is the order on screen.
    for (WidgetOwner* w : std::initializer_list<WidgetOwner*>{Opacity1.get(), ColorSettings.get(),
                                                              ColorThemes.get(), ColorAdjust.get()}) {
        // The next editor's top is read from this one's actual bottom after the move, so when an
        // editor changes its height, those under it only shift once this layout runs again.
        w->Widget().Move(PanelLeft, Bottom(*above) + PanelGap, R - PanelInset, 0);
        above = &w->Widget();
    }
    panel.Refresh();
}

} // namespace pv
