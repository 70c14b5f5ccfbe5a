#pragma once
// A stand-in for the application shell's state that the layer model reads.
#include <map>
#include <memory>
#include <string>

#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "platform/core/Variant.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/DrawingSurface.h"

namespace pv::testing {

class TestHost : public ModelHost {
public:
    std::map<std::string, std::shared_ptr<cSVGItem>> layers;
    int32_t count[2] = {0, 0}; // [0] base icons, [1] overlays
    int32_t index[2] = {0, 0};
    std::shared_ptr<SqliteConnection> cnn;
    std::shared_ptr<SqliteConnection> resources;
    std::shared_ptr<DrawingSurface> work;
    double margins[4] = {0, 0, 0, 0};
    int marginCalls = 0;
    std::string dbPath, resourcesPath;
    ~TestHost() override;

    std::shared_ptr<cSVGItem> DesignLayer(std::string_view key) override {
        auto it = layers.find(std::string(key));
        return it == layers.end() ? nullptr : it->second;
    }
    int32_t SelectionCount(bool overlay) override { return count[overlay]; }
    int32_t SelectionIndex(bool overlay) override { return index[overlay]; }
    void SelectionIndex(bool overlay, int32_t i) override { index[overlay] = i; }
    std::shared_ptr<SqliteConnection> MainConnection() override { return cnn; }
    std::shared_ptr<SqliteConnection> ResourcesConnection() override { return resources; }
    std::shared_ptr<DrawingSurface> WorkSurface() override { return work; }
    void InnerMargins(DrawingSurface&, const std::vector<uint8_t>&, int32_t, double& l, double& t, double& r,
                      double& b) override {
        ++marginCalls;
        l = margins[0];
        t = margins[1];
        r = margins[2];
        b = margins[3];
    }
};

// Fresh main and resource database files with their image tables, and a host that uses them.
std::shared_ptr<TestHost> InstallHostWithDatabase();
void AddImage(TestHost& host, int id, const std::string& svg, bool resource = false);
// A 256 x 256 document from our SVG surface: one filled rectangle per colour, left to right.
std::string CairoSvg(std::initializer_list<int32_t> colours);
Bytes ToBytes(std::string_view s);
std::string ToText(const Bytes& b);

} // namespace pv::testing
