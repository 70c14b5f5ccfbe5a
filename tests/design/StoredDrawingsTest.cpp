// Library drawings stored before drawings from outside went through the workers: a kernel that makes the SVG
// library end the program (also where its order stands in a style), noise and 30,000 masked rectangles that hold
// it for minutes, the same inside gzip or data: images, text and a tile it ends the program on. The design view's
// element list and a template
// load that names such an image go on with one clear error and without the drawing; the rest loads and draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShownViewFixture.h"
#include "data/modDB.h"
#include "design/cModel.h"
#include "model/DesignRender.h"
#include "model/cSVGItem.h"
#include "platform/core/VbError.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/widgets/cwTree.h"
#include "tests/support/HostileDrawings.h"

using namespace pv;
using namespace designtest;

namespace {

class StoredDrawings : public ShownViewFixture, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        ShownViewFixture::SetUp();
        AddImageStyleAndTheme();
        headless::Resize(*main->Form, 1400, 900);
        view->HandleResize(1400, 900);
        headless::Pump();
    }
    // The drawing of the parameter, its bytes this test's own: a drawing is reported once in the process.
    static std::string Drawing() {
        return GetParam() + "<!-- " + testing::UnitTest::GetInstance()->current_test_info()->name() + " -->";
    }
    void StoreDrawing(int id, const std::string& svg) {
        ASSERT_TRUE(Cnn()->ExecuteSql("Update Images Set SVG = ? Where ID = ?", {Variant(Bytes(svg.begin(), svg.end())), Variant(id)}));
    }
    // What the step reports: the program's error reports and what a paint hands to the loop's caller.
    template <class Step>
    std::vector<std::string> Reported(Step&& step) {
        errors.clear();
        std::vector<std::string> reports;
        try {
            step();
        } catch (const VbError& e) {
            reports.push_back(e.Description());
        }
        for (const std::string& e : errors) reports.push_back(e);
        errors.clear();
        return reports;
    }
};

std::string DrawingName(const testing::TestParamInfo<std::string>& p) {
    const char* names[] = {"Kernel", "Noise", "KernelGzippedTwice", "KernelImage", "NoiseImage", "HugeText",
                           "TileWithoutPixels", "KernelOrderedByStyle", "MaskedRects"};
    return names[p.index];
}

int Covered(DrawingSurface& s) {
    int n = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) n += At(s, x, y).a > 0;
    return n;
}

} // namespace

// A template naming the image: it loads with its other layer, and the design draws that layer; the image's
// one error says why it is not drawn.
TEST_P(StoredDrawings, ATemplateNamingTheImageLoadsTheRest) {
    AddImageLayer("good", "good");
    auto hostileLayer = AddImageLayer("hostile", "hostile", "{}", true, RectSvg(0, 0, 32, 32, "#c03020"));
    ASSERT_TRUE(modDB::WriteCurrentLayerList("Crafted", "", {}, 100, false));
    StoreDrawing(hostileLayer->ID().ToInt(), Drawing());
    Design().ClearLayers();

    std::vector<std::string> reports = Reported([&] {
        LoadTemplateNamed("Crafted");
        headless::Pump();
    });
    EXPECT_EQ(Keys(), (std::vector<std::string>{"good", "hostile"}));
    auto drawn = DrawingSurface::NewImage(256, 256);
    const auto more = Reported([&] { RenderDesign(Design(), *drawn->NewContext(), 256, 256, RenderOptions{}); });
    reports.insert(reports.end(), more.begin(), more.end());
    ASSERT_LE(reports.size(), 1u) << reports[1];
    if (!reports.empty()) EXPECT_NE(reports[0].find("SVG refused"), std::string::npos) << reports[0];
    EXPECT_EQ(Covered(*drawn), 128 * 128) << "the good layer's square alone";
}

// The element list of a theme holding the image: listed with the others, its one error, the program goes on.
TEST_P(StoredDrawings, TheElementListShowsTheOthers) {
    Cnn()->ExecuteSql("Insert Into Styles (ID, Name) Values (2, 'Design Elements')");
    Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (21, 'Borders')");
    for (int id : {60, 61}) {
        const std::string svg = id == 60 ? Drawing() : RectSvg(40, 40, 100, 100, "#c03020");
        Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 2, 21)",
                          {Variant(id), Variant(id == 60 ? "Hostile" : "Frame"), Variant(Bytes(svg.begin(), svg.end()))});
    }
    std::vector<std::string> reports = Reported([&] {
        env.app->rsStylesThemes.reset();
        view->Init_TreeAndVlstOverlays();
        headless::Pump();
    });
    // The theme chosen in the tree lists its elements, drawn as the list paints.
    TreeRowInfo row;
    int borders = -1;
    for (int i = 0; view->TreeModel->DS->TreeRow(i, row); ++i)
        if (row.text == "Borders") borders = i;
    ASSERT_GE(borders, 0);
    for (int paint = 0; paint < 3; ++paint) {
        const auto more = Reported([&] {
            if (paint == 0) view->treeOverlays->ListIndex(borders);
            view->vlstOverlays->Widget().Refresh();
            headless::Pump();
            headless::Capture(*main->Form);
            headless::AdvanceClock(5); // the list tells its error once the paint is over
        });
        reports.insert(reports.end(), more.begin(), more.end());
    }
    EXPECT_EQ(view->vlstOverlays->ListCount(), 2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("SVG refused"), std::string::npos) << reports[0];
}

INSTANTIATE_TEST_SUITE_P(Drawings, StoredDrawings,
                         testing::Values(hostile::PanickingKernel(), hostile::EndlessTurbulence(),
                                         hostile::KernelGzippedTwice(), hostile::ImageOf(hostile::Gzipped(hostile::PanickingKernel())),
                                         hostile::ImageOf(hostile::EndlessTurbulence()), hostile::HugeText(),
                                         hostile::TileWithoutPixels(), hostile::KernelOrderedByStyle("style"),
                                         hostile::MaskedRects(30000)),
                         DrawingName);
