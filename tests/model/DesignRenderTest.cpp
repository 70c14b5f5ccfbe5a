// The one drawing of a whole design, and copies of a design that are changed and drawn apart from it.
#include <gtest/gtest.h>

#include "RenderHost.h"
#include "model/DesignRender.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"

using namespace pv;
using namespace pv::testing;

namespace {

class DesignRender : public ::testing::Test {
protected:
    void SetUp() override { host = InstallRenderHost(); }
    void TearDown() override { SetModelHost(nullptr); }
    cDesign& D() { return host->design; }
    // The design drawn by the renderer on an image or, rasterised back, on an SVG target.
    std::shared_ptr<DrawingSurface> Drawn(cDesign& design, bool svg, int side = 64) {
        if (!svg) {
            auto s = DrawingSurface::NewImage(side, side);
            RenderDesign(design, *s->NewContext(), side, side, {});
            return s;
        }
        auto s = DrawingSurface::NewSvg(side, side);
        RenderDesign(design, *s->NewContext(), side, side, {});
        return Rasterise(s->ContentBytes(), side);
    }
    std::shared_ptr<RenderHost> host;
};

} // namespace

// Red left two thirds under blue right two thirds: the layers are composed, then faded once, so the
// overlap is as transparent as the rest. An ordinary layer's own opacity gives way to the design's.
TEST_F(DesignRender, TheWholeDesignOpacityFadesTheComposedLayersOnEveryTarget) {
    D().AddLayer(MakeLayer(RectSvg(85, 0, 171, 256, "#0000ff"), R"({"Opacity":30.0})"), "blue");
    D().AddLayer(MakeLayer(RectSvg(0, 0, 171, 256, "#ff0000")), "red");
    for (bool svg : {false, true}) {
        SCOPED_TRACE(svg ? "SVG" : "image");
        D().UseGlobalOpacity(true);
        D().GlobalOpacity(50);
        auto s = Drawn(D(), svg);
        for (int x : {10, 32, 54}) EXPECT_NEAR(At(*s, x, 32).a, 128, 3) << x;
        EXPECT_EQ(At(*s, 32, 32).b, 255); // the blue on top, whole
        EXPECT_EQ(At(*s, 10, 32).r, 255);
        // Without it every layer at its own opacity.
        D().UseGlobalOpacity(false);
        s = Drawn(D(), svg);
        EXPECT_EQ(At(*s, 10, 32).a, 255);
        EXPECT_EQ(At(*s, 32, 32).a, 255);
        EXPECT_NEAR(At(*s, 54, 32).a, 77, 3);
    }
}

// A copy is changed and drawn while the host still holds the original: its effect layer follows the
// copy's symbol, and the original's layers are not touched at all.
TEST_F(DesignRender, ACopyIsChangedAndDrawnApartFromItsOriginal) {
    auto symbol = MakeLayer(RectSvg(0, 0, 128, 256, "#ff0000"), "{}", -1, 2, Variant(7));
    auto mirror = MakeLayer(Svg256(""), R"({"EffType":4,"EffSymbolKey":"sym","EffHeightPerc":50.0})");
    D().AddLayer(symbol, "sym");
    D().AddLayer(mirror, "mirror");
    mirror->SettingsRefresh();
    mirror->ClipIOverlayID(3);
    D().UseGlobalOpacity(true);
    D().GlobalOpacity(80);
    D().BaseIcons().Add(Variant(MakeLayer(RectSvg(0, 0, 256, 256))), "9");
    D().BaseIconIndex(1);
    const uint64_t symbolRevision = symbol->Revision(), mirrorRevision = mirror->Revision();
    const Bytes mirrored = mirror->SvgBytes();
    const auto before = Drawn(D(), false)->EncodePng();

    auto copy = CopyDesign(D());
    ASSERT_EQ(copy->LayerKeys(), D().LayerKeys());
    EXPECT_NE(copy->Layer("sym"), symbol);
    EXPECT_TRUE(copy->NavLeftEnabled(*copy->Layer("sym"))); // the index the copy steps from
    EXPECT_EQ(copy->Layer("mirror")->ClipIOverlayID(), 3);
    EXPECT_EQ(copy->GlobalOpacity(), 80);
    EXPECT_TRUE(copy->UseGlobalOpacity());
    EXPECT_EQ(copy->BaseIcons().ItemAt(0).ToObject(), D().BaseIcons().ItemAt(0).ToObject());
    EXPECT_EQ(copy->BaseIconIndex(), 1);
    EXPECT_EQ(copy->History().HistoryCount(), 1);

    // The symbol moves to the right half; the copy's mirror follows it, built with the copy as design.
    copy->Layer("sym")->SvgBytes(ToBytes(RectSvg(128, 0, 128, 256, "#ff0000")));
    {
        const ScopedModelDesign scope(*copy);
        EXPECT_EQ(&Host().Design(), copy.get());
        copy->Layer("mirror")->SettingsRefresh();
    }
    EXPECT_EQ(&Host().Design(), &D());
    EXPECT_NE(copy->Layer("mirror")->SvgBytes(), mirrored);
    auto drawn = Drawn(*copy, false);
    EXPECT_EQ(At(*drawn, 10, 32).a, 0);
    EXPECT_GT(At(*drawn, 54, 32).a, 150);

    EXPECT_EQ(symbol->Revision(), symbolRevision);
    EXPECT_EQ(mirror->Revision(), mirrorRevision);
    EXPECT_EQ(mirror->SvgBytes(), mirrored);
    EXPECT_TRUE(Drawn(D(), false)->EncodePng() == before);
}
