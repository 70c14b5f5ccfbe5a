// What is drawn from a layer and kept between calls, keyed by the revision of its bytes and the inputs
// read: the canvas redraws every layer on every paint, and none of these change while a layer moves.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>

#include "model/cSVGItem.h"
#include "model/cDesign.h"
#include "model/modLayerFunctions.h"
#include "model/modParser.h"
#include "model/modPixelOps.h"
#include "platform/core/NewestLast.h"
#include "platform/crypt/CryptService.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/PathData.h"

namespace pv {

namespace {

// The canvas and its mini preview measure at two sizes, the drag's offsets at the work surface's;
// exports and effect regeneration add a few.
constexpr size_t MaxMargins = 8;
// Blurred copies are the size of the drawing: the canvas's and the mini preview's, and one more.
constexpr size_t MaxBlurred = 3;

uint64_t NextRevision() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

} // namespace

struct cSVGItem::DrawMemo {
    struct Margins {
        uint64_t shape;
        int32_t w, h;
        double angle;
        double left, top, right, bottom;
    };
    struct Blurred {
        uint64_t bytes;
        int32_t rasterW, rasterH, side, blur;
        double angle;
        std::shared_ptr<DrawingSurface> surface;
        int32_t margin;
    };
    std::vector<Margins> margins;
    std::vector<Blurred> blurred;
    uint64_t hashOf = 0;
    std::string hash;
    uint64_t outlinesOf = 0;
    std::vector<std::shared_ptr<PathData>> outlines;
};

void cSVGItem::Touch() {
    revision_ = NextRevision();
    if (!owner_) return;
    if (batching_) batchTouched_ = true;
    else owner_->LayerTouched(*this);
}

void cSVGItem::SetBytes(Bytes value) { SetBytes(std::make_shared<const Bytes>(std::move(value))); }

void cSVGItem::SetBytes(std::shared_ptr<const Bytes> value) {
    svgBytes_ = std::move(value);
    Touch();
    bytesRevision_ = revision_;
    if (svgBytes_ == libraryBytes_) {
        if (!libraryShape_) libraryShape_ = bytesRevision_;
        shapeRevision_ = libraryShape_;
    } else {
        shapeRevision_ = bytesRevision_;
    }
}

cSVGItem::DrawMemo& cSVGItem::Memo() const {
    if (!memo_) memo_ = std::make_shared<DrawMemo>();
    return *memo_;
}

const std::string& cSVGItem::BytesHash() const {
    DrawMemo& m = Memo();
    if (m.hashOf != bytesRevision_ || m.hash.empty()) {
        m.hash = CryptService::HashBytesToText(std::span<const uint8_t>(svgBytes_->data(), svgBytes_->size()),
                                               HashAlgorithm::Sha1);
        m.hashOf = bytesRevision_;
    }
    return m.hash;
}

void cSVGItem::InnerDimensions(DrawingSurface* surface, int32_t W, int32_t H, double angle, double& left,
                               double& top, double& right, double& bottom) const {
    auto& records = Memo().margins;
    auto hit = std::find_if(records.begin(), records.end(), [&](const DrawMemo::Margins& r) {
        return r.shape == shapeRevision_ && r.w == W && r.h == H && r.angle == angle;
    });
    if (hit != records.end()) {
        left = hit->left, top = hit->top, right = hit->right, bottom = hit->bottom;
        KeepNewest(records, hit);
        return;
    }
    modPixelOps::DrawingMargins(surface, *svgBytes_, W, H, angle, left, top, right, bottom);
    AddNewest(Memo().margins, {shapeRevision_, W, H, angle, left, top, right, bottom}, MaxMargins);
}

std::shared_ptr<DrawingSurface> cSVGItem::BlurredCopy(DrawingSurface& raster, int32_t side, int32_t blur,
                                                      int32_t& margin) const {
    const double angle = Angle();
    auto& records = Memo().blurred;
    auto hit = std::find_if(records.begin(), records.end(), [&](const DrawMemo::Blurred& r) {
        return r.bytes == bytesRevision_ && r.rasterW == raster.Width() && r.rasterH == raster.Height() &&
               r.side == side && r.blur == blur && r.angle == angle;
    });
    if (hit != records.end()) {
        margin = hit->margin;
        auto surface = hit->surface;
        KeepNewest(records, hit);
        return surface;
    }
    auto surface = modFunctions::CreateScaledSurface(raster, side, side, margin, blur);
    AddNewest(records, {bytesRevision_, raster.Width(), raster.Height(), side, blur, angle, surface, margin},
              MaxBlurred);
    return surface;
}

std::vector<std::shared_ptr<PathData>> cSVGItem::RecordedOutlines() const {
    DrawMemo& m = Memo();
    if (m.outlinesOf != shapeRevision_) {
        // The SVG surface writes a fill that covers its whole square as a rectangle, not as a path.
        m.outlines = modParser::GetCairoPathsFromSVG(XML(), true);
        m.outlinesOf = shapeRevision_;
    }
    return m.outlines;
}

} // namespace pv
