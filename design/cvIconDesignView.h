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
#include <memory>
#include <string>
#include <vector>

#include "app/AppView.h"
#include "platform/core/Event.h"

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
class FormView;
class KeyedCollection;
class LayoutPanel;
class MenuItem;
class PlatformTimer;
class ViewDefinition;
class WidgetCore;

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
    std::shared_ptr<KeyedCollection> OverlaysCache, LayersCache;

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
    std::shared_ptr<cColorItem> PipetteColorItem;
    bool MenuPopUpOpen = false;

    // ---- history (snapshots, undo and redo) ----
    void SaveHistoryState();
    // 0 redo, 1 undo, 2 clear and store the design as the first state.
    void SetHistory(int32_t Action);
    void RekeyOverlayLayer();

    // ---- templates ----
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

    // ---- effect and clip commands ----
    void AddGlowEffect();
    void AddMirroringEffect();
    void AddWallShadowEffect();
    void AddLongShadowEffect();
    void ApplyBlurEffect();
    void ToggleOutline();
    void StartClipWithIcon();
    void ToggleClipWithForm();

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

    // ---- enabled states ----
    void SetLayersToolbarStates();
    void SetOverlaysToolbarStates();
    void SetCanvasToolbarStates();
    void SetRightPanelEnabledStates();
    void InitDistanceList();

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

    int overlayMouseDownIndex_ = -1;
    std::vector<ScopedConnection> conns_, mainPanelConns_;
};

} // namespace pv
