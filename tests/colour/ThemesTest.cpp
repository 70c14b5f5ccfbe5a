// The theme chooser and its swatch grid: theme order and swatch geometry on the painted window,
// picking, tool tips, scrolling, the list's reload rule, deleting in one step, the editor's dialog.
#include "tests/colour/ColourTestSupport.h"

#include "colour/cwColorThemes.h"
#include "colour/cwThemesPalette.h"
#include "model/cColorItem.h"
#include "platform/core/VbText.h"
#include "platform/widgets/cwScrollBar.h"
#include "widgets/cwDropDownList.h"

using namespace pv;
using namespace colourtest;

namespace {

// The same six colours, stored in an order that is not the sorted one.
const std::vector<int32_t> kMixed = {Rgb(10, 200, 30), Rgb(250, 10, 10), Rgb(20, 200, 90),
                                     Rgb(5, 5, 250),   Rgb(30, 200, 30), Rgb(0, 100, 0)};
// Green, then red, then blue, each descending.
const std::vector<int32_t> kSorted = {Rgb(30, 200, 30), Rgb(20, 200, 90), Rgb(10, 200, 30),
                                      Rgb(0, 100, 0),   Rgb(250, 10, 10), Rgb(5, 5, 250)};

std::vector<Row> Rows(char type, const std::vector<int32_t>& colours) {
    std::vector<Row> r;
    for (int32_t c : colours) r.push_back({type, c, ""});
    return r;
}

class ThemesTest : public ColourFixture {
protected:
    // Theme 1 with 7 "H" colours, the mixed "C" colours and 3 "S" colours; "Web" without "H" rows;
    // a user theme with the same "C" colours.
    void AddThemes() {
        std::vector<Row> one;
        for (int i = 0; i < 7; ++i) one.push_back({'H', Rgb(200, 20 * i, 0), i == 0 ? "First" : ""});
        for (auto& r : Rows('C', kMixed)) one.push_back(r);
        for (int i = 0; i < 3; ++i) one.push_back({'S', Rgb(0, 0, 60 * (i + 1)), ""});
        AddTheme(1, "Office Themes", one);
        std::vector<int32_t> twelve;
        for (int i = 0; i < 12; ++i) twelve.push_back(Rgb(10 * i, 250 - 10 * i, 100));
        AddTheme(2, "Web", Rows('C', twelve));
        AddTheme(3, "Mine", Rows('C', kMixed));
    }
    std::shared_ptr<cwColorThemes> NewChooser() {
        auto c = form->Widgets().Add(std::make_shared<cwColorThemes>(host), "ColorThemes", 0, 0, 220, 160);
        return c;
    }
    // The grid's origin in window pixels (container at 5, 30 in the chooser at 0, 0).
    static constexpr int gx = 5, gy = 30;
};

TEST_F(ThemesTest, ThemeOneComesFirstWithItsGroupsLaidOutOnTheGrid) {
    AddThemes();
    auto chooser = std::make_shared<cwColorThemes>(host);
    EXPECT_EQ(chooser->ColorThemesID(), 1);
    form->Widgets().Add(chooser, "ColorThemes", 0, 0, 220, 160);
    EXPECT_EQ(chooser->DropDown().Text(), "Office Themes");
    EXPECT_EQ(chooser->Palette().Columns(), 7);
    // The drop-down lists by name.
    EXPECT_EQ(chooser->DropDown().ListCount(), 3);
    Shot("colour_themes.png");

    // "H": one row of seven at y = 3; "C": 9 px below it, 7 per row; "S" 9 px below the last "C" row.
    auto centre = [&](int col, int top) { return Pixel(gx + col * 16 + 6, gy + top + 6); };
    for (int i = 0; i < 7; ++i) EXPECT_EQ(centre(i, 3), Screen(Rgb(200, 20 * i, 0))) << "H " << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(centre(i, 25), Screen(kMixed[size_t(i)])) << "C " << i; // stored order
    for (int i = 0; i < 3; ++i) EXPECT_EQ(centre(i, 25 + 16 + 6), Screen(Rgb(0, 0, 60 * (i + 1)))) << "S " << i;
    // 13-pixel squares at a 16-pixel pitch: the gaps show the background.
    EXPECT_EQ(Pixel(gx + 12, gy + 3 + 6), Screen(Rgb(200, 0, 0)));
    EXPECT_NE(Pixel(gx + 14, gy + 3 + 6), Screen(Rgb(200, 0, 0)));
    EXPECT_NE(Pixel(gx + 6, gy + 17), Screen(Rgb(200, 0, 0)));
    EXPECT_NE(Pixel(gx + 6, gy + 2), Screen(Rgb(200, 0, 0)));

    // Another theme with the same colours sorts them; a theme without "H" rows has 10 per row and
    // its first "C" row at y = 3.
    chooser->ColorThemesID(3);
    EXPECT_EQ(chooser->Palette().GroupColors('C'), kSorted);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(centre(i, 3), Screen(kSorted[size_t(i)])) << "sorted " << i;
    chooser->ColorThemesID(2);
    EXPECT_EQ(chooser->Palette().Columns(), 10);
    EXPECT_EQ(centre(9, 3), Screen(Rgb(90, 160, 100)));
    EXPECT_EQ(centre(0, 19), Screen(Rgb(100, 150, 100))); // the eleventh starts the second row
}

TEST_F(ThemesTest, PickingReportsTheSwatchAndGapsHitNothing) {
    AddThemes();
    auto chooser = NewChooser();
    int picked = 0;
    chooser->ValueChanged.Connect([&] { ++picked; });
    headless::Click(*form, gx + 14, gy + 3 + 6); // between two swatches
    headless::Click(*form, gx + 6, gy + 16 + 1); // between two rows
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(chooser->ColorItem()->Color(), -1);
    headless::Click(*form, gx + 16 + 6, gy + 25 + 6);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(chooser->ColorItem()->Color(), kMixed[1]);
    EXPECT_EQ(*chooser->ColorItem()->r(), 250); // the colour item carries its parts
    EXPECT_TRUE(chooser->ColorItem()->H().has_value());
    headless::Click(*form, gx + 16 + 6, gy + 25 + 6); // the same swatch again is reported again
    EXPECT_EQ(picked, 2);
}

TEST_F(ThemesTest, NamedSwatchesShowTheirNameAsToolTip) {
    AddThemes();
    auto chooser = NewChooser();
    WidgetCore& grid = chooser->Palette().Widget();
    headless::MouseMove(*form, gx + 6, gy + 3 + 6);
    EXPECT_EQ(grid.ToolTip(), "First");
    EXPECT_EQ(grid.ToolTipDelay(), 500);
    EXPECT_EQ(grid.ToolTipDuration(), 2000);
    headless::MouseMove(*form, gx + 16 + 6, gy + 3 + 6); // no name
    EXPECT_EQ(grid.ToolTip(), "");
    headless::MouseMove(*form, gx + 6, gy + 3 + 6);
    headless::MouseMove(*form, gx + 14, gy + 3 + 6); // a gap
    EXPECT_EQ(grid.ToolTip(), "");
}

TEST_F(ThemesTest, TheWheelScrollsTheGridSixteenUnitsALine) {
    AddThemes();
    auto chooser = NewChooser();
    cwVScrollBar& bar = chooser->VScroll();
    EXPECT_EQ(bar.Max(), 300);
    EXPECT_EQ(bar.LargeChange(), 170);
    EXPECT_EQ(bar.SmallChange(), 16);
    headless::Wheel(*form, gx + 6, gy + 10, -1); // one notch towards the user: three lines
    EXPECT_EQ(bar.Value(), 48);
    EXPECT_EQ(chooser->Palette().Widget().Top(), -48);
    headless::Wheel(*form, 175 + 7, 60, -1); // over the scroll bar
    EXPECT_EQ(bar.Value(), 96);
    bar.Value(16);
    EXPECT_EQ(chooser->Palette().Widget().Top(), -16);
    chooser->ColorThemesID(2); // a theme switch starts at the top
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(chooser->Palette().Widget().Top(), 0);
}

TEST_F(ThemesTest, AReloadChoosesTheFirstOfTwoThemesAndOtherwiseTheLast) {
    AddTheme(5, "Beta", {});
    AddTheme(6, "Alpha", {});
    auto chooser = NewChooser();
    std::vector<std::string> shown;
    chooser->ThemeChanged.Connect([&](int32_t, const std::string& name) { shown.push_back(name); });
    chooser->Init();
    EXPECT_EQ(chooser->DropDown().Text(), "Alpha");
    AddTheme(7, "Gamma", {});
    chooser->Init();
    EXPECT_EQ(chooser->DropDown().Text(), "Gamma");
    EXPECT_EQ(shown.back(), "Gamma");
    // An unknown ID keeps the theme and reports it again.
    shown.clear();
    chooser->ColorThemesID(99);
    EXPECT_EQ(chooser->ColorThemesID(), 7);
    EXPECT_EQ(shown, std::vector<std::string>{"Gamma"});
}

TEST_F(ThemesTest, BuiltInThemesCannotBeDeleted) {
    AddThemes();
    AddTheme(4, "web", Rows('C', {1, 2}));
    AddTheme(5, "Office themes", Rows('C', {1, 2}));
    auto chooser = NewChooser();
    struct Case {
        int id;
        bool deletable;
    };
    for (Case c : {Case{1, false}, Case{2, false}, Case{3, true}, Case{4, true}, Case{5, true}}) {
        chooser->ColorThemesID(c.id);
        EXPECT_EQ(chooser->DeleteButton().Widget().Enabled(), c.deletable) << c.id;
    }
    // ID 1 stays even under another name.
    host->cnn->ExecuteSql("Update ColorThemes Set Name = 'Renamed' Where ID = 1");
    chooser->Init();
    chooser->ColorThemesID(1);
    EXPECT_FALSE(chooser->DeleteButton().Widget().Enabled());
    chooser->DeleteTheme();
    EXPECT_TRUE(host->questions.empty());
    EXPECT_EQ(Count("Select * From ColorThemes Where ID = 1"), 1);
}

TEST_F(ThemesTest, DeletingAsksAndRemovesTheThemeWithItsColours) {
    AddThemes();
    auto chooser = NewChooser();
    chooser->ColorThemesID(3);
    host->answer = 7;
    headless::Click(chooser->DeleteButton().Widget());
    ASSERT_EQ(host->questions.size(), 1u);
    // Title and message from the text key; the question can be silenced by its settings flag.
    EXPECT_EQ(host->questions[0], "DeleteColorThemes||4|MsgDelColorThemes");
    EXPECT_EQ(Count("Select * From ColorPalette Where ColorThemes_ID = 3"), 6);

    host->answer = 6;
    std::vector<int32_t> shown;
    chooser->ThemeChanged.Connect([&](int32_t id, const std::string&) { shown.push_back(id); });
    headless::Click(chooser->DeleteButton().Widget());
    EXPECT_EQ(Count("Select * From ColorPalette Where ColorThemes_ID = 3"), 0);
    EXPECT_EQ(Count("Select * From ColorThemes Where ID = 3"), 0);
    // Two themes remain: the reload shows the first by name.
    EXPECT_EQ(chooser->DropDown().ListCount(), 2);
    EXPECT_EQ(chooser->DropDown().Text(), "Office Themes");
    EXPECT_EQ(shown.back(), 1);
}

TEST_F(ThemesTest, AFailedDeleteLeavesTheThemeWithAllItsColours) {
    AddThemes();
    host->cnn->ExecuteSql(
        "Create Trigger KeepThemes Before Delete On ColorThemes Begin Select Raise(Abort, 'kept'); End");
    auto chooser = NewChooser();
    chooser->ColorThemesID(3);
    chooser->DeleteTheme();
    EXPECT_EQ(host->questions.size(), 1u);
    EXPECT_EQ(Count("Select * From ColorThemes Where ID = 3"), 1);
    EXPECT_EQ(Count("Select * From ColorPalette Where ColorThemes_ID = 3"), 6);
    EXPECT_EQ(chooser->ColorThemesID(), 3);
    EXPECT_FALSE(host->cnn->InTransaction());
}

TEST_F(ThemesTest, TheNewThemeButtonOpensTheEditorCentredOnTheMainWindow) {
    AddThemes();
    auto chooser = NewChooser();
    std::weak_ptr<WidgetOwner> seen;
    host->editorFactory = [&](std::function<void()> changed) {
        auto editor = std::make_shared<Plain>();
        host->onDialog = [this, changed](const std::shared_ptr<WidgetOwner>&) {
            AddTheme(8, "Zeta", Rows('C', {Rgb(1, 2, 3)}));
            changed(); // a save while the dialog is open reloads the list behind it
        };
        seen = editor;
        return editor;
    };
    host->zoom = 1.25;
    headless::Click(chooser->ColorsButton().Widget());
    ASSERT_EQ(host->dialogs.size(), 1u);
    // Centred at the zoom: the window is 431 x 625 pixels (345 x (470 + 30 caption) units times 1.25),
    // so 100 + 1000 / 2 - 215.5 and 50 + 700 / 2 - 312.5.
    EXPECT_EQ(host->dialogs[0], "CreateColorTheme|3845|875|345|470");
    EXPECT_EQ(chooser->DropDown().ListCount(), 4);
    EXPECT_EQ(chooser->DropDown().Text(), "Zeta");
    EXPECT_TRUE(seen.expired()); // released when the dialog has closed
}

TEST_F(ThemesTest, HiddenButtonsWidenTheDropDown) {
    AddThemes();
    auto chooser = NewChooser();
    EXPECT_EQ(chooser->DropDown().Widget().Width(), 135);
    chooser->ShowButtons(false);
    EXPECT_FALSE(chooser->DeleteButton().Widget().Visible());
    EXPECT_FALSE(chooser->ColorsButton().Widget().Visible());
    EXPECT_EQ(chooser->DropDown().Widget().Width(), 190);
    EXPECT_EQ(chooser->DropDown().Widget().Height(), 20);
}

} // namespace
