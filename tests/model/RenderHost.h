#pragma once
// A host with an ordered design, real margin measurement and the design-view state the rendering
// reads; helpers to build layers, draw them and probe pixels.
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
    std::vector<std::string> order;
    bool useGlobalOpacity = false;
    std::shared_ptr<cSVGItem> filledRectangle;
    std::shared_ptr<cSVGItem> selected;
    bool inputHeld = false;
    bool showIconBG = false;
    std::vector<std::pair<double, double>> imgPos;
    std::vector<std::string> errors; // what trapped procedures reported while the host lives
    int32_t defaultImageID = 1;

    RenderHost();
    ~RenderHost() override;
    void Add(const std::string& key, std::shared_ptr<cSVGItem> layer);

    void InnerMargins(DrawingSurface& work, const std::vector<uint8_t>& svg, int32_t angle, double& l, double& t,
                      double& r, double& b) override {
        ModelHost::InnerMargins(work, svg, angle, l, t, r, b);
    }
    std::vector<std::string> DesignLayerKeys() override { return order; }
    void RemoveDesignLayer(std::string_view key) override;
    bool UseGlobalOpacity() override { return useGlobalOpacity; }
    std::shared_ptr<cSVGItem> ShapeLibraryItem(std::string_view name) override {
        return name == "Filled_Rectangle" ? filledRectangle : nullptr;
    }
    bool ShowIconBG() override { return showIconBG; }
    int32_t DefaultImageID() override { return defaultImageID; }
    std::shared_ptr<cSVGItem> SelectedListLayer() override { return selected; }
    bool CanvasInputHeld() override { return inputHeld; }
    void ShowImgPos(double cx, double cy) override { imgPos.emplace_back(cx, cy); }

private:
    ErrorReport previousReport_;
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
std::shared_ptr<DrawingSurface> Draw(const std::vector<std::shared_ptr<cSVGItem>>& layers, int width, int height = 0);
// The same on an SVG surface, rasterised back at its size.
std::shared_ptr<DrawingSurface> DrawSvgTarget(const std::vector<std::shared_ptr<cSVGItem>>& layers, int side);
// SVG bytes rasterised into a side x side image.
std::shared_ptr<DrawingSurface> Rasterise(const Bytes& svg, int side);

// Straight (not premultiplied) channels of one pixel.
struct Rgba {
    int r, g, b, a;
};
Rgba At(DrawingSurface& s, int x, int y);

// Compares with a reference PNG in the fixtures; channels may differ by `tolerance`, and at most
// `maxBad` pixels may exceed it. On a mismatch writes <name>.actual.png and <name>.diff.png into the
// test output folder. PV_UPDATE_REFERENCES=1 rewrites the reference instead.
::testing::AssertionResult MatchesReference(DrawingSurface& s, const std::string& name, int tolerance = 8,
                                            int maxBad = 0);

} // namespace pv::testing
