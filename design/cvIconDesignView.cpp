// Construction, the view switch and the enabled states.
#include "design/cvIconDesignView.h"

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/cfToolPopUp.h"
#include "app/modColourHost.h"
#include "app/modFilterHost.h"
#include "app/modMenus.h"
#include "app/modShowMsgBox.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorThemes.h"
#include "data/cConfig.h"
#include "design/DesignColourSelection.h"
#include "design/cModel.h"
#include "effects/cwClipForm.h"
#include "effects/cwEffectEditor.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "design/cwPreview.h"
#include "filters/cwColorSettings.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/cUndoRedo.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/ui/FormView.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwTree.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwSlider.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
// In milliseconds; tmrCanvasLock is created with it, and LockCanvasBriefly relies on this wait.
constexpr int CanvasLockInterval = 30;
constexpr int32_t FullOutlineResolution = 1024;
} // namespace

// Makes the widgets that must exist before any panel is built; WidgetInit places them later. Many
// callbacks below capture this and read the members when they are called, so the widgets must not
// be used after the view is gone. Raises 91 when the settings are missing, because both the editor
// context and the history limit need them.
cvIconDesignView::cvIconDesignView(cDesign& design, AppContext& app) : design_(design), app_(app) {
    tmrCanvasLock = PlatformTimer::Create(CanvasLockInterval, false);
    vlstOverlays = std::make_shared<cwVListNew>();
    OverlaysCache = std::make_shared<modPixelOps::SurfaceCache>();
    vlstLayers = std::make_shared<cwVListNew>();
    LayersCache = KeyedCollection::New();
    treeOverlays = New_w<cwTree>("cwTree");
    tbarOverlays = std::make_shared<cwToolBar>();
    tbarTree = std::make_shared<cwToolBar>();
    tbarLayers = std::make_shared<cwToolBar>();
    tbarCanvas = std::make_shared<cwToolBar>();
    tbarCanvas2 = std::make_shared<cwToolBar>();
    tbarCanvasV = std::make_shared<cwToolBar>();
    TreeModel = std::make_shared<cModel>(app_);
    ReadUnlessDamaged([&] { TreeModel->InitDataSources(); });
    // Canvas is still null here, so the callback tests it. It reads the member at each call and so
    // finds the surface the canvas holds at that moment.
    Preview = std::make_shared<cwPreview>([this] { return Canvas ? Canvas->ImgSrf : nullptr; });

    sldZoom = std::make_shared<cwSlider>();
    cwCanvas::Inputs inputs;
    // The list's row is checked against the design because the two counts can differ for a moment
    // while layers come and go. With 3 layers, rows 0 to 2 give a layer; -1 (no selection) and 3
    // give null.
    inputs.SelectedLayer = [this]() -> std::shared_ptr<cSVGItem> {
        const int row = vlstLayers->ListIndex();
        return row >= 0 && row < design_.LayerCount() ? design_.LayerAt(row) : nullptr;
    };
    // Dereferences sldZoom without a test, so the slider has to be made before the canvas.
    inputs.ZoomHeld = [this] { return sldZoom->MouseKeyDown; };
    inputs.Moving = [this] { return MoveShown(); };
    // The inputs are moved into the canvas; the local is not to be used after this.
    Canvas = std::make_shared<cwCanvas>(design_, app_.WorkSurface, std::move(inputs));
    PosQuad = std::make_shared<cwPosQuad>();
    Opacity1 = std::make_shared<cwOpacity1>();
    ColorThemes = std::make_shared<cwColorThemes>(ShellColourHost());
    // The colour filters' dialogs preview on the canvas and read the layer list's row.
    auto refreshCanvas = [this] {
        if (Canvas) Canvas->Widget().Refresh();
    };
    // The row is handed on as the list has it, so it can be -1 when nothing is selected.
    ColorSettings = std::make_shared<cwColorSettings>(
        design_, ShellFilterHost(refreshCanvas, [this] { return vlstLayers->ListIndex(); }));
    ColorAdjust = std::make_shared<cwColorAdjust>();
    DropDistance = std::make_shared<cwDropDownList>();

    tbarCanvasVCont = New_w<cwLabel>("cwLabel"); // replaced when "pnlMain" is built
    lblDistance = New_w<cwLabel>("cwLabel");

    PopUp = std::make_shared<cfToolPopUp>();
    // The context names the layer that is current now; a later selection does not change this
    // argument.
    FillOptions = std::make_shared<cwFillOptions>(NewEditorContext(design_.CurrentLayer()));
    Opacity = std::make_shared<cwOpacity>(design_);

    // The design started the history with its empty base state.
    History().Max(Config().HistoryMax());

    MenuEffects = MenuItem::Create("MenuEffects", "MenuEffects");
    AddMenuEffectsTo(*MenuEffects);
    // The flag belongs to the design, so this also drops a first snapshot that was still awaited
    // there.
    HistoryPending(false);

    // Comes last because the handlers it connects reach across the widgets made above.
    ConnectConstructionWidgets();
}

cvIconDesignView::~cvIconDesignView() = default;

// Hands over references to the settings and the design, and a shift-state callback that goes
// through this view, so the context must not outlive any of them. Raises 91 while there are no
// settings.
EditorContext cvIconDesignView::NewEditorContext(std::shared_ptr<cSVGItem> layer) {
    return EditorContext{.CurrentLayer = std::move(layer),
                         .Config = Config(),
                         .Design = design_,
                         .CandidateLayers = app_.CandidateLayers,
                         .Renderer = app_.SvgRenderer,
                         .LastShiftState = [this] { return app_.LastShiftState; },
                         .NewColorSelection = NewColourSelectionPanel,
                         .FillOptionNames = app_.FillOptionNames,
                         .ShapeLibrary = app_.ShapeLibrary,
                         .ShowMsgBox =
                             [](const std::string& title, const std::string& message, int style,
                                const std::string& remember) { return ShowMsgBox(title, message, style, remember); },
                         .ScreenFonts = nullptr};
}

cConfig& cvIconDesignView::Config() const {
    if (!app_.GConfig) Raise(vberr::ObjectNotSet, "The design view needs the settings");
    return *app_.GConfig;
}

cUndoRedo& cvIconDesignView::History() { return design_.History(); }
bool cvIconDesignView::HistoryPending() const { return design_.HistoryPending(); }
void cvIconDesignView::HistoryPending(bool value) { design_.HistoryPending(value); }
bool cvIconDesignView::SuspendHistory() const { return design_.SuspendHistory(); }
void cvIconDesignView::SuspendHistory(bool value) { design_.SuspendHistory(value); }

// Tests the window and its form view separately, since either can be missing; callers get a valid
// reference or error 91.
FormView& cvIconDesignView::MainFormView() const {
    if (!app_.fMain || !app_.fMain->View) Raise(vberr::ObjectNotSet, "The design view has no main window");
    return *app_.fMain->View;
}

std::shared_ptr<ViewDefinition> cvIconDesignView::OwnView() const { return MainFormView().View(ViewName()); }

// Works in a fixed order: rebuild the base icon if it was just handed over, size and show the
// panels, load the selection, then store an awaited snapshot. Raises 91 without a main window.
void cvIconDesignView::SwitchToView() {
    app_.ExportViewActive = false;
    FormView& formView = MainFormView();
    // Read before ShowView, which changes the current view; afterwards it could no longer be told
    // which tab the user came from. It is null when no view is shown yet.
    auto shown = formView.CurrentView();
    if (shown && shown->Name() == "IconSelectView" && design_.HasLayer("_BaseIco")) {
        // The selection view has just handed over the base icons: select it, and what follows its picture
        // (its outline, the clip it takes, its effect layers, the layer clipped with it) is built anew.
        vlstLayers->ListIndex(design_.IndexOf("_BaseIco"));
        auto base = design_.Layer("_BaseIco");
        // No change is passed: the edit is made only so that the design rebuilds what depends on
        // this layer. The layer itself is redrawn only if it takes a clip or is a line effect, as
        // its own picture then depends on the new icon.
        design_.Edit(base, {}, {.Redraw = !base->ClipIOverlayKey().empty() || base->EffIsLine()});
    }
    // Before ShowView, so that the view appears with extents that fit the present user zoom.
    SetDesignPanelSizes();
    formView.ShowView(ViewName(), "", -1);
    // Set on each switch because the design holds the value, not this view, and before the layer
    // is loaded below.
    design_.OutlineResolution(FullOutlineResolution);
    if (vlstLayers->ListCount() > 0) {
        // With rows but no selection the first row is taken; an existing selection stays.
        if (vlstLayers->ListIndex() == -1) vlstLayers->ListIndex(0);
        // Called even when the index did not change, so the side panel shows what other views did
        // to the layer meanwhile. Loading the same row twice does no harm.
        vlstLayers_Click();
    } else {
        // An empty list has no layer to load, so the canvas and the enabled states are brought up
        // to date directly.
        Canvas->Widget().Refresh();
        Refresh();
    }
    // Last, so that the stored state includes the base icon's rebuild. SaveHistoryState stores
    // nothing while SuspendHistory is set.
    if (HistoryPending()) SaveHistoryState();
}

void cvIconDesignView::LeaveView() {
    // A press or key held when the tab was left never sees its release here: the selected layer would
    // keep its dashed frame on the next showing.
    sldZoom->MouseKeyDown = false;
    // The canvas keeps its pointer and key states apart, so both are cleared.
    Canvas->MouseKeyDown = false;
    Canvas->KeyIsDown = false;
    // PopUp exists from construction on, but its Form may not, hence both tests before hiding.
    if (PopUp && PopUp->Form) PopUp->Hide();
}

// Sets enabled states only and loads no layer; SwitchToView calls it directly just for an empty
// layer list.
void cvIconDesignView::Refresh() {
    SetLayersToolbarStates();
    SetOverlaysToolbarStates();
    SetCanvasToolbarStates();
    SetRightPanelEnabledStates();
}

void cvIconDesignView::btnTest_Click() {
    Trap("cvIconDesignView:btnTest_Click", [] {});
}

} // namespace pv
