// The position picker (cells, hit test, clicks, looks, placement) and the mini preview's tiles.
#include <gtest/gtest.h>

#include "DesignTestSupport.h"
#include "design/cwPosQuad.h"
#include "design/cwPreview.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/Headless.h"
#include "platform/widgets/cwLabel.h"

using namespace pv;
using namespace designtest;

namespace {

// Turns a colour with red in its lowest byte into the 0xRRGGBB order of the captured pixels by
// swapping red and blue. 16711680 (0xFF0000, blue) becomes 255, and 65280 (green) stays as it is.
uint32_t Screen(int32_t c) { return uint32_t(((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255)); }

// The picker centres itself in its container, 15 units below the container's top: in a container of
// its own width at the form's top it lies at (X0, Y0).
constexpr int X0 = 100, Y0 = 15;

// Hosts one picker on a form and records the position each Click carries, in order. Positions in
// the tests are picker units, to which X0 and Y0 are added to reach the form.
class PosQuadTest : public WidgetFixture {
protected:
    std::shared_ptr<cwPosQuad> quad;
    std::vector<int32_t> clicks;
    // Declared after the list its handler writes to, so it is disconnected before the list goes.
    ScopedConnection conn;

    void SetUp() override {
        WidgetFixture::SetUp();
        auto box = Host(std::make_shared<cwLabel>(), "Box", X0, 0, 70, 200);
        // The position 5, 5 does not last: the box is as wide as the picker, so centring puts it
        // at the box's left edge and 15 units down.
        quad = box->Widgets().Add(std::make_shared<cwPosQuad>(), "PosQuad", 5, 5, 70, 70, true);
        conn = quad->Click.Connect([this](int32_t p) { clicks.push_back(p); });
    }
    // The screen colour of a cell's middle.
    uint32_t CellColour(int cell) {
        // Cells count from 1, row by row. Cell 6 gives column 2 and row 1, so the pixel read is at
        // 56, 34 in the picker: 2 units of margin, 22 for each cell passed and 10 to the middle.
        const int c = (cell - 1) % 3, r = (cell - 1) / 3;
        auto s = Capture();
        PixelView2D<uint32_t> v;
        s->BindPixels2D(v);
        // The mask drops the alpha byte, so the value can be compared with what Screen returns.
        const uint32_t p = v(X0 + 2 + c * 22 + 10, Y0 + 2 + r * 22 + 10) & 0xFFFFFF;
        s->ReleasePixels2D(v);
        return p;
    }
    // Press and release in picker units.
    void ClickAt(double x, double y) {
        headless::MouseMove(*form, X0 + x, Y0 + y);
        headless::MouseDown(*form, X0 + x, Y0 + y);
        headless::MouseUp(*form, X0 + x, Y0 + y);
    }
};

TEST_F(PosQuadTest, GetPos9NumbersTheCellsRowByRow) {
    struct Case {
        double x, y;
        int32_t cell;
    };
    // The hit areas are wider than the painted cells and leave no gaps: 22.5 is still cell 1 and
    // 23 is already cell 2, though the second cell is painted from 24. The grid ends after 68, and
    // 69 in either direction gives 0.
    const Case cases[] = {
        {0, 0, 1},     {22, 0, 1},    {22.5, 0, 1},  {23, 0, 2},    {23.5, 0, 2},  {46, 0, 3},
        {0, 23, 4},    {35, 35, 5},   {68, 35, 6},   {0, 46, 7},    {44.5, 68, 8}, {45.5, 68, 9}, {68, 68, 9},
        {69, 69, 0},   {69, 0, 0},    {0, 69, 0},    {-0.4, 0, 1},  {80, 10, 0},   {10, 100, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(quad->GetPos9(c.x, c.y), c.cell) << c.x << "," << c.y;
}

TEST_F(PosQuadTest, WritingCurPosRaisesClickEveryTime) {
    EXPECT_EQ(quad->CurPos(), 0);
    EXPECT_TRUE(quad->PosCleared());
    quad->CurPos(3);
    // The same value again must raise Click too; a check for an unchanged value in the setter
    // would break this.
    quad->CurPos(3);
    EXPECT_FALSE(quad->PosCleared());
    quad->CurPos(0);
    EXPECT_TRUE(quad->PosCleared());
    EXPECT_EQ(clicks, (std::vector<int32_t>{3, 3, 0}));
}

TEST_F(PosQuadTest, AClickChoosesACellAndASecondClickTakesTheChoiceAway) {
    ClickAt(35, 35);
    EXPECT_EQ(quad->CurPos(), 5);
    EXPECT_FALSE(quad->PosCleared());
    ClickAt(35, 35);
    // The second click keeps the cell's number and only marks the choice as cleared. Listeners are
    // told 0, so CurPos alone does not say whether a cell is chosen.
    EXPECT_EQ(quad->CurPos(), 5);
    EXPECT_TRUE(quad->PosCleared());
    ClickAt(35, 35);
    ClickAt(60, 10);
    // A press on cell 1 released on cell 2, and a click beside the grid, change nothing.
    headless::MouseMove(*form, X0 + 10, Y0 + 10);
    // A click counts only when press and release hit the same cell.
    headless::MouseDown(*form, X0 + 10, Y0 + 10);
    headless::MouseMove(*form, X0 + 35, Y0 + 10, 1);
    headless::MouseUp(*form, X0 + 35, Y0 + 10);
    ClickAt(69, 69);
    // Choose 5, clear it, choose 5 again, then go straight to 3 without a 0 between.
    EXPECT_EQ(clicks, (std::vector<int32_t>{5, 0, 5, 3}));
    EXPECT_EQ(quad->CurPos(), 3);
    EXPECT_EQ(quad->PressedPos(), 0);
}

TEST_F(PosQuadTest, CellsArePaintedTwentyUnitsLargeTwoApartInTheirStateColours) {
    const WidgetCore& w = quad->Widget();
    const uint32_t plain = Screen(w.InactiveColor()), hover = Screen(w.MouseOverColor()),
                   chosen = Screen(w.FocusColor());
    // If two state colours were equal, the checks below could not tell the states apart.
    ASSERT_NE(plain, hover);
    ASSERT_NE(plain, chosen);
    auto s = Capture();
    PixelView2D<uint32_t> v;
    s->BindPixels2D(v);
    auto px = [&](int x, int y) { return v(X0 + x, Y0 + y) & 0xFFFFFF; };
    // Cells at 2, 24 and 46, 20 units each; no background, frame or text between them.
    for (int at : {2, 24, 46}) {
        // The first and the last pixel of a cell, 19 apart, have its colour, and the pixel after
        // that does not: exactly 20 units.
        EXPECT_EQ(px(at, 2), plain) << at;
        EXPECT_EQ(px(at + 19, 2 + 19), plain) << at;
        EXPECT_EQ(px(at + 20, 10), 0u) << at;
        EXPECT_EQ(px(10, at - 1), 0u) << at;
    }
    EXPECT_EQ(px(67, 67), 0u);
    s->ReleasePixels2D(v);

    headless::MouseMove(*form, X0 + 35, Y0 + 10);
    EXPECT_EQ(CellColour(2), hover);
    // Written while the pointer still rests on cell 2, so both states apply to the same cell at
    // once.
    quad->CurPos(2);
    EXPECT_EQ(CellColour(2), chosen) << "the chosen colour wins over the hover";
    quad->CurPos(0);
    EXPECT_EQ(CellColour(2), hover);
    // Into the margin beside the grid: the hover colour goes at once.
    headless::MouseMove(*form, X0 + 69, Y0 + 69);
    EXPECT_EQ(quad->HoverPos(), 0);
    EXPECT_EQ(CellColour(2), plain);
    // Back onto a cell first, so that there is a hover to lose when the pointer jumps out of the
    // picker.
    headless::MouseMove(*form, X0 + 35, Y0 + 35);
    headless::MouseMove(*form, 20, 300);
    EXPECT_EQ(quad->HoverPos(), 0) << "leaving the picker";
}

TEST_F(PosQuadTest, ItCentresItselfInItsContainerWhenTheContainerResizes) {
    auto box = Host(std::make_shared<cwLabel>(), "Container", 300, 40, 200, 150);
    auto inner = box->Widgets().Add(std::make_shared<cwPosQuad>(), "PosQuad", 5, 5, 70, 70, true);
    box->Widget().Move(300, 40, 240, 150);
    // The expected left is 85, counted from the container's edge, and the expected top is 55,
    // which includes the container's own 40.
    EXPECT_DOUBLE_EQ(inner->Widget().Left(), (240 - 70) / 2.0);
    EXPECT_DOUBLE_EQ(inner->Widget().Top(), 40 + 15.0);
    EXPECT_DOUBLE_EQ(inner->Widget().Width(), 70);
}

// ---------------------------------------------------------------- mini preview

class PreviewTest : public WidgetFixture {
protected:
    // Handed out by the function given to the preview, which reads this field at each call; a test
    // can therefore swap or drop the image after the preview exists.
    std::shared_ptr<DrawingSurface> image;
    std::shared_ptr<cwPreview> preview;
    void SetUp() override {
        WidgetFixture::SetUp();
        image = DrawingSurface::NewImage(128, 128);
        auto cc = image->NewContext();
        cc->SetSourceColour(16711680, 1.0); // blue
        cc->Paint();
        preview = Host(std::make_shared<cwPreview>([this] { return image; }), "Preview", 0, 0, 515, 95);
    }
    bool Blue(DrawingSurface& s, int x, int y) { return Near(At(s, x, y), 0, 0, 255, 0); }
};

TEST_F(PreviewTest, SixTilesStandOnOneLine25UnitsApartWithTheirSizesBelow) {
    // With no background painted, pixels with alpha below the tiles can only come from the
    // captions counted further down.
    preview->Widget().BackColor(-1);
    auto s = Capture();
    const int base = 95 - 24;
    // Size and left edge of each tile. Each edge is the one before plus its size plus 25: 25 + 64
    // + 25 = 114, then 114 + 48 + 25 = 187.
    const std::pair<int, int> tiles[] = {{64, 25}, {48, 114}, {32, 187}, {24, 244}, {18, 293}, {16, 336}};
    for (auto [S, x] : tiles) {
        // Tiles share their bottom line at 71 and grow upwards. For the 64 tile the two hits are
        // near its lower left and upper right corners, at (26, 70) and (87, 8); the four misses
        // lie just outside its sides.
        EXPECT_TRUE(Blue(*s, x + 1, base - 1)) << S;
        EXPECT_TRUE(Blue(*s, x + S - 2, base - S + 1)) << S;
        EXPECT_FALSE(Blue(*s, x - 2, base - 2)) << S;
        EXPECT_FALSE(Blue(*s, x + S + 1, base - 2)) << S;
        EXPECT_FALSE(Blue(*s, x + 2, base - S - 2)) << S;
        EXPECT_FALSE(Blue(*s, x + 2, base + 1)) << S;
        // The caption under the tile's middle.
        int ink = 0;
        // Counts inked pixels in a strip 25 wide around the tile's middle, from y 75 to the bottom
        // edge. It shows that a caption is there, not what it says.
        for (int y = base + 4; y < 95; ++y)
            for (int dx = -12; dx <= 12; ++dx) ink += At(*s, x + S / 2 + dx, y).a > 0;
        EXPECT_GT(ink, 20) << S;
    }
    EXPECT_FALSE(Blue(*s, 336 + 16 + 30, base - 5)) << "nothing after the last tile";
}

TEST_F(PreviewTest, WithoutAnImageOnlyTheBackgroundIsDrawn) {
    const uint32_t back = Screen(preview->Widget().BackColor());
    image.reset();
    auto s = Capture();
    // Both points lie inside places where tiles would stand, the 64 tile and the 18 tile, so an
    // image still drawn would show there.
    EXPECT_TRUE(Near(At(*s, 40, 40), int(back >> 16), int((back >> 8) & 255), int(back & 255), 0));
    EXPECT_TRUE(Near(At(*s, 300, 60), int(back >> 16), int((back >> 8) & 255), int(back & 255), 0));
}

} // namespace
