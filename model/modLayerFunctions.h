#pragma once
// The outline rule and the drawing helpers the layer rendering calls. Layer keys name layers of the
// host's design (ModelHost::Design).
#include <cstdint>
#include <memory>
#include <string_view>

#include "model/PendingMove.h"

namespace pv {
class DrawingContext;
class DrawingSurface;
class PathData;
class cSVGItem;
} // namespace pv

namespace pv::modFunctions {

// The links between layers (EffectKeyBySymbolKey, DeleteEffectItems, ...) are members of cDesign.

// Whether a layer may be drawn as an outline.
bool LineAllowed(std::string_view style, std::string_view theme, std::string_view textContent);
// A form clip given to the layer lasts: not on a layer whose outline clips another, nor on a glow or
// wall shadow, which take their symbol's form clip at each rebuild.
bool FormClipLasts(const cSVGItem& layer);
// The clip form's fields in their stored order: corner radius, box size, inversion, line opacity,
// form and position (not its colour, existence or visibility).
void CopyClipForm(cSVGItem& to, const cSVGItem& from);

// --- drawing helpers ---

// A blurred copy (radius blur/256 x source width) of the source at (0, 0) on a surface of
// nearest(blur/256 x source width + width) by nearest(blur/256 x source height + height), or larger
// when the copy needs it; blur 0 counts as 1. border receives the rim by which the copy reaches past
// the source: the source's own pixels lie at (border, border).
std::shared_ptr<DrawingSurface> CreateScaledSurface(DrawingSurface& source, int32_t width, int32_t height,
                                                    int32_t& border, int32_t blur);
// Saves the context's state and maps the layer's 256-unit square onto where that layer is drawn on
// a width x height canvas. False (and nothing changed) when the design has no such layer; on true
// the caller restores. A uid picks the layer among those of the key (cDesign::LinkedLayer); a layer
// being dragged is placed where the move takes it.
bool ApplyLayerTransform(DrawingContext& cc, std::string_view layerKey, double width, double height,
                         uint64_t uid = 0, const PendingMove& move = {});
// Makes the outlines of the layer's paths, placed where that layer is drawn, the context's current
// path. False when the layer is missing or has no path.
bool ClipToLayerPath(DrawingContext& cc, std::string_view layerKey, double width, double height,
                     uint64_t uid = 0, const PendingMove& move = {});
// The flattened path of a clip form: 0 and 1 an ellipse in the box, 2 and 3 a rounded rectangle
// with the radius; empty for any other form. With keepCurves its arcs stay curves (for vector output,
// which may be scaled up).
std::shared_ptr<PathData> CreateShapePath(int32_t form, double x, double y, double width, double height,
                                          double radius, bool keepCurves = false);

} // namespace pv::modFunctions
