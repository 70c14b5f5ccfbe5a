#include "data/cIconRow.h"

#include "model/LayerCodes.h"
#include "model/cSVGItem.h"

namespace pv {

namespace {
// The fill option of a layer made from a library image: over.
constexpr int32_t kFillOver = 2;
} // namespace

std::shared_ptr<cSVGItem> cIconRow::Layer(const Bytes& svg) const {
    auto layer = std::make_shared<cSVGItem>();
    layer->Init(ID, svg, Name, nullptr, true, FilterMode::Unchanged, kFillOver, "", false, nullptr);
    layer->IsOverlay(Overlay);
    layer->ZoomPercent(Zoom);
    layer->OffSetx(OffsetX);
    layer->OffSetY(OffsetY);
    layer->Style(Style);
    layer->Theme(Theme);
    return layer;
}

} // namespace pv
