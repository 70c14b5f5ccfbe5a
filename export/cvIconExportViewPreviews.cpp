// The preview tiles: what varies over the export items, one lazily rendered tile per item, the current
// item, and the list's background colour. The icons of an item are put into the design's layers here
// for the tiles and the run alike; both put the design back afterwards (DesignRestore).
#include <cmath>

#include "app/AppContext.h"
#include "app/cfToolDialog.h"
#include "app/modColourHost.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "colour/cwColorSelection1.h"
#include "data/cConfig.h"
#include "export/DesignRestore.h"
#include "export/cPreviewItem.h"
#include "export/cvIconExportView.h"
#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
constexpr const char* BaseIconKey = "_BaseIco";
constexpr const char* OverlayLayerKey = "_Overlay";
constexpr const char* Checkerboard = "BasePat64";
constexpr int FilterGood = 1;
constexpr int32_t PreviewOutlineResolution = 512, FullOutlineResolution = 1024;
constexpr int WaitCursor = 32514, ArrowCursor = 32512;
constexpr int IndexError = 9999;
constexpr double TileInset = 10, TileShrink = 2;
constexpr double ColourDialogWidth = 220, ColourDialogHeight = 280, DialogGap = 5;

std::shared_ptr<cSVGItem> IconAt(const KeyedCollection& icons, int index) {
    auto icon = std::dynamic_pointer_cast<cSVGItem>(icons.ItemAt(index).ToObject());
    if (!icon) Raise(vberr::ObjectNotSet, "The selection holds no icon there");
    return icon;
}

// The icon's picture and names into the layer; an outline or a recolouring is applied anew.
void PutIcon(cSVGItem& layer, const cSVGItem& icon) {
    layer.ID(icon.ID());
    layer.Style(icon.Style());
    layer.Theme(icon.Theme());
    layer.SvgBytes(icon.SvgBytes());
    layer.FriendlyName(icon.FriendlyName());
    if (layer.EffIsLine()) layer.SettingsRefresh();
    if (layer.Filter() != FilterMode::Unchanged) layer.ColorItem(*layer.ColorItem());
}

void ClearSurface(DrawingContext& cc) {
    cc.SetOperator(0);
    cc.Paint(1);
    cc.SetOperator(2);
}
} // namespace

double cvIconExportView::OpacityFactor() const {
    return design_.UseGlobalOpacity() ? design_.GlobalOpacity() / 100.0 : 1.0;
}

std::pair<int, int> cvIconExportView::ItemIndices(int item) const {
    if (Names.VaryBaseIcons) {
        const int nb = design_.BaseIcons().Count();
        if (nb == 0) Raise(vberr::DivisionByZero);
        return {item % nb, item / nb};
    }
    return {0, item};
}

void cvIconExportView::PutItemIcons(int item, cPreviewItem& record, bool setBaseSelection) {
    auto [baseIndex, overlayIndex] = ItemIndices(item);
    if (Names.VaryOverlays) {
        auto layer = design_.Layer(OverlayKey);
        layer->SelectionIndex(overlayIndex);
        PutIcon(*layer, *IconAt(design_.OverlayIcons(), overlayIndex));
        record.OverlayName = layer->FriendlyName();
    }
    if (Names.VaryBaseIcons) {
        auto layer = design_.Layer(BaseIconKey);
        if (setBaseSelection) layer->SelectionIndex(baseIndex);
        PutIcon(*layer, *IconAt(design_.BaseIcons(), baseIndex));
        record.BasicoName = layer->FriendlyName();
    }
}

void cvIconExportView::DrawItemLayers(DrawingContext& CC, double side, bool* keepClipPaths) {
    for (int j = design_.LayerCount() - 1; j >= 0; --j) {
        auto layer = design_.LayerAt(j);
        if (!layer->Visible()) continue;
        if (keepClipPaths && app_.RemoveClipPathFlag &&
            (!layer->ClipIOverlayKey().empty() || (layer->ClipExists() && layer->ClipVisible()) ||
             (layer->EffType() == EffType::WallShadow && !layer->EffBGKey().empty())))
            *keepClipPaths = true;
        const std::string symbol = layer->EffSymbolKey();
        if (symbol == BaseIconKey || symbol == OverlayKey || (Names.VaryOverlays && !layer->ClipIOverlayKey().empty()))
            layer->SettingsRefresh();
        layer->RenderTo(CC, side, side);
    }
}

// ---------------------------------------------------------------- the tiles

void cvIconExportView::Init_PreviewList() {
    vlstPreview->ListCount(0);
    OverlayKey.clear();
    Names.VaryBaseIcons = Names.VaryOverlays = false;
    PreviewItems.clear();
    if (design_.LayerCount() == 0) return;
    int count = 1;
    if (auto base = design_.Layer(BaseIconKey); base && base->Visible()) {
        Names.VaryBaseIcons = true;
        count = design_.BaseIcons().Count();
    }
    if (auto overlay = design_.Layer(OverlayLayerKey);
        overlay && design_.OverlayIcons().Count() > 1 && overlay->Visible()) {
        Names.VaryOverlays = true;
        OverlayKey = OverlayLayerKey;
        count *= design_.OverlayIcons().Count();
    }
    const int side = int(RoundHalfEven(PreviewTileSize * UserZoom()));
    const bool checkerboard = Config().ShowIconBG();
    for (int i = 0; i < count; ++i) {
        auto record = std::make_shared<cPreviewItem>();
        record->Srf = DrawingSurface::NewImage(side, side);
        auto cc = record->Srf->NewContext();
        ClearSurface(*cc);
        if (checkerboard) cc->DrawSurface(Checkerboard, 0, 0, side, side, FilterGood, 1.0);
        // The names are known before the tile is painted, so the file-name label is right at once.
        auto [baseIndex, overlayIndex] = ItemIndices(i);
        if (Names.VaryBaseIcons) record->BasicoName = IconAt(design_.BaseIcons(), baseIndex)->FriendlyName();
        if (Names.VaryOverlays) record->OverlayName = IconAt(design_.OverlayIcons(), overlayIndex)->FriendlyName();
        PreviewItems.push_back(std::move(record));
    }
    vlstPreview->ListCount(int(PreviewItems.size()));
    if (lblCount) lblCount->Caption(std::to_string(PreviewItems.size()));
}

std::shared_ptr<DrawingSurface> cvIconExportView::GetPreviewItem(int Index) {
    if (Index < 0 || Index >= int(PreviewItems.size())) return nullptr;
    auto record = PreviewItems[size_t(Index)];
    // A tile is never rendered while an export runs: it would change the icons of the item being written.
    if (!record->IsEmpty || Names.ExportRunning) return record->Srf;
    design_.OutlineResolution(PreviewOutlineResolution);
    Trap("cvIconExportView:GetPreviewItem", [&] {
        const int side = record->Srf->Width();
        PreviewRenderSurface = DrawingSurface::NewImage(side, side);
        MainCursor(WaitCursor);
        auto [baseIndex, overlayIndex] = ItemIndices(Index);
        const DesignRestore keep(design_);
        if (Names.VaryBaseIcons && baseIndex >= design_.BaseIcons().Count())
            Raise(IndexError, "BaseIcons Index Error");
        if (Names.VaryOverlays && overlayIndex >= design_.OverlayIcons().Count())
            Raise(IndexError, "OverlayIcons Index Error");
        PutItemIcons(Index, *record, true);
        {
            auto cc = PreviewRenderSurface->NewContext();
            DrawItemLayers(*cc, side, nullptr);
        }
        auto tile = record->Srf->NewContext();
        tile->DrawSurface(*PreviewRenderSurface, 0, 0, side, side, FilterGood, OpacityFactor());
        record->IsEmpty = false;
    });
    MainCursor(ArrowCursor);
    design_.OutlineResolution(FullOutlineResolution);
    return record->Srf;
}

void cvIconExportView::vlstPreview_OwnerDrawItem(int Index, DrawingContext& CC, double, double, double) {
    if (!app_.ExportViewActive) return;
    if (auto srf = GetPreviewItem(Index)) {
        const double edge = PreviewTileSize - TileShrink;
        CC.DrawSurface(*srf, TileInset, TileInset, edge, edge, FilterGood, 1.0);
    }
    LetPendingEventsRun();
}

void cvIconExportView::vlstPreview_Click() {
    Trap("cvIconExportView:vlstPreview_Click", [&] {
        const int row = vlstPreview->ListIndex();
        if (row < 0 || PreviewItems.size() < 2 || row >= int(PreviewItems.size())) return;
        Names.CurrentPreview = PreviewItems[size_t(row)];
        Update_Name();
    });
}

void cvIconExportView::btnPreviewBgColor_Click() {
    Trap("cvIconExportView:btnPreviewBgColor_Click", [&] {
        PreviewBgColorSelect = std::make_shared<cwColorSelection1>(ShellColourHost());
        double x = 0, y = 0;
        btnPreviewBgColor->Widget().CalculateScreenOffsets(x, y);
        x += (btnPreviewBgColor->Widget().Width() + DialogGap) * UserZoom();
        PreviewBgColorSelect->Color(vlstPreview->Widget().BackColor());
        PreviewBgColorSelect->ShowEmptyButton(true);
        PreviewBgColorSelect->ShowPipette(false);
        ScopedConnection picked = PreviewBgColorSelect->ColorChanged.Connect(
            [this](int32_t color) { PreviewBgColorSelect_ColorChanged(color); });
        ToolDialog().ShowWidget(PreviewBgColorSelect, LanguageText("BGColor").Text, x, y, ColourDialogWidth,
                                ColourDialogHeight);
        PreviewBgColorSelect.reset();
    });
}

void cvIconExportView::PreviewBgColorSelect_ColorChanged(int32_t Color) {
    vlstPreview->Widget().BackColor(Color);
    Config().BGColorPreview(Color);
    Config().Save();
    vlstPreview->Widget().Refresh();
}

} // namespace pv
