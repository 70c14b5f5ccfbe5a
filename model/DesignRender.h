#pragma once
// The one drawing of a whole design: its visible layers from the last index to index 0, each with its
// own placement, clips and opacity, composed once and painted at the whole-design opacity. The design
// canvas and its mini preview, the template thumbnail, the export previews and every export format draw
// a design through it, so all of them show the same picture.
#include <memory>

namespace pv {

class cDesign;
class DrawingContext;
struct RenderOptions;

// GlobalOpacity / 100 while UseGlobalOpacity is set, else 1.
double WholeDesignOpacity(const cDesign& design);

// Draws the design into cc in the square of the larger side (raster or SVG target). The layers find
// the layers they name (effect symbols, backgrounds, clip sources) in this design, also when the model
// host holds another one.
void RenderDesign(cDesign& design, DrawingContext& cc, double width, double height, const RenderOptions& options);

// A design to change and draw apart from the original: clones of its layers under their keys (with
// their clip outlines), the opacity pair, the outline resolution,
// the selections (the same icon objects) and their indexes. It has no history and no listeners.
std::unique_ptr<cDesign> CopyDesign(const cDesign& design);

} // namespace pv
