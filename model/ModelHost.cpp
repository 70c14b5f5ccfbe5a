/*
 * Keeps the one process-wide host pointer that Host() hands out, and lets a scope swap in a host
 * that answers with another design. Each scope puts back the pointer it found, so scopes must end
 * in reverse order of their start.
 */
#include "model/ModelHost.h"

#include "platform/core/VbError.h"

namespace pv {

namespace {
// Not owned: a plain pointer keeps nothing alive past its installer.
ModelHost* gHost = nullptr;
} // namespace

void SetModelHost(ModelHost* host) { gHost = host; }

ModelHost& Host() {
    if (!gHost) Raise(vberr::ObjectNotSet, "The layer model has no host");
    return *gHost;
}

bool HasModelHost() { return gHost != nullptr; }

class ScopedModelDesign::Forward : public ModelHost {
public:
    // Both are held by reference, so the host and the design must outlive the scope.
    Forward(ModelHost& host, cDesign& design) : host_(host), design_(design) {}
    cDesign& Design() override { return design_; }
    std::shared_ptr<SqliteConnection> MainConnection() override { return host_.MainConnection(); }
    std::shared_ptr<SqliteConnection> ResourcesConnection() override { return host_.ResourcesConnection(); }
    std::shared_ptr<DrawingSurface> WorkSurface() override { return host_.WorkSurface(); }
    modPixelOps::SurfaceCache& SurfaceCache() override { return host_.SurfaceCache(); }
    std::shared_ptr<cSVGItem> ShapeLibraryItem(std::string_view name) override { return host_.ShapeLibraryItem(name); }
    bool ShowIconBG() override { return host_.ShowIconBG(); }
    int32_t DefaultImageID() override { return host_.DefaultImageID(); }

private:
    ModelHost& host_;
    cDesign& design_;
};

ScopedModelDesign::ScopedModelDesign(cDesign& design) : previous_(gHost) {
    // Inside another scope this is that scope's Forward, so service calls pass through both.
    ModelHost& host = Host();
    if (&host.Design() == &design) return; // already the host's: nothing to put in its place
    forward_ = std::make_unique<Forward>(host, design);
    gHost = forward_.get();
}

// Runs before forward_ is destroyed, so gHost never points to a dead Forward.
ScopedModelDesign::~ScopedModelDesign() { gHost = previous_; }

} // namespace pv
