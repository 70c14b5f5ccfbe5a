#pragma once
// The finishing of one exported picture, apart from the view that runs the export: the margins the
// run cuts off its square canvas, the faded and cropped raster picture, and the steps that turn the
// recorded SVG document into the file's text.
#include <memory>
#include <string>
#include <string_view>

namespace pv {

class DrawingSurface;

// Left, top, right and bottom margins that the finishing cuts off a square canvas.
struct CanvasMargins {
    double L = 0, T = 0, R = 0, B = 0;
};

// The requested picture: the canvas side S is the larger of Width and Height.
struct PictureSize {
    int Width = 0, Height = 0;
    int Side() const { return Width > Height ? Width : Height; }
};

// A number as the SVG text steps write it: the shortest decimal form with a point (0, 12.5, 0.35),
// whatever the locale.
std::string SvgNumber(double value);

// The canvas is cut only when the sizes differ, or when the picture is trimmed and is no icon.
bool NeedsCut(const PictureSize& size, bool adjustSize, bool isIco);
// Centring a W x H picture on its S x S canvas: half the difference above and below, or left and
// right (a half pixel for an odd difference); R = L and B = T.
CanvasMargins CentreMargins(const PictureSize& size);
// The fully transparent columns and rows around the drawn pixels of an image surface. A surface
// with nothing drawn has margins 0, so trimming it keeps the whole canvas.
CanvasMargins DrawnMargins(DrawingSurface& image);

// Fades the canvas to the opacity factor (below 1), then cuts the margins (when cut is set) into a
// new surface of (S - L - R) x (S - T - B), filled first with background unless it is -1. Returns
// the canvas itself when there is nothing to do.
std::shared_ptr<DrawingSurface> FinishRaster(std::shared_ptr<DrawingSurface> canvas, double opacity, bool cut,
                                             const CanvasMargins& margins, int32_t background);

// Inserts opacity="factor" into the first group whose id begins with "surface"; the text stays as it
// is when there is no such group or its tag does not end.
std::string AddSvgSurfaceOpacity(std::string_view text, double factor);

// The SVG steps after the drawing: the surface opacity (below 1), the view box of the cut margins
// (when cut), the root's width and height without unit (the cut box, else W and H), and the
// percent colours as 0-255 values unless colorsInPercent.
std::string FinishSvgText(std::string text, const PictureSize& size, double opacity, bool cut,
                          const CanvasMargins& margins, bool colorsInPercent);

} // namespace pv
