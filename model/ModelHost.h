#pragma once
// What the layer model needs of the application shell's global state. The shell installs its
// implementation at start-up; tests install doubles.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pv {

class cSVGItem;
class DrawingSurface;
class SqliteConnection;

class ModelHost {
public:
    virtual ~ModelHost() = default;

    // The layer of the design's layer collection under that key, nullptr when there is none.
    virtual std::shared_ptr<cSVGItem> DesignLayer(std::string_view key) = 0;
    // The overlay selection (overlay true) or the base-icon selection: count and the shared index.
    virtual int32_t SelectionCount(bool overlay) = 0;
    virtual int32_t SelectionIndex(bool overlay) = 0;
    virtual void SelectionIndex(bool overlay, int32_t index) = 0;
    // The main database connection; nullptr while none is open.
    virtual std::shared_ptr<SqliteConnection> MainConnection() = 0;
    // The resource database connection, where the program's own images are.
    virtual std::shared_ptr<SqliteConnection> ResourcesConnection() = 0;
    // The scratch work surface of the measurements.
    virtual std::shared_ptr<DrawingSurface> WorkSurface() = 0;
    // Transparent margins (left, top, right, bottom, in pixels of the work surface) of the SVG drawn
    // over the whole work surface rotated by angle degrees. Overwrites the work surface's pixels.
    virtual void InnerMargins(DrawingSurface& work, const std::vector<uint8_t>& svg, int32_t angle, double& left,
                              double& top, double& right, double& bottom) = 0;
};

void SetModelHost(std::shared_ptr<ModelHost> host);
// Raises 91 when no host is installed.
ModelHost& Host();
bool HasModelHost();

} // namespace pv
