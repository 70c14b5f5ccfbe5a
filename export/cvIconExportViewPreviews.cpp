// The preview tiles: what varies over the export items, one lazily rendered tile per item, the current
// item, and the list's background colour. The tiles are drawn from a copy of the design taken when the
// list is filled (ExportItems), so that the design itself never shows an item.
#include <cmath>

#include "app/AppContext.h"
#include "app/cfToolDialog.h"
#include "app/modColourHost.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "colour/cwColorSelection1.h"
#include "data/cConfig.h"
#include "export/ExportJob.h"
#include "export/cPreviewItem.h"
#include "export/cvIconExportView.h"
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
constexpr int32_t PreviewOutlineResolution = 512;
constexpr int WaitCursor = 32514, ArrowCursor = 32512;
constexpr double TileInset = 10, TileShrink = 2;
constexpr double ColourDialogWidth = 220, ColourDialogHeight = 280, DialogGap = 5;

void ClearSurface(DrawingContext& cc) {
    cc.SetOperator(0);
    cc.Paint(1);
    cc.SetOperator(2);
}
} // namespace

// ---------------------------------------------------------------- the tiles

void cvIconExportView::Init_PreviewList() {
    // The row count drops to zero before the records go, so the list never has a row without a
    // record behind it. A design without layers leaves the method with the list empty.
    vlstPreview->ListCount(0);
    OverlayKey.clear();
    Names.VaryBaseIcons = Names.VaryOverlays = false;
    PreviewItems.clear();
    previewItems_.reset();
    if (design_.LayerCount() == 0) return;
    // The base icons vary only while their layer is there and visible; a hidden base layer adds no
    // items.
    if (auto base = design_.Layer(BaseIconKey); base && base->Visible()) Names.VaryBaseIcons = true;
    // A single overlay icon gives nothing to vary, so two or more are needed, and the layer must
    // be visible. Otherwise OverlayKey stays empty.
    if (auto overlay = design_.Layer(OverlayLayerKey);
        overlay && design_.OverlayIcons().Count() > 1 && overlay->Visible()) {
        Names.VaryOverlays = true;
        OverlayKey = OverlayLayerKey;
    }
    // Tiles trace clip outlines at a lower resolution.
    previewItems_ = std::make_unique<ExportItems>(design_, Names.VaryBaseIcons, Names.VaryOverlays,
                                                  PreviewOutlineResolution);
    // Two members differ only in the case of their first letter: previewItems_ names and draws the
    // items, PreviewItems holds one record per item. Index i means the same item in both, so they
    // must be filled and cleared together.
    const int count = previewItems_->Count();
    // Surface side in pixels, with the zoom included. Halves go to the even neighbour: 62.5 gives
    // 62, 63.5 gives 64.
    const int side = int(RoundHalfEven(PreviewTileSize * UserZoom()));
    const bool checkerboard = Config().ShowIconBG();
    for (int i = 0; i < count; ++i) {
        auto record = std::make_shared<cPreviewItem>();
        record->Srf = DrawingSurface::NewImage(side, side);
        auto cc = record->Srf->NewContext();
        ClearSurface(*cc);
        // The pattern becomes part of the tile's surface, so a change of this option shows only
        // once the list is filled again.
        if (checkerboard) cc->DrawSurface(Checkerboard, 0, 0, side, side, FilterGood, 1.0);
        // The names are known before the tile is painted, so the file-name label is right at once.
        previewItems_->Names(i, *record);
        PreviewItems.push_back(std::move(record));
    }
    // The rows are announced last, when each of them has its record.
    vlstPreview->ListCount(int(PreviewItems.size()));
    if (lblCount) lblCount->Caption(std::to_string(PreviewItems.size()));
}

// Returns null for an index without a record. Otherwise the tile's surface comes back in any case:
// drawn on the first request, taken from the record later, and with its background alone if the
// drawing failed.
std::shared_ptr<DrawingSurface> cvIconExportView::GetPreviewItem(int Index) {
    if (Index < 0 || Index >= int(PreviewItems.size()) || !previewItems_) return nullptr;
    auto record = PreviewItems[size_t(Index)];
    if (!record->IsEmpty) return record->Srf;
    Trap("cvIconExportView:GetPreviewItem", [&] {
        // The side is read from the surface and not worked out from the zoom again, so both
        // surfaces match even if the zoom has changed since the list was filled.
        const int side = record->Srf->Width();
        MainCursor(WaitCursor);
        // Drawn apart first: a tile whose drawing fails stays empty, and the next paint tries again.
        PreviewRenderSurface = DrawingSurface::NewImage(side, side);
        {
            auto cc = PreviewRenderSurface->NewContext();
            previewItems_->Draw(Index, *record, *cc, side);
        }
        // The item is laid over the surface made in Init_PreviewList, so a checkerboard there
        // still shows through its transparent parts. IsEmpty is cleared only after this, which is
        // what makes a failed tile be tried again.
        record->Srf->NewContext()->DrawSurface(*PreviewRenderSurface, 0, 0, side, side, FilterGood, 1.0);
        record->IsEmpty = false;
    });
    // Outside the trap, so the arrow comes back after a failed drawing too.
    MainCursor(ArrowCursor);
    return record->Srf;
}

void cvIconExportView::vlstPreview_OwnerDrawItem(int Index, DrawingContext& CC, double, double, double) {
    if (!app_.ExportViewActive) return;
    if (auto srf = GetPreviewItem(Index)) {
        // The edge is given without the zoom, although the surface was made with it.
        const double edge = PreviewTileSize - TileShrink;
        CC.DrawSurface(*srf, TileInset, TileInset, edge, edge, FilterGood, 1.0);
    }
    // Handlers run from here may reach this view again and even refill the list, so nothing that
    // depends on Index or the records may follow this call.
    LetPendingEventsRun();
}

void cvIconExportView::vlstPreview_Click() {
    Trap("cvIconExportView:vlstPreview_Click", [&] {
        const int row = vlstPreview->ListIndex();
        // With fewer than two items there is nothing to choose, so a click changes nothing.
        if (row < 0 || PreviewItems.size() < 2 || row >= int(PreviewItems.size())) return;
        // The record is shared, so the current item outlives a clearing of PreviewItems.
        Names.CurrentPreview = PreviewItems[size_t(row)];
        Update_Name();
    });
}

void cvIconExportView::btnPreviewBgColor_Click() {
    Trap("cvIconExportView:btnPreviewBgColor_Click", [&] {
        PreviewBgColorSelect = std::make_shared<cwColorSelection1>(ShellColourHost());
        double x = 0, y = 0;
        btnPreviewBgColor->Widget().CalculateScreenOffsets(x, y);
        // Places the dialog to the right of the button. Width and gap are scaled together: a
        // button 20 wide at zoom 2 moves x by (20 + 5) * 2 = 50.
        x += (btnPreviewBgColor->Widget().Width() + DialogGap) * UserZoom();
        // The present colour is set before the handler is connected, so setting it cannot be taken
        // for a pick and saved.
        PreviewBgColorSelect->Color(vlstPreview->Widget().BackColor());
        PreviewBgColorSelect->ShowEmptyButton(true);
        PreviewBgColorSelect->ShowPipette(false);
        // The connection ends with this scope and the picker is released right after ShowWidget,
        // so picks arrive only while that call is still running.
        ScopedConnection picked = PreviewBgColorSelect->ColorChanged.Connect(
            [this](int32_t color) { PreviewBgColorSelect_ColorChanged(color); });
        ToolDialog().ShowWidget(PreviewBgColorSelect, LanguageText("BGColor").Text, x, y, ColourDialogWidth,
                                ColourDialogHeight);
        PreviewBgColorSelect.reset();
    });
}

// Each pick takes effect and is saved at once; there is no later step that confirms or undoes it.
void cvIconExportView::PreviewBgColorSelect_ColorChanged(int32_t Color) {
    vlstPreview->Widget().BackColor(Color);
    Config().BGColorPreview(Color);
    Config().Save();
    vlstPreview->Widget().Refresh();
}

} // namespace pv
