/*
 * Creates surfaces, fill patterns and renderers for callers and converts colours, pixels and text,
 * mostly by passing work on to cairo, GLib, Pango and the drawing classes. Surface kinds, code
 * pages and gradient coordinates are checked here and raise InvalidCall. The image list is the
 * only state an engine holds; the other functions work from their arguments alone.
 */
#include "platform/gfx/CairoEngine.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/FillPattern.h"
#include "platform/gfx/GfxInternal.h"
#include "platform/gfx/ImageList.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/gfx/XmlTree.h"

namespace pv {

CairoEngine::CairoEngine() : imageList_(std::make_shared<pv::ImageList>()) {}
CairoEngine::~CairoEngine() = default;

CairoEngine& CairoEngine::Instance() {
    // Built on the first call; threads that arrive meanwhile wait until it is ready.
    static CairoEngine engine;
    return engine;
}

std::shared_ptr<DrawingSurface> CairoEngine::NewSurface(int width, int height, int kind) {
    if (kind == 0)
        return DrawingSurface::NewImage(width, height);
    if (kind == 1)
        return DrawingSurface::NewSvg(width, height);
    Raise(vberr::InvalidCall, "Unknown surface kind " + std::to_string(kind));
}

std::shared_ptr<DrawingSurface> CairoEngine::NewSurface(int width, int height, int kind, const Bytes& imageBytes) {
    if (imageBytes.empty())
        return NewSurface(width, height, kind);
    if (kind != 0)
        Raise(vberr::InvalidCall, "Image bytes need an image surface");
    auto img = DrawingSurface::DecodePng(imageBytes);
    // Only a width and height that are both 0 ask for the image's own size. A matching size also
    // returns the decoded surface directly, saving a redraw.
    if ((width == 0 && height == 0) || (width == img->Width() && height == img->Height()))
        return img;
    auto s = DrawingSurface::NewImage(width, height);
    s->NewContext()->DrawSurface(*img, 0, 0, width, height, 2, 1.0);
    return s;
}

// Colour -1 means no colour and gives a fully transparent pattern whatever alpha was passed.
std::shared_ptr<FillPattern> CairoEngine::NewSolidPattern(int32_t colour, double alpha, double factor) {
    auto c = gfx::ColourToRgb(colour, factor);
    return std::make_shared<FillPattern>(
        cairo_pattern_create_rgba(c.r, c.g, c.b, colour == -1 ? 0.0 : gfx::Clamp01(alpha)));
}

// Stops NaN and infinite values before they reach cairo.
static void CheckFiniteArgs(std::initializer_list<double> v) {
    for (double d : v)
        if (!std::isfinite(d))
            Raise(vberr::InvalidCall, "Pattern: invalid number");
}

std::shared_ptr<FillPattern> CairoEngine::NewLinearPattern(double x0, double y0, double x1, double y1) {
    CheckFiniteArgs({x0, y0, x1, y1});
    return std::make_shared<FillPattern>(cairo_pattern_create_linear(x0, y0, x1, y1));
}

std::shared_ptr<FillPattern> CairoEngine::NewRadialPattern(double cx0, double cy0, double r0, double cx1, double cy1,
                                                           double r1) {
    CheckFiniteArgs({cx0, cy0, r0, cx1, cy1, r1});
    return std::make_shared<FillPattern>(
        cairo_pattern_create_radial(cx0, cy0, std::fabs(r0), cx1, cy1, std::fabs(r1)));
}

// Scales the three low bytes separately and drops the top one: 0x204080 with factor 0.5 gives
// 0x102040. A channel of 200 at factor 1.5 would be 300 and is held at 255. A factor that is not
// finite leaves the channels as they are.
int32_t CairoEngine::AdjustColour(int32_t colour, double factor) {
    if (colour == -1)
        return -1;
    uint32_t c = uint32_t(colour);
    auto ch = [&](int shift) {
        double v = double((c >> shift) & 0xFF);
        if (std::isfinite(factor))
            v = std::clamp(std::nearbyint(v * factor), 0.0, 255.0);
        return uint32_t(v) << shift;
    };
    return int32_t(ch(0) | ch(8) | ch(16));
}

double CairoEngine::PiValue() { return M_PI; }

std::string CairoEngine::BytesToText(const Bytes& bytes, int codePage) {
    if (codePage != 65001)
        Raise(vberr::InvalidCall, "Unsupported code page " + std::to_string(codePage));
    const char* data = reinterpret_cast<const char*>(bytes.data());
    // With an explicit length GLib treats a zero byte as invalid too, so such text takes the
    // repair path below.
    if (g_utf8_validate(data, gssize(bytes.size()), nullptr))
        return std::string(data, bytes.size());
    gchar* fixed = g_utf8_make_valid(data, gssize(bytes.size()));
    std::string r(fixed);
    g_free(fixed);
    return r;
}

void CairoEngine::ConvertPixelBuffer(uint8_t* data, size_t byteCount) {
    if (!data)
        return;
    for (size_t i = 0; i + 4 <= byteCount; i += 4) {
        uint32_t a = data[i + 3];
        // Alpha 0 would divide by zero, and at 255 both forms are the same.
        if (a == 0 || a == 255)
            continue;
        // Adding a / 2 rounds to nearest: a channel of 64 at alpha 128 becomes (16320 + 64) / 128
        // = 128. The cap covers a channel larger than its alpha, which would not fit in a byte.
        for (int k = 0; k < 3; ++k)
            data[i + k] = uint8_t(std::min<uint32_t>(255, (data[i + k] * 255u + a / 2) / a));
    }
}

std::shared_ptr<SvgRenderer> CairoEngine::NewSvgRenderer() const { return std::make_shared<SvgRenderer>(); }

std::shared_ptr<XmlTree> CairoEngine::ParseXmlText(std::string_view text) { return XmlTree::Parse(text); }

std::vector<std::string> CairoEngine::FontFamilies() { return DrawingContext::FontFamilies(); }

// Pango owns the returned map, so the result is dropped and must not be freed.
void CairoEngine::PrepareText() { pango_cairo_font_map_get_default(); }

} // namespace pv
