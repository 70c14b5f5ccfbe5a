// The enabled-state rules of the design view as a table: a design and a selected row, and the items
// and panel widgets that are then enabled; the checked outline item, Undo and Redo, and the distance
// list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesignViewHost.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorThemes.h"
#include "design/cwPosQuad.h"
#include "effects/cwOpacity1.h"
#include "filters/cwColorSettings.h"
#include "platform/db/DataSource.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwDropDownList.h"

using namespace pv;
using namespace designtest;

namespace {

// Builds small designs in a hosted design view and compares what the view then enables with
// literal expectations. A Row describes one layer; Build turns a list of them into the design,
// runs the rules by selecting a row or refreshing, and Enabled writes the resulting state as one
// string that a table case can state in full. Widgets and tool bars keep their state between the
// cases of a test, so Build resets the selection, layers and history before each one. The
// remaining tests reuse Build, then drive the history, the outline check, the element bar and the
// distance list directly.
struct Row {
    std::string key, name, settings;
    bool visible = true;
};

class EnabledStates : public DesignViewHost {
protected:
    // The design of the rows, with the row selected (-1: none) and the rules applied.
    void Build(const std::vector<Row>& rows, int selected) {
        // The selection goes before the layers do, so the list holds no row of a design being
        // cleared, and a case with -1 really starts with no row selected.
        List().ListIndex(-1);
        Design().ClearLayers();
        for (const Row& r : rows) {
            auto layer = Rect(r.name, "#3060c0", r.settings);
            layer->Visible(r.visible);
            Add(r.key, layer);
        }
        // After this call neither Undo nor Redo is enabled, so no expected string in the table
        // names them, whatever the case before did.
        view->SetHistory(2);
        // Left alone while no row is selected: its state shows whether the rule touched it.
        view->ColorThemes->Widget().Enabled(true);
        if (selected >= 0) Select(selected);
        else view->Refresh();
    }
    // The enabled items of the layer tool bar, of the command bar with the pipette, and the enabled
    // side-panel widgets ("Open", "Config" and "Effects" belong to other rules and are left out).
    std::string Enabled() {
        // The result has three groups split by " | ": layer bar, command bar with the pipette,
        // side panel. An empty group leaves its separator in place, so an empty design gives " |
        // Text Shapes | ColorThemes" and a hidden layer's string ends in "| " with the trailing
        // space.
        std::string out;
        auto add = [&](bool on, const char* name) {
            // A space goes in front of a name only inside a group: none at the very start, and
            // none after " | ", which already ends in one.
            if (on) out += std::string(out.empty() || out.back() == ' ' ? "" : " ") + name;
        };
        // Names come out in the order of these arrays, not in the order they were enabled, so the
        // expected strings must keep to it; reordering a key here breaks the table.
        for (const char* key : {"Save", "Minus", "DeleteAll", "Overlay", "ArrowDown", "ArrowUp"})
            add(ItemEnabled(*view->tbarLayers, key), key);
        out += " | ";
        for (const char* key : {"Text", "Shapes", "ClipWithForm", "ClipWithIcon", "FillOptions", "Line", "Rotation",
                                "Undo", "Redo"})
            add(ItemEnabled(*view->tbarCanvas2, key), key);
        // The pipette is a widget of its own, not an item of the command bar, so it is asked
        // directly and closes the second group.
        add(view->btnPipette->Widget().Enabled(), "Pipette");
        out += " | ";
        const std::vector<std::pair<const char*, WidgetOwner*>> panel = {
            {"Zoom", view->tbarCanvas.get()},         {"lblDistance", view->lblDistance.get()},
            {"Distance", view->DropDistance.get()},   {"ColorAdjust", view->ColorAdjust.get()},
            {"ColorThemes", view->ColorThemes.get()}, {"ColorSettings", view->ColorSettings.get()},
            {"PosQuad", view->PosQuad.get()},         {"Opacity1", view->Opacity1.get()},
        };
        for (auto& [name, w] : panel) add(w->Widget().Enabled(), name);
        return out;
    }
    bool LineChecked() { return ToolItem("Line")->Checked(); }
    cwToolBarItem* ToolItem(const char* key) { return cvIconDesignView::ToolItem(*view->tbarCanvas2, key); }
};

// The panel group of a visible selected layer that has no distance to an edge. lblDistance and
// Distance are missing because they stand between Zoom and ColorAdjust, so the top right case
// spells its whole group out.
const char* const kPanel = "Zoom ColorAdjust ColorThemes ColorSettings PosQuad Opacity1";

// Each case differs from a plain middle layer in one respect, so a failure points to a single
// rule. Row 0 is the top layer: it can only go down, the last row only up.
TEST_F(EnabledStates, EachStateEnablesItsSet) {
    const Row a{"a", "a", "{}"}, b{"b", "b", "{}"}, c{"c", "c", "{}"};
    // Puts the row between two plain layers, so both arrows are enabled and neither the top nor
    // the bottom rule takes part.
    auto middle = [&](Row r) { return std::vector<Row>{a, r, c}; };
    struct Case {
        const char* what;
        std::vector<Row> rows;
        int selected;
        std::string enabled;
    };
    // The command group of a plain visible middle layer. The cases that drop or add a name write
    // theirs out: a long shadow loses Rotation, a glow loses ClipWithForm as well, and an outline
    // gains Line before Rotation.
    const std::string canvasMiddle = "Text Shapes ClipWithForm ClipWithIcon FillOptions Rotation Pipette";
    const std::vector<Case> cases = {
        {"an empty design", {}, -1, " | Text Shapes | ColorThemes"},
        {"layers, no row selected", {a, b, c}, -1, "Save ArrowDown | Text Shapes | ColorThemes"},
        {"the bottom layer", {a, b, c}, 2,
         std::string("Save Minus DeleteAll ArrowUp | Text Shapes ClipWithForm ClipWithIcon Rotation Pipette | ") +
             kPanel},
        {"the top layer", {a, b, c}, 0,
         std::string("Save Minus DeleteAll ArrowDown | Text Shapes ClipWithForm FillOptions Rotation Pipette | ") +
             kPanel},
        {"a hidden layer", middle({"b", "b", "{}", false}), 1,
         "Save Minus DeleteAll ArrowDown ArrowUp | Text Shapes | "},
        {"anchored top right", middle({"b", "b", R"({"Pos":3})"}), 1,
         "Save Minus DeleteAll ArrowDown ArrowUp | " + canvasMiddle +
             " | Zoom lblDistance Distance ColorAdjust ColorThemes ColorSettings PosQuad Opacity1"},
        {"anchored in the centre", middle({"b", "b", R"({"Pos":5})"}), 1,
         "Save Minus DeleteAll ArrowDown ArrowUp | " + canvasMiddle + " | " + kPanel},
        {"a long shadow", middle({"b", "b", R"({"EffType":1})"}), 1,
         std::string("Save Minus DeleteAll ArrowDown ArrowUp | Text Shapes ClipWithForm ClipWithIcon FillOptions "
                     "Pipette | ") +
             kPanel},
        {"a glow", middle({"b", "b", R"({"EffType":5})"}), 1,
         std::string("Save Minus DeleteAll ArrowDown ArrowUp | Text Shapes ClipWithIcon FillOptions Pipette | ") +
             kPanel},
        {"a wall shadow", middle({"b", "b", R"({"EffType":2})"}), 1,
         std::string("Save Minus DeleteAll ArrowDown ArrowUp | Text Shapes ClipWithIcon FillOptions Pipette | ") +
             kPanel},
        {"a layer whose outline clips another", middle({"b", "b", R"({"ClipIBaseKey":"c"})"}), 1,
         std::string("Save Minus DeleteAll ArrowDown ArrowUp | Text Shapes FillOptions Rotation Pipette | ") + kPanel},
        {"a design element", middle({"7", "Star", R"({"Style":"Design Elements"})"}), 1,
         std::string("Save Minus DeleteAll ArrowDown ArrowUp | Text Shapes ClipWithForm FillOptions Rotation "
                     "Pipette | ") +
             kPanel},
        {"a design element that is a background", middle({"7", "Inner_Background", R"({"Style":"Design Elements"})"}),
         1, "Save Minus DeleteAll ArrowDown ArrowUp | " + canvasMiddle + " | " + kPanel},
        {"an overlay image of a style", middle({"31", "b", R"({"Style":"Bold","IsOverlay":true})"}), 1,
         "Save Minus DeleteAll Overlay ArrowDown ArrowUp | " + canvasMiddle + " | " + kPanel},
        {"an outline", middle({"b", "b", R"({"Style":"Slimline","EffIsLine":true})"}), 1,
         "Save Minus DeleteAll ArrowDown ArrowUp | Text Shapes ClipWithForm ClipWithIcon FillOptions Line Rotation "
         "Pipette | " +
             std::string(kPanel)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.rows, c.selected);
        EXPECT_EQ(Enabled(), c.enabled);
        // Running the rules again changes nothing.
        view->Refresh();
        EXPECT_EQ(Enabled(), c.enabled);
    }
}

// Enabled and checked are separate results: a Slimline layer without EffIsLine may be outlined but
// is not, while a Bold layer with EffIsLine loses both the item and its check.
TEST_F(EnabledStates, TheOutlineItemIsCheckedOnlyWhereAnOutlineMayBeDrawn) {
    struct Case {
        const char* settings;
        bool visible, enabled, checked;
    };
    const std::vector<Case> cases = {
        {R"({"Style":"Slimline","EffIsLine":true})", true, true, true},
        {R"({"Style":"Slimline"})", true, true, false},
        {R"({"Style":"Pellavine","Theme":"Shapes","EffIsLine":true})", true, true, true},
        {R"({"TextContent":"Hi","EffIsLine":true})", true, true, true},
        {R"({"Style":"Bold","EffIsLine":true})", true, false, false},
        // A hidden layer leaves the check as it was.
        {R"({"Style":"Bold","EffIsLine":true})", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Set before Build runs the rules, so a false afterwards proves that a rule cleared the
        // check, and a true on the hidden layer proves that it was left alone.
        ToolItem("Line")->Checked(true);
        Build({{"a", "a", c.settings, c.visible}}, 0);
        EXPECT_EQ(ItemEnabled(*view->tbarCanvas2, "Line"), c.enabled);
        EXPECT_EQ(LineChecked(), c.checked);
    }
}

// No row is selected throughout, so what changes here comes from the history and not from a layer.
TEST_F(EnabledStates, UndoAndRedoFollowTheHistoryWithOrWithoutASelectedRow) {
    Build({{"a", "a", "{}"}, {"b", "b", "{}"}}, -1);
    EXPECT_FALSE(ItemEnabled(*view->tbarCanvas2, "Undo") || ItemEnabled(*view->tbarCanvas2, "Redo"));
    // A real change comes before the snapshot, so the saved state differs from the one Undo would
    // return to.
    Design().LayerAt(0)->Visible(false);
    view->SaveHistoryState();
    EXPECT_TRUE(ItemEnabled(*view->tbarCanvas2, "Undo"));
    EXPECT_FALSE(ItemEnabled(*view->tbarCanvas2, "Redo"));
    view->SetHistory(1);
    EXPECT_FALSE(ItemEnabled(*view->tbarCanvas2, "Undo")) << "at the oldest state";
    EXPECT_TRUE(ItemEnabled(*view->tbarCanvas2, "Redo"));
    // Not a step forward: that would leave Undo enabled again. Both go off, although Redo was
    // available just before.
    view->SetHistory(2);
    EXPECT_FALSE(ItemEnabled(*view->tbarCanvas2, "Undo") || ItemEnabled(*view->tbarCanvas2, "Redo"));
}

// Sort needs elements in the list, Plus needs a selected one: with three elements and no selection
// only Sort is enabled.
TEST_F(EnabledStates, TheElementBarFollowsTheElementList) {
    Build({}, -1);
    // Build does not touch the element list, so its count is set here.
    view->vlstOverlays->ListCount(0);
    view->SetOverlaysToolbarStates();
    EXPECT_FALSE(ItemEnabled(*view->tbarOverlays, "Sort") || ItemEnabled(*view->tbarOverlays, "Plus"));
    view->vlstOverlays->ListCount(3);
    view->SetOverlaysToolbarStates();
    EXPECT_TRUE(ItemEnabled(*view->tbarOverlays, "Sort"));
    EXPECT_FALSE(ItemEnabled(*view->tbarOverlays, "Plus"));
    view->vlstOverlays->ListIndex(1);
    view->SetOverlaysToolbarStates();
    EXPECT_TRUE(ItemEnabled(*view->tbarOverlays, "Plus"));
}

// Record n holds 256 - n, so the 257 records cover 0 to 256 with both ends, and the chosen index
// 256 is the value 0.
TEST_F(EnabledStates, TheDistanceListRunsFrom256DownTo0WithTheZeroChosen) {
    auto source = view->DropDistance->DataSource();
    ASSERT_TRUE(source);
    ASSERT_EQ(source->RecordCount(), 257);
    EXPECT_EQ(view->DropDistance->ListIndex(), 256);
    // Read before MoveFirst: the current record is still the chosen last one, and moving first
    // would lose that check.
    EXPECT_EQ(source->FieldValue(0).ToString(), "0");
    source->MoveFirst();
    EXPECT_EQ(source->FieldValue(0).ToString(), "256");
    // The second field holds the number for the text in the first.
    EXPECT_EQ(source->FieldValue(1).ToInt(), 256);
}

} // namespace
