/*
 * Turns a square drawing into the picture that was asked for. Margins come either from
 * CentreMargins, which works from the sizes alone, or from DrawnMargins, which measures the
 * pixels. CutRaster crops a bitmap by them, while FinishSvgText leaves the recorded shapes as they
 * are and edits the view box, root size and colours in the text.
 */
#include "export/ExportPicture.h"

#include <charconv>
#include <cmath>

#include "model/modColorFunctions.h"
#include "model/modPixelOps.h"
#include "platform/core/VbRules.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"

namespace pv {

namespace {
constexpr int FilterGood = 1;
} // namespace

std::string SvgNumber(double value) {
    if (value == 0) return "0"; // no "-0"
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // ec needs no test.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

bool NeedsCut(const PictureSize& size, bool adjustSize, bool isIco) {
    return size.Width != size.Height || (adjustSize && !isIco);
}

CanvasMargins CentreMargins(const PictureSize& size) {
    const double d = std::abs(double(size.Width) - double(size.Height));
    CanvasMargins m;
    m.L = size.Width < size.Height ? d / 2 : 0;
    m.T = size.Height < size.Width ? d / 2 : 0;
    m.R = m.L;
    m.B = m.T;
    return m;
}

CanvasMargins DrawnMargins(DrawingSurface& image) {
    CanvasMargins m;
    double zoom = 0;
    modPixelOps::GetInnerDimensions(image, {}, m.L, m.T, m.R, m.B, zoom, 0, true);
    return m;
}

std::shared_ptr<DrawingSurface> CutRaster(const DrawingSurface& canvas, const CanvasMargins& m, int32_t background) {
    // Margins never leave less than one pixel, whatever the measurement gave.
    const int w = std::max(1, int(std::lround(canvas.Width() - m.L - m.R)));
    const int h = std::max(1, int(std::lround(canvas.Height() - m.T - m.B)));
    auto out = DrawingSurface::NewImage(w, h);
    auto cc = out->NewContext();
    if (background != -1) {
        cc->SetSourceColour(background, 1.0);
        cc->Paint();
    }
    // The negative offset pushes the left and top margins off the new surface; its smaller size
    // drops the right and bottom ones.
    cc->DrawSurface(canvas, -m.L, -m.T, canvas.Width(), canvas.Height(), FilterGood, 1.0);
    return out;
}

std::string FinishSvgText(std::string text, const PictureSize& size, bool cut, const CanvasMargins& m,
                          bool colorsInPercent) {
    const int S = size.Side();
    const std::string side = std::to_string(S);
    std::string w = std::to_string(size.Width), h = std::to_string(size.Height);
    if (cut) {
        // For 32 x 17 centred, S is 32 and T and B are 7.5, so h is "17" and the view box becomes
        // "0 7.5 32 17".
        w = SvgNumber(RoundHalfEven(S - m.L - m.R));
        h = SvgNumber(RoundHalfEven(S - m.T - m.B));
        modColorFunctions::ReplaceAll(text, "viewBox=\"0 0 " + side + " " + side,
                   "viewBox=\"" + SvgNumber(m.L) + " " + SvgNumber(m.T) + " " + w + " " + h);
    }
    // The pt in the pattern spares unitless widths inside the drawing.
    modColorFunctions::ReplaceAll(text, "width=\"" + side + "pt", "width=\"" + w);
    modColorFunctions::ReplaceAll(text, "height=\"" + side + "pt", "height=\"" + h);
    if (!colorsInPercent) text = modColorFunctions::RGBPercentToRGBValues(text);
    return text;
}

} // namespace pv
