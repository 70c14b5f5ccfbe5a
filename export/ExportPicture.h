#pragma once
// The finishing of one exported picture: the margins the run cuts off its square canvas, the cropped
// raster picture, and the steps that turn the recorded SVG document into the file's text.
#include <memory>
#include <string>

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

// Cuts the margins off the canvas into a new surface of (S - L - R) x (S - T - B), filled first with
// background unless it is -1.
std::shared_ptr<DrawingSurface> CutRaster(const DrawingSurface& canvas, const CanvasMargins& margins,
                                          int32_t background);

// The SVG steps after the drawing: the view box of the cut margins (when cut), the root's width and
// height without unit (the cut box, else W and H), and the percent colours as 0-255 values unless
// colorsInPercent. The whole-design opacity is part of the drawing already.
std::string FinishSvgText(std::string text, const PictureSize& size, bool cut, const CanvasMargins& margins,
                          bool colorsInPercent);

} // namespace pv
