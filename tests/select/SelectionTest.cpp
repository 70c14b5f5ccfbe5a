// The selection list: icons come in by double click, drag and add-all and go out by double click, the
// Delete key and the toolbar; leaving the tab hands them to the design.
#include "SelectTestEnv.h"

#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwStatusBar.h"
#include "select/cvIconSelectViewSelection.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwToolBar.h"

using namespace pv;
using selecttest::SelectViewTest;

namespace {

void ClickItem(cwToolBarItem& item) {
    headless::Click(item.Widget());
    headless::AdvanceClock(50); // a toolbar click arrives 15 ms after the release
}

} // namespace

TEST_F(SelectViewTest, IconsComeInByDoubleClickDragAndAddAll) {
    Open(); // Bold, People: Heart (1), Rock'n Roll (3)
    ClickTab(1);
    KeyedCollection& chosen = Design().SelectedIcons();
    cwVListNew& grid = *view->vlstIcons;

    // A double click adds the icon once, under its name and ID, with its style and theme.
    DoubleClickRow(grid, 0);
    EXPECT_EQ(chosen.Keys(), std::vector<std::string>{"Heart1"});
    auto entry = std::dynamic_pointer_cast<cSVGItem>(chosen.Item("Heart1").ToObject());
    EXPECT_NE(entry, GridIcon("Heart1")) << "a clone";
    EXPECT_EQ(entry->SvgBytes(), GridIcon("Heart1")->SvgBytes()) << "with the drawing";
    EXPECT_EQ(entry->Style(), "Bold");
    EXPECT_EQ(entry->Theme(), "People");
    EXPECT_TRUE(env.app->ReplaceTemplateIcons);
    EXPECT_EQ(view->vlstSelectedIcons->ListCount(), 1);
    EXPECT_EQ(view->Statusbar->Caption(), "2 Icons  Selection: 1 Icons");
    env.app->ReplaceTemplateIcons = false;
    DoubleClickRow(grid, 0);
    EXPECT_EQ(chosen.Count(), 1);
    EXPECT_FALSE(env.app->ReplaceTemplateIcons) << "an icon listed already sets nothing";

    // A drag of the marked cells from the grid: the pointer shows where it may drop; the drop adds them.
    ClickRow(grid, 1);
    double x0, y0, x1, y1;
    RowCentre(grid, 1, x0, y0);
    RowCentre(*view->vlstSelectedIcons, 0, x1, y1);
    auto& root = *Form().Root();
    headless::MouseMove(Form(), x0, y0);
    headless::MouseDown(Form(), x0, y0);
    headless::MouseMove(Form(), x0 + 10, y0 + 10, 1);
    headless::MouseMove(Form(), x0 + 20, y0 + 20, 1);
    EXPECT_EQ(root.MouseIconImageKey(), "Forbidden") << "over the grid";
    headless::MouseMove(Form(), x1, y1 + 60, 1);
    EXPECT_EQ(root.MouseIconImageKey(), "Picture") << "over the selection list";
    headless::MouseUp(Form(), x1, y1 + 60);
    EXPECT_EQ(root.MouseIconImageKey(), "");
    EXPECT_EQ(chosen.Keys(), (std::vector<std::string>{"Heart1", "Rock'n Roll3"}));
    EXPECT_TRUE(grid.GetSelections().empty());
    EXPECT_EQ(grid.ListIndex(), -1);
    // A drop that is not the grid's changes nothing.
    DragData other;
    other.SetData(Variant(std::string("something else")), UnicodeTextFormat);
    int effect = 0;
    view->vlstSelectedIconsW_DragOverDst(other, 1, effect);
    EXPECT_EQ(effect, CopyEffect);
    view->vlstSelectedIconsW_DragDropDst(other, 1, effect);
    EXPECT_EQ(chosen.Count(), 2);

    // Add-all adds every icon not yet listed and leaves no cell marked; on an empty grid it does nothing.
    view->DropThemes->ListIndex(0); // Arrows: axb (7), Heart Break (2)
    headless::Click(view->btnSelectAll->Widget());
    EXPECT_EQ(chosen.Count(), 4);
    EXPECT_TRUE(grid.GetSelections().empty());
    view->txtSearch->Text("nothing like this");
    view->btnSearch_Click();
    ASSERT_EQ(grid.ListCount(), 0);
    view->btnSelectAll_Click();
    EXPECT_EQ(chosen.Count(), 4);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SelectViewTest, IconsGoOutByToolbarDeleteKeyAndDoubleClick) {
    Open();
    ClickTab(1);
    view->txtSearch->Text("");
    view->btnSearch_Click();
    view->btnSelectAll_Click(); // the ten images with a name or synonyms
    KeyedCollection& chosen = Design().SelectedIcons();
    cwVListNew& list = *view->vlstSelectedIcons;
    ASSERT_EQ(list.ListCount(), 10);
    auto keys = Keys(chosen);

    // "Minus" with rows 1 and 3 marked removes exactly those two; afterwards no row is marked.
    ClickRow(list, 1);
    ClickRow(list, 3, vk::CtrlMask);
    ASSERT_EQ(list.GetSelections(), (std::vector<int32_t>{1, 3}));
    ClickItem(*view->RemoveIconsItem);
    keys.erase(keys.begin() + 3), keys.erase(keys.begin() + 1);
    EXPECT_EQ(Keys(chosen), keys);
    EXPECT_TRUE(list.GetSelections().empty());
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.ListCount(), 8);
    EXPECT_TRUE(env.app->ReplaceTemplateIcons);
    // The Delete key does the same for the marked rows.
    ClickRow(list, 0);
    headless::PressKey(Form(), vk::Delete);
    keys.erase(keys.begin());
    EXPECT_EQ(Keys(chosen), keys);
    // A double click removes its row; on the empty area below the rows it changes nothing.
    DoubleClickRow(list, 2);
    keys.erase(keys.begin() + 2);
    EXPECT_EQ(Keys(chosen), keys);
    EXPECT_EQ(list.ListIndex(), -1);
    view->vlstSelectedIcons_DblClick();
    EXPECT_EQ(Keys(chosen), keys);
    EXPECT_EQ(view->Statusbar->Caption(), "10 Icons  Selection: 6 Icons");
    // "RemoveAllIcons" empties the list, also an empty one, and the flag follows.
    auto removeAll = std::dynamic_pointer_cast<cwToolBarItem>(view->tbarSelectedIcons->Widgets().Item("RemoveAllIcons"));
    for (int i = 0; i < 2; ++i) {
        env.app->ReplaceTemplateIcons = true;
        ClickItem(*removeAll);
        EXPECT_EQ(chosen.Count(), 0);
        EXPECT_EQ(list.ListCount(), 0);
        EXPECT_FALSE(env.app->ReplaceTemplateIcons);
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SelectViewTest, LeavingTheTabHandsTheSelectionToTheDesign) {
    Open();
    ClickTab(1); // Bold, People: Heart (1), Rock'n Roll (3)
    // The design's base layer as the user left it: recoloured, hidden, multiplied, moved and zoomed.
    auto base = GridIcon("Heart1")->Clone();
    base->Filter(FilterMode::SingleColour);
    cColorItem red;
    red.Color(255);
    base->ColorItem(red);
    base->Visible(false);
    base->FillOptions(14);
    base->OffSetx(12);
    base->ZoomPercent(80);
    Design().AddLayer(base->Clone(), "text");
    Design().AddLayer(base, "_BaseIco");
    view->btnSelectAll_Click();

    ClickTab(2); // any tab hands the selection over
    ASSERT_EQ(Design().LayerKeys(), (std::vector<std::string>{"text", "_BaseIco"}));
    EXPECT_EQ(Design().BaseIcons().Keys(), (std::vector<std::string>{"1", "3"}));
    auto now = Design().Layer("_BaseIco");
    EXPECT_EQ(now->ID().ToInt(), 1);
    EXPECT_FALSE(now->Visible());
    EXPECT_EQ(now->FillOptions(), 14);
    EXPECT_EQ(now->OffSetx(), 12);
    EXPECT_EQ(now->ZoomPercent(), 80);
    EXPECT_EQ(now->Filter(), FilterMode::SingleColour);
    EXPECT_EQ(now->ColorItem()->Color(), 255);
    EXPECT_EQ(now->Style(), "Bold");
    EXPECT_TRUE(Design().NavRightEnabled(*now));

    // Leaving with an empty selection removes the base layer and the effect layer bound to it.
    auto glow = base->Clone();
    glow->EffType(5), glow->EffSymbolKey("_BaseIco");
    Design().AddLayer(glow, "Glow010101010101", 0);
    ClickTab(1);
    view->tbarSelectedIcons_Click(
        std::dynamic_pointer_cast<cwToolBarItem>(view->tbarSelectedIcons->Widgets().Item("RemoveAllIcons")));
    ClickTab(3);
    EXPECT_EQ(Design().LayerKeys(), std::vector<std::string>{"text"});
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SelectViewTest, ASelectionFilledElsewhereReachesTheList) {
    Open();
    view = nullptr;
    env.app->Views().View(SelectView); // made, not yet shown
    ASSERT_TRUE(view);
    // As a template load refills the selection.
    auto icon = std::make_shared<cSVGItem>();
    const std::string svg = selecttest::Square("#ff0000");
    icon->Init(Variant(5), Bytes(svg.begin(), svg.end()), "Loaded", nullptr, true, -1, 2, "", false);
    ASSERT_TRUE(AddIconTo(Design().SelectedIcons(), *icon));
    EXPECT_FALSE(AddIconTo(Design().SelectedIcons(), *icon));
    Design().NotifySelectedIconsChanged();
    EXPECT_EQ(view->vlstSelectedIcons->ListCount(), 1);
    EXPECT_EQ(view->Statusbar->Caption(), "0 Icons  Selection: 1 Icons");
    ClickTab(1);
    EXPECT_EQ(view->vlstSelectedIcons->ListCount(), 1);
}
