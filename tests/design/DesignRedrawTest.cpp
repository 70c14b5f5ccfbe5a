// The design view redraws what the design tells: a layer changed through the design shows in its row's
// thumbnail and on the canvas, layers added or moved through the design give the list its count and
// rows, each in one paint of the window, with no refresh by hand.
#include <gtest/gtest.h>

#include <string>

#include "ShownViewFixture.h"
#include "data/cConfig.h"
#include "design/cwCanvas.h"
#include "platform/gfx/DrawingSurface.h"

using namespace pv;
using namespace designtest;

namespace {

class DesignRedraw : public ShownViewFixture {
protected:
    // The window's pixel at the middle of the canvas, and at the middle of the thumbnail of the list's
    // row (as the shown list draws it).
    static constexpr int ThumbnailX = 38, ThumbnailY = 35;
    Rgba CanvasMiddle(DrawingSurface& shot) {
        double x, y, w, h;
        view->Canvas->Widget().AbsolutePixelRect(x, y, w, h);
        return At(shot, int(x + w / 2), int(y + h / 2));
    }
    Rgba Thumbnail(DrawingSurface& shot, int row) {
        double x, y, w, h;
        view->vlstLayers->Widget().AbsolutePixelRect(x, y, w, h);
        const auto& list = *view->vlstLayers;
        return At(shot, int(x + ThumbnailX), int(y + list.HeaderHeight() + row * list.RowHeight() + ThumbnailY));
    }
    uint64_t Paints() { return headless::PaintCount(*main->Form); }
};

TEST_F(DesignRedraw, ChangesThroughTheDesignShowInTheRowsAndOnTheCanvasInOnePaint) {
    GConfig()->ShowIconBG(false);
    auto layer = AddImageLayer("11", "Square", "{}", true, RectSvg(64, 64, 128, 128, "#0000ff"));
    Select(0);
    headless::AdvanceClock(1000); // the canvas's brief lock after a row's load runs out
    headless::Pump();
    auto shot = headless::Capture(*main->Form);
    ASSERT_TRUE(Near(CanvasMiddle(*shot), 0, 0, 255, 12));
    ASSERT_TRUE(Near(Thumbnail(*shot, 0), 0, 0, 255, 12));
    const int states = Snapshots();

    // A layer's drawing changed, told through the design.
    const std::string red = RectSvg(64, 64, 128, 128, "#ff0000");
    layer->SvgBytes(Bytes(red.begin(), red.end()));
    uint64_t paints = Paints();
    Design().Edit(layer, {});
    headless::Pump();
    EXPECT_EQ(Paints(), paints + 1) << "the row and the canvas in one paint";
    shot = headless::Capture(*main->Form);
    EXPECT_TRUE(Near(CanvasMiddle(*shot), 255, 0, 0, 12));
    EXPECT_TRUE(Near(Thumbnail(*shot, 0), 255, 0, 0, 12));
    EXPECT_EQ(Snapshots(), states) << "no undo state unless asked";
    Design().Edit(layer, {}, {.Record = true});
    EXPECT_EQ(Snapshots(), states + 1);

    // A layer added on top through the design: the list counts it and shows it, the canvas draws it.
    paints = Paints();
    Design().AddLayer(Layer(RectSvg(0, 0, 256, 256, "#00ff00"), "Green"), "12", 0);
    headless::Pump();
    EXPECT_EQ(Paints(), paints + 1);
    EXPECT_EQ(view->vlstLayers->ListCount(), 2);
    shot = headless::Capture(*main->Form);
    EXPECT_TRUE(Near(CanvasMiddle(*shot), 0, 255, 0, 12));
    EXPECT_TRUE(Near(Thumbnail(*shot, 0), 0, 255, 0, 12));
    EXPECT_TRUE(Near(Thumbnail(*shot, 1), 255, 0, 0, 12));

    // Moved below the red square: one event, one paint.
    paints = Paints();
    Design().MoveLayer(0, 1);
    headless::Pump();
    EXPECT_EQ(Paints(), paints + 1);
    EXPECT_EQ(Design().KeyAt(1), "12");
    shot = headless::Capture(*main->Form);
    EXPECT_TRUE(Near(CanvasMiddle(*shot), 255, 0, 0, 12));
    EXPECT_TRUE(Near(Thumbnail(*shot, 0), 255, 0, 0, 12));
    EXPECT_TRUE(Near(Thumbnail(*shot, 1), 0, 255, 0, 12));
}

} // namespace
