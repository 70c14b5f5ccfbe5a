// The events of the side-panel widgets, the popups, the tool-window editors and the tool-bar menus;
// the canvas's brief redraw lock. A live change only redraws; a completed one stores a snapshot.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/cfToolPopUp.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorThemes.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "effects/cwClipForm.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "filters/cwColorSettings.h"
#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwMenu.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwSlider.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

constexpr int32_t ScopeAllLayers = 1;
// The colour a layer gets when a colour filter finds it without one: red 64, green 128, blue 255.
constexpr int32_t FirstFilterColour = 16744512;
// Anchors without a distance: none, and the centre.
constexpr int32_t NoAnchor = 0, CentreAnchor = 5;
constexpr double Percent = 100;
// Styles whose drawings are lines: a theme colour paints them in one colour instead of colorizing.
constexpr std::array<std::string_view, 3> LineStyles = {"Slimline", "Strokes", "Shapes"};

bool ColourFilter(int32_t filter) {
    return filter == FilterMode::SingleColour || filter == FilterMode::Colorize || filter == FilterMode::HslShift;
}

bool ThemeFilter(int32_t filter) {
    return filter == FilterMode::SingleColour || filter == FilterMode::Colorize;
}

bool IsLineStyle(std::string_view style) {
    for (std::string_view s : LineStyles)
        if (s == style) return true;
    return false;
}

// The view writes into its own widgets: their change events are not the user's.
struct Pushing {
    bool& flag;
    explicit Pushing(bool& f) : flag(f) { flag = true; }
    ~Pushing() { flag = false; }
};

} // namespace

// ---------------------------------------------------------------- the on-canvas clip frame and the editors

void cvIconDesignView::ClipForm_Changed() {
    SelectedLayerEdited(false);
}

void cvIconDesignView::ClipForm_KeyUp(int, int) {
    Trap("cvIconDesignView:ClipForm_KeyUp", [&] { SaveHistoryState(); });
}

void cvIconDesignView::ClipForm_MouseUp(int, int, double, double) {
    SaveHistoryState();
}

void cvIconDesignView::ClipSelect_ValueChanged() {
    const auto& layer = design_.CurrentLayer();
    if (layer && !layer->ClipExists()) {
        // The user deleted the clip in the editor.
        if (ClipForm) ClipForm->Widget().Visible(false);
        if (cwToolBarItem* item = CommandItem("ClipWithForm")) item->Checked(false);
        UpdateShadow();
        FocusLayerListPanel();
        FocusCanvas();
    }
    if (ClipForm && ClipForm->Widget().Visible()) ClipForm->Init();
}

void cvIconDesignView::EditorChangedCurrentLayer() {
    if (const auto& layer = design_.CurrentLayer()) design_.Edit(layer, {});
    else Canvas->Widget().Refresh();
}

void cvIconDesignView::ClipWithIcon_Changed() {
    EditorChangedCurrentLayer();
}

void cvIconDesignView::ConfigBlur_Changed() {
    EditorChangedCurrentLayer();
}

void cvIconDesignView::Glow_Changed() {
    EditorChangedCurrentLayer();
}

void cvIconDesignView::Reflect_Changed() {
    EditorChangedCurrentLayer();
}

void cvIconDesignView::Rotation_AngleChanged(int32_t Value) {
    const auto& layer = design_.CurrentLayer();
    if (!layer) return;
    // One follow-up for the move: the layer turned, and the layer its outline clips traced again.
    design_.Batch([&] {
        design_.Edit(layer, [&](cSVGItem& l) { l.Angle(Value); });
        bool refresh = true;
        UpdateClipWithIcon(refresh);
    });
}

void cvIconDesignView::WallShadow_Changed() {
    EditorChangedCurrentLayer();
}

void cvIconDesignView::ShadowLong_Changed() {
    EditorChangedCurrentLayer();
}

void cvIconDesignView::Line_Changed() {
    // The editor changed the outline's settings; the layer's drawing is rebuilt here.
    RedrawSelectedLayer();
}

void cvIconDesignView::SVGProps_Changed() {
    RedrawSelectedLayer();
}

void cvIconDesignView::SVGShapes_Changed() {
    RedrawSelectedLayer();
}

void cvIconDesignView::RedrawSelectedLayer() {
    const int32_t row = SelectedRow();
    if (const auto& layer = design_.CurrentLayer(); layer && row >= 0) design_.Edit(layer, {}, {.Redraw = true});
    else Canvas->Widget().Refresh();
}

// ---------------------------------------------------------------- opacity and fill option

void cvIconDesignView::Opacity_Changed() {
    // The popup wrote the value into the layer it is bound to; the design told the panel already.
    Canvas->Widget().Refresh();
}

void cvIconDesignView::DesignLayerOpacityChanged(const std::shared_ptr<cSVGItem>& Layer) {
    // The panel shows the layer's own value only while it is not the whole design's; an equal value is
    // left as it is, so that typing in the panel is not disturbed.
    if (Layer && Layer == design_.CurrentLayer() && !design_.UseGlobalOpacity()) {
        const int32_t shown = CLng(Layer->Opacity());
        if (Opacity1->Opacity() != shown) Opacity1->Opacity(shown);
    }
    Canvas->Widget().Refresh();
}

void cvIconDesignView::DesignLayerChanged(const std::shared_ptr<cSVGItem>& Layer) {
    // The settings menu offers what the current layer holds now (a colour to copy, an angle, a clip).
    if (Layer && Layer == design_.CurrentLayer()) {
        SetLayersToolbarStates();
        // An effect layer is made anew from its symbol after a change: the panels show what it kept.
        if (Layer->EffType() != EffType::None && !IsUpdating) ShowRebuiltLayer(*Layer);
    }
    RedrawListAndCanvas();
}

void cvIconDesignView::ShowRebuiltLayer(const cSVGItem& Layer) {
    Pushing pushing(IsUpdating); // what is shown is not written back
    if (PosQuad->CurPos() != PlacedBy(Layer)->Pos()) ShowPlacementOf(Layer);
    const int32_t zoom = CLng(Layer.ZoomPercent());
    if (zoom != sldZoom->Value()) sldZoom->Value(zoom);
    ColorSettings->Init();
}

void cvIconDesignView::DesignOpacityChanged() {
    if (design_.UseGlobalOpacity() && Opacity1->Opacity() != design_.GlobalOpacity() && !IsUpdating) {
        Pushing pushing(IsUpdating);
        Opacity1->Opacity(design_.GlobalOpacity());
    }
    Canvas->Widget().Refresh();
}

void cvIconDesignView::DesignLayersChanged(int32_t Count) {
    vlstLayers->ListCount(Count);
    RedrawListAndCanvas();
}

void cvIconDesignView::Opacity_AddHistory() {
    SaveOpacityStep(*Opacity);
}

void cvIconDesignView::SaveOpacityStep(const cwOpacityBox& box) {
    if (SuspendHistory()) return;
    design_.SaveState(box.Typed() ? &box : nullptr, box.Continued());
}

void cvIconDesignView::Opacity1_Changed(int32_t Layer, int32_t Value) {
    const auto& layer = design_.CurrentLayer();
    if (SelectedRow() < 0 || !layer || IsUpdating) return;
    if (Layer != ScopeAllLayers) {
        design_.Edit(layer, [&](cSVGItem& l) { l.Opacity(Value); });
        return;
    }
    design_.GlobalOpacity(Value);
}

void cvIconDesignView::Opacity1_LayerChanged(int32_t Layer) {
    const auto& layer = design_.CurrentLayer();
    if (SelectedRow() < 0 || !layer || IsUpdating) return;
    design_.UseGlobalOpacity(Layer != cwOpacity1::CurrentLayer);
    Opacity1->Opacity(design_.UseGlobalOpacity() ? design_.GlobalOpacity() : CLng(layer->Opacity()));
    SaveHistoryState();
}

void cvIconDesignView::Opacity1_AddHistory() {
    SaveOpacityStep(*Opacity1);
}

void cvIconDesignView::FillOptions_ValueChanged() {
    FocusCanvas();
    const auto& layer = design_.CurrentLayer();
    if (!layer) return;
    // The popup wrote the fill option: the design followed it up; this is the user's step.
    design_.Edit(layer, {}, {.Linked = false, .Record = true});
}

// ---------------------------------------------------------------- colours

void cvIconDesignView::ColorSettings_ValueChanged(int32_t Layer, bool AddHistory, int32_t ColorFilter) {
    ApplyColorFilter(Layer, AddHistory, ColorFilter);
}

void cvIconDesignView::ColorSettings_ThemesChanged() {
    ColorThemes->Init();
}

void cvIconDesignView::ColorAdjust_ValueChanged(const std::shared_ptr<cColorItem>& ColorItem) {
    if (ColorItem) ApplyAdjustedColor(*ColorItem);
}

void cvIconDesignView::ColorAdjust_MouseUp() {
    Trap("cvIconDesignView:ColorAdjust_MouseUp", [&] { EndColorGesture(); });
}

void cvIconDesignView::btnPipette_ColorChanged(int32_t NewColor) {
    if (design_.LayerCount() == 0) return;
    if (!PipetteColorItem) PipetteColorItem = std::make_shared<cColorItem>();
    PipetteColorItem->Color(NewColor);
    ColorAdjust->ColorItem(*PipetteColorItem);
    ApplyAdjustedColor(*PipetteColorItem);
}

void cvIconDesignView::btnPipette_MouseUp(int32_t) {
    ColorAdjust_MouseUp();
}

void cvIconDesignView::ColorThemes_ValueChanged() {
    ApplyThemeColor();
}

void cvIconDesignView::ApplyColorFilter(int32_t Layer, bool AddHistory, int32_t ColorFilter) {
    const auto current = design_.CurrentLayer();
    if (!current) return;
    cSVGItem& layer = *current;
    // Leaving a colour filter opens the editor out, also while the view loads the panel itself.
    if (ColourFilter(layer.Filter())) ColorAdjust->Expanded(true);
    if (IsUpdating || design_.LayerCount() == 0) return;
    // The effect layers follow: a long shadow is traced from the symbol's pixels, a copy of the symbol
    // shows its colours; a completed colour change of the current layer alone reaches its mirroring.
    design_.Edit(layer, [&](cSVGItem&) { FilterLayers(layer, Layer, ColorFilter); },
                 {.Record = AddHistory, .MirroringColour = Layer != ScopeAllLayers});
    BuildLayerSettingsMenu();
    FocusCanvas();
}

void cvIconDesignView::FilterLayers(cSVGItem& layer, int32_t Layer, int32_t ColorFilter) {
    layer.Filter(ColorFilter);
    if (ThemeFilter(ColorFilter) && layer.ColorItem()->IsEmptyRGB()) {
        cColorItem first;
        first.Color(FirstFilterColour);
        layer.ColorItem(first);
    }
    // Colours the drawing anew under the new filter.
    layer.ColorItem(*layer.ColorItem()->Clone());
    {
        Pushing pushing(IsUpdating);
        ColorAdjust->ColorFilter(layer.Filter());
        ColorAdjust->ColorItem(*layer.ColorItem());
    }
    if (Layer == ScopeAllLayers) {
        for (int32_t i = 0; i < design_.LayerCount(); ++i) {
            auto other = design_.LayerAt(i);
            if (!other->Visible()) continue;
            other->Filter(layer.Filter());
            if (other.get() == &layer) continue;
            if (layer.Filter() == FilterMode::Gradient) {
                other->GradCloneIntoMeFrom(layer);
            } else if (layer.Filter() == FilterMode::Replace) {
                other->RCOldColorString(layer.RCOldColorString());
                other->RCNewColorString(layer.RCNewColorString());
            } else {
                other->ColorItem(*layer.ColorItem());
            }
        }
    }
    // The opacity panel as a selection load leaves it.
    if (design_.UseGlobalOpacity()) {
        Opacity1->OptionLayer(cwOpacity1::AllLayers);
        Opacity1->Opacity(design_.GlobalOpacity());
    } else {
        Opacity1->OptionLayer(cwOpacity1::CurrentLayer);
        Opacity1->Opacity(CLng(layer.Opacity()));
    }
}

void cvIconDesignView::ApplyAdjustedColor(const cColorItem& Color) {
    const auto current = design_.CurrentLayer();
    if (IsUpdating || design_.LayerCount() == 0 || !current) return;
    // An effect layer only takes the colour: what follows the edit makes it anew from its symbol, once
    // every layer has its colour, and colours that drawing.
    auto colour = [&](cSVGItem& layer) {
        if (design_.RemakesFromSymbol(layer)) layer.ColorItemAsIs(Color);
        else layer.ColorItem(Color);
    };
    design_.Edit(current, [&](cSVGItem& layer) {
        if (!ColourFilter(layer.Filter())) {
            layer.Filter(FilterMode::Colorize);
            Pushing pushing(IsUpdating);
            ColorAdjust->ColorFilter(FilterMode::Colorize);
            ColorSettings->Init();
        }
        colour(layer);
        if (ColorSettings->Layer() == ScopeAllLayers) {
            for (int32_t i = 0; i < design_.LayerCount(); ++i) {
                auto other = design_.LayerAt(i);
                if (other == current || !other->Visible()) continue;
                if (!ColourFilter(other->Filter())) other->Filter(FilterMode::Colorize);
                colour(*other);
            }
        }
    });
    // While the user types into the editor's hex box the focus stays there.
    auto root = ColorAdjust->Widget().Root();
    WidgetCore* focused = root ? root->ActiveWidget() : nullptr;
    if (focused && !dynamic_cast<cwTextBox*>(focused->Owner())) FocusCanvas();
}

void cvIconDesignView::EndColorGesture() {
    const auto& layer = design_.CurrentLayer();
    // The drag's colour reaches the mirroring of the current layer alone; its other effect layers followed
    // every move.
    const bool ownScope = ColorSettings->Layer() != ScopeAllLayers;
    if (layer && SelectedRow() >= 0 && ownScope && design_.MirroringOf(*layer))
        design_.Edit(layer, {}, {.Linked = false, .MirroringColour = true});
    SaveHistoryState();
}

void cvIconDesignView::EndPanelEdits() {
    Trap("cvIconDesignView:EndPanelEdits", [&] {
        ColorAdjust->EndEdit();
        sldZoom->EndEdit();
    });
}

void cvIconDesignView::ApplyThemeColor() {
    const auto current = design_.CurrentLayer();
    if (IsUpdating || design_.LayerCount() == 0 || !current || !ColorThemes->ColorItem()) return;
    design_.Edit(current, [&](cSVGItem& layer) {
        if (!ThemeFilter(layer.Filter()))
            layer.Filter(IsLineStyle(layer.Style()) ? FilterMode::SingleColour : FilterMode::Colorize);
        layer.ColorItem(*ColorThemes->ColorItem());
        {
            Pushing pushing(IsUpdating);
            ColorAdjust->ColorItem(*layer.ColorItem());
            ColorAdjust->ColorFilter(layer.Filter());
            ColorSettings->Init();
        }
        if (ColorSettings->Layer() == ScopeAllLayers) {
            for (int32_t i = 0; i < design_.LayerCount(); ++i) {
                auto other = design_.LayerAt(i);
                if (other == current || !other->Visible()) continue;
                if (!ThemeFilter(other->Filter())) other->Filter(layer.Filter());
                other->ColorItem(*layer.ColorItem());
            }
        }
    }, {.Record = true, .MirroringColour = ColorSettings->Layer() != ScopeAllLayers});
    BuildLayerSettingsMenu();
    FocusCanvas();
}

// ---------------------------------------------------------------- distance, anchor and zoom

void cvIconDesignView::DropDistance_Click() {
    Trap("cvIconDesignView:DropDistance_Click", [&] { ApplyDistanceRow(); });
}

void cvIconDesignView::ApplyDistanceRow() {
    const auto& layer = design_.CurrentLayer();
    const int32_t row = SelectedRow();
    if (row < 0 || !layer || IsUpdating) return;
    // The row "D" is D 256ths of the icon size: "128" is 50 percent.
    const int32_t steps = CLng(Variant(DropDistance->Text()));
    PlaceRowLayer(row, [&](cSVGItem& l) { l.Distance(steps * Percent / DistanceSteps); });
    FocusCanvas();
}

void cvIconDesignView::PlaceRowLayer(int32_t Row, const std::function<void(cSVGItem&)>& Change) {
    // A glow is made anew from its symbol, where the symbol is.
    design_.Edit(PlacedLayer(Row), Change, {.Record = true});
}

void cvIconDesignView::PosQuad_Click(int32_t CurPos) {
    ApplyAnchor(CurPos);
}

void cvIconDesignView::ApplyAnchor(int32_t CurPos) {
    // Even while the view shows a loaded layer's anchor.
    const bool distance = CurPos != NoAnchor && CurPos != CentreAnchor;
    for (WidgetOwner* w : std::initializer_list<WidgetOwner*>{DropDistance.get(), lblDistance.get()}) {
        if (!w) continue;
        w->Widget().Enabled(distance);
        w->Widget().Refresh();
    }
    const int32_t row = SelectedRow();
    if (row < 0 || !design_.CurrentLayer() || IsUpdating) return;
    // The cell the layer is anchored at already changes nothing.
    if (PlacedLayer(row)->Pos() == CurPos) return FocusCanvas();
    PlaceRowLayer(row, [&](cSVGItem& l) { l.Pos(CurPos); });
    FocusCanvas();
}

void cvIconDesignView::sldZoom_MouseDown() {
    // The slider has moved to the pressed point already: this snapshot holds the gesture's first step.
    Trap("cvIconDesignView:sldZoom_MouseDown", [&] { SaveHistoryState(); });
}

void cvIconDesignView::sldZoom_ValueChanged() {
    ApplyZoomSlider();
}

void cvIconDesignView::ApplyZoomSlider() {
    const int32_t row = SelectedRow();
    if (row < 0 || !design_.CurrentLayer() || IsUpdating) return;
    auto layer = design_.LayerAt(row);
    if (sldZoom->Value() != CLng(layer->ZoomPercent())) {
        design_.Edit(layer, [&](cSVGItem& l) {
            l.ZoomPercent(sldZoom->Value());
            UpdateSymbolOfEffect();
        });
    }
    // No snapshot here: the slider's MouseUp ends the gesture (a release, a typed number applied, a wheel
    // run ended) and stores it.
    FocusCanvas();
}

void cvIconDesignView::sldZoom_MouseUp() {
    Trap("cvIconDesignView:sldZoom_MouseUp", [&] {
        if (SelectedRow() < 0) return;
        SelectedLayerEdited(true);
    });
}

// ---------------------------------------------------------------- menus and the popup

void cvIconDesignView::MenuPopUp_Click(const std::string& CurMenuItemPath) {
    Trap("cvIconDesignView:MenuPopUp_Click", [&] { RunMenuEntry(CurMenuItemPath); });
}

void cvIconDesignView::RunMenuEntry(const std::string& CurMenuItemPath) {
    const auto& layer = design_.CurrentLayer();
    if (CurMenuItemPath.empty() || !layer || SelectedRow() < 0 || !MenuPopUp) return;
    const auto root = MenuPopUp->MenuData();
    const auto entry = root ? root->ItemByPath(CurMenuItemPath, ">") : nullptr;
    if (!entry) return;
    const std::string key = entry->Key();
    if (root->Key() == "MenuEffects") {
        // "Blur" keeps the layer's effect layer; every other entry replaces it.
        RunEffectsMenuEntry(key);
    } else if (root->Key() == "MenuSettings") {
        if (key == "Copy") CopiedColorLayer = layer->Clone(false);
        else if (key == "Paste") PasteColorSettings();
        else if (key == "DuplicateLayer") DuplicateLayer();
        else ShowToolWindow(key);
    }
}

void cvIconDesignView::MenuPopUp_MenuDestroyed(bool) {
    Trap("cvIconDesignView:MenuPopUp_MenuDestroyed", [&] { MenuPopUpOpen = false; });
}

void cvIconDesignView::PopUp_MouseClickOutside() {
    Trap("cvIconDesignView:PopUp_MouseClickOutside", [&] {
        // The fill options' own list reaches outside the popup while it is open.
        if (PopUp->WidgetTypeName() == "cwFillOptions" && FillOptions && FillOptions->IsPopup()) return;
        PopUp->Hide();
    });
}

// ---------------------------------------------------------------- the canvas's redraw lock

void cvIconDesignView::LockCanvasBriefly() {
    tmrCanvasLock->Enabled(false);
    tmrCanvasLock->Enabled(true);
    Canvas->Widget().RedrawLocked(true);
}

void cvIconDesignView::tmrCanvasLock_Timer() {
    Trap("cvIconDesignView:tmrCanvasLock_Timer", [&] {
        tmrCanvasLock->Enabled(false);
        FocusCanvas();
        // Paints once with everything changed meanwhile.
        Canvas->Widget().RedrawLocked(false);
    });
}

} // namespace pv
