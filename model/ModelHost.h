#pragma once
// The services the layer model needs of the program around it. The application context installs its
// host for the whole run; tests install their own. Every member is pure: a host that forgets one does
// not compile. The design's own state (layers, opacity, selections, history) is not a service: the
// model reads it from the design the host hands out.
#include <cstdint>
#include <memory>
#include <string_view>

namespace pv {

class cDesign;
class cSVGItem;
class DrawingSurface;
namespace modPixelOps {
class SurfaceCache;
}
class SqliteConnection;

class ModelHost {
public:
    virtual ~ModelHost() = default;

    // The design whose layers the layer keys name (effect symbols, backgrounds, clip sources).
    virtual cDesign& Design() = 0;
    // The main database connection; nullptr while none is open.
    virtual std::shared_ptr<SqliteConnection> MainConnection() = 0;
    // The resource database connection, where the program's own images are.
    virtual std::shared_ptr<SqliteConnection> ResourcesConnection() = 0;
    // The scratch surface of the layer measurements, of the design canvas's size (512 x 512 at start).
    virtual std::shared_ptr<DrawingSurface> WorkSurface() = 0;
    // The one thumbnail cache of layer rendering and the icon lists.
    virtual modPixelOps::SurfaceCache& SurfaceCache() = 0;
    // The first layer of the shape library with that friendly name, nullptr when none.
    virtual std::shared_ptr<cSVGItem> ShapeLibraryItem(std::string_view friendlyName) = 0;
    // The setting ShowIconBG: icon thumbnails on the transparency pattern.
    virtual bool ShowIconBG() = 0;
    // The image ID that stands in for missing template images.
    virtual int32_t DefaultImageID() = 0;
};

// Installs the host (not owned; nullptr uninstalls). The installer keeps it alive while installed.
void SetModelHost(ModelHost* host);
// Raises 91 when no host is installed.
ModelHost& Host();
bool HasModelHost();

// While it lives, the layer model finds the layers that keys name in `design` rather than in the
// installed host's design; every other service stays the host's. Scopes nest. The layers of a copy of
// the design (an export's) are drawn and rebuilt inside one.
class ScopedModelDesign {
public:
    explicit ScopedModelDesign(cDesign& design);
    ~ScopedModelDesign();
    ScopedModelDesign(const ScopedModelDesign&) = delete;
    ScopedModelDesign& operator=(const ScopedModelDesign&) = delete;

private:
    class Forward;
    ModelHost* previous_;
    std::unique_ptr<Forward> forward_;
};

} // namespace pv
