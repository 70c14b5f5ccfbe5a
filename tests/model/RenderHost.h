#pragma once
// A host with a 512 x 512 work surface; helpers to build layers, draw them and probe pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestHost.h"
#include "platform/core/Trap.h"
#include "model/modPixelOps.h"

namespace pv {
class DrawingSurface;
}

namespace pv::testing {

class RenderHost : public TestHost {
public:
    RenderHost();
};

// Installs a RenderHost with a 512 x 512 work surface.
std::shared_ptr<RenderHost> InstallRenderHost();

// A 256-unit SVG document around the body.
std::string Svg256(const std::string& body);
// A filled rectangle in 256 units, colour as "#rrggbb".
std::string RectSvg(double x, double y, double w, double h, const std::string& fill = "#000000");

// A layer with these bytes and bag; filter -1 keeps the colours.
std::shared_ptr<cSVGItem> MakeLayer(const std::string& svg, std::string_view settings = "{}", int32_t filter = -1,
                                    int32_t fillOptions = 2, Variant id = Variant(1));

// Draws the layers (last first, as the design canvas does) on a new image surface.
std::shared_ptr<DrawingSurface> Draw(const std::vector<std::shared_ptr<cSVGItem>>& layers, int width, int height = 0,
                                     const RenderOptions& options = {});
// The same on an SVG surface, rasterised back at its size.
std::shared_ptr<DrawingSurface> DrawSvgTarget(const std::vector<std::shared_ptr<cSVGItem>>& layers, int side,
                                              const RenderOptions& options = {});
// SVG bytes rasterised into a side x side image.
std::shared_ptr<DrawingSurface> Rasterise(const Bytes& svg, int side);

// Straight (not premultiplied) channels of one pixel.
struct Rgba {
    int r, g, b, a;
};
Rgba At(DrawingSurface& s, int x, int y);

// The mirroring's picture against its symbol's, each layer drawn alone on a square of the same side (free
// offsets, the same zoom and horizontal offset): wherever the symbol's picture is the same within a few
// pixels, the mirror image shows at the mirrored place (upside down and squeezed to the mirroring's height
// about the centre line of its square) the same colour with opacity times the alpha. At least
// minDrawn of the pixels compared are drawn ones.
::testing::AssertionResult MirrorShowsSymbol(DrawingSurface& symbol, DrawingSurface& mirror,
                                             const cSVGItem& symbolLayer, const cSVGItem& mirrorLayer,
                                             double opacity, int minDrawn = 200);

// Compares with a reference PNG in the fixtures; channels may differ by `tolerance`, and at most
// `maxBad` pixels may exceed it. On a mismatch writes <name>.actual.png and <name>.diff.png into the
// test output folder. PV_UPDATE_REFERENCES=1 rewrites the reference instead.
::testing::AssertionResult MatchesReference(DrawingSurface& s, const std::string& name, int tolerance = 8,
                                            int maxBad = 0);

} // namespace pv::testing
