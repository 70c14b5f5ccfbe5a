// A design built step by step in the view, with a gradient, a glow and a mirroring, exports the very
// same pixels at every icon size however often it is exported, and again after it is saved as a
// template and loaded into a program that has drawn nothing yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ShownViewFixture.h"
#include "app/AppContext.h"
#include "data/modDB.h"
#include "export/ExportJob.h"
#include "export/cPreviewItem.h"
#include "filters/cwColorSettings.h"
#include "filters/cwGradient.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

using namespace pv;
using namespace designtest;

namespace {

// The sizes of an icon file's entries; 256 is also the PNG's.
const int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

class ReloadedExport : public ShownViewFixture {
  protected:
    void SetUp() override {
        ShownViewFixture::SetUp();
        AddImageStyleAndTheme();
        headless::Resize(*main->Form, 1400, 900);
        view->HandleResize(1400, 900);
        headless::Pump();
    }
    // Every size of the design's first item, drawn as the export draws it.
    std::map<int, std::shared_ptr<DrawingSurface>> Export() {
        std::map<int, std::shared_ptr<DrawingSurface>> pictures;
        ExportItems items(Design(), true, false);
        for (int side : kSizes) {
            cPreviewItem record;
            auto s = DrawingSurface::NewImage(side, side);
            items.Draw(0, record, *s->NewContext(), side);
            pictures[side] = s;
        }
        return pictures;
    }
    // The pixels that differ at all, by how much at most and the first of them; empty when none does.
    std::string Diff(DrawingSurface& a, DrawingSurface& b) {
        int n = 0, most = 0, fx = -1, fy = -1;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const Rgba p = At(a, x, y), q = At(b, x, y);
                const int d = std::max(
                    {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
                if (d > 0 && fx < 0) fx = x, fy = y;
                n += d > 0;
                most = std::max(most, d);
            }
        if (n == 0) return "";
        return std::to_string(n) + " pixels differ, by up to " + std::to_string(most) + ", the first at " +
               std::to_string(fx) + "," + std::to_string(fy);
    }
    void ExpectSame(std::map<int, std::shared_ptr<DrawingSurface>>& want,
                    std::map<int, std::shared_ptr<DrawingSurface>>& got, const char* what) {
        for (int side : kSizes) {
            SCOPED_TRACE(std::string(what) + " at " + std::to_string(side));
            EXPECT_EQ(Diff(*want[side], *got[side]), "");
        }
    }
};

// The base icon placed off the whole pixels as a drag leaves it, recoloured by a gradient from the
// filter panel (its editor closed with Ok) and mirrored from the effects menu; a badge with a glow.
TEST_F(ReloadedExport, ADesignBuiltInTheViewExportsTheSamePixelsAgainAndAfterARestart) {
    const std::string svg = Svg(
        "<path d='M128 30 C170 30 214 70 214 118 C214 166 176 200 128 226 C80 200 42 166 42 118 C42 70 86 30 "
        "128 30 Z M128 90 A28 28 0 1 0 128.1 90 Z' fill='#204080' fill-rule='evenodd'/>"
        "<circle cx='128' cy='128' r='70' fill='#c04020' opacity='0.35'/>");
    Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (700, 'App', ?, 1, 1)",
                      {Variant(Bytes(svg.begin(), svg.end()))});
    auto icon = std::make_shared<cSVGItem>();
    icon->Init(Variant(700), Bytes(svg.begin(), svg.end()), "App", nullptr, true, -1, 2, "{}");
    Design().SelectedIcons().Add(Variant(icon), "App700");
    Design().NotifySelectedIconsChanged();
    Design().UpdateSelection(false);
    view->vlstLayers->ListCount(Design().LayerCount());
    auto base = Design().Layer("_BaseIco");
    ASSERT_TRUE(base);
    Design().Edit(base,
                  [](cSVGItem& l) {
                      l.ZoomPercent(83.7);
                      l.OffSetx(-2.31);
                      l.OffSetY(-9.17);
                  },
                  {.Record = true});

    Select(Design().IndexOf(base.get()));
    WhenDialogOpens([](FormWindow& f) {
        auto gradient = std::dynamic_pointer_cast<cwGradient>(f.Widgets().Item("ToolWindows"));
        ASSERT_TRUE(gradient);
        gradient->Ok();
    });
    view->ColorSettings->FilterOptionClicked(FilterMode::Gradient);
    ASSERT_EQ(base->Filter(), FilterMode::Gradient);
    Select(Design().IndexOf(base.get()));
    WhenDialogOpens();
    view->RunEffectsMenuEntry("Mirroring");
    // A badge above it with a glow.
    auto badge = AddImageLayer("101", "Badge", R"({"ZoomPercent":41.3,"OffsetX":21.7,"OffsetY":-23.1})", true,
                               Svg("<circle cx='128' cy='128' r='100' fill='#f0c040'/>"));
    Design().MoveLayer(Design().IndexOf(badge.get()), 0);
    Select(Design().IndexOf(badge.get()));
    WhenDialogOpens();
    view->RunEffectsMenuEntry("Glow");
    ASSERT_EQ(Design().LayerCount(), 4);
    headless::Pump();

    // Exported twice, as a designer does who checks the files and exports once more.
    auto first = Export();
    auto again = Export();
    ExpectSame(first, again, "exported again");

    ASSERT_TRUE(modDB::WriteCurrentLayerList("App icon", "", {}, 100, false));
    // A new start: the drawing caches are empty and nothing has been drawn.
    Design().ClearLayers();
    SvgRenderer::ClearCache();
    env.app->SurfaceCache().Clear();
    LoadTemplateNamed("App icon");
    ASSERT_EQ(Design().LayerCount(), 4);
    auto loaded = Export();
    ExpectSame(again, loaded, "loaded after a restart");
    auto loadedAgain = Export();
    ExpectSame(loaded, loadedAgain, "exported again after the load");
    EXPECT_EQ(errors, std::vector<std::string>{});
}

} // namespace
