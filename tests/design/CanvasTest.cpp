// The design canvas: icon area and rulers, what a paint draws and in which order, the preview image,
// the hit test and the input flags; the rulers' drawing.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "DesignTestSupport.h"
#include "design/cwCanvas.h"
#include "design/cwRuler.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/Headless.h"
#include "platform/ui/UiEngine.h"

using namespace pv;
using namespace designtest;

namespace {

const std::string kRedLeftHalf = RectSvg(0, 0, 128, 256, "#ff0000");
const std::string kGreenSquare = RectSvg(0, 0, 256, 256, "#00ff00");
const std::string kBlueSquare = RectSvg(0, 0, 256, 256, "#0000ff");

class CanvasTest : public WidgetFixture {
protected:
    std::shared_ptr<cwCanvas> canvas;
    std::shared_ptr<cSVGItem> selected;
    int refreshes = 0;
    std::vector<ScopedConnection> conns;

    void SetUp() override {
        WidgetFixture::SetUp();
        cwCanvas::Inputs inputs;
        inputs.SelectedLayer = [this] { return selected; };
        canvas = Host(std::make_shared<cwCanvas>(Design(), env.app->WorkSurface, inputs), "Canvas", 0, 0, 600, 500);
        conns.emplace_back(canvas->Refresh.Connect([this] { ++refreshes; }));
    }
    void Add(const std::string& key, std::shared_ptr<cSVGItem> layer) { Design().AddLayer(std::move(layer), key); }
    // A pixel of the icon area (its own coordinates).
    Rgba Icon(int x, int y) {
        auto s = Capture();
        return At(*s, 40 + x, 40 + y);
    }
};

TEST_F(CanvasTest, TheIconAreaIsTheInnerAreaLessTheBorderAndTheRulersLieInTheMargin) {
    EXPECT_EQ(canvas->Border(), 80);
    EXPECT_EQ(canvas->Width(), 520);
    EXPECT_EQ(canvas->Height(), 420);
    const WidgetCore& h = canvas->hRuler->Widget();
    const WidgetCore& v = canvas->vRuler->Widget();
    EXPECT_EQ(std::tuple(h.Left(), h.Top(), h.Width(), h.Height()), std::tuple(40.0, 10.0, 520.0, 24.0));
    EXPECT_EQ(std::tuple(v.Left(), v.Top(), v.Width(), v.Height()), std::tuple(10.0, 40.0, 24.0, 420.0));
    EXPECT_FALSE(canvas->hRuler->Vertical);
    EXPECT_TRUE(canvas->vRuler->Vertical);

    // A paint keeps the work surface and the composed layers at the icon area's size.
    Capture();
    EXPECT_EQ(canvas->PaintedWidth(), 600);
    EXPECT_EQ(canvas->PaintedHeight(), 500);
    ASSERT_TRUE(env.app->WorkSurface);
    EXPECT_EQ(env.app->WorkSurface->Width(), 520);
    EXPECT_EQ(env.app->WorkSurface->Height(), 420);
    EXPECT_EQ(canvas->TmpSrf->Width(), 520);
    EXPECT_EQ(canvas->ImgSrf->Width(), 128);
    EXPECT_GE(refreshes, 1);
}

TEST_F(CanvasTest, TheChessBoardLiesOnlyUnderTheIconArea) {
    auto s = Capture();
    const Rgba margin = At(*s, 20, 250), beside = At(*s, 37, 250);
    EXPECT_TRUE(Near(beside, margin.r, margin.g, margin.b, 0)) << "the margin up to the icon area";
    // Squares of 520 \ 64 = 8 units; the top-left one of each tile is the lighter one.
    const Rgba light = At(*s, 44, 44), plain = At(*s, 52, 44), plainBelow = At(*s, 44, 52), lightAgain = At(*s, 60, 60);
    EXPECT_GT(light.r, plain.r);
    EXPECT_TRUE(Near(plain, plainBelow.r, plainBelow.g, plainBelow.b, 0));
    EXPECT_TRUE(Near(light, lightAgain.r, lightAgain.g, lightAgain.b, 0));
    EXPECT_GT(plain.r, margin.r + 40) << "white over the frame's fill";
    // Outside the icon area at its far corner: margin again.
    const Rgba after = At(*s, 40 + 520 + 3, 40 + 420 + 3);
    EXPECT_TRUE(Near(after, margin.r, margin.g, margin.b, 0));

    canvas->Color(16711680); // blue: the icon area is that colour, the margin stays
    auto blue = Capture();
    EXPECT_TRUE(Near(At(*blue, 44, 44), 0, 0, 255, 0));
    EXPECT_TRUE(Near(At(*blue, 559, 459), 0, 0, 255, 0));
    EXPECT_TRUE(Near(At(*blue, 20, 250), margin.r, margin.g, margin.b, 0));
}

TEST_F(CanvasTest, LayersArePaintedFromTheLastIndexToTheFirstAndHiddenOnesNot) {
    canvas->Color(16777215);
    Add("top", Layer(kRedLeftHalf));
    Add("middle", Layer(kGreenSquare));
    Add("hidden", Layer(kBlueSquare, "hidden", false));
    EXPECT_TRUE(Near(Icon(100, 200), 255, 0, 0));
    EXPECT_TRUE(Near(Icon(400, 200), 0, 255, 0));
    Design().LayerAt(0)->Visible(false);
    canvas->Widget().Refresh();
    EXPECT_TRUE(Near(Icon(100, 200), 0, 255, 0));
}

TEST_F(CanvasTest, TheWholeDesignOpacityAppliesOnceToTheComposedLayers) {
    canvas->Color(16777215);
    Add("red", Layer(kRedLeftHalf));
    Add("green", Layer(kGreenSquare));
    Design().UseGlobalOpacity(true);
    Design().GlobalOpacity(50);
    canvas->Widget().Refresh();
    // Half red over white where red covers green: no green shows through.
    EXPECT_TRUE(Near(Icon(100, 200), 255, 128, 128, 2));
    EXPECT_TRUE(Near(Icon(400, 200), 128, 255, 128, 2));
    Design().UseGlobalOpacity(false);
    canvas->Widget().Refresh();
    EXPECT_TRUE(Near(Icon(100, 200), 255, 0, 0));
}

TEST_F(CanvasTest, ThePreviewImageHasTheCanvasColourOrLightGreyUnderTheLayers) {
    canvas->DrawPreview = true;
    Capture();
    EXPECT_TRUE(Near(At(*canvas->ImgSrf, 5, 5), 192, 192, 192, 0));
    EXPECT_TRUE(Near(At(*canvas->ImgSrf, 127, 127), 192, 192, 192, 0));

    canvas->Color(255);
    Add("green", Layer(RectSvg(128, 0, 128, 256, "#00ff00")));
    Design().UseGlobalOpacity(true);
    Design().GlobalOpacity(50);
    canvas->Widget().Refresh();
    Capture();
    EXPECT_TRUE(Near(At(*canvas->ImgSrf, 30, 64), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(*canvas->ImgSrf, 100, 64), 128, 128, 0, 2));

    // Without DrawPreview the image keeps what it had.
    canvas->DrawPreview = false;
    canvas->Color(16711680);
    Capture();
    EXPECT_TRUE(Near(At(*canvas->ImgSrf, 30, 64), 255, 0, 0, 0));
}

TEST_F(CanvasTest, TheHitTestFindsTheTopmostVisibleLayerWithAPixelUnderThePoint) {
    Add("red", Layer(kRedLeftHalf));
    Add("faint", Layer(RectSvg(0, 200, 256, 56, "#ffffff", 0.05)));
    Add("green", Layer(kGreenSquare));
    Add("blue", Layer(kBlueSquare, "blue", false));
    Capture();
    struct Case {
        double x, y;
        int32_t layer, rgb;
        const char* what;
    };
    const Case cases[] = {
        {140, 140, 0, 255, "red on top"},
        {440, 140, 2, 65280, "transparent top pixel over the green layer"},
        {40, 40, 0, 255, "first pixel of the icon area"},
        {559, 140, 2, 65280, "last column of the icon area"},
        {20, 140, -1, 0, "left margin"},
        {300, 30, -1, 0, "top margin"},
        {570, 140, -1, 0, "right margin"},
    };
    for (const Case& c : cases) {
        int32_t rgb = -5;
        EXPECT_EQ(canvas->HitTest(c.x, c.y, rgb), c.layer) << c.what;
        EXPECT_EQ(rgb, c.rgb) << c.what;
    }
    // Any alpha counts: the faint band lies over red and green.
    int32_t rgb = 0;
    EXPECT_EQ(canvas->HitTest(440, 40 + 410, rgb), 1);
    // Hidden layers are never hit, also where nothing lies above them.
    Design().LayerAt(2)->Visible(false);
    EXPECT_EQ(canvas->HitTest(440, 140, rgb), -1);
    EXPECT_EQ(rgb, 0);
}

TEST_F(CanvasTest, MouseAndKeyEventsCarryTheHitAndKeepTheFlags) {
    std::vector<std::string> seen;
    conns.emplace_back(canvas->MouseDown.Connect([&](int b, int s, float x, float y, int32_t layer, int32_t rgb) {
        seen.push_back("down " + std::to_string(b) + " " + std::to_string(layer) + " " + std::to_string(rgb) +
                       (canvas->MouseKeyDown ? " held" : " free"));
    }));
    conns.emplace_back(canvas->MouseUp.Connect(
        [&](int, int, float, float) { seen.push_back(canvas->MouseKeyDown ? "up held" : "up free"); }));
    conns.emplace_back(canvas->KeyDown.Connect(
        [&](int k, int s) { seen.push_back("key " + std::to_string(k) + (canvas->KeyIsDown ? " held" : " free")); }));
    conns.emplace_back(canvas->KeyUp.Connect(
        [&](int k, int) { seen.push_back("key up " + std::to_string(k) + (canvas->KeyIsDown ? " held" : " free")); }));

    // An empty design: no layer, colour 0.
    headless::MouseDown(*form, 200, 200, 2);
    headless::MouseUp(*form, 200, 200, 2);
    Add("red", Layer(kRedLeftHalf));
    canvas->Widget().Refresh();
    Capture();
    headless::MouseDown(*form, 100, 100);
    headless::MouseUp(*form, 100, 100);
    canvas->Widget().SetFocus();
    headless::KeyDown(*form, 37);
    headless::KeyUp(*form, 37);
    EXPECT_EQ(seen, (std::vector<std::string>{"down 2 -1 0 held", "up free", "down 1 0 255 held", "up free",
                                               "key 37 held", "key up 37 free"}));
}

TEST_F(CanvasTest, TheSelectedLayersCentreMarksTheRulers) {
    canvas->ShowRuler(true);
    Add("square", Layer(kGreenSquare, "square", true, R"({"ZoomPercent":50})"));
    selected = Design().LayerAt(0);
    Capture();
    // A centred layer: the middle of each ruler (icon-area units).
    EXPECT_DOUBLE_EQ(canvas->hRuler->Pos(), 260);
    EXPECT_DOUBLE_EQ(canvas->vRuler->Pos(), 260);

    canvas->ShowRulerPos(false);
    EXPECT_EQ(canvas->hRuler->Pos(), -1);
    EXPECT_EQ(canvas->vRuler->Pos(), -1);

    // Hidden rulers get no marks and keep theirs when ShowRulerPos goes off.
    canvas->ShowRuler(false);
    EXPECT_FALSE(canvas->hRuler->Widget().Visible());
    canvas->hRuler->Pos(33);
    Capture();
    canvas->ShowRulerPos(false);
    EXPECT_EQ(canvas->hRuler->Pos(), 33);
}

TEST_F(CanvasTest, APaintOfAnUnchangedDesignAsksForNoFurtherPaint) {
    canvas->ShowRuler(true);
    Add("square", Layer(kGreenSquare, "square", true, R"({"ZoomPercent":50})"));
    selected = Design().LayerAt(0);
    Capture(); // the first paint moves the rulers' marks, which repaints them once
    Capture();
    const uint64_t paints = headless::PaintCount(*form);
    headless::AdvanceClock(500);
    Capture();
    EXPECT_EQ(headless::PaintCount(*form), paints) << "the rulers' marks repaint the canvas while nothing changes";
}

// A part of the window repainted (here a strip across the canvas) shows the same pixels as the whole
// paint did, at a zoom whose scaling a clip could otherwise sample otherwise.
TEST_F(CanvasTest, APartOfTheCanvasRepaintedLooksAsTheWholePaint) {
    Add("square", Layer(kGreenSquare, "square", true, R"({"ZoomPercent":50})"));
    form->Root()->Widget().ZoomFactor(1.25);
    canvas->Widget().Move(0, 0, 577.3, 511.7); // as a layout may size it
    const int W = int(canvas->Widget().Width() * 1.25), H = int(canvas->Widget().Height() * 1.25);
    auto pixels = [&](DrawingSurface& s) {
        PixelView2D<uint32_t> v;
        std::vector<uint32_t> out;
        if (!s.BindPixels2D(v)) return out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(v(x, y));
        s.ReleasePixels2D(v);
        return out;
    };
    Capture();
    const std::vector<uint32_t> whole = pixels(*Capture());
    ASSERT_EQ(whole.size(), size_t(W) * H);
    for (int y0 : {101, 233, 377, 520}) {
        ui_detail::Engine::Get().Invalidate(*form, 0, y0, 1000, 7);
        const std::vector<uint32_t> part = pixels(*Capture());
        int differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != part[i];
        EXPECT_EQ(differing, 0) << "a strip repainted from row " << y0;
    }
}

// ---------------------------------------------------------------- the ruler's drawing

class RulerTest : public WidgetFixture {
protected:
    // The ruler drawn at twice its size, so that a 1-unit line at a whole unit covers whole pixels.
    std::shared_ptr<DrawingSurface> Draw(cwRuler& ruler, double dx, double dy) {
        auto s = DrawingSurface::NewImage(int(2 * dx), int(2 * dy));
        auto cc = s->NewContext();
        cc->Scale(2, 2);
        ruler.Draw(*cc, dx, dy);
        return s;
    }
    static bool Drawn(DrawingSurface& s) {
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                if (At(s, x, y).a) return true;
        return false;
    }
    // Runs of painted pixels along a pixel row.
    static int Runs(DrawingSurface& s, int y) {
        int runs = 0;
        bool in = false;
        for (int x = 0; x < s.Width(); ++x) {
            const bool on = At(s, x, y).a > 0;
            if (on && !in) ++runs;
            in = on;
        }
        return runs;
    }
};

TEST_F(RulerTest, NothingUnder140UnitsAndFiveOrTenSubStepsByLength) {
    cwRuler ruler;
    ruler.ShowDigits = false;
    EXPECT_FALSE(Drawn(*Draw(ruler, 139, 24)));
    EXPECT_TRUE(Drawn(*Draw(ruler, 140, 24)));
    // Two pixel rows near the edge: in the sub-tick band every tick and the two ends of the outline, in
    // the main-tick band only the nine main ticks and the ends.
    struct Case {
        double length;
        int subBand, mainBand;
    };
    for (const Case& c : {Case{250, 49 + 2, 9 + 2}, Case{300, 49 + 2, 9 + 2}, Case{350, 99 + 2, 9 + 2}}) {
        auto s = Draw(ruler, c.length, 24);
        EXPECT_EQ(Runs(*s, 2 * (24 - 3)), c.subBand) << c.length;
        EXPECT_EQ(Runs(*s, 2 * (24 - 8)), c.mainBand) << c.length;
    }
    // Grey lines: a main tick at 25 units and the outline's base.
    auto s = Draw(ruler, 250, 24);
    EXPECT_TRUE(Near(At(*s, 50, 2 * 16), 128, 128, 128, 0));
    EXPECT_TRUE(Near(At(*s, 200, 2 * 24 - 1), 128, 128, 128, 0));
    ruler.ShowSubline = false;
    EXPECT_EQ(Runs(*Draw(ruler, 250, 24), 2 * (24 - 3)), 9 + 2);
}

TEST_F(RulerTest, TheMarkIsYellowAndLongerWhenCentredAndRedElsewhere) {
    cwRuler ruler;
    ruler.ShowDigits = false;
    ruler.ShowSubline = false;
    ruler.Pos(125); // the middle of 250
    auto centred = Draw(ruler, 250, 40);
    EXPECT_TRUE(Near(At(*centred, 250, 2 * (40 - 25)), 255, 255, 0, 0));
    EXPECT_EQ(At(*centred, 250, 2 * (40 - 32)).a, 0);
    ruler.Pos(52);
    auto red = Draw(ruler, 250, 40);
    EXPECT_TRUE(Near(At(*red, 104, 2 * (40 - 15)), 255, 0, 0, 0));
    EXPECT_EQ(At(*red, 104, 2 * (40 - 25)).a, 0);

    // The vertical ruler's mark is 20 units long, centred or not.
    cwRuler vertical;
    vertical.Vertical = true;
    vertical.ShowDigits = false;
    vertical.ShowSubline = false;
    vertical.Pos(150);
    auto v = Draw(vertical, 40, 300);
    EXPECT_TRUE(Near(At(*v, 2 * (40 - 15), 300), 255, 255, 0, 0));
    EXPECT_EQ(At(*v, 2 * (40 - 25), 300).a, 0);
}

TEST_F(RulerTest, DigitsFromZeroToTenAlongTheTop) {
    cwRuler ruler;
    ruler.ShowSubline = false;
    auto with = Draw(ruler, 250, 24);
    ruler.ShowDigits = false;
    auto without = Draw(ruler, 250, 24);
    auto inked = [](DrawingSurface& s, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 2 * 12; ++y)
            for (int x = x0; x < x1; ++x) n += At(s, x, y).a > 0;
        return n;
    };
    for (auto [x0, x1] : {std::pair{0, 16}, {2 * 25 - 8, 2 * 25 + 8}, {2 * 250 - 24, 2 * 250}}) {
        EXPECT_GT(inked(*with, x0, x1), 10) << x0;
        EXPECT_EQ(inked(*without, x0, x1), 0) << x0;
    }
}

} // namespace
