// The enabled and checked states of the tool bars and the side panel, and the distance list. Each
// rule derives every state from the design, the history and the two lists' selections, so running
// it twice gives the same result.
#include <string>
#include <string_view>

#include "app/modFunctions.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorThemes.h"
#include "design/cvIconDesignView.h"
#include "design/cwPosQuad.h"
#include "effects/cwOpacity1.h"
#include "filters/cwColorSettings.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/cUndoRedo.h"
#include "model/modLayerFunctions.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwSlider.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

// Compared with a layer's style as a whole, so a style that merely contains these words does not
// count as a design element.
constexpr std::string_view DesignElements = "Design Elements";
// A design element with this in its name is a background that an icon may clip.
constexpr std::string_view BackgroundName = "Background";
// Anchors without a distance: none, and the centre.
constexpr int32_t NoAnchor = 0, CentreAnchor = 5;

// A key the bar does not hold is skipped, so a rule can name an item without first checking that
// the bar has it.
void Enable(cwToolBar& bar, const char* key, bool enabled) {
    if (auto* item = cvIconDesignView::ToolItem(bar, key)) item->Widget().Enabled(enabled);
}

void Enable(WidgetOwner* widget, bool enabled) {
    if (widget) widget->Widget().Enabled(enabled);
}

void Redraw(WidgetOwner* widget) {
    if (widget) widget->Widget().Refresh();
}

// The key of a layer that shows a library image: the base icon, the overlay, or an image ID.
bool IsImageLayerKey(const std::string& key) {
    if (key == "_BaseIco" || key == "_Overlay") return true;
    // The loop below would let an empty key through, as it finds no wrong character in it.
    if (key.empty()) return false;
    // Digits only: "1024" passes, while "12a" and "-5" do not.
    for (char c : key)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsDesignElement(const cSVGItem& item) { return item.Style() == DesignElements; }

} // namespace

// Gives null both for an unknown key and for a widget that is not a cwToolBarItem, so callers test
// the result. The pointer does not own the item.
cwToolBarItem* cvIconDesignView::ToolItem(cwToolBar& bar, const char* key) {
    ChildWidgets& items = bar.Widget().Widgets();
    if (!items.Exists(key)) return nullptr;
    return dynamic_cast<cwToolBarItem*>(items.Item(key).get());
}

void cvIconDesignView::SetLayersToolbarStates() {
    if (!tbarLayers || tbarLayers->Widget().Widgets().Count() == 0) return;
    cwToolBar& bar = *tbarLayers;
    const int row = vlstLayers->ListIndex(), count = vlstLayers->ListCount();
    const bool selected = row >= 0;
    // Null without a selection; the uses below stand behind a test of selected.
    auto layer = selected ? design_.LayerAt(row) : nullptr;
    // Depends on the design alone: it can be saved with no row selected.
    Enable(bar, "Save", design_.LayerCount() > 0);
    Enable(bar, "Minus", selected);
    Enable(bar, "DeleteAll", selected);
    // The menu is rebuilt only for a selected row.
    Enable(bar, "Config", selected && BuildLayerSettingsMenu());
    Enable(bar, "Overlay", selected && !layer->Style().empty() && layer->IsOverlay());
    Enable(bar, "ArrowDown", row != count - 1);
    Enable(bar, "ArrowUp", row > 0);
    bar.Widget().Refresh();
}

// Reads both lists: the overlay row decides most items, but "Replace" also needs a fitting layer
// row, so a change of either selection can change this bar.
void cvIconDesignView::SetOverlaysToolbarStates() {
    cwToolBar& bar = *tbarOverlays;
    const int elementRow = vlstOverlays->ListIndex();
    auto element = elementRow >= 0 ? GetOverlayItem(elementRow) : nullptr;
    Enable(bar, "Sort", vlstOverlays->ListCount() > 0);
    Enable(bar, "Plus", elementRow >= 0);
    // "Delete" and "Favorit" exclude each other: a design element gets the first, any other
    // element the second, and without an element both are off.
    Enable(bar, "Delete", element && IsDesignElement(*element));
    Enable(bar, "Favorit", element && !IsDesignElement(*element));
    const int layerRow = vlstLayers->ListIndex();
    const auto& current = design_.CurrentLayer();
    // The layer must show a library image, and both sides must be design elements or neither: a
    // design element cannot take the place of an ordinary icon, nor the reverse.
    const bool replace = element && layerRow >= 0 && current && IsImageLayerKey(design_.KeyAt(layerRow)) &&
                         IsDesignElement(*current) == IsDesignElement(*element);
    Enable(bar, "Replace", replace);
    bar.Widget().Refresh();
}

void cvIconDesignView::SetCanvasToolbarStates() {
    cwToolBar& bar = *tbarCanvas2;
    // Set before the layer is looked at, so undo and redo stay usable with no layer selected or a
    // hidden one.
    Enable(bar, "Undo", History().UndoEnabled());
    Enable(bar, "Redo", History().RedoEnabled());
    const int row = vlstLayers->ListIndex();
    const auto& layer = design_.CurrentLayer();
    if (!layer || row < 0 || !layer->Visible()) {
        for (const char* key : {"FillOptions", "Line", "ClipWithForm", "ClipWithIcon", "Effects", "Rotation"})
            Enable(bar, key, false);
        // The pipette is a widget of its own and not an item of this bar, so the loop does not
        // reach it.
        Enable(btnPipette.get(), false);
    } else {
        Enable(btnPipette.get(), true);
        Enable(bar, "Rotation", true);
        SetEffectsMenuStates();
        // A layer lies below the current one.
        Enable(bar, "FillOptions", row < vlstLayers->ListCount() - 1);
        const bool line = modFunctions::LineAllowed(layer->Style(), layer->Theme(), layer->TextContent());
        Enable(bar, "Line", line);
        // Checked only while an outline is allowed, so a layer that still carries the setting does
        // not show a tick on a disabled item.
        if (auto* item = ToolItem(bar, "Line")) item->Checked(line && layer->EffIsLine());
        // Must follow the general enabling of "Rotation" above, which it takes back for effect
        // layers.
        if (layer->EffType() != EffType::None) Enable(bar, "Rotation", false);
        const bool clipsAnother = !layer->ClipIBaseKey().empty();
        Enable(bar, "ClipWithForm", modFunctions::FormClipLasts(*layer));
        // The search is case-sensitive: a design element named "Round Background" may be clipped
        // with an icon, one named "Star" may not.
        const bool bareElement =
            IsDesignElement(*layer) && layer->FriendlyName().find(BackgroundName) == std::string::npos;
        // Row 0 is the top layer and has nothing above it, so the item stays off there.
        Enable(bar, "ClipWithIcon", row > 0 && !clipsAnother && !bareElement);
    }
    bar.Widget().Refresh();
}

void cvIconDesignView::SetRightPanelEnabledStates() {
    const int row = vlstLayers->ListIndex();
    const bool selected = row >= 0;
    const bool visible = selected && design_.LayerAt(row)->Visible();
    // A mirroring takes its place, zoom and colour filter from its symbol: those controls could not change it.
    const bool mirroring = visible && design_.LayerAt(row)->EffType() == EffType::Mirroring;
    // The anchor comes from the layer that PlacedBy names, which need not be the selected one.
    // Without a visible layer it counts as NoAnchor, which also turns the distance off.
    const int32_t anchor = visible ? PlacedBy(*design_.LayerAt(row))->Pos() : NoAnchor;
    const bool distance = visible && !mirroring && anchor != NoAnchor && anchor != CentreAnchor;
    Enable(tbarCanvas.get(), visible && !mirroring);
    Enable(lblDistance.get(), distance);
    Enable(DropDistance.get(), distance);
    Enable(ColorAdjust.get(), visible);
    // Without a selection the themes keep their last state, unlike the other controls here, which
    // are turned off.
    if (selected) Enable(ColorThemes.get(), visible);
    Enable(ColorSettings.get(), visible && !mirroring);
    Enable(PosQuad.get(), visible && !mirroring);
    Enable(Opacity1.get(), visible);
    // Empty unless mirroring, which clears the hint from the zoom slider and the colour settings
    // once another layer is selected; PosQuad gets its usual hint back instead.
    const std::string taken = mirroring ? LanguageText("TakenFromSymbol").ToolTip : std::string();
    PosQuad->Widget().ToolTip(mirroring ? taken : LanguageText("IconDirection").ToolTip);
    sldZoom->Widget().ToolTip(taken);
    ColorSettings->Widget().ToolTip(taken);
    // The element type is spelled out because the pointers are of different widget classes and a
    // bare list would not compile.
    for (WidgetOwner* w : std::initializer_list<WidgetOwner*>{Opacity1.get(), ColorThemes.get(), ColorAdjust.get(),
                                                            ColorSettings.get(), PosQuad.get(), tbarCanvas.get(),
                                                            tbarCanvas2.get(), DropDistance.get(), lblDistance.get()})
        Redraw(w);
}

void cvIconDesignView::InitDistanceList() {
    auto distances = KeyedCollection::New();
    // Counts down, so row r holds DistanceSteps - r and the list has DistanceSteps + 1 rows.
    // ApplyDistanceRow reads the row's text, not its index, so the order can change without
    // altering the distances.
    for (int v = DistanceSteps; v >= 0; --v) distances->Add(Variant(int32_t(v)), std::to_string(v));
    DropDistance->SetDataSource(Variant(distances), "Distance", "");
    // The last row is "0", so the list starts at no distance.
    DropDistance->ListIndex(DropDistance->ListCount() - 1);
}

} // namespace pv
