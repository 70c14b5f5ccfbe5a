#include "model/ModelHost.h"

#include "model/modPixelOps.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingSurface.h"

namespace pv {

void ModelHost::InnerMargins(DrawingSurface& work, const std::vector<uint8_t>& svg, int32_t angle, double& left,
                             double& top, double& right, double& bottom) {
    double zoom = 1;
    modPixelOps::GetInnerDimensions(work, svg, left, top, right, bottom, zoom, angle, false);
}

std::shared_ptr<modPixelOps::SurfaceCache> ModelHost::SurfaceCache() {
    if (!surfaceCache_) surfaceCache_ = std::make_shared<modPixelOps::SurfaceCache>();
    return surfaceCache_;
}

std::shared_ptr<DrawingSurface> ModelHost::WorkSurface256() {
    if (!workSurface256_) workSurface256_ = DrawingSurface::NewImage(256, 256);
    return workSurface256_;
}

namespace {
std::shared_ptr<ModelHost>& Current() {
    static std::shared_ptr<ModelHost> host;
    return host;
}
} // namespace

void SetModelHost(std::shared_ptr<ModelHost> host) { Current() = std::move(host); }

ModelHost& Host() {
    if (!Current()) Raise(91, "The layer model has no host");
    return *Current();
}

bool HasModelHost() { return Current() != nullptr; }

} // namespace pv
