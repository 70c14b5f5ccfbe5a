/*
 * Wraps SVG text in layers, draws them onto image or SVG surfaces and judges the result pixel by
 * pixel. SVG targets are rasterised back first, so both kinds of target end as an image that At
 * can read. The mirror comparison works on the straight colours from At, while the reference
 * comparison reads the stored pixels directly. Both comparisons return a gtest result that
 * describes the mismatch.
 */
#include "RenderHost.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Trap.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv::testing {

RenderHost::RenderHost() {
    work = CairoEngine::Instance().NewSurface(512, 512, 0);
}

std::shared_ptr<RenderHost> InstallRenderHost() {
    auto host = std::make_shared<RenderHost>();
    // Only the raw pointer is registered, so the returned shared_ptr must outlive every use of the
    // host; the Render fixture resets the registration in TearDown.
    SetModelHost(host.get());
    return host;
}

std::string Svg256(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)" + body +
           "</svg>";
}

std::string RectSvg(double x, double y, double w, double h, const std::string& fill) {
    return Svg256("<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" + std::to_string(w) +
                  "' height='" + std::to_string(h) + "' fill='" + fill + "'/>");
}

std::shared_ptr<cSVGItem> MakeLayer(const std::string& svg, std::string_view settings, int32_t filter,
                                    int32_t fillOptions, Variant id) {
    auto layer = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    layer->Init(std::move(id), ToBytes(svg), "layer", none, true, filter, fillOptions, settings);
    return layer;
}

std::shared_ptr<DrawingSurface> Draw(const std::vector<std::shared_ptr<cSVGItem>>& layers, int width, int height,
                                     const RenderOptions& options) {
    // A height of 0, the default, asks for a square.
    if (height == 0) height = width;
    auto s = DrawingSurface::NewImage(width, height);
    auto cc = s->NewContext();
    // Walking backwards draws the first layer of the list last, so it ends on top.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) (*it)->RenderTo(*cc, width, height, options);
    return s;
}

std::shared_ptr<DrawingSurface> Rasterise(const Bytes& svg, int side) {
    auto img = DrawingSurface::NewImage(side, side);
    auto cc = img->NewContext();
    SvgRenderer r;
    r.ParseSvg(svg);
    r.RenderSvg(*cc, 0, 0, side, side, 0);
    return img;
}

std::shared_ptr<DrawingSurface> DrawSvgTarget(const std::vector<std::shared_ptr<cSVGItem>>& layers, int side,
                                              const RenderOptions& options) {
    auto s = DrawingSurface::NewSvg(side, side);
    {
        auto cc = s->NewContext();
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) (*it)->RenderTo(*cc, side, side, options);
    }
    return Rasterise(s->ContentBytes(), side);
}

Rgba At(DrawingSurface& s, int x, int y) {
    PixelView2D<uint32_t> v;
    // A surface that cannot be bound reads as transparent black, just like an empty pixel.
    if (!s.BindPixels2D(v)) return {0, 0, 0, 0};
    const uint32_t p = v(x, y);
    s.ReleasePixels2D(v);
    const int a = int(p >> 24);
    // Undoes the premultiplied alpha, rounding to nearest: a stored 51 at alpha 102 gives (51 *
    // 255 + 51) / 102 = 128. Alpha 0 would divide by zero, so it gives 0.
    auto un = [&](int c) { return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a); };
    return {un(int((p >> 16) & 255)), un(int((p >> 8) & 255)), un(int(p & 255)), a};
}

::testing::AssertionResult MirrorShowsSymbol(DrawingSurface& symbol, DrawingSurface& mirror,
                                             const cSVGItem& symbolLayer, const cSVGItem& mirrorLayer,
                                             double opacity, int minDrawn) {
    const int side = symbol.Width();
    // Pixels per drawing unit: a 256 pixel side at 50 % zoom gives 0.5.
    const double z = symbolLayer.ZoomPercent() / 100, scale = side * z / 256;
    if (mirrorLayer.ZoomPercent() != symbolLayer.ZoomPercent() || mirrorLayer.OffSetx() != symbolLayer.OffSetx())
        return ::testing::AssertionFailure() << "the mirroring is not placed under its symbol";
    // The zoomed square is centred, then shifted by a percentage of the side: side 256, zoom 40 %
    // and offset -5 give 76.8 - 12.8 = 64.
    const double symbolTop = side * (1 - z) / 2 + side * symbolLayer.OffSetY() / 100;
    const double mirrorTop = side * (1 - z) / 2 + side * mirrorLayer.OffSetY() / 100;
    const double h = mirrorLayer.EffHeightPerc() / 100;
    // One mirror row covers 1 / h symbol rows, so the flat area needed grows as the mirroring gets
    // lower: a height of 50 % gives 2 + 1 = 3. The height must not be 0.
    const int reach = int(std::ceil(1 / h)) + 1;
    auto pixels = [side](DrawingSurface& s) {
        std::vector<Rgba> px;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) px.push_back(At(s, x, y));
        return px;
    };
    // Each pixel is read once up front, because At binds and releases the surface on every call
    // and the neighbourhood test reads pixels many times.
    const std::vector<Rgba> sp = pixels(symbol), mp = pixels(mirror);
    auto at = [side](const std::vector<Rgba>& px, int x, int y) { return px[size_t(y) * size_t(side) + size_t(x)]; };
    auto text = [](const Rgba& c) {
        return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
               std::to_string(c.a) + ")";
    };
    int drawn = 0, bad = 0;
    std::string first;
    // Leaving out a border of reach pixels keeps the neighbour lookups inside the vector.
    for (int y = reach; y < side - reach; ++y)
        for (int x = reach; x < side - reach; ++x) {
            const Rgba s = at(sp, x, y);
            bool same = true;
            for (int dy = -reach; dy <= reach && same; ++dy)
                for (int dx = -reach; dx <= reach && same; ++dx) {
                    const Rgba n = at(sp, x + dx, y + dy);
                    same = n.r == s.r && n.g == s.g && n.b == s.b && n.a == s.a;
                }
            // Edges and gradients are skipped, since squeezing and antialiasing blend them
            // differently in the two pictures.
            if (!same) continue;
            const double unit = (y + 0.5 - symbolTop) / scale;
            // Unit u lands at 128 + h * (128 - u): with h = 0.5 the bottom edge 256 goes to 64 and
            // the top edge 0 to 192.
            const int my = int(std::floor(mirrorTop + (128 + h * (128 - unit)) * scale));
            if (my < 0 || my >= side) continue;
            const Rgba m = at(mp, x, my);
            const int alpha = int(std::lround(s.a * opacity));
            bool ok = std::abs(m.a - alpha) <= 4;
            // Channels of faint pixels are rounded coarsely.
            const int channel = std::min(s.a, m.a) > 100 ? 4 : 8;
            // At alpha 20 or less the colour is not compared, as so few premultiplied steps remain
            // that it says little.
            if (ok && std::min(s.a, m.a) > 20)
                ok = std::abs(m.r - s.r) <= channel && std::abs(m.g - s.g) <= channel && std::abs(m.b - s.b) <= channel;
            // Transparent pixels are compared but not counted, so two empty pictures cannot reach
            // a positive minDrawn.
            if (s.a > 0) ++drawn;
            if (!ok && bad++ == 0)
                first = "symbol " + std::to_string(x) + "," + std::to_string(y) + " " + text(s) + ", mirror row " +
                        std::to_string(my) + " " + text(m) + ", alpha " + std::to_string(alpha) + " wanted";
        }
    if (bad > 0) return ::testing::AssertionFailure() << bad << " pixels differ, the first: " << first;
    if (drawn < minDrawn) return ::testing::AssertionFailure() << "only " << drawn << " drawn pixels compared";
    return ::testing::AssertionSuccess() << drawn << " drawn pixels compared";
}

::testing::AssertionResult MatchesReference(DrawingSurface& s, const std::string& name, int tolerance, int maxBad) {
    const std::string ref = std::string(PV_FIXTURES) + "/model/" + name + ".png";
    const char* update = std::getenv("PV_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        s.WritePngFile(ref);
        return ::testing::AssertionSuccess() << "reference written";
    }
    if (!std::filesystem::exists(ref)) return ::testing::AssertionFailure() << "no reference " << ref;
    auto expected = DrawingSurface::LoadPngFile(ref);
    // The loop below indexes both images with the same coordinates, so the sizes must agree first.
    if (expected->Width() != s.Width() || expected->Height() != s.Height())
        return ::testing::AssertionFailure() << "size differs from " << ref;
    auto diff = DrawingSurface::NewImage(s.Width(), s.Height());
    PixelView2D<uint32_t> a, b, d;
    s.BindPixels2D(a);
    expected->BindPixels2D(b);
    diff->BindPixels2D(d);
    int bad = 0, worst = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const uint32_t p = a(x, y), q = b(x, y);
            int m = 0;
            // The largest difference over the four stored bytes, alpha included: 0xFF204080
            // against 0xFF204880 gives 8, which a tolerance of 8 still accepts.
            for (int sh = 0; sh < 32; sh += 8) m = std::max(m, std::abs(int((p >> sh) & 255) - int((q >> sh) & 255)));
            worst = std::max(worst, m);
            if (m > tolerance) {
                ++bad;
                d(x, y) = 0xFFFF0000u;
            } else {
                // Matching pixels show at a quarter of their brightness, so the red ones stand
                // out. The mask removes bits shifted in from the neighbouring channel.
                d(x, y) = 0xFF000000u | ((p & 0xFFFFFF) >> 2 & 0x3F3F3F);
            }
        }
    s.ReleasePixels2D(a);
    expected->ReleasePixels2D(b);
    diff->ReleasePixels2D(d);
    if (bad <= maxBad) return ::testing::AssertionSuccess();
    const std::string out = std::string(PV_BUILD_DIR) + "/test-output/model";
    std::filesystem::create_directories(out);
    s.WritePngFile(out + "/" + name + ".actual.png");
    diff->WritePngFile(out + "/" + name + ".diff.png");
    return ::testing::AssertionFailure() << bad << " pixels differ from " << ref << " (worst " << worst
                                         << "); see " << out << "/" << name << ".diff.png";
}

} // namespace pv::testing
