#pragma once
// The design view: the editor of one design on the second tab. It owns every widget of the tab (the
// design-element library, the layer list, the canvas with its tool bars and mini preview, the side
// panel of layer properties) and drives the design it is given; it never calls another view.
//
// The class is split by concern over several files, each named cvIconDesignView<Concern>.cpp:
//   (this file's pair)   construction, the view contract's SwitchToView, Refresh
//   Layout               WidgetInit per panel, the tool-bar item tables, panel sizes, HandleResize
//   Wiring               the connections of the widgets' events to the handlers below
//   History              snapshots, undo and redo                        Templates  save and load dialogs
//   Canvas               moving layers, canvas colour, mini-preview timer LayerList  the layer list's rows
//   Tools                side-panel, popup and editor events, redraw lock Commands   the command tool bars
//   LayerOps             copy, paste, linked layers                      Effects    effect and clip commands
//   ToolWindows          the modal editors                               Elements   design-element library
//   Rules                enabled states
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/AppView.h"
#include "data/LibraryValues.h"
#include "model/PendingMove.h"
#include "platform/core/Event.h"
#include "widgets/ReportsAfterPaint.h"

namespace pv {

class AppContext;
class cColorItem;
class cDesign;
class cfToolPopUp;
class cConfig;
class cModel;
class cSVGItem;
class cUndoRedo;
class cwBlur;
class cwButton;
class cwCanvas;
class cwCanvasColor;
class cwClipForm;
class cwClipSelect;
class cwClipWithIcon;
class cwColorAdjust;
class cwColorButton;
class cwColorSettings;
class cwColorThemes;
class cwDropDownList;
class cwFillOptions;
class cwGlow;
class cwLabel;
class cwLine;
class cwLoadTemplate;
class cwMenu;
class cwOpacity;
class cwOpacityBox;
class cwOpacity1;
class cwPosQuad;
class cwPreview;
class cwReflect;
class cwRotation;
class cwSaveTemplate;
class cwShadowLong;
class cwShapeSelect;
class cwSlider;
class cwSVGProps;
class cwToolBar;
class cwToolBarItem;
class cwTree;
class cwVListNew;
class cwWallShadow;
class DataSource;
class DrawingContext;
class DrawingSurface;
class FormView;
class KeyedCollection;
class LayoutPanel;
class MenuItem;
class PlatformTimer;
class ViewDefinition;
class WidgetCore;
namespace modPixelOps {
class SurfaceCache;
}
// the tool windows' editors
class cwEffectEditor;
class WidgetOwner;

struct EditorContext;

class cvIconDesignView : public AppDesignView {
public:
    cvIconDesignView(cDesign& design, AppContext& app);
    ~cvIconDesignView() override;
    cvIconDesignView(const cvIconDesignView&) = delete;
    cvIconDesignView& operator=(const cvIconDesignView&) = delete;

    // ---- the view contract (the main window calls these) ----
    std::string ViewName() const override { return "IconDesignView"; }
    void WidgetInit(LayoutPanel& PanelDef) override;
    void HandleResize(double NewWidth, double NewHeight) override;
    void SwitchToView() override;
    void LeaveView() override;
    void InsertLayer() override;
    void ShowToolWindow(const std::string& WidgetKey) override;
    void ShowSaveTemplate() override;
    int OverlayMouseDownIndex() const { return overlayMouseDownIndex_; }
    void OverlayMouseDownIndex(int Row) override { overlayMouseDownIndex_ = Row; }
    void vlstOverlaysMouseMoveFromBubble(float X, float Y) override;

    // Re-applies every enabled state of the view.
    void Refresh();
    // What an effect or layer-property editor needs of the program, for that layer.
    EditorContext NewEditorContext(std::shared_ptr<cSVGItem> layer);
    void btnTest_Click();
    // The extents of the view's panels from the user zoom.
    void SetDesignPanelSizes();

    // ---- widgets made at construction ----
    std::shared_ptr<cwTree> treeOverlays;
    std::shared_ptr<cwVListNew> vlstOverlays;
    std::shared_ptr<cwToolBar> tbarOverlays;
    std::shared_ptr<cwToolBar> tbarTree; // made and never placed
    std::shared_ptr<cwVListNew> vlstLayers;
    std::shared_ptr<cwToolBar> tbarLayers;
    std::shared_ptr<cwToolBar> tbarCanvas; // the row of the zoom slider
    std::shared_ptr<cwSlider> sldZoom;
    std::shared_ptr<cwToolBar> tbarCanvas2;
    std::shared_ptr<cwToolBar> tbarCanvasV;
    std::shared_ptr<cwCanvas> Canvas;
    std::shared_ptr<cwPreview> Preview;
    std::shared_ptr<cwPosQuad> PosQuad;
    std::shared_ptr<cwDropDownList> DropDistance;
    std::shared_ptr<cwLabel> lblDistance; // never placed
    std::shared_ptr<cwOpacity1> Opacity1;
    std::shared_ptr<cwColorThemes> ColorThemes;
    std::shared_ptr<cwColorSettings> ColorSettings;
    std::shared_ptr<cwColorAdjust> ColorAdjust;
    std::shared_ptr<cfToolPopUp> PopUp;
    std::shared_ptr<cwOpacity> Opacity;
    std::shared_ptr<cwFillOptions> FillOptions;
    std::shared_ptr<MenuItem> MenuEffects;
    std::shared_ptr<PlatformTimer> tmrCanvasLock;
    std::shared_ptr<cModel> TreeModel;
    // The element list's thumbnails.
    std::shared_ptr<modPixelOps::SurfaceCache> OverlaysCache;
    std::shared_ptr<KeyedCollection> LayersCache;

    // ---- widgets made when their panel is built ----
    // "pnlMain"
    std::shared_ptr<cwLabel> tbarCanvasCont, tbarCanvas2Cont, tbarCanvasVCont;
    std::shared_ptr<cwColorButton> btnPipette;
    std::shared_ptr<cwClipForm> ClipForm;
    std::shared_ptr<cwButton> btnTest;
    // "pnlRight": the container's widget core, and its label object
    std::shared_ptr<WidgetCore> RightCont;
    std::shared_ptr<cwLabel> RightContLabel;
    std::shared_ptr<cwLabel> PosQuadCont;

    // ---- made on demand ----
    std::shared_ptr<cwMenu> MenuPopUp;
    std::shared_ptr<MenuItem> MenuSettings;
    std::shared_ptr<PlatformTimer> tmrDecouple;
    std::shared_ptr<cwSaveTemplate> SaveTemplate;
    std::shared_ptr<cwLoadTemplate> LoadTemplate;
    std::shared_ptr<cwCanvasColor> CanvasColor;
    // The editors of the tool windows, each only while its window is open.
    std::shared_ptr<cwShadowLong> ShadowLong;
    std::shared_ptr<cwWallShadow> WallShadow;
    std::shared_ptr<cwReflect> Reflect;
    std::shared_ptr<cwGlow> Glow;
    std::shared_ptr<cwBlur> ConfigBlur;
    std::shared_ptr<cwLine> Line;
    std::shared_ptr<cwRotation> Rotation;
    std::shared_ptr<cwClipSelect> ClipSelect;
    std::shared_ptr<cwClipWithIcon> ClipWithIcon;
    std::shared_ptr<cwSVGProps> SVGProps;
    std::shared_ptr<cwShapeSelect> SVGShapes;

    // ---- state ----
    // The undo list of whole-design snapshots is the design's (Max follows the HistoryMax setting).
    cUndoRedo& History();
    // A new layer awaits its first snapshot; no snapshot is stored while SuspendHistory is set. Both
    // are the design's flags.
    bool HistoryPending() const;
    void HistoryPending(bool value);
    bool SuspendHistory() const;
    void SuspendHistory(bool value);
    // True while the view writes a layer's values into its own widgets or applies a colour change.
    bool IsUpdating = false;
    std::string TemplateName, TemplateDescription;
    std::shared_ptr<cSVGItem> CurDragItem;
    std::shared_ptr<cSVGItem> CopiedColorLayer;
    int32_t DragSourceIndex = 0;
    bool DragFromElementList = false;
    std::string DragCursorKey;
    int32_t OverlaysScrollIndex = 0;
    float MouseDownX = 0, MouseDownY = 0;
    bool IsDragging = false;
    // The layer dragged on the canvas and its move in percent of the canvas, drawn until the release folds
    // it into the layer's offsets.
    struct CanvasMove {
        std::weak_ptr<const cSVGItem> Layer;
        double X = 0, Y = 0;
    } Moving;
    PendingMove MoveShown() const;
    // Where the pointer was last seen inside a row of the layer list (units from the row's corner), and
    // that row's layer: a release there may hit the row's buttons.
    struct RowPointer {
        std::weak_ptr<const cSVGItem> Layer;
        double X = 0, Y = 0;
    } RowHover;
    std::shared_ptr<cColorItem> PipetteColorItem;
    bool MenuPopUpOpen = false;

    // ---- history (snapshots, undo and redo) ----
    void SaveHistoryState();
    // The opacity popup's or panel's step: the digits typed into its box in a row make one undo state.
    void SaveOpacityStep(const cwOpacityBox& box);
    // 0 redo, 1 undo, 2 clear and store the design as the first state.
    void SetHistory(int32_t Action);
    void RekeyOverlayLayer();

    // ---- templates ----
    // The picture saved with a template: a 64 x 64 PNG, a grey frame around the design image (the
    // canvas's last drawing; none: the frame alone) scaled into the inner 60 x 60 at that opacity.
    static std::vector<uint8_t> TemplateThumbnail(DrawingSurface* Design, double Opacity);
    void SaveTemplate_Saved(const std::string& Name, const std::string& Description);
    void LoadTemplate_TemplateChanged();
    void LoadTemplate_Closed();

    // ---- the canvas's events ----
    void Canvas_MouseDown(int Button, int Shift, float X, float Y, int32_t LayersIndex, int32_t RGB);
    void Canvas_MouseMove(int Button, int Shift, float X, float Y);
    void Canvas_MouseUp(int Button, int Shift, float X, float Y);
    void Canvas_KeyDown(int KeyCode, int Shift);
    void Canvas_KeyUp(int KeyCode, int Shift);
    void Canvas_Refresh();
    void CanvasColor_ColorChanged(int32_t Color);
    void tmrDecouple_Timer();

    // ---- the layer list ----
    // Makes the selected row's layer the current layer and loads it into every dependent widget.
    void vlstLayers_Click();
    void vlstLayers_DblClick();
    void vlstLayers_DeleteKeyPressed();
    void vlstLayers_MouseMoveOnListItem(int HoverIndex, double RelX, double RelY);
    void vlstLayers_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void vlstLayers_MouseUpClick();
    void HandleLayerRowClick(int32_t Index);
    void UpdateDragCursor();

    // ---- side panel, popups and editors ----
    void ClipForm_Changed();
    void ClipForm_KeyUp(int KeyCode, int Shift);
    void ClipForm_MouseUp(int Button, int Shift, double X, double Y);
    void ClipSelect_ValueChanged();
    void ClipWithIcon_Changed();
    void ConfigBlur_Changed();
    void Glow_Changed();
    void Reflect_Changed();
    void Rotation_AngleChanged(int32_t Value);
    void WallShadow_Changed();
    void ShadowLong_Changed();
    void Line_Changed();
    void SVGProps_Changed();
    void SVGShapes_Changed();
    void Opacity_Changed();
    void Opacity_AddHistory();
    void Opacity1_Changed(int32_t Layer, int32_t Value);
    void Opacity1_LayerChanged(int32_t Layer);
    void Opacity1_AddHistory();
    void FillOptions_ValueChanged();
    void ColorSettings_ValueChanged(int32_t Layer, bool AddHistory, int32_t ColorFilter);
    void ColorSettings_ThemesChanged();
    void ColorAdjust_ValueChanged(const std::shared_ptr<cColorItem>& ColorItem);
    void ColorAdjust_MouseUp();
    void btnPipette_ColorChanged(int32_t NewColor);
    void btnPipette_MouseUp(int32_t NewColor);
    void ColorThemes_ValueChanged();
    void DropDistance_Click();
    void MenuPopUp_Click(const std::string& CurMenuItemPath);
    void MenuPopUp_MenuDestroyed(bool DestroyedByKeyPress);
    void PopUp_MouseClickOutside();
    void PosQuad_Click(int32_t CurPos);
    void sldZoom_MouseDown();
    void sldZoom_ValueChanged();
    void sldZoom_MouseUp();
    void tmrCanvasLock_Timer();
    // Holds the canvas's redraw until 30 ms after the last call.
    void LockCanvasBriefly();

    // ---- command tool bars ----
    void tbarCanvas2_Click(const std::shared_ptr<cwToolBarItem>& Item);
    void tbarCanvas2_ArrowClick(const std::shared_ptr<cwToolBarItem>& Item);
    void tbarCanvas2_ShowToolTp(const std::shared_ptr<cwToolBarItem>& Item);
    void tbarCanvasV_Click(const std::shared_ptr<cwToolBarItem>& Item);
    void tbarLayers_Click(const std::shared_ptr<cwToolBarItem>& Item);
    void tbarLayers_ArrowClick(const std::shared_ptr<cwToolBarItem>& Item);
    // Rebuilds MenuSettings for the selected layer; True when it has an entry.
    bool BuildLayerSettingsMenu();

    // ---- layer operations ----
    void CollectClipCandidates(int32_t FromIndex);
    void DuplicateLayer();
    void PasteColorSettings();
    bool IsSelectableOverlayLayer();
    void SetEffectsMenuStates();
    void UpdateSymbolOfEffect();
    void UpdateClipWithIcon(bool& DoRefresh);
    void UpdateShadow();
    // The selected row's layer changed its settings: the design rebuilds its linked layers and tells the
    // views; with Record one undo state. Without a selected row only the canvas and the state.
    void SelectedLayerEdited(bool Record);
    // The current layer drawn anew from its settings after an editor changed them.
    void RedrawSelectedLayer();
    // An editor changed the current layer while it is open: the design names it to the views.
    void EditorChangedCurrentLayer();

    // ---- effect and clip commands ----
    void AddGlowEffect();
    void AddMirroringEffect();
    void AddWallShadowEffect();
    void AddLongShadowEffect();
    void ApplyBlurEffect();
    void ToggleOutline();
    void StartClipWithIcon();
    void ToggleClipWithForm();

    // ---- layer operations, effect commands and tool windows: their shared steps ----
    // An entry of the effects menu: "Blur" blurs the selected layer; the others replace its effect layer.
    void RunEffectsMenuEntry(const std::string& EntryKey);
    // The focus back to the canvas (its panel, then the canvas); to the layer list's panel (list redrawn).
    void FocusCanvas();
    void FocusLayerListPanel();
    // Where a tool window opens, in screen pixels: its top-left corner, and Bottom, the main window's
    // bottom less the dialog's caption bar (Y plus the editor's height stays above it); Zoom, the dialog's.
    struct ToolWindowPlace {
        double X = 0, Y = 0, Bottom = 0, Zoom = 1;
    };
    ToolWindowPlace ToolWindowPlaceAt(int32_t Row) const;

private:
    // The selected row of the layer list, -1 when none (or none in the design).
    int32_t SelectedRow() const;
    // An item of the command bar by key; nullptr before "pnlMain" is built.
    cwToolBarItem* CommandItem(std::string_view key) const;
    void RedrawListAndCanvas();
    // The colour panel has the keyboard focus: Ctrl+V then pastes text, not a layer.
    bool ColorAdjustBusy() const;
    // A clone of the layer before the selected row (on top when none is), selected, then a snapshot.
    void InsertCopy(const std::shared_ptr<cSVGItem>& source, std::string_view sourceKey);
    // The effect layer of that EffType for the selected layer (see AddGlowEffect and the others).
    void AddEffectLayer(int32_t Type);
    // No current layer, or the view is loading a selection or restoring a state.
    bool CommandsBlocked() const;
    void EndFormClip(cSVGItem& layer);
    void ShowClipFrame();
    // The editors of the tool windows: each one opened, shown and closed.
    bool OpenToolWindow(const std::string& WidgetKey, ToolWindowPlace& At);
    void ShowEditor(const std::shared_ptr<WidgetOwner>& Editor, const char* CaptionKey, double Width, double Height,
                    ToolWindowPlace& At);
    // An editor of the Init / IsSettingsChanged / Changed contract; SetUp replaces its Init when given.
    void RunEffectEditor(const std::shared_ptr<cwEffectEditor>& Editor, void (cvIconDesignView::*Changed)(),
                         const char* CaptionKey, double Width, double Height, ToolWindowPlace& At,
                         const std::function<void()>& SetUp = nullptr);
    // A snapshot when the editor reports a change or a created layer still awaits its first one.
    void StoreIfChanged(bool Changed);

public:
    // ---- design-element library ----
    void tbarOverlays_Click(const std::shared_ptr<cwToolBarItem>& Sender);
    void treeOverlays_Click();
    void treeOverlays_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void vlstOverlays_Click();
    void vlstOverlays_DblClick();
    void vlstOverlays_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void vlstOverlays_MouseUpClick();
    void LoadOverlaysOfNode(DataSource& DS, int32_t RowIndex);
    std::shared_ptr<cSVGItem> GetOverlayItem(int32_t Index);
    void RemoveOverlayItem(int32_t Index);
    void ToggleFavorite();
    void DeleteDesignElement();
    void ReplaceLayerImage();
    // Rebuilds the style and theme tree and opens the path that was open.
    void Init_TreeAndVlstOverlays();
    // The work behind the handlers: an item of the element bar by its key; the selected element on top
    // of the design (double click, "Plus"); the end of a press on the element list (a drop onto the
    // layer list when an element was dragged there).
    void RunElementCommand(const std::string& Key);
    void AddSelectedElement();
    void EndElementPress();
    // Another view renamed or removed elements: the list shows what OverlayList holds now.
    void ShowElementsAnew();
    // The element list shows a style's favourites: "Favorit" then removes the mark (else it sets it).
    bool ElementsAreFavourites() const { return elementsAreFavourites_; }
    // The element list shows its rows in descending order of their keys (the list's Tag).
    bool ElementsDescending() const;
    // The fault of an element whose stored values cannot be read (no fault for the others): it shows
    // blank and goes into no design.
    libraryvalues::Fault ElementFault(const cSVGItem& element) const;

    // ---- enabled states ----
    void SetLayersToolbarStates();
    void SetOverlaysToolbarStates();
    void SetCanvasToolbarStates();
    void SetRightPanelEnabledStates();
    void InitDistanceList();

    // ---- layer list, enabled states and history: the work behind the handlers ----
    // vlstLayers_Click: the selected row's layer becomes the current layer and is loaded into the
    // side panel, the zoom slider and the position picker. Safe to run twice in a row.
    void LoadSelectedLayer();
    // vlstLayers_DblClick: the tool window that edits what the current layer is, if any.
    void OpenLayerToolWindow();
    // vlstLayers_DeleteKeyPressed: asks, then deletes the selected layer.
    void AskAndDeleteSelectedLayer();
    // vlstLayers_MouseMoveOnListItem: notes the pointer in its row, or starts or follows a layer drag.
    void TrackPointerOverRow(int HoverIndex, double RelX, double RelY);
    // vlstLayers_MouseUpClick: drops a dragged layer, or runs the icon under the pointer of a clicked row.
    void EndLayerListPress();
    // After undo or redo: the list shows the restored layers and the top one is loaded.
    void FollowRestoredState();
    // The layer tool bar's "Minus" after its question.
    void DeleteSelectedLayer();
    // The row thumbnails (made on the first paint).
    std::shared_ptr<modPixelOps::SurfaceCache> LayerThumbnails;
    // The distance list's rows: 256 down to 0, a layer's Distance (percent) as 256ths.
    static constexpr int DistanceSteps = 256;
    // The item of a tool bar by key; nullptr while the bar has no such item (its panel is not built).
    static cwToolBarItem* ToolItem(cwToolBar& bar, const char* key);

    // ---- what the design tells ----
    // A layer's properties or drawing changed: its row (thumbnail) and the canvas are drawn anew.
    void DesignLayerChanged(const std::shared_ptr<cSVGItem>& Layer);
    void ShowRebuiltLayer(const cSVGItem& Layer);
    void DesignOpacityChanged();
    // Layers came, went or moved: the list's count, the list and the canvas.
    void DesignLayersChanged(int32_t Count);
    // A layer's own opacity changed: the canvas, and the opacity panel while it shows that layer's.
    void DesignLayerOpacityChanged(const std::shared_ptr<cSVGItem>& Layer);

    // ---- command tool bars, tool-widget events and canvas moves: the work behind the handlers ----
    // The command bar's and the layer bar's commands by item key; an unknown key does nothing.
    void RunCanvasCommand(const std::shared_ptr<cwToolBarItem>& Item);
    void RunViewOptionCommand(const std::shared_ptr<cwToolBarItem>& Item);
    void RunLayerCommand(const std::shared_ptr<cwToolBarItem>& Item);
    // "Text" and "Shapes": a new layer at the selected row (text) or below it (shape), selected, its
    // editor opened; the snapshot follows when the editor closes.
    void AddTextLayer();
    void AddShapeLayer();
    // The effects menu and the layer settings menu under the item; nothing while a menu is open.
    void OpenEffectsMenu(WidgetCore& Anchor);
    void OpenSettingsMenu(WidgetCore& Anchor);
    // The fill-option chooser in the popup, its top-left at a screen point.
    void ShowFillOptions(double X, double Y);
    // The tool tip of a command-bar item for the selected layer (the fill option's name).
    void UpdateCommandToolTip(cwToolBarItem& Item);
    // The canvas colour and the load-template dialogs, below the item that opens them.
    void ShowCanvasColorDialog(WidgetCore& Anchor);
    void ShowLoadTemplate(WidgetCore& Anchor);
    // "DeleteAll": after its question the design and the icon selections are empty, with one state.
    void DeleteAllLayers();
    // "ArrowDown" (+1) and "ArrowUp" (-1).
    void MoveSelectedLayer(int32_t By);
    // "Overlay": the selected layer becomes the design's overlay, or stops being it.
    void ToggleOverlayUse();
    // The chosen entry of the shown popup menu.
    void RunMenuEntry(const std::string& CurMenuItemPath);
    // A colour change of the current layer handed on: by the filter panel, the colour editor, the
    // pipette and the theme swatches; for all visible layers when the filter panel's scope says so.
    void ApplyColorFilter(int32_t Layer, bool AddHistory, int32_t ColorFilter);
    // ApplyColorFilter's changes of the layers, inside the design's edit.
    void FilterLayers(cSVGItem& layer, int32_t Layer, int32_t ColorFilter);
    void ApplyAdjustedColor(const cColorItem& Color);
    void ApplyThemeColor();
    // The end of a colour gesture: the mirroring layer follows, then a snapshot.
    void EndColorGesture();
    // Before undo or redo: a number typed or wheeled into the side panel and not ended yet ends, and
    // its state is stored.
    void EndPanelEdits();
    // The distance row and the picker's cell set the distance and anchor of the row's placed layer.
    void ApplyDistanceRow();
    void ApplyAnchor(int32_t CurPos);
    // The change made to the layer that places the row's layer (a glow's symbol), one undo step.
    void PlaceRowLayer(int32_t Row, const std::function<void(cSVGItem&)>& Change);
    void ApplyZoomSlider();
    // The canvas: a press that selects the layer under the pointer, a drag that moves it, the release
    // that ends the move, and the arrow keys and Delete.
    void PressOnCanvas(float X, float Y, int32_t LayersIndex);
    void DragOnCanvas(float X, float Y);
    void ReleaseOnCanvas();
    void CanvasKey(int KeyCode, int Shift);
    // The position picker and the distance list show the layer's anchor and distance.
    void ShowPlacementOf(const cSVGItem& Layer);
    // The layer whose anchor the position picker shows and sets for the layer (a glow's symbol).
    std::shared_ptr<const cSVGItem> PlacedBy(const cSVGItem& Layer) const;
    std::shared_ptr<cSVGItem> PlacedLayer(int32_t Row) const;
    void SelectDistanceOf(const cSVGItem& Layer);
    // The row becomes the selected one and its layer is loaded, also when it was selected already.
    void SelectAndLoadRow(int32_t Row);

private:
    cDesign& design_;
    AppContext& app_;

    // Each WidgetInit panel's widgets.
    void InitLeftPanel(LayoutPanel& panel);
    void InitLayerPanel(LayoutPanel& panel);
    void InitMainPanel(LayoutPanel& panel);
    void InitRightPanel(LayoutPanel& panel);
    // Each HandleResize panel's layout.
    void LayoutMainPanel(LayoutPanel& panel);
    void LayoutLeftPanel(LayoutPanel& panel);
    void LayoutLayerPanel(LayoutPanel& panel);
    void LayoutRightPanel(LayoutPanel& panel);
    // The main window's form view, and the view definition "IconDesignView" in it; raise 91 without a
    // main window.
    FormView& MainFormView() const;
    std::shared_ptr<ViewDefinition> OwnView() const;
    // The settings; raises 91 while there are none.
    cConfig& Config() const;

    // Connections of the widgets made at construction, and of those made with "pnlMain".
    void ConnectConstructionWidgets();
    void ConnectMainPanelWidgets();

    // Sets the pointer of the form that hosts the canvas.
    void CanvasPointer(int Pointer);
    // A new popup menu of the view under the anchor, unless one is open.
    void ShowViewMenu(WidgetCore& Anchor, const std::shared_ptr<MenuItem>& Root);
    // The shown popup menu's and the fill-option chooser's events; they end with the object shown.
    std::vector<ScopedConnection> menuConns_;
    ScopedConnection fillOptionsChanged_;

    int overlayMouseDownIndex_ = -1;
    bool elementsAreFavourites_ = false;
    // The elements listed whose stored values cannot be read, by image ID.
    std::unordered_map<int64_t, libraryvalues::Fault> elementFaults_;
    // What the element rows meet while they paint.
    ReportsAfterPaint elementReports_{"cvIconDesignView:vlstOverlays_OwnerDrawItem"};
    std::vector<ScopedConnection> conns_, mainPanelConns_;
};

} // namespace pv
