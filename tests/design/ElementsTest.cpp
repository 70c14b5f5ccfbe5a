// The design-element library: the style and theme tree from the library, the elements of a theme or
// a style's favourites, sorting, adding by double click, "Plus" and by dragging onto the layer list,
// favourites, deleting an element and giving a layer an element's image.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DesignViewHost.h"
#include "app/AppContext.h"
#include "app/modShowMsgBox.h"
#include "design/cModel.h"
#include "colour/cwColorThemes.h"
#include "design/cwCanvas.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/db/DataSource.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/widgets/cwTree.h"
#include "widgets/BoxText.h"

using namespace pv;
using namespace designtest;

namespace {

// The library: styles Flat (1), Design Elements (2), Line's (3) and the built-in Pellavine (4); themes
// Arrows (19), Shapes (20), Borders (21). Arrow and O'Neil are favourites.
struct Image {
    int id;
    const char* name;
    int style, theme, overlay;
};
const std::vector<Image> kImages = {
    {57, "Arrow", 1, 19, -1}, {58, "Circle", 1, 19, 0},  {59, "Box", 1, 20, 0},
    {60, "Frame", 2, 21, 0},  {61, "O'Neil", 3, 19, -1}, {62, "Logo", 4, 20, 0},
};

class Elements : public DesignViewHost {
  protected:
    void SetUp() override {
        DesignViewHost::SetUp();
        for (const char* key : {"AddFavorit", "RemoveFavorit", "DeleteIcon"})
            ResourcesCnn()->ExecuteSql(
                "Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, ?)",
                {Variant(std::string(key)), Variant(std::string(key)), Variant("tip " + std::string(key))});
        env.LoadTexts();
        auto& cnn = *Cnn();
        for (auto [id, name] :
             {std::pair{1, "Flat"}, {2, "Design Elements"}, {3, "Line's"}, {4, "Pellavine"}})
            cnn.ExecuteSql("Insert Into Styles (ID, Name) Values (?, ?)",
                           {Variant(id), Variant(std::string(name))});
        for (auto [id, name] : {std::pair{19, "Arrows"}, {20, "Shapes"}, {21, "Borders"}})
            cnn.ExecuteSql("Insert Into Themes (ID, Name) Values (?, ?)",
                           {Variant(id), Variant(std::string(name))});
        for (const Image& i : kImages) {
            const std::string svg = RectSvg(8 * (i.id - 56), 40, 100, 100, "#c03020");
            cnn.ExecuteSql(
                "Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID, Overlay, Zoom, OffsetX, OffsetY) "
                "Values (?, ?, ?, ?, ?, ?, 80, 5, -5)",
                {Variant(i.id), Variant(std::string(i.name)), Variant(Bytes(svg.begin(), svg.end())),
                 Variant(i.style), Variant(i.theme), Variant(i.overlay)});
        }
        ReadLibrary();
    }
    // The library read anew: the tree is rebuilt.
    void ReadLibrary() {
        env.app->rsStylesThemes.reset();
        view->Init_TreeAndVlstOverlays();
    }
    DataSource& Tree() { return *view->TreeModel->DS; }
    // The tree's visible rows as "level text=value" ("+" for an open node, "-" for a closed one).
    std::vector<std::string> TreeRows() {
        std::vector<std::string> rows;
        TreeRowInfo r;
        for (int i = 0; Tree().TreeRow(i, r); ++i) {
            std::string s = std::to_string(r.level) + " " + r.text;
            if (r.value.IsObject())
                s += r.expander == TreeExpander::Expanded ? " +" : " -";
            else
                s += "=" + r.value.ToString();
            rows.push_back(s);
        }
        return rows;
    }
    int TreeRow(const std::string& text) {
        TreeRowInfo r;
        for (int i = 0; Tree().TreeRow(i, r); ++i)
            if (r.text == text) return i;
        return -1;
    }
    // Clicks the tree row of that text (a node is opened first when asked).
    void ClickTree(const std::string& text) {
        view->treeOverlays->ListIndex(-1);
        view->treeOverlays->ListIndex(TreeRow(text));
    }
    void Open(const std::string& node) { view->treeOverlays->ToggleNode(TreeRow(node)); }
    cwVListNew& ElementList() { return *view->vlstOverlays; }
    // The names the element list shows, row by row.
    std::vector<std::string> Shown() {
        std::vector<std::string> names;
        for (int row = 0; row < ElementList().ListCount(); ++row)
            names.push_back(view->GetOverlayItem(row)->FriendlyName());
        return names;
    }
    std::string FavouriteTip() { return view->ToolItem(*view->tbarOverlays, "Favorit")->Widget().ToolTip(); }
    int OverlayFlag(int id) {
        return Cnn()
            ->Query("Select Overlay From Images Where ID = ?", {Variant(id)})
            ->ValueMatrix(0, 0)
            .ToInt();
    }
    bool ImageExists(int id) {
        return Cnn()->Query("Select ID From Images Where ID = ?", {Variant(id)})->RecordCount() == 1;
    }
    // The Flat theme Arrows listed, its element at `row` selected.
    void ShowArrows(int row = 0) {
        if (TreeRow("Arrows") < 0) Open("Flat");
        ClickTree("Arrows");
        ElementList().ListIndex(row);
    }
    // A point of the element list's row (units from the row's left and top edges), in window pixels.
    Point ElementPoint(int row, double relX, double relY) {
        double x = 0, y = 0, w = 0, h = 0;
        ElementList().Widget().AbsolutePixelRect(x, y, w, h);
        const double unitsY = ElementList().HeaderHeight() +
                              (row - ElementList().ScrollIndex()) * ElementList().RowHeight() + 1 + relY;
        return {x + relX, y + unitsY};
    }
    // Presses an element row, drags it with the button held to the point, and releases it there.
    void DragElement(int row, Point to) {
        const Point from = ElementPoint(row, 30, 20);
        MoveTo(from);
        headless::MouseDown(Form(), from.x, from.y);
        MoveTo(ElementPoint(row, 40, 26), 1);
        MoveTo(to, 1);
        headless::MouseUp(Form(), to.x, to.y);
        headless::Pump();
    }
    // Queues the answer to the next question; records its caption.
    void Answer(const char* button) {
        headless::OnModal([this, button](FormWindow& f) {
            asked = f.Caption();
            headless::Click(f, std::string("ToolWindows/") + button);
        });
    }
    std::string asked;
};

// ---------------------------------------------------------------- the tree

TEST_F(Elements, TheTreeListsTheStylesAndThemesOfTheLibrary) {
    EXPECT_EQ(TreeRows(), (std::vector<std::string>{"0 Design Elements +", "1 Borders=2|21",
                                                    "0 Styles & Themes +", "1 Flat -", "1 Line's -"}))
        << "the built-in style is left out, every level ascending";
    Open("Flat");
    EXPECT_EQ(TreeRows(),
              (std::vector<std::string>{"0 Design Elements +", "1 Borders=2|21", "0 Styles & Themes +",
                                        "1 Flat +", "2 Arrows=1|19", "2 Shapes=1|20", "1 Line's -"}));
    // Without design elements there is no node for them.
    Cnn()->ExecuteSql("Delete From Images Where Styles_ID = 2");
    ReadLibrary();
    EXPECT_EQ(TreeRows(), (std::vector<std::string>{"0 Styles & Themes +", "1 Flat -", "1 Line's -"}));
    // An empty library: the one node.
    Cnn()->ExecuteSql("Delete From Images");
    ReadLibrary();
    EXPECT_EQ(TreeRows(), (std::vector<std::string>{"0 Styles & Themes +"}));
}

TEST_F(Elements, ARebuildOpensThePathAgainAndSelectsTheLeaf) {
    Open("Flat");
    ClickTree("Shapes");
    ASSERT_EQ(Shown(), std::vector<std::string>{"Box"});
    // A new theme of the style arrives in the library.
    Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (22, 'Arrows2')");
    Cnn()->ExecuteSql("Insert Into Images (ID, Name, Styles_ID, Themes_ID) Values (70, 'Dart', 1, 22)");
    ReadLibrary();
    EXPECT_EQ(TreeRows(), (std::vector<std::string>{"0 Design Elements +", "1 Borders=2|21",
                                                    "0 Styles & Themes +", "1 Flat +", "2 Arrows=1|19",
                                                    "2 Arrows2=1|22", "2 Shapes=1|20", "1 Line's -"}));
    EXPECT_EQ(view->treeOverlays->ListIndex(), TreeRow("Shapes"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Box"});
}

TEST_F(Elements, TreeRowsPaintTheirImageAndText) {
    // Stand-ins for the two images: a red node image and a blue leaf image.
    for (auto [key, fill] : {std::pair{"NodeIcon", "#ff0000"}, {"DateIcon", "#0000ff"}}) {
        const std::string svg = RectSvg(0, 0, 256, 256, fill);
        CairoEngine::Instance().ImageList()->AddImageBytes(key, Bytes(svg.begin(), svg.end()), 16, 16);
    }
    Open("Flat");
    struct Case {
        const char* row;
        int level;
        bool node;
    };
    for (const Case& c :
         {Case{"Styles & Themes", 0, true}, Case{"Flat", 1, true}, Case{"Arrows", 2, false}}) {
        SCOPED_TRACE(c.row);
        auto row = DrawingSurface::NewImage(195, 25);
        view->treeOverlays_OwnerDrawItem(TreeRow(c.row), *row->NewContext(), 195, 25, 1);
        // The image 16 x 16 at x = level x 16 + 16, y = (25 - 16) rounded and halved towards zero: 4.
        const int x = c.level * 16 + 16;
        EXPECT_TRUE(Near(At(*row, x + 1, 5), c.node ? 255 : 0, 0, c.node ? 0 : 255, 8));
        EXPECT_TRUE(Near(At(*row, x + 14, 18), c.node ? 255 : 0, 0, c.node ? 0 : 255, 8));
        EXPECT_EQ(At(*row, x + 8, 2).a, 0) << "above the image";
        EXPECT_EQ(At(*row, x + 8, 22).a, 0) << "below the image";
        // The text starts 33 units in from the level's indent.
        int text = 0, before = 0;
        for (int py = 0; py < 25; ++py) {
            for (int px = x + 17; px < c.level * 16 + 33; ++px)
                before += At(*row, px, py).a > 0;
            for (int px = c.level * 16 + 33; px < 195; ++px)
                text += At(*row, px, py).a > 0;
        }
        EXPECT_GT(text, 10);
        EXPECT_EQ(before, 0);
    }
    // A row the source does not describe paints nothing.
    auto row = DrawingSurface::NewImage(195, 25);
    view->treeOverlays_OwnerDrawItem(99, *row->NewContext(), 195, 25, 1);
    int lit = 0;
    for (int py = 0; py < 25; ++py)
        for (int px = 0; px < 195; ++px)
            lit += At(*row, px, py).a > 0;
    EXPECT_EQ(lit, 0);
}

// ---------------------------------------------------------------- loading a row

TEST_F(Elements, ARowListsAThemesImagesOrAStylesFavourites) {
    struct Case {
        const char* row;
        std::vector<std::string> shown;
        const char* style;
        const char* theme;
        const char* tip; // the Favorit item's tool tip afterwards
        bool favourites;
    };
    const std::vector<Case> cases = {
        {"Arrows", {"Arrow", "Circle"}, "Flat", "Arrows", "tip AddFavorit", false},
        {"Flat", {"Arrow"}, "Flat", "", "tip RemoveFavorit", true},
        {"Borders", {"Frame"}, "Design Elements", "Borders", "tip AddFavorit", false},
        {"Line's", {"O'Neil"}, "Line's", "", "tip RemoveFavorit", true},
        // Neither node has favourites: the list is empty and the mode stays.
        {"Styles & Themes", {}, "", "", "tip RemoveFavorit", true},
        {"Design Elements", {}, "", "", "tip RemoveFavorit", true},
        {"Shapes", {"Box"}, "Flat", "Shapes", "tip AddFavorit", false},
        {"Design Elements", {}, "", "", "tip AddFavorit", false},
    };
    Open("Flat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ClickTree(c.row);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(FavouriteTip(), c.tip);
        EXPECT_EQ(view->ElementsAreFavourites(), c.favourites);
        if (c.shown.empty()) {
            EXPECT_EQ(ElementList().ListIndex(), -1);
            continue;
        }
        EXPECT_EQ(ElementList().ListIndex(), 0);
        auto first = view->GetOverlayItem(0);
        EXPECT_EQ(first->Style(), c.style);
        EXPECT_EQ(first->Theme(), c.theme);
        EXPECT_EQ(first->ZoomPercent(), 80);
        EXPECT_EQ(first->OffSetx(), 5);
        EXPECT_EQ(first->OffSetY(), -5);
        EXPECT_EQ(first->Pos(), 0);
        EXPECT_EQ(first->Filter(), -1);
        EXPECT_EQ(first->FillOptions(), 2);
    }
    // The keys: the name followed by the ID.
    ClickTree("Arrows");
    EXPECT_EQ(env.app->OverlayList->Keys(), (std::vector<std::string>{"Arrow57", "Circle58"}));
}

TEST_F(Elements, SortMirrorsTheRowsAndKeepsTheRowNumber) {
    ShowArrows(0);
    EXPECT_EQ(view->GetOverlayItem(0)->FriendlyName(), "Arrow");
    view->RunElementCommand("Sort");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Circle", "Arrow"}));
    EXPECT_EQ(ElementList().ListIndex(), 0) << "another element is now the selected one";
    // The order lasts through a reload and goes back on the next toggle.
    ClickTree("Arrows");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Circle", "Arrow"}));
    view->RunElementCommand("Sort");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Arrow", "Circle"}));
}

// An element whose stored values cannot be read (an earlier build's merge stored "abc" as its zoom) does not
// stop the list: every element of the theme is listed, the blank one is reported once when it is painted,
// goes into no design, and can be deleted.
TEST_F(Elements, AnElementThatCannotBeReadIsListedBlankReportedOnceAndCanBeDeleted) {
    ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, 'ValueNotNumber', "
                               "'%1 is not a finite number.', '')");
    env.LoadTexts();
    const std::string gate = RectSvg(40, 40, 100, 100, "#c03020");
    Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID, Overlay, Zoom, OffsetX, OffsetY) "
                      "Values (63, 'Gate', ?, 2, 21, 0, 80, 5, -5)",
                      {Variant(Bytes(gate.begin(), gate.end()))});
    Cnn()->ExecuteSql("Update Images Set Zoom = 'abc' Where ID = 60");
    ReadLibrary();
    ClickTree("Borders");
    ASSERT_EQ(Shown(), (std::vector<std::string>{"Frame", "Gate"}));
    // The red square of each element's drawing, 48 units wide from (2, 2): painted for Gate, blank for Frame. The
    // list tells its error once the paint is over (the loop's next tick).
    auto paint = [&](int row) {
        auto surface = DrawingSurface::NewImage(200, 52);
        view->vlstOverlays_OwnerDrawItem(row, *surface->NewContext(), 200, 52, 1);
        headless::AdvanceClock(5);
        return At(*surface, 2 + 24, 2 + 16);
    };
    const std::vector<std::string> told{"cvIconDesignView:vlstOverlays_OwnerDrawItem#5 Image 60: Zoom is not a finite number."};
    EXPECT_FALSE(Near(paint(0), 0xc0, 0x30, 0x20, 60));
    EXPECT_EQ(errors, told);
    EXPECT_FALSE(Near(paint(0), 0xc0, 0x30, 0x20, 60));
    EXPECT_TRUE(Near(paint(1), 0xc0, 0x30, 0x20, 60));
    EXPECT_EQ(errors, told) << "told once";
    // Into no design, by double click or by dragging it onto the layer list.
    ElementList().ListIndex(0);
    view->vlstOverlays_DblClick();
    EXPECT_EQ(Design().LayerCount(), 0);
    DragElement(0, RowPoint(0, 30, 30));
    EXPECT_EQ(Design().LayerCount(), 0);
    EXPECT_FALSE(view->CurDragItem);
    // Deleted as any design element.
    ElementList().ListIndex(0);
    Answer("btnYes");
    view->RunElementCommand("Delete");
    EXPECT_FALSE(ImageExists(60));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Gate"});
    EXPECT_EQ(errors, told);
    errors.clear(); // told as it should be
}

// A name of 100,000 characters (stored by an earlier build's merge) is laid out only as far as its row shows
// it: an element's name in the element list, a style's name in the tree, the element's layer in the layer list.
static std::vector<std::string> laidOut;
TEST_F(Elements, ALongNameIsLaidOutOnlyAsFarAsItsRowShowsIt) {
    std::string name;
    while (name.size() < 100000) name += "wide_name ";
    Cnn()->ExecuteSql("Update Images Set Name = ? Where ID = 58", {Variant(name)});
    Cnn()->ExecuteSql("Update Styles Set Name = ? Where ID = 1", {Variant(name)});
    ReadLibrary();
    Open(name);
    ClickTree("Arrows");
    ASSERT_EQ(Shown(), (std::vector<std::string>{"Arrow", name}));
    laidOut.clear();
    const auto observe = [] {
        DrawingContext::ObserveFittedPaint([](DrawingContext&, const FittedPaint& d) {
            if (d.kind == FittedPaint::Text) laidOut.emplace_back(d.text);
        });
    };
    observe();
    auto surface = DrawingSurface::NewImage(200, 52);
    auto cc = surface->NewContext();
    cc->FitTexts(true);
    view->vlstOverlays_OwnerDrawItem(1, *cc, 200, 52, 1);
    view->treeOverlays_OwnerDrawItem(TreeRow(name), *cc, 195, 25, 1);
    // Handed to the design, the element's layer row shows the name too.
    ElementList().ListIndex(1);
    view->vlstOverlays_DblClick();
    ASSERT_EQ(Design().LayerAt(0)->FriendlyName(), name);
    observe();
    view->vlstLayers_OwnerDrawItem(0, *cc, 200, 52, 1);
    DrawingContext::ObserveFittedPaint(nullptr);
    // The texts of the long name (the layer row's second line is another).
    std::erase_if(laidOut, [](const std::string& t) { return t.find("wide_name") == std::string::npos; });
    ASSERT_EQ(laidOut.size(), 3u);
    // Beside the 50-unit thumbnail, in the list's font; the tree's text from 49 units in, on one line.
    EXPECT_LE(laidOut[0].size(), CharactersABoxShows(140, 52, view->vlstOverlays->Widget().FontSize(), false) + 3);
    EXPECT_LE(laidOut[1].size(), CharactersABoxShows(146, 25, view->treeOverlays->Widget().FontSize(), true) + 3);
    EXPECT_LE(laidOut[2].size(), CharactersABoxShows(200, 70, view->vlstLayers->Widget().FontSize(), true) + 3);
    for (const std::string& text : laidOut) EXPECT_EQ(text.rfind("wide_name wide_name", 0), 0u) << text;
    EXPECT_TRUE(errors.empty());
}

// ---------------------------------------------------------------- adding

TEST_F(Elements, ADoubleClickOrPlusPutsTheElementOnTop) {
    AddRows(2);
    Select(1);
    ShowArrows(1);
    const int states = Snapshots();
    view->vlstOverlays_DblClick();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"58", "a", "b"}));
    EXPECT_EQ(List().ListIndex(), 0);
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(0));
    EXPECT_EQ(Design().LayerAt(0)->FriendlyName(), "Circle");
    EXPECT_NE(Design().LayerAt(0), view->GetOverlayItem(1)) << "a copy of the element";
    EXPECT_EQ(Snapshots(), states + 1);
    // "Plus" does the same; without a selected element it does nothing.
    ElementList().ListIndex(0);
    view->RunElementCommand("Plus");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"57", "58", "a", "b"}));
    ElementList().ListIndex(-1);
    view->RunElementCommand("Plus");
    EXPECT_EQ(Keys().size(), 4u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Elements, ADropGoesAboveTheRowUnderThePointerOrToTheBottom) {
    struct Case {
        const char* what;
        int dropRow; // -1: below the last row
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"on row 1", 1, {"a", "57", "b", "c"}},
        {"on row 0", 0, {"57", "a", "b", "c"}},
        {"below the last row", -1, {"a", "b", "c", "57"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List().ListIndex(-1);
        Design().ClearLayers();
        AddRows(3);
        view->SetHistory(2);
        ShowArrows(0);
        const int states = Snapshots();
        DragElement(0, c.dropRow >= 0 ? RowPoint(c.dropRow, 30, 30) : RowPoint(4, 30, 30));
        EXPECT_EQ(Keys(), c.keys);
        const int landed = c.dropRow >= 0 ? c.dropRow : 3;
        EXPECT_EQ(List().ListIndex(), landed);
        EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(landed));
        EXPECT_EQ(Snapshots(), states + 1);
        EXPECT_FALSE(view->CurDragItem);
        EXPECT_EQ(view->OverlayMouseDownIndex(), -1);
        EXPECT_FALSE(ElementList().Widget().RedrawLocked());
        EXPECT_EQ(ElementList().ListIndex(), 0) << "the pressed element stays selected";
    }
}

TEST_F(Elements, ADropOutsideTheLayerListAddsNothing) {
    AddRows(2);
    ShowArrows(1);
    const int states = Snapshots();
    // Pressed on the second element, released on the canvas.
    double x = 0, y = 0, w = 0, h = 0;
    view->Canvas->Widget().AbsolutePixelRect(x, y, w, h);
    DragElement(1, {x + w / 2, y + h / 2});
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Snapshots(), states);
    EXPECT_FALSE(view->CurDragItem);
    EXPECT_EQ(ElementList().ListIndex(), 1);
    EXPECT_FALSE(ElementList().Widget().RedrawLocked());
    EXPECT_EQ(view->OverlayMouseDownIndex(), -1);
    // A press and release on the list alone starts no drag.
    const Point p = ElementPoint(0, 30, 20);
    MoveTo(p);
    headless::MouseDown(Form(), p.x, p.y);
    headless::MouseUp(Form(), p.x, p.y);
    headless::Pump();
    EXPECT_EQ(Keys().size(), 2u);
}

// ---------------------------------------------------------------- favourites

TEST_F(Elements, MarkingInAThemeKeepsTheListAndMarksTheDesignsLayer) {
    AddRows(1);
    ShowArrows(1); // Circle, no favourite
    view->vlstOverlays_DblClick();
    ASSERT_FALSE(Design().Layer("58")->IsOverlay());
    view->RunElementCommand("Favorit");
    EXPECT_EQ(OverlayFlag(58), -1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Arrow", "Circle"}));
    EXPECT_TRUE(Design().Layer("58")->IsOverlay());
    // The style's favourites now list it; removing the mark takes it out of that list at once.
    ClickTree("Flat");
    ASSERT_EQ(Shown(), (std::vector<std::string>{"Arrow", "Circle"}));
    ElementList().ListIndex(1);
    view->RunElementCommand("Favorit");
    EXPECT_EQ(OverlayFlag(58), 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Arrow"});
    EXPECT_TRUE(Design().Layer("58")->IsOverlay()) << "the design's layer keeps its mark";
}

TEST_F(Elements, TheModeIsAStateNotTheToolTipText) {
    // Neither text is in the language: both tool tips are empty and equal.
    ResourcesCnn()->ExecuteSql("Delete From Texts Where Name In ('AddFavorit', 'RemoveFavorit')");
    env.LoadTexts();
    ShowArrows(1);
    view->RunElementCommand("Favorit");
    EXPECT_EQ(OverlayFlag(58), -1) << "a theme's list marks";
    EXPECT_EQ(Shown().size(), 2u);
    // An image row that is gone changes nothing.
    Cnn()->ExecuteSql("Delete From Images Where ID = 57");
    ElementList().ListIndex(0);
    view->RunElementCommand("Favorit");
    EXPECT_EQ(Shown().size(), 2u);
    EXPECT_TRUE(errors.empty());
}

// ---------------------------------------------------------------- deleting

TEST_F(Elements, DeletingAnElementAsksThenRemovesItsLayerAndImage) {
    Open("Flat");
    ShowArrows(0);
    view->vlstOverlays_DblClick(); // Arrow in the design
    ASSERT_TRUE(Design().HasLayer("57"));
    Answer("btnNo");
    view->RunElementCommand("Delete");
    EXPECT_EQ(asked, "DeleteIcon");
    EXPECT_TRUE(ImageExists(57));
    EXPECT_TRUE(Design().HasLayer("57"));
    const int states = Snapshots();
    Answer("btnYes");
    view->RunElementCommand("Delete");
    EXPECT_FALSE(ImageExists(57));
    EXPECT_FALSE(Design().HasLayer("57"));
    EXPECT_EQ(List().ListCount(), 0);
    EXPECT_FALSE(Design().CurrentLayer());
    EXPECT_EQ(Shown(), std::vector<std::string>{"Circle"});
    EXPECT_EQ(Snapshots(), states) << "no snapshot";
}

TEST_F(Elements, DeletingTheLastElementShownRebuildsTheTree) {
    std::vector<int32_t> refilled;
    ScopedConnection c = env.app->LibraryChanged.Connect([&](int32_t id) { refilled.push_back(id); });
    GConfig()->MsgDelOverlay(false); // silenced: no question
    bool shown = false;
    headless::OnModal([&shown](FormWindow& f) {
        shown = true;
        headless::CloseWindow(f);
    });
    ClickTree("Borders");
    ASSERT_EQ(Shown(), std::vector<std::string>{"Frame"});
    view->RunElementCommand("Delete");
    EXPECT_FALSE(shown);
    EXPECT_FALSE(ImageExists(60));
    EXPECT_EQ(TreeRows(), (std::vector<std::string>{"0 Styles & Themes +", "1 Flat -", "1 Line's -"}))
        << "the theme left without images is no longer in it";
    EXPECT_EQ(refilled, std::vector<int32_t>{0}) << "the selection view's styles, the first chosen";
    ShowMsgBox("", "takes the queued answer");
}

// ---------------------------------------------------------------- a layer whose element is gone

// The library's row of a layer's element deleted while the layer stays (a second copy of it, or one
// brought back by undo and redo): the layer keeps its drawing, takes a theme colour as before, and the
// canvas shows it in that colour.
TEST_F(Elements, ALayerWhoseElementWasDeletedKeepsItsDrawingAndTakesAColour) {
    // The opaque pixels the canvas composed, and the colour of the one in the middle of them.
    auto drawn = [&](int& opaque) {
        DrawingSurface& s = *view->Canvas->TmpSrf;
        int x0 = s.Width(), y0 = s.Height(), x1 = -1, y1 = -1;
        opaque = 0;
        PixelView2D<uint32_t> v;
        if (!s.BindPixels2D(v)) return Rgba{};
        for (int y = 0; y < s.Height(); y += 2)
            for (int x = 0; x < s.Width(); x += 2)
                if ((v(x, y) >> 24) == 255) {
                    ++opaque;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        s.ReleasePixels2D(v);
        return opaque ? At(s, (x0 + x1) / 2, (y0 + y1) / 2) : Rgba{};
    };
    auto colourTheLayerAt = [&](int row, int32_t rgb) {
        Select(row);
        const auto layer = Design().CurrentLayer();
        if (!layer) {
            ADD_FAILURE() << "no current layer";
            return Rgba{};
        }
        cColorItem colour;
        colour.Color(rgb);
        view->ColorThemes->ColorItem(colour); // a swatch of the colour themes clicked
        EXPECT_FALSE(layer->SvgBytesRef().empty()) << "the layer lost its drawing";
        // Painted once the canvas's brief lock after the row's load runs out.
        EXPECT_NO_THROW(headless::AdvanceClock(1000));
        int opaque = 0;
        const Rgba middle = drawn(opaque);
        EXPECT_GT(opaque, 100) << "the canvas shows nothing";
        return middle;
    };
    // The elements drawn as the library keeps imported drawings, with colours a filter can rewrite.
    Bytes drawing;
    {
        auto svg = CairoEngine::Instance().NewSurface(256, 256, 1);
        {
            auto cc = svg->NewContext();
            cc->Rectangle(8, 40, 100, 100);
            cc->SetSourceColour(0x2030C0);
            cc->Fill();
        }
        drawing = svg->ContentBytes();
    }
    Cnn()->ExecuteSql("Update Images Set SVG = ? Where ID In (57, 58)", {Variant(drawing)});
    Open("Flat");
    ShowArrows(0);
    view->vlstOverlays_DblClick();
    view->vlstOverlays_DblClick();
    ASSERT_EQ(Keys(), (std::vector<std::string>{"57", "57"}));
    Answer("btnYes");
    view->RunElementCommand("Delete");
    ASSERT_FALSE(ImageExists(57));
    ASSERT_EQ(Keys(), (std::vector<std::string>{"57"})) << "the second copy stays";
    // Green: the red element recoloured; and again, from its own drawing, not from the green one.
    Rgba c = colourTheLayerAt(0, 0x10A010);
    EXPECT_GT(c.g, c.r + 40);
    c = colourTheLayerAt(0, 0xA01010);
    EXPECT_GT(c.b, c.g + 40);
    {
        // Coloured from the element's own drawing: as a copy of it coloured once.
        const auto layer = Design().CurrentLayer();
        auto copy = designtest::Layer(std::string(drawing.begin(), drawing.end()));
        copy->Filter(layer->Filter());
        copy->ColorItem(*layer->ColorItem());
        EXPECT_EQ(layer->SvgBytes(), copy->SvgBytes());
    }
    EXPECT_TRUE(errors.empty()) << errors.front();

    // Added once and deleted with its layer; undo and redo bring the layer back.
    ShowArrows(0);
    ASSERT_EQ(view->GetOverlayItem(0)->FriendlyName(), "Circle");
    view->vlstOverlays_DblClick();
    Answer("btnYes");
    view->RunElementCommand("Delete");
    ASSERT_FALSE(ImageExists(58));
    ASSERT_EQ(Keys(), (std::vector<std::string>{"57"}));
    view->SetHistory(1);
    view->SetHistory(0);
    ASSERT_EQ(Keys(), (std::vector<std::string>{"58", "57"}));
    c = colourTheLayerAt(0, 0x10A010);
    EXPECT_GT(c.g, c.r + 40);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// ---------------------------------------------------------------- replacing a layer's image

TEST_F(Elements, ReplaceGivesTheLayerTheImageAndKeepsItsLinks) {
    // An icon on top with a glow, clipping the base icon below through its outline.
    auto top = Rect("top", "#3060c0", R"({"ClipIBaseKey":"_BaseIco"})");
    top->ID(Variant(int32_t(9)));
    Add("9", top);
    auto glow = Rect("glow", "#ffffff", R"({"EffType":5,"EffSymbolKey":"9"})");
    Add("Glow030124140509", glow);
    auto base = Rect("base", "#20a020", R"({"ClipIOverlayKey":"9"})");
    Add("_BaseIco", base);
    ShowArrows(1); // Circle
    Select(0);
    const int states = Snapshots();
    view->RunElementCommand("Replace");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"58", "Glow030124140509", "_BaseIco"}));
    auto replaced = Design().LayerAt(0);
    EXPECT_EQ(replaced->FriendlyName(), "Circle");
    EXPECT_EQ(replaced->ID().ToString(), "58");
    EXPECT_EQ(replaced->Style(), "Flat");
    EXPECT_EQ(replaced->Theme(), "Arrows");
    EXPECT_EQ(replaced->SvgBytes(), view->GetOverlayItem(1)->SvgBytes());
    EXPECT_FALSE(replaced->UseAsOverlay());
    EXPECT_EQ(replaced->ClipIBaseKey(), "_BaseIco") << "its own settings stay";
    EXPECT_EQ(Design().CurrentLayer(), replaced);
    EXPECT_EQ(List().ListIndex(), 0);
    EXPECT_EQ(glow->EffSymbolKey(), "58") << "the effect follows the new key";
    EXPECT_EQ(base->ClipIOverlayKey(), "58") << "the clipped layer follows the new key";
    EXPECT_EQ(Snapshots(), states + 1);
}

TEST_F(Elements, ReplacingTheBaseIconEmptiesTheIconSelection) {
    auto base = Rect("base");
    Add("_BaseIco", base);
    Design().SelectedIcons().Add(Variant(base->Clone()), "base5");
    Design().BaseIcons().Add(Variant(base->Clone()), "5");
    ShowArrows(0);
    Select(0);
    view->RunElementCommand("Replace");
    EXPECT_EQ(Keys(), std::vector<std::string>{"57"});
    EXPECT_EQ(Design().SelectedIcons().Count(), 0);
    EXPECT_EQ(Design().BaseIcons().Count(), 0);
    EXPECT_TRUE(Design().LayerAt(0)->IsOverlay()) << "Arrow is a favourite";
}

TEST_F(Elements, ReplaceLeavesTextShapeAndEffectLayersAlone) {
    for (const char* key : {"Text030124140509", "Shapes030124140509", "Glow030124140509"}) {
        SCOPED_TRACE(key);
        List().ListIndex(-1);
        Design().ClearLayers();
        Add(key, Rect("kept"));
        ShowArrows(0);
        Select(0);
        const int states = Snapshots();
        view->RunElementCommand("Replace");
        EXPECT_EQ(Keys(), std::vector<std::string>{key});
        EXPECT_EQ(Design().LayerAt(0)->FriendlyName(), "kept");
        EXPECT_EQ(Snapshots(), states);
    }
    // Without a selected layer, nothing.
    Design().ClearLayers();
    Add("7", Rect("seven"));
    List().ListIndex(-1);
    view->RunElementCommand("Replace");
    EXPECT_EQ(Keys(), std::vector<std::string>{"7"});
}

} // namespace
