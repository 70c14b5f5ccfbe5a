// Copying, pasting and duplicating layers and colour settings, and keeping linked layers in step.
#include <algorithm>
#include <array>

#include "app/AppContext.h"
#include "colour/cwColorAdjust.h"
#include "design/DesignLayerKeys.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "effects/cwEffectEditor.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/TypedArrayList.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/MenuItem.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

constexpr const char* kDesignElements = "Design Elements";
constexpr const char* kBaseIconKey = "_BaseIco";
constexpr const char* kOverlayKey = "_Overlay";

// Friendly names of the shapes a shadow can fall on (case-sensitive parts of the name).
constexpr std::array<const char*, 9> kShapeWords = {"Triangle",  "Marker", "Polygon",  "Border",    "Star",
                                                    "Rectangle", "Circle", "Inner_BG", "Background"};
// The effects menu's entries that make an effect layer ("Blur" stays enabled).
constexpr std::array<const char*, 4> kEffectLayerEntries = {"ShadowLong", "WallShadow", "Mirroring", "Glow"};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool IsShapeName(std::string_view name) {
    return std::any_of(kShapeWords.begin(), kShapeWords.end(),
                       [&](const char* w) { return Contains(name, w); });
}

bool IsImageId(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the widget is the ancestor or one of its descendants.
bool IsWithin(const WidgetCore* widget, const WidgetCore& ancestor) {
    for (; widget; widget = widget->Parent())
        if (widget == &ancestor) return true;
    return false;
}

} // namespace

int32_t cvIconDesignView::SelectedRow() const {
    const int32_t row = vlstLayers->ListIndex();
    return row >= 0 && row < design_.LayerCount() ? row : -1;
}

cwToolBarItem* cvIconDesignView::CommandItem(std::string_view key) const {
    // The command bar gets its items when "pnlMain" is built.
    if (!tbarCanvas2->Widgets().Exists(key)) return nullptr;
    return dynamic_cast<cwToolBarItem*>(tbarCanvas2->Widgets().Item(key).get());
}

void cvIconDesignView::RedrawListAndCanvas() {
    vlstLayers->Widget().Refresh();
    Canvas->Widget().Refresh();
}

void cvIconDesignView::FocusCanvas() {
    if (WidgetCore* panel = Canvas->Widget().Parent()) panel->SetFocus();
    Canvas->Widget().SetFocus();
}

void cvIconDesignView::FocusLayerListPanel() {
    if (WidgetCore* panel = vlstLayers->Widget().Parent()) panel->SetFocus();
    vlstLayers->Widget().Refresh();
}

bool cvIconDesignView::ColorAdjustBusy() const {
    // Ctrl+V while the colour panel (its hex box) has the keyboard focus pastes text, not a layer.
    auto root = ColorAdjust->Widget().Root();
    return root && IsWithin(root->ActiveWidget(), ColorAdjust->Widget());
}

void cvIconDesignView::InsertCopy(const std::shared_ptr<cSVGItem>& source, std::string_view sourceKey) {
    const std::string key = LayerKeys::CopyKey(design_, sourceKey);
    // No selected row: the copy goes on top, where row 0 is then selected.
    const int32_t at = std::max(SelectedRow(), 0);
    design_.AddLayer(source->Clone(false), key, at);
    vlstLayers->ListCount(design_.LayerCount());
    if (vlstLayers->ListIndex() == -1) vlstLayers->ListIndex(0);
    vlstLayers_Click();
    SaveHistoryState();
}

void cvIconDesignView::InsertLayer() {
    if (!app_.CopiedLayer) return;
    if (ColorAdjustBusy()) return;
    InsertCopy(app_.CopiedLayer, app_.CopiedLayerKey);
}

void cvIconDesignView::DuplicateLayer() {
    const int32_t row = SelectedRow();
    if (row < 0 || !design_.CurrentLayer()) return;
    InsertCopy(design_.CurrentLayer(), design_.KeyAt(row));
}

void cvIconDesignView::PasteColorSettings() {
    const auto& target = design_.CurrentLayer();
    if (!target || !CopiedColorLayer) return;
    cSVGItem& source = *CopiedColorLayer;
    design_.Edit(target, [&](cSVGItem& t) {
        t.FillOptions(source.FillOptions());
        t.Opacity(source.Opacity());
        if (source.RCOldColor()->Count() > 0) {
            t.RCOldColorString(source.RCOldColorString());
            t.RCNewColorString(source.RCNewColorString());
        }
        if (source.GradStops()->Count() > 0) t.GradCloneIntoMeFrom(source);
        t.Filter(source.Filter());
        t.ColorItem(*source.ColorItem());
    }, {.Record = true, .MirroringColour = true}); // pasted colours reach its mirroring as chosen ones do
    vlstLayers_Click();
}

void cvIconDesignView::CollectClipCandidates(int32_t FromIndex) {
    KeyedCollection& candidates = *app_.CandidateLayers;
    candidates.RemoveAll();
    for (int32_t i = std::max(FromIndex, 0); i < design_.LayerCount(); ++i) {
        auto layer = design_.LayerAt(i);
        if (!layer->Visible() || !IsShapeName(layer->FriendlyName())) continue;
        AddCandidateLayer(candidates, *layer, design_.KeyAt(i));
    }
}

bool cvIconDesignView::IsSelectableOverlayLayer() {
    const auto& layer = design_.CurrentLayer();
    const int32_t row = SelectedRow();
    if (!layer || row < 0) return false;
    const std::string& key = design_.KeyAt(row);
    if (key != kOverlayKey && key != kBaseIconKey && !IsImageId(key)) return false;
    return layer->Visible() && layer->Style() != kDesignElements;
}

void cvIconDesignView::SetEffectsMenuStates() {
    const auto& layer = design_.CurrentLayer();
    if (!layer) return;
    const bool effects = layer->Style() != kDesignElements || Contains(layer->FriendlyName(), "Background");
    for (const char* entry : kEffectLayerEntries)
        if (MenuEffects->HasSubItem(entry)) MenuEffects->SubItems(entry)->Enabled(effects);
    if (cwToolBarItem* item = CommandItem("Effects")) {
        item->Widget().Enabled(layer->EffType() == EffType::None);
        tbarCanvas2->Widget().Refresh();
    }
}

void cvIconDesignView::UpdateSymbolOfEffect() {
    const auto& glow = design_.CurrentLayer();
    if (SelectedRow() < 0 || !glow || glow->EffType() != EffType::Glow) return;
    auto symbol = design_.SymbolOf(*glow);
    if (!symbol) return;
    // Read first: the symbol's change rebuilds the glow from it.
    const int32_t pos = glow->Pos();
    const double zoom = glow->ZoomPercent(), x = glow->OffSetx(), y = glow->OffSetY();
    // The glow was made where its symbol is: offsets of its own are a move, which frees an anchored
    // symbol; a zoom alone keeps the symbol's anchor.
    auto settled = symbol->Clone(false);
    double dx, dy, distX, distY;
    settled->CalcOffSet(0, 0, dx, dy, distX, distY);
    const bool moved = x != settled->OffSetx() || y != settled->OffSetY();
    design_.Edit(symbol, [&](cSVGItem& s) {
        if (pos != 0) {
            s.Pos(pos);
            return;
        }
        s.ZoomPercent(zoom);
        if (!moved) return;
        s.OffSetx(x);
        s.OffSetY(y);
    });
}

void cvIconDesignView::UpdateClipWithIcon(bool& DoRefresh) {
    const auto& layer = design_.CurrentLayer();
    if (!layer) return;
    auto clipped = design_.LinkedLayer(layer->ClipIBaseKey(), layer->ClipIBaseUid());
    if (!clipped) return;
    design_.Edit(clipped, [&](cSVGItem& c) {
        if (DoRefresh) c.ClipIOverlayID(0);
    }, {.Redraw = true}); // by object: the clipped layer may share its key with a copy
}

void cvIconDesignView::SelectedLayerEdited(bool Record) {
    const int32_t row = SelectedRow();
    if (row >= 0) {
        // Its changes were followed up as they were made; the edit names the layer and stores the step.
        design_.Edit(design_.LayerAt(row), {}, {.Record = Record});
        return;
    }
    Canvas->Widget().Refresh();
    if (Record) SaveHistoryState();
}

void cvIconDesignView::UpdateShadow() {
    // The rows and the canvas follow the design's LayerChanged.
    const int32_t row = SelectedRow();
    if (row >= 0) design_.Edit(design_.LayerAt(row), {});
}

} // namespace pv
