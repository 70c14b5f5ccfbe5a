#pragma once
// What the layer model needs of the application shell's global state. The shell installs its
// implementation at start-up; tests install doubles.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class cSVGItem;
class DrawingSurface;
class KeyedCollection;
namespace modPixelOps {
class SurfaceCache;
}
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
    // The default measures with modPixelOps::GetInnerDimensions.
    virtual void InnerMargins(DrawingSurface& work, const std::vector<uint8_t>& svg, int32_t angle, double& left,
                              double& top, double& right, double& bottom);

    // --- what rendering, effect regeneration and the layer-link helpers read; defaults suit a host
    // --- without a design view ---

    // Keys of the design's layers in collection order (index 0 on top).
    virtual std::vector<std::string> DesignLayerKeys() { return {}; }
    // Removes a layer from the design and tells the design view's layer list the new count.
    virtual void RemoveDesignLayer(std::string_view key) { (void)key; }
    // The whole-design opacity switch.
    virtual bool UseGlobalOpacity() { return false; }
    // The first layer of the shape library with that friendly name, nullptr when none.
    virtual std::shared_ptr<cSVGItem> ShapeLibraryItem(std::string_view friendlyName) {
        (void)friendlyName;
        return nullptr;
    }
    // Side in pixels at which clip-with-icon outlines are traced (0 = unset).
    virtual int32_t OutlineResolution() { return outlineResolution_; }
    virtual void OutlineResolution(int32_t value) { outlineResolution_ = value; }
    // The shared thumbnail cache of layer rendering and the icon list.
    virtual std::shared_ptr<modPixelOps::SurfaceCache> SurfaceCache();
    // cConfig.ShowIconBG.
    virtual bool ShowIconBG() { return false; }
    // The 256 x 256 scratch surface of the import measurements.
    virtual std::shared_ptr<DrawingSurface> WorkSurface256();
    // Replacement image ID of a template whose images are gone.
    virtual int32_t DefaultImageID() { return 0; }
    // The one error report of trapped procedures.
    virtual void ShowError(std::string_view source, int32_t number, std::string_view description) {
        (void)source, (void)number, (void)description;
    }
    // The design view: the layer at the layer list's current row (nullptr without one), whether a
    // mouse button or key is held on the canvas or the zoom slider, and the ruler marks.
    virtual std::shared_ptr<cSVGItem> SelectedListLayer() { return nullptr; }
    virtual bool CanvasInputHeld() { return false; }
    virtual void ShowImgPos(double cx, double cy) { (void)cx, (void)cy; }

private:
    int32_t outlineResolution_ = 1024;
    std::shared_ptr<modPixelOps::SurfaceCache> surfaceCache_;
    std::shared_ptr<DrawingSurface> workSurface256_;
};

void SetModelHost(std::shared_ptr<ModelHost> host);
// Raises 91 when no host is installed.
ModelHost& Host();
bool HasModelHost();

} // namespace pv
