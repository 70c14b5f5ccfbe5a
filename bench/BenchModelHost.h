#pragma once
// The program around the layer model, as the benchmarks need it: a design of its own, an optional
// connection, a 512 work surface and a shape for the long shadow's fall-back background.
#include <memory>
#include <string>

#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/DrawingSurface.h"

namespace pvbench {

class BenchModelHost : public pv::ModelHost {
public:
    pv::cDesign design{[](pv::KeyedCollection& target, const std::string&) { target.RemoveAll(); }};
    std::shared_ptr<pv::SqliteConnection> cnn;
    std::shared_ptr<pv::DrawingSurface> work = pv::DrawingSurface::NewImage(512, 512);
    pv::modPixelOps::SurfaceCache cache;
    std::shared_ptr<pv::cSVGItem> rectangle;

    pv::cDesign& Design() override { return design; }
    std::shared_ptr<pv::SqliteConnection> MainConnection() override { return cnn; }
    std::shared_ptr<pv::SqliteConnection> ResourcesConnection() override { return nullptr; }
    std::shared_ptr<pv::DrawingSurface> WorkSurface() override { return work; }
    pv::modPixelOps::SurfaceCache& SurfaceCache() override { return cache; }
    std::shared_ptr<pv::cSVGItem> ShapeLibraryItem(std::string_view) override { return rectangle; }
    bool ShowIconBG() override { return false; }
    int32_t DefaultImageID() override { return 0; }
};

} // namespace pvbench
