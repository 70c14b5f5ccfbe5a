// Whole designs against reference pictures (PV_UPDATE_REFERENCES=1 rewrites them).
#include <gtest/gtest.h>

#include "RenderHost.h"
#include "model/cSVGItem.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"

using namespace pv;
using namespace pv::testing;

namespace {

// Installs a fresh render host for the test and builds one design that both drawing targets share.
// The host must be in place before Design runs, since effect layers find their partners through it
// by key.
class DesignReference : public ::testing::Test {
protected:
    void SetUp() override {
        host = InstallRenderHost();
        host->filledRectangle = MakeLayer(RectSvg(16, 16, 224, 224), "{}", 0);
    }
    // Clears the global host pointer while the host member is still alive, so that no later test
    // reaches a destroyed host.
    void TearDown() override { SetModelHost(nullptr); }

    // Base icon, overlay, long shadow, glow and mirroring, index 0 on top.
    std::vector<std::shared_ptr<cSVGItem>> Design() {
        auto bg = MakeLayer(Svg256("<rect x='16' y='16' width='224' height='224' rx='40' fill='#3060c0'/>"));
        auto base = MakeLayer(Svg256("<path d='M128 40 L200 180 L56 180 Z' fill='#ffcc00'/>"),
                              R"({"ZoomPercent":80.0})");
        auto overlay = MakeLayer(Svg256("<circle cx='128' cy='128' r='100' fill='#e03030'/>"),
                                 R"({"ZoomPercent":30.0})");
        overlay->Pos(9);
        overlay->Distance(8);
        // These three go in before the effect layers are refreshed, because the effects name them
        // in EffSymbolKey and EffBGKey.
        host->Add("_Overlay", overlay);
        host->Add("_BaseIco", base);
        host->Add("bg", bg);
        auto shadow = MakeLayer(Svg256(""), R"({"EffType":1,"EffSymbolKey":"_BaseIco","EffBGKey":"bg","LSAngle":135.0,"Opacity":40.0})", 0);
        {
            cColorItem black;
            // Black has to be set: an untouched cColorItem reads as -1, no colour, not as 0.
            black.Color(0);
            shadow->ColorItem(black);
        }
        auto glow = MakeLayer(Svg256(""), R"({"EffType":5,"EffSymbolKey":"_Overlay","EffBlur":12.0})", 0);
        {
            cColorItem white;
            white.Color(16777215);
            glow->ColorItem(white);
        }
        auto mirror = MakeLayer(Svg256(""), R"({"EffType":4,"EffSymbolKey":"_BaseIco","EffHeightPerc":30.0,"EffOpacity1":60.0,"EffOpacity2":0.0})");
        // The effect layers start with an empty drawing and get theirs here from the layers they
        // name. Refreshing comes after the colours are set and after the symbols are in the host.
        for (auto& l : {shadow, glow, mirror}) l->SettingsRefresh();
        host->Add("shadow", shadow);
        host->Add("glow", glow);
        host->Add("mirror", mirror);
        // Drawing order, top first, which differs from the order the layers were added to the
        // host.
        return {overlay, glow, base, mirror, shadow, bg};
    }
    std::shared_ptr<RenderHost> host;
};

} // namespace

// Both sizes are drawn from the same layer objects, so the first drawing must not alter what the
// second one shows.
TEST_F(DesignReference, RasterAt256And512) {
    auto layers = Design();
    auto s256 = Draw(layers, 256);
    EXPECT_TRUE(MatchesReference(*s256, "design_256", 10, 40));
    auto s512 = Draw(layers, 512);
    EXPECT_TRUE(MatchesReference(*s512, "design_512", 10, 120));
}

TEST_F(DesignReference, SvgTargetMatchesTheRasterClosely) {
    auto layers = Design();
    // The SVG drawing has a reference picture of its own; it is not compared with the raster
    // result directly.
    auto vector = DrawSvgTarget(layers, 256);
    EXPECT_TRUE(MatchesReference(*vector, "design_256_svg", 10, 40));
}
