// The events of the view's widgets, each connected to the handler named after the widget.
#include "app/AppContext.h"
#include "app/cfToolPopUp.h"
#include "model/cColorItem.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorThemes.h"
#include "effects/cwClipForm.h"
#include "effects/cwEffectEditor.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "filters/cwColorSettings.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "model/cDesign.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwTree.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwSlider.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwVListNew.h"

namespace pv {

// Connects the view to its widgets, then to the design and the application. Every widget is
// dereferenced here, so all of them must exist before the call. Each lambda holds a bare this, so
// no connection may fire once the view is gone. Unlike ConnectMainPanelWidgets it clears nothing
// first: a second call would add another set of handles beside the first.
void cvIconDesignView::ConnectConstructionWidgets() {
    using Item = std::shared_ptr<cwToolBarItem>;
    // A reference, so that the handles land in the member; in a local copy they would be gone when
    // this method returns.
    auto& c = conns_;
    c.emplace_back(treeOverlays->Click.Connect([this] { treeOverlays_Click(); }));
    // The drawing context is lent by reference for the length of the call: the handler draws the
    // row with it and must not keep its address.
    c.emplace_back(treeOverlays->OwnerDrawItem.Connect(
        [this](int i, DrawingContext& cc, double dx, double dy, double a) { treeOverlays_OwnerDrawItem(i, cc, dx, dy, a); }));
    c.emplace_back(vlstOverlays->Click.Connect([this] { vlstOverlays_Click(); }));
    c.emplace_back(vlstOverlays->DblClick.Connect([this] { vlstOverlays_DblClick(); }));
    c.emplace_back(vlstOverlays->MouseUpClick.Connect([this] { vlstOverlays_MouseUpClick(); }));
    c.emplace_back(vlstOverlays->OwnerDrawItem.Connect(
        [this](int i, DrawingContext& cc, double dx, double dy, double a) { vlstOverlays_OwnerDrawItem(i, cc, dx, dy, a); }));
    // The item is a shared pointer taken by value, so it stays alive until the handler returns,
    // even if the handler rebuilds the toolbar.
    c.emplace_back(tbarOverlays->Click.Connect([this](Item item) { tbarOverlays_Click(item); }));

    c.emplace_back(vlstLayers->Click.Connect([this] { vlstLayers_Click(); }));
    c.emplace_back(vlstLayers->DblClick.Connect([this] { vlstLayers_DblClick(); }));
    c.emplace_back(vlstLayers->DeleteKeyPressed.Connect([this] { vlstLayers_DeleteKeyPressed(); }));
    c.emplace_back(vlstLayers->MouseUpClick.Connect([this] { vlstLayers_MouseUpClick(); }));
    c.emplace_back(vlstLayers->MouseMoveOnListItem.Connect(
        [this](int row, double x, double y) { vlstLayers_MouseMoveOnListItem(row, x, y); }));
    c.emplace_back(vlstLayers->OwnerDrawItem.Connect(
        [this](int i, DrawingContext& cc, double dx, double dy, double a) { vlstLayers_OwnerDrawItem(i, cc, dx, dy, a); }));
    c.emplace_back(tbarLayers->Click.Connect([this](Item item) { tbarLayers_Click(item); }));
    c.emplace_back(tbarLayers->ArrowClick.Connect([this](Item item) { tbarLayers_ArrowClick(item); }));

    c.emplace_back(tbarCanvas2->Click.Connect([this](Item item) { tbarCanvas2_Click(item); }));
    c.emplace_back(tbarCanvas2->ArrowClick.Connect([this](Item item) { tbarCanvas2_ArrowClick(item); }));
    c.emplace_back(tbarCanvas2->ShowToolTp.Connect([this](Item item) { tbarCanvas2_ShowToolTp(item); }));
    c.emplace_back(tbarCanvasV->Click.Connect([this](Item item) { tbarCanvasV_Click(item); }));

    c.emplace_back(sldZoom->MouseDown.Connect([this] { sldZoom_MouseDown(); }));
    c.emplace_back(sldZoom->ValueChanged.Connect([this] { sldZoom_ValueChanged(); }));
    c.emplace_back(sldZoom->MouseUp.Connect([this] { sldZoom_MouseUp(); }));

    // x and y are measured from the widget's corner, border included: with the default border of
    // 80 the icon starts at 40, so x = 50 is 10 units into it. The layer is the index HitTest
    // found under the pointer, or -1 with rgb 0 where it found no painted pixel. Moves and
    // releases carry neither, so a drag has to remember them from here.
    c.emplace_back(Canvas->MouseDown.Connect([this](int b, int s, float x, float y, int32_t layer, int32_t rgb) {
        Canvas_MouseDown(b, s, x, y, layer, rgb);
    }));
    c.emplace_back(Canvas->MouseMove.Connect([this](int b, int s, float x, float y) { Canvas_MouseMove(b, s, x, y); }));
    c.emplace_back(Canvas->MouseUp.Connect([this](int b, int s, float x, float y) { Canvas_MouseUp(b, s, x, y); }));
    c.emplace_back(Canvas->KeyDown.Connect([this](int k, int s) { Canvas_KeyDown(k, s); }));
    c.emplace_back(Canvas->KeyUp.Connect([this](int k, int s) { Canvas_KeyUp(k, s); }));
    // This is the event the canvas raises at the end of a paint, not a request to repaint. The
    // handler runs inside painting, so asking for a new repaint from it every time would keep the
    // canvas painting without end.
    c.emplace_back(Canvas->Refresh.Connect([this] { Canvas_Refresh(); }));

    c.emplace_back(PosQuad->Click.Connect([this](int32_t pos) { PosQuad_Click(pos); }));
    c.emplace_back(DropDistance->Click.Connect([this] { DropDistance_Click(); }));
    // The new value and the history step come as separate events, and Changed names its layer.
    // Opacity below has the same pair without arguments, so its handlers must fetch what they
    // need; ColorSettings instead carries the history choice inside its one event, as addHistory.
    c.emplace_back(Opacity1->Changed.Connect([this](int32_t layer, int32_t value) { Opacity1_Changed(layer, value); }));
    c.emplace_back(Opacity1->LayerChanged.Connect([this](int32_t layer) { Opacity1_LayerChanged(layer); }));
    c.emplace_back(Opacity1->AddHistory.Connect([this] { Opacity1_AddHistory(); }));
    c.emplace_back(ColorThemes->ValueChanged.Connect([this] { ColorThemes_ValueChanged(); }));
    c.emplace_back(ColorSettings->ValueChanged.Connect(
        [this](int32_t layer, bool addHistory, int32_t filter) { ColorSettings_ValueChanged(layer, addHistory, filter); }));
    c.emplace_back(ColorSettings->ThemesChanged.Connect([this] { ColorSettings_ThemesChanged(); }));
    // The item is lent by reference; a handler that needs it after the call has to copy the shared
    // pointer.
    c.emplace_back(ColorAdjust->ValueChanged.Connect(
        [this](const std::shared_ptr<cColorItem>& item) { ColorAdjust_ValueChanged(item); }));
    c.emplace_back(ColorAdjust->MouseUp.Connect([this] { ColorAdjust_MouseUp(); }));

    c.emplace_back(PopUp->MouseClickOutside.Connect([this] { PopUp_MouseClickOutside(); }));
    c.emplace_back(FillOptions->ValueChanged.Connect([this] { FillOptions_ValueChanged(); }));
    c.emplace_back(Opacity->Changed.Connect([this] { Opacity_Changed(); }));
    c.emplace_back(Opacity->AddHistory.Connect([this] { Opacity_AddHistory(); }));
    c.emplace_back(tmrCanvasLock->Timer.Connect([this] { tmrCanvasLock_Timer(); }));
    c.emplace_back(design_.Restoring.Connect([this] { EndPanelEdits(); }));
    c.emplace_back(design_.StateRestored.Connect([this] { FollowRestoredState(); }));
    // What the design tells, whoever changed it: the panels that show it are drawn anew.
    c.emplace_back(design_.LayerChanged.Connect([this](const std::shared_ptr<cSVGItem>& layer) { DesignLayerChanged(layer); }));
    c.emplace_back(design_.DesignOpacityChanged.Connect([this] { DesignOpacityChanged(); }));
    c.emplace_back(design_.LayerOpacityChanged.Connect(
        [this](const std::shared_ptr<cSVGItem>& layer) { DesignLayerOpacityChanged(layer); }));
    c.emplace_back(design_.HistoryChanged.Connect([this] { SetCanvasToolbarStates(); }));
    // Goes straight to the canvas, which stores the colour and asks for a repaint; -1 selects the
    // chess board instead of a plain colour.
    c.emplace_back(design_.CanvasColorChanged.Connect([this](int32_t colour) { Canvas->Color(colour); }));
    // Other views add and remove layers and elements (the selection view): the lists follow.
    c.emplace_back(design_.LayersChanged.Connect([this](int32_t count) { DesignLayersChanged(count); }));
    c.emplace_back(app_.OverlayListChanged.Connect([this] { ShowElementsAnew(); }));
    // The number the event passes is not used, but the lambda has to accept it to fit the
    // signature.
    c.emplace_back(app_.LibraryChanged.Connect([this](int32_t) { Init_TreeAndVlstOverlays(); }));
}

// Can be called repeatedly: the handles of the previous call are dropped before new ones are
// added, so the vector holds a single set. They are kept apart from conns_ so that clearing them
// leaves the other connections alone. The pipette, the clip form and the test button must exist at
// each call.
void cvIconDesignView::ConnectMainPanelWidgets() {
    auto& c = mainPanelConns_;
    c.clear();
    c.emplace_back(btnPipette->ColorChanged.Connect([this](int32_t colour) { btnPipette_ColorChanged(colour); }));
    c.emplace_back(btnPipette->MouseUp.Connect([this](int32_t colour) { btnPipette_MouseUp(colour); }));
    c.emplace_back(ClipForm->Changed.Connect([this] { ClipForm_Changed(); }));
    c.emplace_back(ClipForm->KeyUp.Connect([this](int k, int s) { ClipForm_KeyUp(k, s); }));
    c.emplace_back(ClipForm->MouseUp.Connect([this](int b, int s, double x, double y) { ClipForm_MouseUp(b, s, x, y); }));
    c.emplace_back(btnTest->Click.Connect([this] { btnTest_Click(); }));
}

} // namespace pv
