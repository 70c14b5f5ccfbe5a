#pragma once
// Shrinking a picture by area averaging: every new pixel is the exact mean of the source area it
// covers, taken on premultiplied pixels, so a solid colour stays exact, edges are not darkened and
// fully transparent stays fully transparent.
#include <memory>

namespace pv {

class DrawingSurface;

// A new width x height image holding the whole source. The source itself when it already has that
// size; nullptr when it is no 32-bit image with alpha or would be enlarged in either direction.
std::shared_ptr<DrawingSurface> AreaAverageScaled(DrawingSurface& source, int width, int height);

} // namespace pv
