#pragma once
// Operations on the rendered pixels of SVG pictures: margin scan and resizing, the contour tracer of
// clip-with-icon outlines, the long-shadow polygon and the thumbnail cache.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/TransformMatrix.h"

namespace pv {
class cSVGItem;
class DrawingContext;
class DrawingSurface;
class KeyedCollection;
class PathData;
template <class T>
struct PixelView2D;
using Bytes = std::vector<uint8_t>;
} // namespace pv

namespace pv::modPixelOps {

// A pixel position of the contour tracer (column, row).
struct cPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const cPoint&) const = default;
};

// Marker painted over traced regions (opaque pixel FFFF10FF) and the long-shadow background
// colour (opaque pixel FFFCFCFC), in the program's colour notation.
constexpr int32_t MarkerColour = 16716031;
constexpr uint32_t MarkerPixel = 0xFFFF10FFu;
constexpr int32_t ShadowBackgroundColour = -197380;
constexpr uint32_t ShadowBackgroundPixel = 0xFFFCFCFCu;

// Fully transparent margins of a drawing, in pixels of the surface (an ARGB32 or an alpha-only image):
// columns at the left and right, rows at the top and bottom. Unless measureOnly, the surface is cleared, the SVG rendered over the
// whole surface rotated by angle degrees, and the surface cleared again afterwards. zoom (0 counts
// as 1) becomes the factor that makes the drawing's larger extent fill the surface. A picture without
// any drawn pixel gives margins 0 and leaves zoom as it came in. Bad SVG raises a VbError.
void GetInnerDimensions(DrawingSurface& surface, const Bytes& svg, double& left, double& top, double& right,
                        double& bottom, double& zoom, double angle = 0, bool measureOnly = false);
// GetInnerDimensions' margins of the SVG on a W x H surface turned by angle, shared by content: the same
// bytes measured before at that size and angle (by any caller on any thread, while the parsed document
// stays in the renderer's cache) give the margins kept then. Only otherwise is the SVG drawn and measured
// on `surface` (W x H; null: a new one). Bad SVG raises a VbError.
void DrawingMargins(DrawingSurface* surface, const Bytes& svg, int32_t W, int32_t H, double angle, double& left,
                    double& top, double& right, double& bottom);

// The SVG re-rendered into a new width x height SVG document. With fit or designElement the
// drawing's visible box is centred and scaled to fill the document (measured on a 256 x 256 work
// surface: `work`, else an alpha-only one of the calling thread). Errors are reported as a
// trapped procedure's ("modPixelOps:ResizeSVG") and give empty bytes.
Bytes ResizeSVG(const Bytes& svg, int32_t width, int32_t height, bool fit, bool designElement,
                DrawingSurface* work = nullptr);

// One imported SVG file made ready for the icon library: the normalised 256 x 256 document and the
// Zoom, OffsetX and OffsetY values of its Images row (fit: 100, 0, 0; a design element without fit:
// the values that show the centred, enlarged element at its drawn size and place; else 100, 0, 0).
// Unlike ResizeSVG it raises a VbError for a file that cannot be parsed or rendered. Without `work` it
// may run on several threads at once. `betweenSteps` runs after the parse and after each drawing; what it
// raises ends the work (a deadline).
struct ImportedSvg {
    Bytes svg;
    double zoom = 100;
    double offsetX = 0;
    double offsetY = 0;
};
ImportedSvg NormaliseImportedSvg(const Bytes& fileBytes, bool fit, bool designElement,
                                 DrawingSurface* work = nullptr, const std::function<void()>& betweenSteps = nullptr);

// The outline of the layer's picture (rotated by its Angle) grown by its ClipIOffset, in the layer's
// 256-unit square; nullptr when the picture has no outline. Traced at the design's OutlineResolution
// (0 becomes 1024 and is written back).
std::shared_ptr<PathData> GetPathFromIcon(const cSVGItem& layer);

// Traces every region drawn on the context's surface; nullptr when nothing was traced. Switches
// antialiasing off, resets the matrix and paints the traced regions in the marker colour.
std::shared_ptr<PathData> PathFromIcon(DrawingContext& cc);

// One step of the contour follower from `point` in direction d (0 west, 1 north, 2 east, 3 south;
// read and written). nullopt when no neighbour is drawn.
std::optional<cPoint> GetNextPoint(const cPoint& point, const PixelView2D<uint32_t>& pixels, int32_t& direction);

// The long-shadow polygon of the symbol layer over its background layer (or the shape library's
// "Filled_Rectangle") for the angle (0 up, 90 right, 180 down), in pixels of a width x height
// canvas; nullptr when there is none. The uids pick the layers among those of their keys.
std::shared_ptr<PathData> GetShadowPathFromShape(std::string_view symbolKey, std::string_view backgroundKey,
                                                 double angle, double width, double height,
                                                 uint64_t symbolUid = 0, uint64_t backgroundUid = 0);

// Thumbnails by key in the order added (index 0 the oldest).
class SurfaceCache {
public:
    int32_t Count() const { return int32_t(order_.size()); }
    bool Exists(const std::string& key) const { return items_.count(key) != 0; }
    // nullptr when missing.
    std::shared_ptr<DrawingSurface> Item(const std::string& key) const;
    // A key already present is replaced and moves to the end.
    void Add(const std::string& key, std::shared_ptr<DrawingSurface> surface);
    void RemoveAt(int32_t index); // 9 when out of range
    void Clear();
    const std::string& KeyAt(int32_t index) const; // 9 when out of range
    // Who shows an entry: a layer (by its LayerUid) at a size, grey or not.
    struct Holder {
        uint64_t layer = 0;
        int32_t size = 0;
        bool greyed = false;
        bool operator==(const Holder&) const = default;
    };
    // The entry the holder shows now: `key`, present in the cache, or none (empty). The entry it showed
    // before is removed once no holder shows it. Entries nobody holds are not touched.
    void Hold(const Holder& holder, const std::string& key);

private:
    struct HolderHash {
        size_t operator()(const Holder& h) const;
    };
    void Forget(const std::string& key); // the holders of a key leaving the cache
    std::deque<std::string> order_;
    std::unordered_map<std::string, std::shared_ptr<DrawingSurface>> items_;
    std::unordered_map<Holder, std::string, HolderHash> holds_;   // holder -> key
    std::unordered_map<std::string, std::vector<Holder>> heldBy_; // key -> holders
};

// True the first time a drawing, by its bytes' hash (cSVGItem::BytesHash), fails to draw: a drawing that
// cannot be drawn is reported once, wherever it is drawn, and draws nothing from then on.
bool FirstFailure(const std::string& bytesHash);

// The key of a layer's raster: text hash of its SVG bytes, its friendly name, "_" and the size;
// a grey picture gets "#g" appended, so it never stands in for the coloured one; a turned layer's key
// ends in "@" and its angle.
std::string CacheKey(const cSVGItem& layer, int32_t size, bool greyed);

// A size x size raster of the layer, kept in `cache` (FIFO, one eviction per call when over
// maxEntries). A turned layer keeps one raster per size and grey flag: the one of its former angle or
// drawing goes when no other layer shows it (SurfaceCache::Hold, by LayerUid). backgroundKey names an
// image-list entry painted first; it and the margin are part of the key.
// With grey on, the styles "Slimline", "Strokes" and "Shapes" are drawn light grey while the host's
// ShowIconBG is off; that recolours the layer passed in and is cached under a key of its own. A layer without
// a drawing gives an empty raster (the background); a drawing that cannot be drawn raises the first time its
// bytes fail, after that it gives an empty raster too.
std::shared_ptr<DrawingSurface> GetCachedSurface(cSVGItem& layer, SurfaceCache& cache, int32_t size,
                                                 int32_t maxEntries, std::string_view backgroundKey = {},
                                                 int32_t margin = 0, bool grey = false);
// A layer-list thumbnail: GetCachedSurface's raster, or for a layer with a gradient filter its drawing
// painted in the gradient's colours over the background (as the canvas paints it), cached under a key
// that names the gradient, so that a changed gradient is drawn anew.
std::shared_ptr<DrawingSurface> GetCachedThumbnail(cSVGItem& layer, SurfaceCache& cache, int32_t size,
                                                   int32_t maxEntries, std::string_view backgroundKey = {},
                                                   int32_t margin = 0);
// GetCachedSurface (without background image and margin) for the layers of a page at once: the same
// pictures, keys and grey rule, the rasters that are missing drawn on several threads. The rasters the
// cache holds already count as used now (they become the newest), and each layer's eviction takes the
// oldest entry that is not one of the call's: every raster of the call stays for the paint that follows,
// past maxEntries where the call has more. The layers stay as they are (the grey pictures are drawn from
// copies). With placements, one device matrix
// per layer, each raster's scaled copy for drawing it through that matrix is made there too
// (DrawingSurface::PrepareScaledCopy). The rasters, in the order of the layers.
std::vector<std::shared_ptr<DrawingSurface>> GetCachedSurfaces(const std::vector<const cSVGItem*>& layers,
                                                               SurfaceCache& cache, int32_t size, int32_t maxEntries,
                                                               bool grey,
                                                               const std::vector<TransformMatrix>& placements = {});
// The raster GetCachedSurface keeps for the layer at that size (and grey flag), without drawing or
// changing anything: nullptr when the cache has none. A caller that would
// hand GetCachedSurface a copy (the grey picture recolours the layer) needs the copy only on a miss.
std::shared_ptr<DrawingSurface> CachedSurface(const cSVGItem& layer, const SurfaceCache& cache, int32_t size,
                                              bool grey);

} // namespace pv::modPixelOps
