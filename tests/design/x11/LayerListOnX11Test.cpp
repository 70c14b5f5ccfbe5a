// The layer list of the main window's design tab in a real window under X, driven through the X
// server: a design of three layers, a row clicked, a layer hidden and shown with its eye, then the
// main window's Ctrl+Z and Ctrl+Y. The screenshots land in the build folder.
#include <gtest/gtest.h>

#include <string>

#include "DesignOnX11.h"

#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "widgets/cwVListNew.h"

using namespace designx11;

namespace {

// A layer of one square (256-unit document) in the colour.
std::shared_ptr<cSVGItem> Square(int x, int y, const std::string& fill, const std::string& name) {
    return Layer("<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='96' height='96' fill='" +
                     fill + "'/>",
                 name, "{}");
}

using LayerListOnX11 = DesignViewOnX11;

bool Greenish(uint32_t p) { return ((p >> 8) & 255) > 150 && (p >> 16) < 90 && (p & 255) < 90; }

TEST_F(LayerListOnX11, ARowIsSelectedHiddenShownAndTheChangesUndoneAndRedone) {
    cDesign& design = G().Design();
    design.History().Max(50);
    // Top left red, bottom right green, bottom left blue: each visible on its own. The blue one is
    // the base icon, the first of two chosen icons (its row shows the step icon to the next).
    design.AddLayer(Square(16, 16, "#e02020", "Red square"), "11");
    design.AddLayer(Square(144, 144, "#20c040", "Green square"), "12");
    auto base = Square(16, 144, "#2050d0", "Blue square");
    for (int id : {21, 22})
        design.BaseIcons().Add(Variant(Square(16, 144, "#2050d0", "Blue square")), std::to_string(id));
    design.AddLayer(base, "_BaseIco");
    base->SelectionIndex(0);

    cfMain& main = fMain();
    main.Form->Move(0, 0, 1500, 950);
    main.Form->Show(0);
    ASSERT_TRUE(view);
    cwVListNew& list = *view->vlstLayers;
    cwCanvas& canvas = *view->Canvas;

    // Points in the list's rows and on the canvas.
    auto clickRow = [&](int row, double relX, double relY) {
        ClickAt(list.Widget(), relX, list.HeaderHeight() + row * list.RowHeight() + 1 + relY);
    };
    auto clickEye = [&](int row) { clickRow(row, list.DrawWidth() - 12, list.RowHeight() - 12); };
    auto keys = [&](const char* chord) { Xdo({"key", chord}); };
    std::shared_ptr<DrawingSurface> shot;
    auto greenOnCanvas = [&] {
        const double at = 40 + canvas.Width() * 192.0 / 256;
        return Greenish(At(*shot, Place(canvas.Widget()), at, at));
    };
    auto shows = [&](const std::string& file, bool green) {
        shot = Screenshot(file);
        return shot && greenOnCanvas() == green;
    };
    const int startStates = design.History().HistoryCount();

    const std::string failed = RunSteps(
        *main.Form,
        {
            {"three rows and the green layer on the canvas", nullptr,
             [&] {
                 return list.ListCount() == 3 && canvas.PaintedWidth() > 300 && shows("layerlist_start.png", true);
             }},
            {"a click selects the middle row and makes its layer current", [&] { clickRow(1, 30, 20); },
             [&] { return list.ListIndex() == 1 && design.CurrentLayer() == design.LayerAt(1); }},
            {"the selected row", nullptr, [&] { return shows("layerlist_selected.png", true); }},
            {"its eye hides the green layer", [&] { clickEye(1); },
             [&] { return !design.LayerAt(1)->Visible() && shows("layerlist_hidden.png", false); }},
            {"its eye shows it again", [&] { clickEye(1); },
             [&] { return design.LayerAt(1)->Visible() && shows("layerlist_shown.png", true); }},
            {"Ctrl+Z undoes the showing", [&] { keys("ctrl+z"); },
             [&] { return !design.LayerAt(1)->Visible() && shows("layerlist_undone.png", false); }},
            {"after the undo the top row is selected", nullptr,
             [&] { return list.ListIndex() == 0 && design.CurrentLayer() == design.LayerAt(0); }},
            {"Ctrl+Y redoes it", [&] { keys("ctrl+y"); },
             [&] { return design.LayerAt(1)->Visible() && shows("layerlist_redone.png", true); }},
        });
    ASSERT_EQ(failed, "");
    // Two clicks on the eye, two snapshots; undo and redo only moved along them.
    EXPECT_EQ(design.History().HistoryCount(), startStates + 2);
    EXPECT_TRUE(design.History().UndoEnabled());
    EXPECT_FALSE(design.History().RedoEnabled());
}

} // namespace
