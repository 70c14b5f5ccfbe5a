#pragma once
// A stand-in for the program around the layer model: a design of its own, connections, surfaces.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/Trap.h"
#include "platform/core/Variant.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/DrawingSurface.h"

namespace pv::testing {

class TestHost : public ModelHost {
public:
    // The overlay library of the design: images by style, recorded calls.
    std::map<std::string, std::vector<std::shared_ptr<cSVGItem>>> overlaysByStyle;
    std::vector<std::string> overlayQueries;
    cDesign design{[this](KeyedCollection& target, const std::string& style) { FillOverlays(target, style); }};
    std::shared_ptr<SqliteConnection> cnn;
    std::shared_ptr<SqliteConnection> resources;
    std::shared_ptr<DrawingSurface> work;
    modPixelOps::SurfaceCache cache;
    std::shared_ptr<cSVGItem> filledRectangle;
    bool showIconBG = false;
    int32_t defaultImageID = 1;
    std::vector<std::string> errors;
    std::string dbPath, resourcesPath;
    TestHost();
    ~TestHost() override;

    // Adds a layer at the bottom of the design.
    void Add(const std::string& key, std::shared_ptr<cSVGItem> layer) { design.AddLayer(std::move(layer), key); }

    cDesign& Design() override { return design; }
    std::shared_ptr<SqliteConnection> MainConnection() override { return cnn; }
    std::shared_ptr<SqliteConnection> ResourcesConnection() override { return resources; }
    std::shared_ptr<DrawingSurface> WorkSurface() override { return work; }
    modPixelOps::SurfaceCache& SurfaceCache() override { return cache; }
    std::shared_ptr<cSVGItem> ShapeLibraryItem(std::string_view name) override {
        return name == "Filled_Rectangle" ? filledRectangle : nullptr;
    }
    bool ShowIconBG() override { return showIconBG; }
    int32_t DefaultImageID() override { return defaultImageID; }

private:
    ErrorReport previousReport_;
    void FillOverlays(KeyedCollection& target, const std::string& style);
};

// Fresh main and resource database files with their image tables, and a host that uses them (installed).
std::shared_ptr<TestHost> InstallHostWithDatabase();
void AddImage(TestHost& host, int id, const std::string& svg, bool resource = false);
// A 256 x 256 document from our SVG surface: one filled rectangle per colour, left to right.
std::string CairoSvg(std::initializer_list<int32_t> colours);
Bytes ToBytes(std::string_view s);
std::string ToText(const Bytes& b);

} // namespace pv::testing
