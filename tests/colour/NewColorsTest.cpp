// The colour-theme editor: its layout, the tabs with the overwrite switch, the name box and the
// refused built-in names, saving a theme with its colours in one step, overwriting after the
// question, and closing.
#include "tests/colour/ColourTestSupport.h"

#include "colour/cwColorRectangle.h"
#include "colour/cwCustomPalette.h"
#include "colour/cwNewColors.h"
#include "colour/cwPalette.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTabItem.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

using namespace pv;
using namespace colourtest;

namespace {

// Fixture for the editor tests. The theme tables start empty, so a test that needs stored themes
// adds them itself, before NewEditor where the editor has to list them.
class NewColorsTest : public ColourFixture {
protected:
    // Puts the editor at the window's origin. The counter is connected only after the editor has
    // been added, so it counts just what the test itself sets off.
    void NewEditor() {
        editor = form->Widgets().Add(std::make_shared<cwNewColors>(host, design), "ToolWindows", 0, 0, 345, 470);
        editor->ThemesChanged.Connect([this] { ++themesChanged; });
    }
    // Goes through a real click and key presses rather than setting the text. The click gives the
    // box the focus, which the typed keys need, and selecting everything makes them replace the
    // old name instead of adding to it.
    void TypeName(const std::string& name) {
        headless::Click(editor->NameBox()->Widget());
        editor->NameBox()->SelectAll();
        headless::TypeText(*form, name);
    }
    // The colours of a theme in the order they were written.
    std::vector<int32_t> Colours(const std::string& name, const std::string& type = "C") {
        // Ordering by the row's ID gives back the order of insertion, which is what lets a test
        // compare the result with marker or slot order. An unknown name gives an empty list.
        auto rs = host->cnn->Query("Select Color From ColorPalette Join ColorThemes On ColorThemes.ID = ColorThemes_ID "
                                   "Where ColorThemes.Name = ? And ColorType = ? Order By ColorPalette.ID",
                                   {Variant(name), Variant(type)});
        std::vector<int32_t> r;
        for (int i = 0; i < rs->RecordCount(); ++i) r.push_back(rs->ValueMatrix(i, 0).ToInt());
        return r;
    }
    std::shared_ptr<cwNewColors> editor;
    // Not reset within a test, so an expected value is the total of all changes up to that point.
    int themesChanged = 0;
};

TEST_F(NewColorsTest, OpensOnTheGeneratedPalette) {
    NewEditor();
    WidgetCore& lblTab = editor->Widgets().Widget("lblTab");
    EXPECT_EQ(lblTab.Width(), 345);
    EXPECT_EQ(lblTab.Height(), 30);
    WidgetCore& tabPalette = editor->PaletteTab()->Widget();
    WidgetCore& tabCustom = editor->CustomTab()->Widget();
    EXPECT_EQ(tabPalette.Parent(), &lblTab);
    // The second tab starts where the width of the first ends, so a wider first caption pushes it
    // to the right.
    EXPECT_EQ(tabCustom.Left(), tabPalette.Width());
    // SetCaption returns the width the tab needs for its caption. Setting the same caption again
    // therefore checks that the tab was sized to its text.
    EXPECT_EQ(tabPalette.Width(), editor->PaletteTab()->SetCaption("ColorTheme"));
    EXPECT_EQ(editor->CurrentTab(), editor->PaletteTab());
    EXPECT_TRUE(editor->PaletteTab()->Selected);
    EXPECT_FALSE(editor->CustomTab()->Selected);
    WidgetCore& palette = editor->Palette()->Widget();
    WidgetCore& custom = editor->CustomPalette()->Widget();
    // Both pages end at the editor's right edge (345 units).
    EXPECT_EQ((std::vector<double>{palette.Left(), palette.Top(), palette.Width(), palette.Height()}),
              (std::vector<double>{0, 30, 345, 340}));
    EXPECT_EQ((std::vector<double>{custom.Left(), custom.Top(), custom.Width(), custom.Height()}),
              (std::vector<double>{10, 30, 335, 370}));
    EXPECT_TRUE(palette.Visible());
    EXPECT_FALSE(custom.Visible());
    WidgetCore& name = editor->NameBox()->Widget();
    EXPECT_EQ((std::vector<double>{name.Left(), name.Top(), name.Width(), name.Height()}),
              (std::vector<double>{70, 390, 260, 24}));
    EXPECT_EQ(editor->Widgets().Widget("lblName").Left(), 10);
    WidgetCore& save = editor->SaveButton()->Widget();
    // The two buttons are centred as a pair: 80 + 20 + 80 = 180 units, and (345 - 180) / 2 = 82.5.
    // The second one starts at 82.5 + 80 + 20 = 182.5.
    EXPECT_EQ((std::vector<double>{save.Left(), save.Top(), save.Width(), save.Height()}),
              (std::vector<double>{82.5, 430, 80, 30}));
    EXPECT_EQ(editor->CloseButton()->Widget().Left(), 182.5);
    // The cancel button is the one that answers Escape, which the closing test at the end relies
    // on.
    EXPECT_TRUE(editor->CloseButton()->Cancel());
    EXPECT_FALSE(save.Enabled());
    EXPECT_EQ(editor->NameBox()->Text(), "");
    Shot("colour_new_colors.png");
}

TEST_F(NewColorsTest, SaveNeedsANameOfMoreThanBlanks) {
    NewEditor();
    TypeName("S");
    EXPECT_TRUE(editor->SaveButton()->Widget().Enabled());
    // Text set from code must update the save button just as typing does; three blanks count as no
    // name.
    editor->NameBox()->Text("   ");
    EXPECT_FALSE(editor->SaveButton()->Widget().Enabled());
    editor->NameBox()->Text(" Sea ");
    EXPECT_TRUE(editor->SaveButton()->Widget().Enabled());
    // A click into the box selects the whole name.
    editor->NameBox()->SelStart(2);
    headless::Click(editor->NameBox()->Widget());
    EXPECT_EQ(editor->NameBox()->SelLength(), 5);
}

// No theme is stored here, so the refusal rests on the name alone. Case and surrounding blanks
// make no difference to it.
TEST_F(NewColorsTest, TheNameBoxKeepsTheFocusWhileItHoldsABuiltInName) {
    NewEditor();
    for (const char* name : {"web", "Office Themes", " Web", "OFFICE THEMES "}) {
        host->questions.clear();
        editor->NameBox()->Text(name);
        // The box must hold the focus before it can lose it. Moving on to the close button
        // triggers the check, which reports once and takes the focus back.
        editor->NameBox()->Widget().SetFocus();
        editor->CloseButton()->Widget().SetFocus();
        EXPECT_TRUE(editor->NameBox()->Widget().HasFocus()) << name;
        EXPECT_EQ(host->questions, std::vector<std::string>{"NameExists2||0|"}) << name;
    }
    host->questions.clear();
    // The whole name is compared, so one that merely begins with a built-in name lets the focus
    // go.
    editor->NameBox()->Text("Webs");
    editor->CloseButton()->Widget().SetFocus();
    EXPECT_TRUE(editor->CloseButton()->Widget().HasFocus());
    EXPECT_TRUE(host->questions.empty());
}

TEST_F(NewColorsTest, SavingTheGeneratedPaletteWritesTheThemeAndItsColoursInMarkerOrder) {
    NewEditor();
    // Choosing seven instead of the initial five shows that the save follows the current count.
    // The colours are copied before saving, so the comparison does not depend on what the save
    // does to the page.
    editor->Palette()->UpdnCount().DataSource()->Find("7");
    const std::vector<int32_t> generated = Items(*editor->Palette()->ColorSelection());
    ASSERT_EQ(generated.size(), 7u);
    TypeName("Sunset");
    headless::Click(editor->SaveButton()->Widget());
    EXPECT_EQ(Count("Select * From ColorThemes Where Name = 'Sunset'"), 1);
    EXPECT_EQ(Colours("Sunset"), generated);
    // Generated colours carry no names, so the column stays null in every row written.
    EXPECT_EQ(Count("Select * From ColorPalette Where Name Is Not Null"), 0);
    EXPECT_EQ(themesChanged, 1);
    // The dialog stays open with an empty name; the custom palette lists the new theme.
    EXPECT_EQ(editor->NameBox()->Text(), "");
    EXPECT_FALSE(editor->SaveButton()->Widget().Enabled());
    // The table was empty before, so the single entry is the theme just saved.
    EXPECT_EQ(editor->CustomPalette()->DropDown().ListCount(), 1);
    EXPECT_TRUE(host->questions.empty());
}

TEST_F(NewColorsTest, AnExistingNameInAnotherCaseIsOverwrittenOnlyAfterYes) {
    // One row of each of three types, so that the overwrite can be seen to remove the "H" and "S"
    // rows as well as the "C" row.
    AddTheme(5, "Mine", {{'H', Rgb(1, 1, 1), "h"}, {'C', Rgb(2, 2, 2), ""}, {'S', Rgb(3, 3, 3), ""}});
    NewEditor();
    TypeName("MINE");
    // With answer 7 the save stops after the question: the three rows stay, no change is reported
    // and the box gets the focus back for another name.
    host->answer = 7;
    headless::Click(editor->SaveButton()->Widget());
    EXPECT_EQ(host->questions, std::vector<std::string>{"NameExists||4|"});
    EXPECT_EQ(Count("Select * From ColorPalette Where ColorThemes_ID = 5"), 3);
    EXPECT_EQ(Count("Select * From ColorThemes Where Name = 'Mine'"), 1);
    EXPECT_TRUE(editor->NameBox()->Widget().HasFocus());
    EXPECT_EQ(themesChanged, 0);

    // With answer 6 the overwrite goes ahead. The box still holds "MINE", so Save can be called
    // again directly.
    host->answer = 6;
    editor->Save();
    // The same theme, named as typed, holding only the new "C" colours.
    EXPECT_EQ(Count("Select * From ColorThemes"), 1);
    // The row keeps ID 5 and takes the new spelling, so the theme is updated in place rather than
    // deleted and added again.
    EXPECT_EQ(Count("Select * From ColorThemes Where ID = 5 And Name = 'MINE'"), 1);
    EXPECT_EQ(Colours("MINE"), Items(*editor->Palette()->ColorSelection()));
    EXPECT_EQ(Count("Select * From ColorPalette Where ColorThemes_ID = 5 And ColorType <> 'C'"), 0);
    EXPECT_EQ(themesChanged, 1);
}

TEST_F(NewColorsTest, BuiltInThemesAreNeverOverwritten) {
    AddTheme(1, "Office Themes", {{'H', Rgb(1, 1, 1), ""}, {'C', Rgb(2, 2, 2), ""}});
    AddTheme(2, "Web", {{'C', Rgb(3, 3, 3), ""}});
    NewEditor();
    for (const char* name : {" Web", "web ", "  office themes"}) {
        host->questions.clear();
        editor->NameBox()->Text(name);
        // Calling Save directly skips the loss of focus, so this shows that Save checks the name
        // itself and does not lean on the name box.
        editor->Save();
        EXPECT_EQ(host->questions, std::vector<std::string>{"NameExists2||0|"}) << name;
        EXPECT_TRUE(editor->NameBox()->Widget().HasFocus());
    }
    // The theme the system relies on, under any name.
    host->cnn->ExecuteSql("Update ColorThemes Set Name = 'Standard' Where ID = 1");
    host->questions.clear();
    editor->NameBox()->Text("standard");
    editor->Save();
    EXPECT_EQ(host->questions, std::vector<std::string>{"NameExists2||0|"});
    EXPECT_EQ(Count("Select * From ColorPalette Where ColorThemes_ID = 1"), 2);
    EXPECT_EQ(Count("Select * From ColorPalette Where ColorThemes_ID = 2"), 1);
    EXPECT_EQ(Count("Select * From ColorThemes"), 2);
    EXPECT_EQ(themesChanged, 0);
}

TEST_F(NewColorsTest, ASaveThatFailsPartWayWritesNothing) {
    AddTheme(5, "Mine", {{'C', Rgb(2, 2, 2), ""}, {'C', Rgb(4, 4, 4), ""}});
    // Lets a theme have two colours and refuses the third. The generated palette has five, so the
    // save fails after the theme and two colours are written. In SQLite, Abort undoes only the
    // failing statement and leaves the transaction open, so the save has to roll back the rest
    // itself.
    host->cnn->ExecuteSql("Create Trigger ThreeAtMost Before Insert On ColorPalette When (Select Count(*) From "
                          "ColorPalette Where ColorThemes_ID = New.ColorThemes_ID) >= 2 Begin Select Raise(Abort, "
                          "'full'); End");
    NewEditor();
    editor->NameBox()->Text("Fresh");
    editor->Save();
    EXPECT_EQ(host->questions, std::vector<std::string>{"SaveError||0|"});
    EXPECT_EQ(Count("Select * From ColorThemes Where Name = 'Fresh'"), 0);
    // Looks for colour rows left behind without their theme, which the check on the theme's name
    // would miss.
    EXPECT_EQ(Count("Select * From ColorPalette Where ColorThemes_ID <> 5"), 0);
    // An overwrite that fails keeps the old theme whole.
    host->questions.clear();
    editor->NameBox()->Text("mine");
    editor->Save();
    // The question comes first and the failure after it, so the overwrite had been accepted and
    // begun when the trigger stopped it.
    EXPECT_EQ(host->questions, (std::vector<std::string>{"NameExists||4|", "SaveError||0|"}));
    EXPECT_EQ(Colours("Mine"), (std::vector<int32_t>{Rgb(2, 2, 2), Rgb(4, 4, 4)}));
    // A transaction left open would swallow later writes on the same connection. The name also
    // stays in the box, so the user can try again.
    EXPECT_FALSE(host->cnn->InTransaction());
    EXPECT_EQ(themesChanged, 0);
    EXPECT_EQ(editor->NameBox()->Text(), "mine");
}

TEST_F(NewColorsTest, TheCustomTabTakesTheGeneratedColoursWhileTheSwitchIsOn) {
    NewEditor();
    // Typed only to show that changing tabs clears the name.
    TypeName("Sea");
    headless::Click(editor->CustomTab()->Widget());
    EXPECT_EQ(editor->CurrentTab(), editor->CustomTab());
    EXPECT_EQ(editor->NameBox()->Text(), "");
    EXPECT_TRUE(editor->CustomPalette()->Widget().Visible());
    EXPECT_FALSE(editor->Palette()->Widget().Visible());
    const auto five = Items(*editor->Palette()->ColorSelection());
    EXPECT_EQ(Items(*editor->CustomPalette()->ColorSelection()), five);
    Shot("colour_new_colors_custom.png");

    // Off: the custom palette keeps its colours when the tab is chosen again.
    headless::Click(editor->PaletteTab()->Widget());
    EXPECT_TRUE(editor->Palette()->Widget().Visible());
    headless::Click(editor->Palette()->OverwriteButton().Widget());
    EXPECT_FALSE(editor->Palette()->OverwriteColors());
    // Makes the generated palette differ from the copy taken earlier. If the tab still copied with
    // the switch off, the custom page would now hold three colours, not five.
    editor->Palette()->UpdnCount().DataSource()->Find("3");
    headless::Click(editor->CustomTab()->Widget());
    EXPECT_EQ(Items(*editor->CustomPalette()->ColorSelection()), five);
    // Save writes the page on show: the custom palette's filled slots.
    editor->NameBox()->Text("Kept");
    editor->Save();
    EXPECT_EQ(Colours("Kept"), five);
}

TEST_F(NewColorsTest, TheCustomPaletteNamesTheThemeItLoadedAndSavesOnlyFilledSlots) {
    AddTheme(5, "Mine", {{'C', Rgb(2, 2, 2), ""}});
    NewEditor();
    headless::Click(editor->Palette()->OverwriteButton().Widget()); // off: the custom palette stays empty
    headless::Click(editor->CustomTab()->Widget());
    // With no slot filled, Save neither asks nor writes, even though the name is valid; the count
    // of 1 is the theme added above.
    editor->NameBox()->Text("Nothing");
    editor->Save();
    EXPECT_TRUE(host->questions.empty());
    EXPECT_EQ(Count("Select * From ColorThemes"), 1);

    // Choosing a theme fills the slots and puts its name in the box, so saving straight away meets
    // the existing name and asks.
    editor->CustomPalette()->DropDown().ListIndex(0);
    EXPECT_EQ(editor->NameBox()->Text(), "Mine");
    editor->Save();
    EXPECT_EQ(host->questions, std::vector<std::string>{"NameExists||4|"});
    // A theme deleted on the page: the list behind the dialog reloads and the name goes.
    editor->CustomPalette()->DropDown().ListIndex(0);
    editor->CustomPalette()->DeleteTheme();
    EXPECT_EQ(Count("Select * From ColorThemes"), 0);
    // One change from the accepted overwrite and one from the deletion.
    EXPECT_EQ(themesChanged, 2);
    EXPECT_EQ(editor->NameBox()->Text(), "");
}

TEST_F(NewColorsTest, CloseAndEscapeHideTheDialog) {
    NewEditor();
    headless::Click(editor->CloseButton()->Widget());
    EXPECT_FALSE(form->Visible());
    // Closing only hides the form, so the same editor can be shown again for the Escape check.
    form->Show();
    // Escape is pressed from inside the name box, so the key has to reach the cancel button even
    // while a text box has the focus.
    editor->NameBox()->Widget().SetFocus();
    headless::PressKey(*form, 27);
    EXPECT_FALSE(form->Visible());
}

} // namespace
