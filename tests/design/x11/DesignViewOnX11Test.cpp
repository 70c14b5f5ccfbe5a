// The design tab of the main window in a real window under X with a design of three layers, driven
// through the X server with xdotool: the canvas draws the layers over the chess board between its
// rulers, the mini preview shows them, a click on a layer hits it, the position picker anchors the
// selected layer.
// The screenshots land in the build folder.
#include <algorithm>

#include "DesignOnX11.h"
#include "export/ExportJob.h"
#include "export/cPreviewItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/ChildWidgets.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace pvtest;
using namespace designx11;

namespace {

TEST_F(DesignViewOnX11, TheDesignTabShowsThreeLayersOnTheCanvasAndTheMiniPreview) {
    cDesign& design = G().Design();
    // On top a small red square anchored in the top-right cell, a centred orange disc, and at the
    // bottom a blue band across the lower half.
    design.AddLayer(Layer("<rect x='0' y='0' width='256' height='256' fill='#e02020'/>", "Square",
                          R"({"ZoomPercent":20.0,"Pos":3,"Distance":5.0})"),
                    "Shapes010124120000");
    design.AddLayer(Layer("<circle cx='128' cy='128' r='128' fill='#f09020'/>", "Disc", R"({"ZoomPercent":50.0})"),
                    "_BaseIco");
    design.AddLayer(Layer("<rect x='0' y='160' width='256' height='60' fill='#2050d0'/>", "Band", "{}"), "17");

    cfMain& main = fMain();
    main.Form->Move(0, 0, 1500, 950);
    main.Form->Show(0);
    ASSERT_TRUE(view);

    std::shared_ptr<DrawingSurface> shot;
    Place canvasAt, previewAt;
    double W = 0, previewHeight = 0; // the icon area's side and the strip's height, as shown
    int32_t hitLayer = -2;
    ScopedConnection hits = view->Canvas->MouseDown.Connect(
        [&](int, int, float, float, int32_t layer, int32_t) { hitLayer = layer; });
    cwCanvas& canvas = *view->Canvas;
    // Then the band is clipped with the base icon's outline and the icons tab hands over another icon, a
    // square in the top-left corner: the canvas draws the band cut by the square's outline, as the
    // export draws the same item.
    auto tabItem = [&](int n) -> WidgetCore& {
        return main.View->CurrentView()->Panels("pnlTabBar")->Widgets().Widget("Tab" + std::to_string(n));
    };
    auto viewShown = [&](const char* name) {
        auto cur = main.View->CurrentView();
        return cur && cur->Name() == name;
    };
    int canvasPaints = 0, paintsAtHandOver = 0;
    ScopedConnection painted = canvas.Refresh.Connect([&] { ++canvasPaints; });
    std::shared_ptr<DrawingSurface> clippedShot, handedOverShot, exported;
    Place handedOverAt;
    const std::string failed = RunSteps(
        *main.Form,
        {
            {"the design tab painted", nullptr,
             [&] { return canvas.PaintedWidth() > 300 && view->Preview->Widget().Visible(); }},
            {"a click on the disc hits its layer",
             [&] { ClickAt(canvas.Widget(), 40 + canvas.Width() / 2.0, 40 + canvas.Width() / 2.0); },
             [&] { return hitLayer == 1; }},
            {"a click in the corner of the icon area hits nothing", [&] { ClickAt(canvas.Widget(), 45, 45); },
             [&] { return hitLayer == -1; }},
            {"the screenshot",
             [&] {
                 canvasAt = Place(canvas.Widget());
                 previewAt = Place(view->Preview->Widget());
                 W = canvas.Width();
                 previewHeight = view->Preview->Widget().Height();
                 shot = Screenshot("design_three_layers.png");
             },
             [&] { return shot != nullptr; }},
            // The picker is enabled while a visible layer is selected, and anchors it.
            {"a click selects the band's row",
             [&] {
                 const cwVListNew& list = *view->vlstLayers;
                 ClickAt(list.Widget(), 30, list.HeaderHeight() + 2 * list.RowHeight() + list.RowHeight() / 2.0);
             },
             [&] { return view->vlstLayers->ListIndex() == 2 && view->PosQuad->Widget().Enabled(); }},
            {"the picker takes the top-right cell", [&] { ClickAt(view->PosQuad->Widget(), 58, 12); },
             [&] {
                 return view->PosQuad->CurPos() == 3 && !view->PosQuad->PosCleared() && design.LayerAt(2)->Pos() == 3;
             }},
            {"the band clipped with the disc's outline",
             [&] {
                 design.Edit(design.Layer("_BaseIco"), [](cSVGItem& l) { l.ClipIBaseKey("17"); });
                 design.Edit(design.Layer("17"), [](cSVGItem& l) { l.ClipIOverlayKey("_BaseIco"); }, {.Redraw = true});
             },
             [&] { return design.Layer("17")->ClipIPath() != nullptr; }},
            {"the clipped band's screenshot", [&] { clippedShot = Screenshot("design_band_clipped.png"); },
             [&] { return clippedShot != nullptr; }},
            {"a click on the icons tab",
             [&] {
                 auto corner = Layer("<rect x='16' y='16' width='96' height='96' fill='#20a040'/>", "Corner", "{}");
                 corner->ID(Variant(int32_t(901)));
                 design.SelectedIcons().Add(Variant(corner), "Corner901");
                 design.NotifySelectedIconsChanged();
                 Xdo({"mousemove", ScreenPoint(tabItem(1))[0], ScreenPoint(tabItem(1))[1], "click", "1"});
             },
             [&] { return viewShown("IconSelectView"); }},
            {"a click on the design tab hands the corner over",
             [&] {
                 paintsAtHandOver = canvasPaints;
                 Xdo({"mousemove", ScreenPoint(tabItem(2))[0], ScreenPoint(tabItem(2))[1], "click", "1"});
             },
             [&] {
                 return viewShown("IconDesignView") && design.Layer("_BaseIco")->ID().ToString() == "901" &&
                        canvasPaints > paintsAtHandOver;
             }},
            {"the screenshot after the hand-over",
             [&] {
                 handedOverAt = Place(canvas.Widget());
                 handedOverShot = Screenshot("design_base_icon_handed_over.png");
                 ExportItems items(design, true, false);
                 cPreviewItem record;
                 exported = DrawingSurface::NewImage(256, 256);
                 items.Draw(0, record, *exported->NewContext(), 256);
             },
             [&] { return handedOverShot != nullptr; }},
        });
    ASSERT_EQ(failed, "");
    ASSERT_TRUE(shot);

    // Canvas: the layers in their places, the chess board where none lies, the rulers in the margin.
    const double c = 40 + W / 2;
    EXPECT_TRUE(Orange(At(*shot, canvasAt, c, c))) << std::hex << At(*shot, canvasAt, c, c);
    EXPECT_TRUE(Bluish(At(*shot, canvasAt, 40 + 10, 40 + W * 190 / 256)));
    EXPECT_TRUE(Orange(At(*shot, canvasAt, c, 40 + W * 190 / 256))) << "the disc lies over the band";
    // The square anchored in the top-right cell: red in the top-right quarter only.
    auto reddishIn = [&](double x0, double y0) {
        int n = 0;
        for (double y = y0; y < y0 + W / 2; y += 8)
            for (double x = x0; x < x0 + W / 2; x += 8) n += Reddish(At(*shot, canvasAt, x, y));
        return n;
    };
    EXPECT_GT(reddishIn(c, 40), 20);
    EXPECT_EQ(reddishIn(40, 40), 0);
    const uint32_t chess1 = At(*shot, canvasAt, 42, 42), chess2 = At(*shot, canvasAt, 42 + W / 64, 42);
    EXPECT_NE(chess1, chess2) << "the chess board's squares";
    EXPECT_NE(At(*shot, canvasAt, 20, 300), chess1) << "the margin has no chess board";
    int rulerInk = 0;
    for (int x = 40; x < 40 + int(W); ++x) rulerInk += At(*shot, canvasAt, x, 32) != At(*shot, canvasAt, x, 36);
    EXPECT_GT(rulerInk, 40) << "ticks of the horizontal ruler";

    // Mini preview: the 64 tile shows the disc in its middle, on the preview's grey.
    const double base = previewHeight - 24;
    EXPECT_TRUE(Orange(At(*shot, previewAt, 25 + 32, base - 32)));
    EXPECT_TRUE(Bluish(At(*shot, previewAt, 25 + 3, base - 64 + 64 * 190.0 / 256)));
    EXPECT_EQ(At(*shot, previewAt, 25 + 3, base - 60), 0xC0C0C0u) << std::hex << At(*shot, previewAt, 25 + 3, base - 60);

    // After the hand-over: on a grid over the icon area, where the export draws the band the canvas
    // shows it, and where the export leaves it out (the corner square's outline cuts it, or it lies
    // elsewhere) the canvas shows no band either.
    ASSERT_TRUE(handedOverShot && exported);
    PixelView2D<uint32_t> e;
    ASSERT_TRUE(exported->BindPixels2D(e));
    // One sample per unit of the icon area (the notch an outline cuts into the band is a few units deep),
    // away from the export's edges by 3 units, where the two samplings may fall apart.
    const int n = int(W);
    auto exportAt = [&](double u, double v) {
        const int x = std::clamp(int(u * 256), 0, 255), y = std::clamp(int(v * 256), 0, 255);
        const uint32_t p = e.Row(y)[x];
        const int a = int(p >> 24), b = int(p & 255), r = int((p >> 16) & 255);
        return a > 240 && b > 150 && r < 90 ? 1 : a < 10 ? 0 : -1;
    };
    int bandCells = 0, wrong = 0;
    const double d = 3.0 / n;
    for (int gy = 0; gy < n; ++gy)
        for (int gx = 0; gx < n; ++gx) {
            const double u = (gx + 0.5) / n, v = (gy + 0.5) / n;
            const int here = exportAt(u, v);
            if (here < 0 || exportAt(u - d, v) != here || exportAt(u + d, v) != here || exportAt(u, v - d) != here ||
                exportAt(u, v + d) != here)
                continue;
            const bool canvasBand = Bluish(At(*handedOverShot, handedOverAt, 40 + u * W, 40 + v * W));
            bandCells += here;
            wrong += (here == 1) != canvasBand;
        }
    exported->ReleasePixels2D(e);
    EXPECT_GT(bandCells, 100) << "the export draws the band";
    EXPECT_EQ(wrong, 0) << "points where the canvas and the export disagree about the band";
}

} // namespace
