// Layers pressed, dragged and nudged on the design canvas through the mouse and the keyboard of the
// main window, the Delete key on the canvas, and the canvas colour tried from its dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesignViewHost.h"
#include "app/AppContext.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/VirtualKeys.h"
#include "widgets/cwDropDownList.h"

using namespace pv;
using namespace designtest;

namespace {

// Fixture that drives layers the way a user does: points on the icon area are turned into window
// pixels, and presses, moves and keys go to the form. Layer offsets are percentages of the work
// surface, so the tests drag by fractions of its size and expect round numbers, such as 10 for a
// tenth of the width.
class CanvasMoves : public DesignViewHost {
  protected:
    // A point of the canvas in the window's pixels, from the icon area's top-left corner in units.
    Point AreaPoint(double ux, double uy) {
        WidgetCore& w = view->Canvas->Widget();
        double x = 0, y = 0, width = 0, height = 0;
        w.AbsolutePixelRect(x, y, width, height);
        // Border() counts both margins, so half of it lies before the icon area. Margin and offset
        // are in units and take the zoom, while x and y are already pixels: with a border of 80
        // and zoom 1, ux = 2 lands at x + 42.
        const double margin = view->Canvas->Border() / 2, z = w.ZoomFactor();
        return {x + (margin + ux) * z, y + (margin + uy) * z};
    }
    Point Centre() { return AreaPoint(WorkWidth() / 2, WorkHeight() / 2); }
    double WorkWidth() { return env.app->WorkSurface->Width(); }
    double WorkHeight() { return env.app->WorkSurface->Height(); }
    // A press at from, moves with the button held to by (units) in steps, and the release there.
    void DragBy(Point from, double byX, double byY, int button = 1) {
        const double z = view->Canvas->Widget().ZoomFactor();
        const int held = button == 1 ? 1 : 2;
        MoveTo(from);
        headless::MouseDown(Form(), from.x, from.y, button);
        // Four equal steps: 60 units at zoom 1 give moves to 15, 30, 45 and 60. The last move
        // already reaches the release point, so the release adds no distance of its own.
        for (int step = 1; step <= 4; ++step)
            MoveTo({from.x + byX * z * step / 4, from.y + byY * z * step / 4}, held);
        const Point to{from.x + byX * z, from.y + byY * z};
        headless::MouseUp(Form(), to.x, to.y, button);
        headless::Pump();
    }
    std::string DistanceRow() { return view->DropDistance->DataSource()->FieldValue(0).ToString(); }
    void Key(int code, int shift = 0) {
        // The key is sent to the form, not to the canvas, so the canvas must hold the focus first
        // to receive it.
        view->Canvas->Widget().SetFocus();
        headless::KeyDown(Form(), code, shift);
        headless::KeyUp(Form(), code, shift);
    }
};

TEST_F(CanvasMoves, ADragMovesTheLayerFromThePressPointAndStoresOneSnapshotOnTheRelease) {
    for (int button : {1, 2}) {
        SCOPED_TRACE(button);
        // Both passes share one view, so the layers are built anew for the second button;
        // otherwise it would start from the offset the first drag left.
        Design().ClearLayers();
        AddRows(2);
        auto top = Design().LayerAt(0);
        // A start other than 0 tells adding from overwriting: a drag of 10 must end at 13, not at
        // 10.
        top->OffSetx(3);
        // The other row is selected first, so that row 0 after the press proves that the press
        // changed the selection.
        Select(1);
        const int states = Snapshots();
        const double byX = WorkWidth() / 10, byY = WorkHeight() / 20;
        // The press selects the layer under the pointer; the moves show a pending move only.
        const Point from = Centre();
        MoveTo(from);
        headless::MouseDown(Form(), from.x, from.y, button);
        EXPECT_EQ(List().ListIndex(), 0);
        EXPECT_EQ(Design().CurrentLayer(), top);
        const double z = view->Canvas->Widget().ZoomFactor();
        MoveTo({from.x + byX * z, from.y + byY * z}, button == 1 ? 1 : 2);
        EXPECT_TRUE(view->IsDragging);
        EXPECT_EQ(view->MoveShown().Layer, top.get());
        EXPECT_NEAR(view->MoveShown().X, 10, 1e-9);
        EXPECT_NEAR(view->MoveShown().Y, 5, 1e-9);
        EXPECT_EQ(top->OffSetx(), 3);
        EXPECT_EQ(Snapshots(), states);
        headless::MouseUp(Form(), from.x + byX * z, from.y + byY * z, button);
        EXPECT_NEAR(top->OffSetx(), 13, 1e-9);
        EXPECT_NEAR(top->OffSetY(), 5, 1e-9);
        // No layer in MoveShown means that no move is pending; the offset now lives in the layer
        // itself.
        EXPECT_FALSE(view->MoveShown().Layer);
        EXPECT_FALSE(view->IsDragging);
        EXPECT_FALSE(view->IsUpdating);
        EXPECT_EQ(Snapshots(), states + 1);
    }
}

TEST_F(CanvasMoves, ADraggedAnchoredLayerBecomesFreeWhereItWas) {
    Add("a", Rect("a", "#3060c0", R"({"ZoomPercent":50,"Pos":5})"));
    Select(0);
    ASSERT_EQ(view->PosQuad->CurPos(), 5);
    // A fifth of the width is 20 percent, the offset expected below.
    DragBy(Centre(), WorkWidth() / 5, 0);
    auto layer = Design().LayerAt(0);
    EXPECT_EQ(layer->Pos(), 0);
    EXPECT_EQ(layer->Distance(), 0);
    EXPECT_NEAR(layer->OffSetx(), 20, 1e-6) << "from the centre it was anchored at";
    EXPECT_NEAR(layer->OffSetY(), 0, 1e-6);
    // The anchor control has to follow the layer: no anchor any more, distance 0, and no distance
    // to choose while the layer is free.
    EXPECT_EQ(view->PosQuad->CurPos(), 0);
    EXPECT_EQ(DistanceRow(), "0");
    EXPECT_FALSE(view->DropDistance->Widget().Enabled());
}

TEST_F(CanvasMoves, APressBesideTheLayersKeepsTheRowStartsNoDragAndStillLoadsTheRow) {
    AddRows(2);
    Select(1);
    // The row does not change in this test, so clearing the current layer is what makes the load
    // visible: it can only come back if the press runs it.
    Design().CurrentLayer(nullptr);
    const int states = Snapshots();
    DragBy(AreaPoint(2, 2), 60, 60); // the rectangles leave the corner free
    EXPECT_EQ(List().ListIndex(), 1);
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(1)) << "the selection load ran";
    EXPECT_EQ(view->MouseDownX, -1);
    for (int row : {0, 1}) EXPECT_EQ(Design().LayerAt(row)->OffSetx(), 0);
    EXPECT_EQ(Snapshots(), states);
}

TEST_F(CanvasMoves, APressAndReleaseWithoutAMoveStoresNothing) {
    AddRows(1);
    Select(0);
    const int states = Snapshots();
    const Point p = Centre();
    MoveTo(p);
    headless::MouseDown(Form(), p.x, p.y);
    headless::MouseUp(Form(), p.x, p.y);
    EXPECT_EQ(Design().LayerAt(0)->OffSetx(), 0);
    EXPECT_EQ(Snapshots(), states);
    EXPECT_FALSE(view->IsUpdating);
}

TEST_F(CanvasMoves, AnArrowKeyMovesOneUnitFiveWithShiftAloneAndStoresEachKeyDown) {
    struct Case {
        int key, shift;
        double units_x, units_y;
    };
    // Shift gives five units only when no other modifier is held; with Ctrl added, the step is one
    // unit again.
    const std::vector<Case> cases = {
        {vk::Right, 0, 1, 0},
        {vk::Left, vk::ShiftMask, -5, 0},
        {vk::Down, vk::ShiftMask | vk::CtrlMask, 0, 1},
        {vk::Up, vk::CtrlMask, 0, -1},
        {vk::Up, vk::AltMask, 0, -1},
    };
    AddRows(1);
    Select(0);
    auto layer = Design().LayerAt(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " shift " + std::to_string(c.shift));
        // The offsets add up over the cases, so each case compares with the values just before its
        // own key.
        const double x = layer->OffSetx(), y = layer->OffSetY();
        const int states = Snapshots();
        Key(c.key, c.shift);
        // A unit is turned into a percentage of the surface: at a width of 500, one unit is 0.2
        // and five units are 1.
        EXPECT_NEAR(layer->OffSetx() - x, c.units_x * 100 / WorkWidth(), 1e-9);
        EXPECT_NEAR(layer->OffSetY() - y, c.units_y * 100 / WorkHeight(), 1e-9);
        EXPECT_EQ(Snapshots(), states + 1);
        EXPECT_FALSE(view->IsUpdating);
    }
    // Held down: a snapshot per repeated key-down.
    const int states = Snapshots();
    view->Canvas->Widget().SetFocus();
    for (int repeat = 0; repeat < 3; ++repeat) headless::KeyDown(Form(), vk::Right);
    headless::KeyUp(Form(), vk::Right);
    EXPECT_EQ(Snapshots(), states + 3);
}

TEST_F(CanvasMoves, KeysDoNothingWithoutASelectedRowAndDeleteAsksWithOne) {
    AddRows(2);
    List().ListIndex(-1);
    bool asked = false;
    // Registered before the keys without a row, so a question asked too early would be noticed;
    // unused by them, it then answers the Delete on row 1.
    headless::OnModal([&](FormWindow& f) {
        asked = true;
        headless::Click(f, "ToolWindows/btnYes");
    });
    Key(vk::Right);
    Key(vk::Delete);
    EXPECT_FALSE(asked);
    EXPECT_EQ(Keys().size(), 2u);
    EXPECT_EQ(Design().LayerAt(0)->OffSetx(), 0);
    Select(1);
    Key(vk::Delete);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a"}));
}

} // namespace
