// The layer list of the design view: loading the selected layer, the painted rows and the click
// regions of their icons, stepping the base icon and the overlay, dragging rows, the double click and
// the Delete key.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DesignViewHost.h"
#include "app/modShowMsgBox.h"
#include "colour/cwColorAdjust.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "effects/cwOpacity1.h"
#include "filters/cwColorSettings.h"
#include "model/cColorItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/Theme.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwSlider.h"

using namespace pv;
using namespace designtest;

namespace {

// Fixture for the tests below. Some call the view's handlers directly with a state they set by
// hand, others send pointer and key input through the form. Results are read back from the
// design's keys, the list's index and the snapshot count, where a snapshot is one undo step.
class LayerList : public DesignViewHost {
protected:
    // Read as text from the first field of the drop-down's data source, so the check sees the
    // entry the load moved to: "128" for a Distance of 50, "64" for 25.
    std::string DistanceRow() { return view->DropDistance->DataSource()->FieldValue(0).ToString(); }
    // The icons a base-icon or overlay row steps through, with IDs 101, 102, ...
    void FillIcons(KeyedCollection& icons, int n) {
        // Number, name and place all follow from i: i = 1 gives ID 102, the name "icon2", the key
        // "102" and a square starting at x = 10. The shifted square makes each icon's SVG bytes
        // differ, which the stepping test relies on when it compares them.
        for (int i = 0; i < n; ++i) {
            auto icon = Layer(RectSvg(10.0 * i, 0, 50, 50, "#20a020"), "icon" + std::to_string(i + 1));
            icon->ID(Variant(int32_t(101 + i)));
            icon->Style("Flat");
            icon->Theme("Arrows");
            icons.Add(Variant(icon), std::to_string(101 + i));
        }
    }
};

// ---------------------------------------------------------------- loading

TEST_F(LayerList, LoadingALayerSetsTheSidePanelFromIt) {
    // The settings and flags put into the layer, followed by what each control of the side panel
    // must show after the load.
    struct Case {
        const char* settings;
        bool visible, useGlobal;
        int slider;
        const char* distanceRow;
        int opacityScope, opacity;
    };
    // The fractions show the rounding: a half goes to the even neighbour, so zoom 37.5 gives 38
    // but 12.5 gives 12, and opacity 40.5 gives 40 but 41.5 gives 42. The last case has no opacity
    // of its own and uses the global scope, so the panel shows the design's 70.
    const std::vector<Case> cases = {
        {R"({"ZoomPercent":37.5,"Distance":50,"Pos":3,"Opacity":40.5})", true, false, 38, "128", 0, 40},
        {R"({"ZoomPercent":12.5,"Distance":25,"Pos":7,"Opacity":41.5})", true, false, 12, "64", 0, 42},
        {R"({"ZoomPercent":60,"Pos":0})", false, true, 60, "0", 1, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Design().ClearLayers();
        // Set in each case because clearing the layers is not relied on to reset it; the third
        // case switches it on.
        Design().UseGlobalOpacity(c.useGlobal);
        Design().GlobalOpacity(70);
        auto layer = Rect("one", "#3060c0", c.settings);
        layer->Visible(c.visible);
        layer->Filter(0);
        cColorItem colour;
        colour.Color(0x3366CC);
        layer->ColorItem(colour);
        Add("one", layer);
        // The case before ended on row 0. Going through -1 makes selecting row 0 a real change of
        // row each time.
        List().ListIndex(-1);
        Select(0);
        EXPECT_EQ(Design().CurrentLayer(), layer);
        EXPECT_EQ(view->sldZoom->Value(), c.slider);
        EXPECT_EQ(DistanceRow(), c.distanceRow);
        EXPECT_EQ(view->PosQuad->CurPos(), layer->Pos());
        // The rulers mark the position of a visible layer only, so the hidden layer of the third
        // case must leave them unmarked.
        EXPECT_EQ(view->Canvas->ShowRulerPos(), c.visible);
        EXPECT_EQ(view->Opacity1->OptionLayer(), c.opacityScope);
        EXPECT_EQ(view->Opacity1->Opacity(), c.opacity);
        EXPECT_EQ(view->ColorAdjust->ColorFilter(), 0);
        ASSERT_TRUE(view->ColorAdjust->ColorItem());
        // Equal in content but, by the next check, not the same object: an edit in the panel must
        // not reach the layer through a shared pointer.
        EXPECT_TRUE(view->ColorAdjust->ColorItem()->Equal(*layer->ColorItem()));
        EXPECT_NE(view->ColorAdjust->ColorItem(), layer->ColorItem()) << "the editor works on a copy";
        // Both guards are raised only while a load fills the controls. One left up would outlast
        // the load, so the tests check them after good and failed loads alike.
        EXPECT_FALSE(view->IsUpdating || view->SuspendHistory());
    }
}

TEST_F(LayerList, LoadingTwiceGivesTheSameStateAndStoresNothing) {
    AddRows(3);
    Select(1);
    // Counted after the selection, so that only the two repeated loads below are measured.
    const int states = Snapshots();
    view->vlstLayers_Click();
    view->vlstLayers_Click();
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(1));
    EXPECT_EQ(Snapshots(), states);
    EXPECT_FALSE(view->IsUpdating || view->SuspendHistory());
    // No row: no current layer, and the rulers drop their marks.
    List().ListIndex(-1);
    // Leaving the selection empty is a load too: it has to clear what row 1 had set.
    EXPECT_FALSE(Design().CurrentLayer());
    EXPECT_FALSE(view->Canvas->ShowRulerPos());
}

TEST_F(LayerList, AFailedLoadIsReportedAndLeavesTheGuardsDown) {
    AddRows(1);
    List().ListCount(4); // the list out of step with the design
    // The design has one layer, so row 3 exists in the list alone and its load finds no layer.
    List().ListIndex(3);
    ASSERT_EQ(errors.size(), 1u);
    // A search with rfind from position 0 that returns 0 is a prefix test. Only the place of the
    // failure is fixed; the rest of the message may vary.
    EXPECT_EQ(errors[0].rfind("cvIconDesignView:vlstLayers_Click#9", 0), 0u) << errors[0];
    errors.clear();
    EXPECT_FALSE(view->IsUpdating || view->SuspendHistory());
    // Painting brings the list back in step.
    headless::Capture(Form());
    EXPECT_EQ(List().ListCount(), 1);
}

TEST_F(LayerList, DuringADragALoadOnlyHidesTheClipFrame) {
    AddRows(2);
    Select(0);
    auto* clipItem = cvIconDesignView::ToolItem(*view->tbarCanvas2, "ClipWithForm");
    ASSERT_TRUE(clipItem && view->ClipForm);
    // The frame is put on show first, since the load can only be seen to hide it if it was there.
    clipItem->Checked(true);
    view->ClipForm->Widget().Visible(true);
    // A set CurDragItem is what tells the view that a drag is running; no mouse input is needed
    // for it here.
    view->CurDragItem = Design().LayerAt(0);
    Select(1);
    EXPECT_FALSE(clipItem->Checked());
    EXPECT_FALSE(view->ClipForm->Widget().Visible());
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(0)) << "nothing loaded";
    // No mouse release ends this drag, so the item is let go by hand.
    view->CurDragItem.reset();
}

// ---------------------------------------------------------------- row icons

TEST_F(LayerList, AClickActsOnlyInsideTheRegionsOfTheBottomStrip) {
    // Three icons with the middle one selected allow a step either way, so a click on either step
    // icon has a visible effect.
    FillIcons(Design().BaseIcons(), 3);
    auto base = Rect("base", "#3060c0", R"({"ClipExists":true})");
    Add("_BaseIco", base);
    AddRows(1); // "a": no step icons, no clip
    auto plain = Design().LayerAt(1);
    // The regions are measured from the right and bottom edges of the row, so the cases are
    // written relative to its drawn size.
    const double W = List().DrawWidth(), H = List().RowHeight();
    struct Case {
        int row;
        double x, y;
        const char* what; // "previous", "next", "clip", "eye" or ""
    };
    // Going left from the right edge, the eye, clip, next and previous icons are hit at 10, 30, 50
    // and 70. The places between them at 20, 40, 60 and 80 do nothing. The upper limit lies
    // between 20.5, which still hits, and 21, which misses. Row 1 has neither step icons nor a
    // clip, so of the same four places only the eye acts there.
    const std::vector<Case> cases = {
        {0, W - 70, H - 10, "previous"}, {0, W - 50, H - 10, "next"},    {0, W - 30, H - 10, "clip"},
        {0, W - 10, H - 10, "eye"},      {0, W - 10, H - 21, ""},        {0, W - 10, H - 20.5, "eye"},
        {0, W - 20, H - 10, ""},         {0, W - 40, H - 10, ""},        {0, W - 60, H - 10, ""},
        {0, W - 80, H - 10, ""},         {0, W - 1, H - 10, ""},         {0, W - 0.5, H - 10, ""},
        {0, W - 10, 20, ""},             {1, W - 70, H - 10, ""},        {1, W - 50, H - 10, ""},
        {1, W - 30, H - 10, ""},         {1, W - 10, H - 10, "eye"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " at W - " + std::to_string(W - c.x) + ", " + std::to_string(c.y));
        Select(c.row);
        // Every case starts from the same state, because the click of the case before may have
        // stepped, hidden the clip or hidden a layer.
        base->SelectionIndex(1);
        base->ClipVisible(true);
        base->Visible(true);
        plain->Visible(true);
        auto layer = Design().LayerAt(c.row);
        // The click handler takes the pointer's place from RowHover, not from a mouse event, so
        // the layer and the point are written there directly.
        view->RowHover = {layer, c.x, c.y};
        Design().SaveState(); // the strip's state as set, so that a toggle differs from it
        const int states = Snapshots();
        view->HandleLayerRowClick(c.row);
        // The region that acted is worked out from the one thing that changed. From selection 1,
        // an index of 0 means previous and 2 means next; an empty string means the click did
        // nothing.
        std::string what;
        if (base->SelectionIndex() == 0) what = "previous";
        if (base->SelectionIndex() == 2) what = "next";
        if (!base->ClipVisible()) what = "clip";
        if (!layer->Visible()) what = "eye";
        EXPECT_EQ(what, c.what);
        // Hiding the clip or the layer is an undoable change and adds one snapshot. Stepping an
        // icon adds none.
        const bool stored = what == "clip" || what == "eye";
        EXPECT_EQ(Snapshots(), states + (stored ? 1 : 0));
        if (what == "eye") {
            EXPECT_FALSE(view->Canvas->ShowRulerPos());
            EXPECT_FALSE(view->ColorAdjust->Widget().Enabled()) << "the side panel follows";
        }
    }
}

TEST_F(LayerList, SteppingTakesTheNeighbouringIconAndStoresNothing) {
    FillIcons(Design().BaseIcons(), 3);
    // Both lists number their icons from 101, so an ID alone does not tell them apart; base and
    // overlay are checked as separate layers.
    FillIcons(Design().OverlayIcons(), 2);
    auto base = Rect("base");
    auto overlay = Rect("overlay", "#c03030", R"({"UseAsOverlay":true})");
    Add("_BaseIco", base);
    Add("_Overlay", overlay);
    base->SelectionIndex(0);
    overlay->SelectionIndex(0);
    const double W = List().DrawWidth(), bottom = List().RowHeight() - 10;
    // Clicks the bottom strip at a distance from the right edge: 70 is the previous icon, 50 the
    // next.
    auto click = [&](int row, double fromRight) {
        Select(row);
        auto layer = Design().LayerAt(row);
        view->RowHover = {layer, W - fromRight, bottom};
        view->HandleLayerRowClick(row);
    };
    const int states = Snapshots();
    click(0, 70); // back on the first entry: nothing
    EXPECT_EQ(base->FriendlyName(), "base");
    click(0, 50);
    // A step from index 0 to 1 takes over the whole icon: its ID 102, name, style, theme and SVG
    // bytes.
    EXPECT_EQ(base->ID().ToInt(), 102);
    EXPECT_EQ(base->FriendlyName(), "icon2");
    EXPECT_EQ(base->Style(), "Flat");
    EXPECT_EQ(base->Theme(), "Arrows");
    auto second = std::dynamic_pointer_cast<cSVGItem>(Design().BaseIcons().ItemAt(1).ToObject());
    EXPECT_EQ(base->SvgBytesRef(), second->SvgBytesRef());
    // Index 1 of three has a neighbour on each side, so both directions are open.
    EXPECT_TRUE(Design().NavLeftEnabled(*base) && Design().NavRightEnabled(*base));
    click(0, 50);
    click(0, 50); // past the last entry: nothing
    // The first of the two clicks goes from 102 to 103. The second finds no further entry and
    // leaves the layer as it is, without wrapping round to 101.
    EXPECT_EQ(base->ID().ToInt(), 103);
    EXPECT_FALSE(Design().NavRightEnabled(*base));
    click(1, 50);
    EXPECT_EQ(overlay->ID().ToInt(), 102);
    EXPECT_EQ(Design().OverlayIndex(), 1);
    EXPECT_EQ(base->ID().ToInt(), 103) << "the overlay steps its own selection";
    EXPECT_EQ(Snapshots(), states);
}

// ---------------------------------------------------------------- painting

TEST_F(LayerList, RowsArePaintedInTheirRegions) {
    // Each image of the row icons as a square of its own colour.
    struct Icon {
        const char* key;
        int32_t colour; // red in the low byte
    };
    // One flat colour for each image lets a single pixel tell which image was drawn. With red in
    // the low byte, 0x0000FF is red and 0xFF0000 is blue.
    const std::vector<Icon> icons = {{"Minus", 0x0000FF},      {"Plus", 0x00FF00},  {"Cut", 0xFF0000},
                                     {"Cut_Cancel", 0x00FFFF}, {"Eye", 0xFF00FF},   {"Eye_Cancel", 0xFFFF00}};
    auto images = CairoEngine::Instance().ImageList();
    for (const Icon& i : icons) {
        auto s = DrawingSurface::NewImage(16, 16);
        auto cc = s->NewContext();
        cc->SetSourceColour(i.colour);
        cc->Paint();
        images->AddSurface(i.key, s);
    }
    FillIcons(Design().BaseIcons(), 3);
    auto base = Rect("base", "#e02020");
    Add("_BaseIco", base);
    base->SelectionIndex(1);
    // The clip exists but is hidden and the layer is hidden as well, so this row must show the two
    // Cancel images.
    auto plain = Rect("plain", "#2040e0", R"({"ClipExists":true,"ClipVisible":false})");
    plain->Visible(false);
    Add("plain", plain);
    Select(0);
    // Frame colours unlike any of the icon colours, so that the selected row's frame can be told
    // from the others' and from the images.
    List().Widget().FocusColor(0x00A000);
    List().Widget().BorderColor(0x808080);

    const int W = 240, H = List().RowHeight();
    // Calls the row painter on a fresh, transparent surface at zoom 1. A pixel with alpha 0
    // therefore means that nothing was painted there.
    auto paint = [&](int index) {
        auto s = DrawingSurface::NewImage(W, H + 1);
        auto cc = s->NewContext();
        view->vlstLayers_OwnerDrawItem(index, *cc, W, H + 1, 1);
        return s;
    };
    // Allows 8 per channel for blending and asks for nearly full cover, so a faint edge does not
    // count as the colour.
    auto is = [](Rgba c, int32_t colour) {
        return Near(c, colour & 255, (colour >> 8) & 255, (colour >> 16) & 255, 8) && c.a > 200;
    };
    // A line of width 1 on a whole coordinate covers half of each neighbouring column.
    auto line = [](Rgba c, int32_t colour) {
        return Near(c, colour & 255, (colour >> 8) & 255, (colour >> 16) & 255, 8) && c.a > 100;
    };
    // Counts pixels in the theme's colour 4, the accent of the second text line. The columns run
    // from 72, right of the thumbnail that ends at 68, to W - 100, left of the icon frame at W -
    // 90.
    auto accentPixels = [&](DrawingSurface& s) {
        const int32_t accent = WidgetEngine::Instance().Theme()->GetThemeColor(4);
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 72; x < W - 100; ++x) n += is(At(s, x, y), accent);
        return n;
    };

    auto top = paint(0);
    EXPECT_TRUE(Near(At(*top, 4 + 32, 3 + 32), 0xe0, 0x20, 0x20, 8)) << "the thumbnail at 4, 3";
    EXPECT_EQ(At(*top, 4 + 32, 3 + 64 + 1).a, 0) << "64 high";
    EXPECT_TRUE(is(At(*top, W - 80 + 6, H - 20 + 6), 0x0000FF)) << "previous";
    EXPECT_TRUE(is(At(*top, W - 60 + 6, H - 20 + 6), 0x00FF00)) << "next";
    // The step image starts at W - 60 and covers offsets 0 to 11, so offset 13 is already clear.
    // The eye is 14 wide and still covers offset 13.
    EXPECT_EQ(At(*top, W - 60 + 13, H - 20 + 6).a, 0) << "12 wide";
    EXPECT_EQ(At(*top, W - 40 + 7, H - 20 + 7).a, 0) << "no clip";
    EXPECT_TRUE(is(At(*top, W - 20 + 7, H - 20 + 7), 0xFF00FF)) << "visible";
    EXPECT_TRUE(is(At(*top, W - 20 + 13, H - 20 + 13), 0xFF00FF)) << "14 wide";
    // A row with step icons gets the wide frame, whose left edge is at W - 90. The row without
    // them has its edge at W - 50, checked further down.
    EXPECT_TRUE(line(At(*top, W - 90, H - 12), 0x00A000)) << "frame of the selected row";
    EXPECT_TRUE(line(At(*top, W - 60, H - 25), 0x00A000)) << "its top edge";
    EXPECT_GT(accentPixels(*top), 4) << "the second line";

    auto lower = paint(1);
    EXPECT_TRUE(Near(At(*lower, 4 + 32, 3 + 32), 0x20, 0x40, 0xe0, 8));
    EXPECT_EQ(At(*lower, W - 80 + 6, H - 20 + 6).a, 0) << "no step icons";
    EXPECT_EQ(At(*lower, W - 60 + 6, H - 20 + 6).a, 0);
    EXPECT_TRUE(is(At(*lower, W - 40 + 7, H - 20 + 7), 0x00FFFF)) << "hidden clip";
    EXPECT_TRUE(is(At(*lower, W - 20 + 7, H - 20 + 7), 0xFFFF00)) << "hidden layer";
    EXPECT_TRUE(line(At(*lower, W - 50, H - 12), 0x808080)) << "frame of another row";
    EXPECT_EQ(At(*lower, W - 90, H - 12).a, 0) << "the narrow frame";
    EXPECT_EQ(accentPixels(*lower), 0) << "no second line";

    // The drop line: a layer dragged over the list, red across the hovered row.
    Add("c", Rect("c"));
    MoveTo(RowPoint(1, 40, 30));
    ASSERT_EQ(List().HoverIndex(), 1);
    view->CurDragItem = Design().LayerAt(0);
    auto red = [&](DrawingSurface& s, int y) { return is(At(s, W / 2, y), 0x0000FF); };
    // Row 1 is hovered. A layer from row 2 would move up, so the line is on the top edge; one from
    // row 0 would move down, so it is on the bottom edge. The row not hovered stays without a
    // line.
    for (int source : {0, 2}) {
        view->DragSourceIndex = source;
        auto hovered = paint(1);
        EXPECT_EQ(red(*hovered, 1), source >= 1) << source;
        EXPECT_EQ(red(*hovered, H - 1), source < 1) << source;
        auto other = paint(2);
        EXPECT_FALSE(red(*other, 1) || red(*other, H - 1));
    }
    // Below the last row: only an element shows where it would go.
    MoveTo(RowPoint(3, 40, 30));
    // The design has three rows, so a point in row 3 is below the last one and hovers nothing.
    ASSERT_EQ(List().HoverIndex(), -1);
    view->DragFromElementList = true;
    EXPECT_TRUE(red(*paint(2), H - 1));
    view->DragFromElementList = false;
    EXPECT_FALSE(red(*paint(2), H - 1));
    view->CurDragItem.reset();
}

// ---------------------------------------------------------------- dragging

TEST_F(LayerList, DraggingARowMovesItsLayerWhereTheDropLineShowed) {
    // The index a row is dragged from, the index it is dropped on, and the order expected
    // afterwards.
    struct Case {
        int from, to;
        std::vector<std::string> order;
    };
    // The dropped layer ends up at the index of the row it was dropped on. For 0 to 2, "a" is
    // taken out and lands at index 2, after "b" and "c"; for 3 to 1, "d" lands at index 1, before
    // "b".
    const std::vector<Case> cases = {
        {0, 2, {"b", "c", "a", "d", "e"}},
        {3, 1, {"a", "d", "b", "c", "e"}},
        {4, 0, {"e", "a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        Design().ClearLayers();
        AddRows(5);
        Select(0);
        auto moved = Design().LayerAt(c.from);
        const int states = Snapshots();
        // The press alone starts no drag. The move of 4 by 2 units with the button held does, and
        // the checks on the drag item and the pointer must come before the release, which clears
        // both.
        Press(RowPoint(c.from, 20, 20));
        MoveTo(RowPoint(c.from, 24, 22), 1);
        EXPECT_EQ(view->CurDragItem, moved) << "the drag began";
        EXPECT_EQ(Form().Root()->MouseIconImageKey(), "DragIcon");
        ASSERT_TRUE(CairoEngine::Instance().ImageList()->Item("DragIcon"));
        EXPECT_EQ(CairoEngine::Instance().ImageList()->Item("DragIcon")->Width(), 24);
        MoveTo(RowPoint(c.to, 20, 20), 1);
        Release(RowPoint(c.to, 20, 20));
        headless::Pump();
        EXPECT_EQ(Keys(), c.order);
        EXPECT_EQ(List().ListCount(), 5);
        EXPECT_EQ(List().ListIndex(), c.to);
        // The selection follows the moved layer to its new row, though row 0 was selected before.
        EXPECT_EQ(Design().CurrentLayer(), moved);
        // The whole drag is one undo step, however many moves it took.
        EXPECT_EQ(Snapshots(), states + 1);
        EXPECT_FALSE(view->CurDragItem);
        EXPECT_EQ(Form().Root()->MouseIconImageKey(), "") << "the pointer is back";
    }
}

TEST_F(LayerList, ALayerDraggedOutOfTheListOrBelowItsRowsIsNeverLost) {
    AddRows(4);
    Select(0);
    // Released outside the list: nothing moves and no row icon acts.
    Press(RowPoint(1, 20, 20));
    // A short move inside the row starts the drag before the pointer leaves the list.
    MoveTo(RowPoint(1, 24, 24), 1);
    double x = 0, y = 0, w = 0, h = 0;
    List().Widget().AbsolutePixelRect(x, y, w, h);
    // Well to the right of the list's own rectangle, where no drop is possible and the pointer
    // image says so.
    MoveTo({x + w + 300, y + 100}, 1);
    EXPECT_EQ(Form().Root()->MouseIconImageKey(), "Forbidden");
    Release({x + w + 300, y + 100});
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_FALSE(view->CurDragItem);
    EXPECT_EQ(Form().Root()->MouseIconImageKey(), "");
    // Over the last row and on below it: the layer goes to the end.
    Press(RowPoint(1, 20, 20));
    // Passing over the last row first matters: the release comes below the rows, where no row is
    // hovered, and "b" must still go to the end and not vanish.
    MoveTo(RowPoint(3, 20, 20), 1);
    MoveTo(RowPoint(4, 20, 40), 1);
    Release(RowPoint(4, 20, 40));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "c", "d", "b"}));
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(List().ListIndex()));
}

TEST_F(LayerList, ARowDraggedOntoItselfIsAClickWhereThePointerWasBeforeTheDrag) {
    AddRows(3);
    Select(0);
    const double W = List().DrawWidth(), H = List().RowHeight();
    const int states = Snapshots();
    // This place, before the press, is the one the click is later judged by.
    MoveTo(RowPoint(1, W - 10, H - 10)); // over the eye
    Press(RowPoint(1, W - 10, H - 10));
    // Still the same row but away from the icons. Were the click judged here, at the release,
    // nothing would happen and the eye check below would fail.
    MoveTo(RowPoint(1, 30, 20), 1);
    ASSERT_TRUE(view->CurDragItem);
    Release(RowPoint(1, 30, 20));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(Design().LayerAt(1)->Visible()) << "judged at the eye, where the pointer was";
    EXPECT_EQ(Snapshots(), states + 1);
}

TEST_F(LayerList, AClickOnTheEyeHidesTheLayerAndStoresOneSnapshot) {
    AddRows(2);
    const double W = List().DrawWidth(), H = List().RowHeight();
    const int states = Snapshots();
    // Inside the eye's region, which holds the place 12 from the right and 12 from the bottom.
    const auto p = RowPoint(1, W - 12, H - 12);
    Press(p);
    Release(p);
    headless::Pump();
    EXPECT_EQ(List().ListIndex(), 1);
    EXPECT_FALSE(Design().LayerAt(1)->Visible());
    // The press also selects row 1, yet only the hiding is stored.
    EXPECT_EQ(Snapshots(), states + 1);
    EXPECT_TRUE(view->History().UndoEnabled());
    EXPECT_TRUE(ItemEnabled(*view->tbarCanvas2, "Undo")) << "Undo follows the snapshot at once";
}

// ---------------------------------------------------------------- double click and Delete

TEST_F(LayerList, ADoubleClickOpensTheToolWindowOfWhatTheLayerIs) {
    struct Case {
        const char* key;
        const char* settings;
        bool visible;
        const char* window;
    };
    // Many cases carry several traits to fix which one wins: the effect type comes before the
    // clip, the clip before blur, blur before text, text and shapes before the line, and the line
    // before rotation. A hidden clip opens nothing, even when blur, text or an angle is set as
    // well (c2, c4). A hidden layer opens nothing either (h1).
    const std::vector<Case> cases = {
        {"s1", R"({"EffType":1})", true, "ShadowLong"},
        {"s2", R"({"EffType":2,"ClipExists":true})", true, "WallShadow"},
        {"s3", R"({"EffType":4})", true, "Mirroring"},
        {"s4", R"({"EffType":5})", true, "Glow"},
        {"c1", R"({"ClipExists":true,"EffBlur":3})", true, "ClipWithForm"},
        {"c2", R"({"ClipExists":true,"ClipVisible":false,"EffBlur":3,"TextContent":"Hi"})", true, ""},
        {"c3", R"({"ClipIOverlayKey":"x"})", true, "ClipWithIcon"},
        {"c4", R"({"ClipIOverlayKey":"x","ClipVisible":false,"Angle":30})", true, ""},
        {"b1", R"({"EffBlur":2,"TextContent":"Hi"})", true, "Blur"},
        {"t1", R"({"TextContent":"Hi","EffIsLine":true})", true, "Text"},
        {"Shapes010125120000", R"({"EffIsLine":true})", true, "Shapes"},
        {"l1", R"({"EffIsLine":true,"Angle":30})", true, "Line"},
        {"r1", R"({"Angle":30})", true, "Rotation"},
        {"n1", "{}", true, ""},
        {"h1", R"({"EffType":5})", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Design().ClearLayers();
        auto layer = Rect("layer", "#3060c0", c.settings);
        layer->Visible(c.visible);
        Add(c.key, layer);
        Select(0);
        // The list collects the names of the windows opened, so it is emptied to hold this double
        // click alone.
        view->ToolWindows.clear();
        view->vlstLayers_DblClick();
        // An empty name in the case stands for no window, so it is compared with an empty list and
        // not with a list of one empty string.
        EXPECT_EQ(view->ToolWindows, c.window[0] ? std::vector<std::string>{c.window} : std::vector<std::string>{});
    }
    // Without a selected row nothing opens; a double click with the mouse opens the window.
    List().ListIndex(-1);
    view->ToolWindows.clear();
    view->vlstLayers_DblClick();
    EXPECT_TRUE(view->ToolWindows.empty());
    const auto p = RowPoint(0, 30, 20);
    MoveTo(p);
    headless::DoubleClick(Form(), p.x, p.y);
    headless::Pump();
    // The mouse double click also selects the row, which was deselected above.
    EXPECT_EQ(List().ListIndex(), 0);
    EXPECT_TRUE(view->ToolWindows.empty()) << "the hidden glow of the last case opens nothing";
    Design().LayerAt(0)->Visible(true);
    headless::DoubleClick(Form(), p.x, p.y);
    headless::Pump();
    EXPECT_EQ(view->ToolWindows, std::vector<std::string>{"Glow"});
}

TEST_F(LayerList, TheDeleteKeyAsksFirstUnlessTheQuestionIsSilenced) {
    AddRows(3);
    Select(1);
    // The key press below goes to the focused widget, so the list needs the focus for it.
    List().Widget().SetFocus();
    std::string asked;
    // Queues the reply to the next question. It has to be called before the key press, because the
    // modal question is answered while the delete call is still running.
    auto answer = [&](const char* button) {
        headless::OnModal([&asked, button](FormWindow& f) {
            asked = f.Caption();
            headless::Click(f, std::string("ToolWindows/") + button);
        });
    };
    answer("btnNo");
    headless::PressKey(Form(), vk::Delete);
    EXPECT_EQ(asked, "RemoveIcon");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b", "c"}));
    answer("btnYes");
    view->vlstLayers_DeleteKeyPressed();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "c"}));
    // Silenced: deleted at once, no question shown.
    GConfig()->MsgDelLayer(false);
    bool shown = false;
    // This handler stays queued through both checks below that no question appears; it would set
    // the flag if one did.
    headless::OnModal([&shown](FormWindow& f) {
        shown = true;
        headless::CloseWindow(f);
    });
    Select(0);
    view->vlstLayers_DeleteKeyPressed();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"c"}));
    // With no row selected there is nothing to ask about.
    GConfig()->MsgDelLayer(true);
    // The question is switched on again, so only the missing selection can explain that none
    // appears.
    List().ListIndex(-1);
    view->vlstLayers_DeleteKeyPressed();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"c"}));
    // A real message box uses up the handler still waiting. It also proves that the handler was
    // armed all along, so the two checks for no question meant something.
    ShowMsgBox("", "takes the queued answer");
    EXPECT_TRUE(shown);
}

} // namespace
