/*
 * Turns a design into a series of pictures and writes them to files. ExportItems maps an item
 * number to a base icon and an overlay, puts them into its own copy of the design and draws that
 * copy. ExportJob::Run goes through the items in order: it names one, asks about an existing file,
 * draws on a square canvas, lets Finish cut or rewrite the result and passes it to the format's
 * writer. The copy carries the icons of the last drawn item until the next one replaces them.
 */
#include "export/ExportJob.h"

#include <cerrno>

#include "export/ExportPicture.h"
#include "export/cPreviewItem.h"
#include "model/DesignRender.h"
#include "model/LayerCodes.h"
#include "model/ModelHost.h"
#include "model/cColorItem.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ResamplingScope.h"
#include "platform/io/FileError.h"
#include "platform/io/FileSystem.h"

namespace pv {

namespace {

constexpr const char* BaseIconKey = "_BaseIco";
constexpr const char* OverlayLayerKey = "_Overlay";
constexpr int IndexError = 9999;
// The message box's answers: Cancel (also No with the apply-to-all box ticked), Yes with that box
// ticked, Yes. Every other answer keeps the file.
constexpr int AnswerCancel = 2, AnswerYesForAll = 5, AnswerYes = 6;

// Never returns null: an entry that is no cSVGItem raises, so callers use the result without a
// test.
std::shared_ptr<cSVGItem> IconAt(const KeyedCollection& icons, int index) {
    auto icon = std::dynamic_pointer_cast<cSVGItem>(icons.ItemAt(index).ToObject());
    if (!icon) Raise(vberr::ObjectNotSet, "The selection holds no icon there");
    return icon;
}

std::shared_ptr<cSVGItem> RequiredLayer(const cDesign& design, const char* key) {
    auto layer = design.Layer(key);
    if (!layer) Raise(vberr::ObjectNotSet, std::string("The design has no layer ") + key);
    return layer;
}

// Adds the slash only where it is lacking: "/out" and "/out/" both give "/out/a.png" for "a.png".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

} // namespace

// ---------------------------------------------------------------- the items

ExportItems::ExportItems(const cDesign& design, bool varyBaseIcons, bool varyOverlays, int32_t outlineResolution)
    : copy_(CopyDesign(design)), varyBaseIcons_(varyBaseIcons), varyOverlays_(varyOverlays) {
    if (outlineResolution > 0) copy_->OutlineResolution(outlineResolution);
}

// Defined here because the header only declares cDesign, and the unique_ptr needs the complete
// type to delete it.
ExportItems::~ExportItems() = default;

// With 3 base icons and 2 overlays there are 6 items. An empty selection that varies makes the
// product 0, and Run then finishes without writing anything.
int ExportItems::Count() const {
    int n = varyBaseIcons_ ? copy_->BaseIcons().Count() : 1;
    if (varyOverlays_) n *= copy_->OverlayIcons().Count();
    return n;
}

std::pair<int, int> ExportItems::Indices(int item) const {
    if (varyBaseIcons_) {
        const int nb = copy_->BaseIcons().Count();
        // Keeps the remainder and division below from dividing by zero. With 3 base icons, item 4
        // is base icon 1 with overlay 1.
        if (nb == 0) Raise(vberr::DivisionByZero);
        return {item % nb, item / nb};
    }
    // With a fixed base icon the item number itself is the overlay index.
    return {0, item};
}

void ExportItems::Names(int item, cPreviewItem& record) const {
    auto [base, overlay] = Indices(item);
    if (varyBaseIcons_) record.BasicoName = IconAt(copy_->BaseIcons(), base)->FriendlyName();
    if (varyOverlays_) record.OverlayName = IconAt(copy_->OverlayIcons(), overlay)->FriendlyName();
}

void ExportItems::Draw(int item, cPreviewItem& record, DrawingContext& cc, double side, bool* keepClipPaths) {
    auto [base, overlay] = Indices(item);
    if (varyBaseIcons_ && base >= copy_->BaseIcons().Count()) Raise(IndexError, "BaseIcons Index Error");
    // With 3 base icons and 2 overlays, item 6 gives overlay index 2 and ends here, before any
    // layer of the copy is touched.
    if (varyOverlays_ && overlay >= copy_->OverlayIcons().Count()) Raise(IndexError, "OverlayIcons Index Error");
    // The copy's layers name each other by key: they are rebuilt and drawn with the copy as the design.
    const ScopedModelDesign scope(*copy_);
    if (varyOverlays_) {
        auto layer = RequiredLayer(*copy_, OverlayLayerKey);
        layer->SelectionIndex(overlay);
        copy_->ShowIcon(*layer, *IconAt(copy_->OverlayIcons(), overlay));
        record.OverlayName = layer->FriendlyName();
    }
    if (varyBaseIcons_) {
        auto layer = RequiredLayer(*copy_, BaseIconKey);
        copy_->ShowIcon(*layer, *IconAt(copy_->BaseIcons(), base));
        record.BasicoName = layer->FriendlyName();
    }
    // The layers that follow the icons were rebuilt by the design (ShowIcon); without varying overlays
    // every layer that follows no symbol is made anew as well.
    copy_->Batch([&] {
        for (int j = copy_->LayerCount() - 1; j >= 0; --j) {
            auto layer = copy_->LayerAt(j);
            // Hidden layers are not refreshed, and their clipping has no say in keepClipPaths.
            if (!layer->Visible()) continue;
            // The flag is only ever set here, never cleared. Run passes the same variable for all
            // its items, so once one item clips, the later ones keep their clip paths too.
            if (keepClipPaths &&
                (!layer->ClipIOverlayKey().empty() || (layer->ClipExists() && layer->ClipVisible()) ||
                 (layer->EffType() == EffType::WallShadow && !layer->EffBGKey().empty())))
                *keepClipPaths = true;
            if (!varyOverlays_ && layer->EffSymbolKey().empty()) layer->SettingsRefresh();
        }
    });
    // The same pixels at every export, whatever the screen drew from the same pictures before.
    const ResamplingScope resampled;
    RenderDesign(*copy_, cc, side, side, {});
}

// ---------------------------------------------------------------- the run

std::string SaveFailureCauseKey(int systemCode) {
    // Takes errno values. A full disk and a used-up quota share one key, and 0, the code for a
    // failed picture, falls to the empty key.
    switch (systemCode) {
    case ENOSPC:
    case EDQUOT: return "SaveErrorNoSpace";
    case EACCES:
    case EPERM:
    case EROFS: return "SaveErrorNoPermission";
    case ENAMETOOLONG: return "SaveErrorPathTooLong";
    case EISDIR: return "SaveErrorFolderInTheWay";
    default: return "";
    }
}

// settings_ is declared before items_ and so is filled first; items_ reads the moved-in settings,
// and swapping the two members would make it read them too early.
ExportJob::ExportJob(const cDesign& design, ExportJobSettings settings)
    : settings_(std::move(settings)),
      items_(design, settings_.Names.VaryBaseIcons, settings_.Names.VaryOverlays) {
    // Run and Finish dereference Format without a test and rely on this check.
    if (!settings_.Format) Raise(vberr::InvalidCall, "No export format");
    // The source side wins over trimming: a 64 x 32 request becomes 256 x 256 for ICO. For PNG it
    // becomes 64 x 64 when trimmed and stays 64 x 32 otherwise.
    if (settings_.Format->SourceSide) settings_.Width = settings_.Height = settings_.Format->SourceSide;
    else if (settings_.AdjustSize) settings_.Width = settings_.Height = std::max(settings_.Width, settings_.Height);
    settings_.Names.ExportRunning = true;
}

ExportJob::~ExportJob() = default;

int ExportJob::CanvasSide() const { return PictureSize{settings_.Width, settings_.Height}.Side(); }

ExportJob::End ExportJob::Run(const ExportJobEvents& events) {
    const ExportFormat& format = *settings_.Format;
    // What a run killed while writing left here goes before this one writes.
    FileSystem::RemoveAbandonedTemporaries(settings_.Folder);
    const int N = Count(), S = CanvasSide();
    // Opaque formats get their background under the drawing, unless the picture is trimmed first.
    const bool backgroundFirst = format.Background && !settings_.AdjustSize;
    bool useForAll = false, keepClipPaths = false;
    for (int i = 0; i < N; ++i) {
        if (events.LetPendingEventsRun) events.LetPendingEventsRun();
        auto record = std::make_shared<cPreviewItem>();
        if (events.ItemStarted) events.ItemStarted(record);
        // Tested after both callbacks, so a Stop called from either one still prevents this item
        // from being named, drawn or written.
        if (stop_) return End::Stopped;

        items_.Names(i, *record);
        ExportOptions& names = settings_.Names;
        // Update_Name is given nothing but the options, so the record with this item's icon names
        // must be in them before the call.
        names.CurrentPreview = record;
        Update_Name(names);
        if (events.ItemNamed) events.ItemNamed(names.FileName);
        const std::string path = JoinPath(settings_.Folder, names.FileName);

        bool write = true;
        if (!useForAll && FileSystem::FileExists(path)) {
            // Without a handler an existing file ends the run instead of being overwritten
            // unasked.
            const int r = events.AskOverwrite ? events.AskOverwrite(names.FileName) : AnswerCancel;
            if (r == AnswerCancel) return End::Cancelled;
            // From here on, later files skip both the existence test and the question.
            if (r == AnswerYesForAll) useForAll = true;
            write = r == AnswerYes || r == AnswerYesForAll;
        }
        // A file that is kept needs no picture.
        if (write) {
            auto canvas = format.Raster ? DrawingSurface::NewImage(S, S) : DrawingSurface::NewSvg(S, S);
            {
                // The inner block ends the context before Finish reads the canvas.
                auto cc = canvas->NewContext();
                // Must come before Draw, or it would cover the picture. A trimmed picture is left
                // unpainted so that its drawn pixels can be told from the empty rim; Finish hands
                // the colour to CutRaster.
                if (backgroundFirst) {
                    cc->SetSourceColour(settings_.Write.Background, 1.0);
                    cc->Paint();
                }
                // Outside the try on purpose of the contract: an error raised while drawing goes
                // to the caller of Run and does not become SaveError.
                items_.Draw(i, *record, *cc, S, &keepClipPaths);
            }
            try {
                format.Write(Finish(canvas, keepClipPaths), path, settings_.Write);
            } catch (const FileError& e) { // every failure of finishing and writing ends the run
                // FileError has to be caught ahead of the catch-all, which has no system code to
                // pass on and records 0.
                failure_ = {path, e.SystemCode()};
                return End::SaveError;
            } catch (...) { // the picture failed, not the file
                failure_ = {path, 0};
                return End::SaveError;
            }
        }
        // Kept files are reported as well, so a run that finishes reaches N of N.
        if (events.Progress) events.Progress(i + 1, N);
    }
    return End::Finished;
}

ExportPicture ExportJob::Finish(const std::shared_ptr<DrawingSurface>& canvas, bool keepClipPaths) const {
    const ExportFormat& format = *settings_.Format;
    const PictureSize size{settings_.Width, settings_.Height};
    const bool cut = NeedsCut(size, settings_.AdjustSize, format.SourceSide != 0);
    ExportPicture picture;
    if (format.Raster) {
        picture.Raster = canvas;
        if (cut) {
            // The canvas is square: a 64 x 32 picture is drawn on 64 x 64, which leaves 32 rows to
            // take off. Trimming measures the drawn pixels instead.
            const CanvasMargins margins = settings_.AdjustSize ? DrawnMargins(*canvas) : CentreMargins(size);
            // Formats that keep their alpha pass -1 in place of a background colour.
            picture.Raster = CutRaster(*canvas, margins, format.Background ? settings_.Write.Background : -1);
        }
        return picture;
    }
    const Bytes& document = canvas->ContentBytes();
    CanvasMargins margins;
    if (cut && settings_.AdjustSize) {
        // An SVG document has no pixels to measure, so a scratch image of the canvas size is used
        // to find the margins. GetInnerDimensions returns them through its reference arguments;
        // the zoom is not needed here.
        auto image = DrawingSurface::NewImage(size.Side(), size.Side());
        double zoom = 0;
        modPixelOps::GetInnerDimensions(*image, document, margins.L, margins.T, margins.R, margins.B, zoom);
    } else if (cut) {
        margins = CentreMargins(size);
    }
    picture.Svg = FinishSvgText(std::string(document.begin(), document.end()), size, cut, margins,
                                settings_.ColorsInPercent);
    // The function may be empty, and calling an empty std::function throws. Clip paths also stay
    // when a drawn layer clips, because the picture depends on them.
    if (settings_.RemoveClipPaths && !keepClipPaths) picture.Svg = settings_.RemoveClipPaths(picture.Svg);
    return picture;
}

} // namespace pv
