// The design tab of the main window in a real window under X with a design of three layers, driven
// through the X server with xdotool: the canvas draws the layers over the chess board between its
// rulers, the mini preview shows them, a click on a layer hits it, the position picker anchors the
// selected layer.
// The screenshots land in the build folder.
#include "DesignOnX11.h"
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
}

} // namespace
