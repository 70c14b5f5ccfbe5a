// The design's history as the design view drives it: exactly one snapshot per completed change and
// none for a load or a step, undo and redo after a template load, after a new effect layer and after
// a drop, the main window's Ctrl+Z and Ctrl+Y, and the overlay layer re-keyed with its links.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DesignViewHost.h"
#include "design/cwCanvas.h"
#include "model/LayerCodes.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/VirtualKeys.h"

using namespace pv;
using namespace designtest;

namespace {

class DesignHistory : public DesignViewHost {
protected:
    // A click in the bottom strip of a row, at a distance from its right end.
    void ClickRowIcon(int row, double fromRight) {
        Select(row);
        auto layer = Design().LayerAt(row);
        view->RowHover = {layer, List().DrawWidth() - fromRight, List().RowHeight() - 10.0};
        view->HandleLayerRowClick(row);
    }
    bool Enabled(const char* key) { return ItemEnabled(*view->tbarCanvas2, key); }
    // What the list shows: its rows, its selected row and the current layer's row.
    void ExpectListShowsTheDesign(int selected) {
        EXPECT_EQ(List().ListCount(), Design().LayerCount());
        EXPECT_EQ(List().ListIndex(), selected);
        if (selected >= 0) EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(selected));
        else EXPECT_FALSE(Design().CurrentLayer());
        EXPECT_FALSE(view->SuspendHistory() || view->IsUpdating);
    }
};

TEST_F(DesignHistory, EveryCompletedChangeStoresExactlyOneSnapshotAndLoadsAndStepsNone) {
    auto icon = [](int id) {
        auto l = Layer(RectSvg(0, 0, 99, 99, "#20a020"), "icon" + std::to_string(id));
        l->ID(Variant(int32_t(id)));
        return l;
    };
    for (int id : {101, 102}) Design().BaseIcons().Add(Variant(icon(id)), std::to_string(id));
    Add("_BaseIco", Rect("base", "#3060c0", R"({"ClipExists":true})"));
    AddRows(3);
    Design().LayerAt(0)->SelectionIndex(0);
    struct Case {
        const char* what;
        std::function<void()> act;
        int stored;
    };
    const std::vector<Case> cases = {
        {"selecting a row", [&] { Select(2); }, 0},
        {"loading it again", [&] { view->vlstLayers_Click(); }, 0},
        {"stepping the base icon", [&] { ClickRowIcon(0, 50); }, 0},
        {"switching the clip", [&] { ClickRowIcon(0, 30); }, 1},
        {"hiding a layer", [&] { ClickRowIcon(1, 10); }, 1},
        {"showing it again", [&] { ClickRowIcon(1, 10); }, 1},
        {"a drop", [&] { Drag(3, 1); }, 1},
        {"a drop on its own row, in the upper part", [&] { Drag(2, 2); }, 0},
        {"a tab switch with nothing pending", [&] { view->SwitchToView(); }, 0},
        {"a tab switch with a new layer pending", [&] {
             Design().LayerAt(0)->Opacity(33); // the new layer's values, not stored yet
             view->HistoryPending(true);
             view->SwitchToView();
         }, 1},
        {"an undo", [&] { view->SetHistory(1); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = Snapshots();
        c.act();
        EXPECT_EQ(Snapshots(), before + c.stored);
        EXPECT_FALSE(view->SuspendHistory() || view->IsUpdating || view->HistoryPending());
    }
}

TEST_F(DesignHistory, TheFirstChangeCanBeUndoneToAnEmptyDesignAndRedone) {
    EXPECT_FALSE(Enabled("Undo") || Enabled("Redo"));
    EXPECT_FALSE(view->History().UndoEnabled());
    Add("a", Rect("a"));
    view->SaveHistoryState();
    EXPECT_TRUE(Enabled("Undo"));
    EXPECT_TRUE(Design().DesignChanged());
    view->SetHistory(1);
    EXPECT_EQ(Design().LayerCount(), 0);
    ExpectListShowsTheDesign(-1);
    EXPECT_FALSE(Design().DesignChanged());
    EXPECT_FALSE(view->Canvas->ShowRulerPos());
    EXPECT_FALSE(ItemEnabled(*view->tbarLayers, "Save"));
    EXPECT_TRUE(Enabled("Redo"));
    view->SetHistory(0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a"}));
    ExpectListShowsTheDesign(0);
    EXPECT_TRUE(Design().DesignChanged());
    EXPECT_FALSE(Enabled("Redo"));
}

TEST_F(DesignHistory, AfterATemplateLoadUndoGoesBackToTheLoadedDesignNotBeforeIt) {
    AddRows(1);
    view->SaveHistoryState();
    // As the load dialog leaves it: the template's layers in place, then the history cleared.
    Design().ClearLayers();
    for (const char* key : {"x", "y", "z"}) Add(key, Rect(key));
    Select(0);
    view->SetHistory(2);
    EXPECT_EQ(Snapshots(), 1);
    EXPECT_FALSE(Enabled("Undo") || Enabled("Redo"));
    EXPECT_FALSE(Design().DesignChanged());
    ClickRowIcon(1, 10);
    EXPECT_TRUE(Design().DesignChanged());
    view->SetHistory(1);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(Design().LayerAt(1)->Visible());
    ExpectListShowsTheDesign(0);
    view->SetHistory(1); // nothing older than the loaded design
    EXPECT_EQ(Keys(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_FALSE(Enabled("Undo"));
}

TEST_F(DesignHistory, AnEffectLayerStoredWhenItsCommandEndsIsUndoneAndRedoneWhole) {
    AddRows(2);
    view->SetHistory(2);
    // As an effect command leaves it: the glow right below its symbol, selected, its snapshot due.
    auto glow = Rect("Glow", "#ffffff", R"({"EffType":5,"EffSymbolKey":"a","EffBlur":3})");
    Design().AddLayer(glow, "Glow010125120000", 1);
    glow->SettingsRefresh();
    List().ListCount(Design().LayerCount());
    Select(1);
    view->HistoryPending(true);
    view->SwitchToView();
    EXPECT_FALSE(view->HistoryPending());
    EXPECT_EQ(Snapshots(), 2);
    view->SetHistory(1);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b"}));
    ExpectListShowsTheDesign(0);
    view->SetHistory(0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "Glow010125120000", "b"}));
    auto restored = Design().LayerAt(1);
    EXPECT_NE(restored, glow) << "a copy of the stored state";
    EXPECT_EQ(restored->EffSymbolKey(), "a");
    EXPECT_FALSE(restored->SvgBytesRef().empty()) << "drawn anew from its symbol";
    ExpectListShowsTheDesign(0);
}

TEST_F(DesignHistory, ADropIsUndoneAndRedone) {
    AddRows(4);
    view->SetHistory(2);
    Drag(0, 2);
    ASSERT_EQ(Keys(), (std::vector<std::string>{"b", "c", "a", "d"}));
    view->SetHistory(1);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b", "c", "d"}));
    ExpectListShowsTheDesign(0);
    view->SetHistory(0);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"b", "c", "a", "d"}));
    ExpectListShowsTheDesign(0);
}

TEST_F(DesignHistory, CtrlZAndCtrlYOfTheMainWindowBringTheListAlong) {
    AddRows(3);
    view->SetHistory(2);
    ClickRowIcon(2, 10);
    ASSERT_FALSE(Design().LayerAt(2)->Visible());
    headless::KeyDown(Form(), 'Z', vk::CtrlMask);
    headless::KeyUp(Form(), 'Z', vk::CtrlMask);
    EXPECT_TRUE(Design().LayerAt(2)->Visible());
    ExpectListShowsTheDesign(0);
    EXPECT_FALSE(Enabled("Undo"));
    EXPECT_TRUE(Enabled("Redo"));
    headless::KeyDown(Form(), 'Y', vk::CtrlMask);
    headless::KeyUp(Form(), 'Y', vk::CtrlMask);
    EXPECT_FALSE(Design().LayerAt(2)->Visible());
    ExpectListShowsTheDesign(0);
    EXPECT_TRUE(Enabled("Undo"));
}

TEST_F(DesignHistory, MakingALayerTheOverlayReKeysItAndItsLinksFollow) {
    // The overlay images of a style whose name needs quoting in SQL.
    Cnn()->ExecuteSql("Insert Into Styles (ID, Name) Values (1, ?)", {Variant(std::string("Kid's Flat"))});
    Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (1, 'Arrows')");
    for (int id : {31, 32})
        Cnn()->ExecuteSql(
            "Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID, Overlay) Values (?, ?, ?, 1, 1, -1)",
            {Variant(int32_t(id)), Variant("arrow" + std::to_string(id)), Variant(RectSvg(0, 0, 50, 50, "#000"))});
    auto overlay = Rect("arrow32", "#c03030", R"({"Style":"Kid's Flat","IsOverlay":true,"ClipIBaseKey":"frame"})");
    overlay->ID(Variant(int32_t(32)));
    Add("top", Rect("top"));
    Add("32", overlay);
    Add("Glow010125120000", Rect("Glow", "#ffffff", R"({"EffType":5,"EffSymbolKey":"32"})"));
    Add("frame", Rect("frame", "#808080", R"({"ClipIOverlayKey":"32"})"));
    Add("wall", Rect("wall", "#404040", R"({"EffType":2,"EffSymbolKey":"top","EffBGKey":"32"})"));
    view->SetHistory(2);
    Select(1);

    overlay->UseAsOverlay(true); // as the "Overlay" command does before it re-keys
    view->RekeyOverlayLayer();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"top", "_Overlay", "Glow010125120000", "frame", "wall"}));
    EXPECT_EQ(Design().Layer("Glow010125120000")->EffSymbolKey(), "_Overlay");
    EXPECT_EQ(Design().Layer("frame")->ClipIOverlayKey(), "_Overlay");
    EXPECT_EQ(Design().Layer("wall")->EffBGKey(), "_Overlay");
    EXPECT_EQ(Design().OverlayIcons().Keys(), (std::vector<std::string>{"31", "32"}));
    EXPECT_EQ(Design().OverlayIndex(), 1) << "its own image";
    EXPECT_EQ(List().ListCount(), 5);
    EXPECT_EQ(Snapshots(), 2);
    EXPECT_TRUE(Enabled("Undo"));

    // Undone, the stored layers come back under the old keys with the old links.
    view->SetHistory(1);
    EXPECT_EQ(Design().KeyAt(1), "32");
    EXPECT_EQ(Design().Layer("frame")->ClipIOverlayKey(), "32");
    // Switched back, it is keyed by its image ID again.
    view->SetHistory(0);
    Select(1);
    Design().LayerAt(1)->UseAsOverlay(false);
    view->RekeyOverlayLayer();
    EXPECT_EQ(Design().KeyAt(1), "32");
    EXPECT_EQ(Design().Layer("Glow010125120000")->EffSymbolKey(), "32");
    EXPECT_EQ(Design().Layer("wall")->EffBGKey(), "32");
}

} // namespace
