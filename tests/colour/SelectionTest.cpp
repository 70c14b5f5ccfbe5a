// The colour popup: tabs, reporting every change, the empty button, the pipette feeding the Color
// tab, and Cancel reporting the starting colour again.
#include "tests/colour/ColourTestSupport.h"

#include "app/cfToolDialog.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorSelection1.h"
#include "colour/cwColorSlider.h"
#include "colour/cwColorThemes.h"
#include "model/cColorItem.h"
#include "platform/widgets/cwButton.h"
#include "widgets/cwTabItem.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using namespace colourtest;

namespace {

// Drives one popup on the headless form. The popup is built in SetUp but put on the form by Show,
// which each test calls itself, so a test can first give a starting colour or hide buttons. Each
// ColorChanged value is appended to reported, and the tests compare that list to prove both which
// colours were raised and how often.
class SelectionTest : public ColourFixture {
protected:
    void SetUp() override {
        ColourFixture::SetUp();
        std::vector<Row> rows;
        // For i = 0 this is Rgb(250, 0, 100), the colour the tests expect from ClickFirstSwatch.
        // With no "H" rows the "C" colours start in the grid's first row.
        for (int i = 0; i < 10; ++i) rows.push_back({'C', Rgb(250 - 20 * i, 20 * i, 100), ""});
        AddTheme(1, "Office Themes", rows);
        AddTheme(2, "Web", {});
        popup = std::make_shared<cwColorSelection1>(host);
        // Connected before the popup is shown, so a report raised by setting the colour or by
        // showing would land in the list and break the checks for an empty one.
        popup->ColorChanged.Connect([this](int32_t c) { reported.push_back(c); });
    }
    void Show() { form->Widgets().Add(popup, "ColorSelection", 0, 0, 220, 280); }
    // The first swatch of the Theme tab (chooser at 10, 30; grid at 5, 30 inside; first row y 3).
    void ClickFirstSwatch() { headless::Click(*form, 10 + 5 + 6, 30 + 30 + 3 + 6); }
    std::shared_ptr<cwColorSelection1> popup;
    std::vector<int32_t> reported;
};

TEST_F(SelectionTest, ShownItOpensOnTheThemeTabWithItsLayout) {
    Show();
    EXPECT_EQ(popup->SelectionTab(), 0);
    EXPECT_TRUE(popup->ThemeTab()->Selected);
    EXPECT_TRUE(popup->Themes()->Widget().Visible());
    EXPECT_FALSE(popup->Adjust()->Widget().Visible());
    EXPECT_FALSE(popup->Themes()->ShowButtons());
    EXPECT_FALSE(popup->Adjust()->ExpandAllowed());
    EXPECT_EQ(popup->ColorThemesID(), 1);
    EXPECT_EQ(popup->Widgets().Widget("lblTab").Width(), 140);
    // The lefts are not whole numbers, so they are compared with a tolerance; the two buttons
    // stand 70 apart.
    EXPECT_NEAR(popup->OkButton()->Widget().Left(), 43.33, 0.01);
    EXPECT_NEAR(popup->CancelButton()->Widget().Left(), 113.33, 0.01);
    EXPECT_EQ(popup->OkButton()->Widget().Top(), 240);
    EXPECT_EQ(popup->Pipette().Widget().Left(), 160);
    EXPECT_EQ(popup->EmptyButton().Widget().Left(), 190);
    Shot("colour_popup_theme.png");
}

TEST_F(SelectionTest, AColourGivenBeforeShowingRaisesNothingAndAppearsOnTheColorTab) {
    popup->Color(Rgb(26, 43, 60));
    Show();
    EXPECT_TRUE(reported.empty());
    headless::Click(popup->ColorTab()->Widget());
    EXPECT_EQ(popup->SelectionTab(), 1);
    EXPECT_FALSE(popup->Themes()->Widget().Visible());
    EXPECT_EQ(popup->Adjust()->ColorItem()->Color(), Rgb(26, 43, 60));
    // Hex digits run red, green, blue: 26 is 1A, 43 is 2B, 60 is 3C.
    EXPECT_EQ(popup->Adjust()->HexBox().Text(), "1A2B3C");
    EXPECT_TRUE(reported.empty());
    Shot("colour_popup_color.png");
    // A change on the Color tab is reported.
    popup->Adjust()->Slider("sldRed").Value(30);
    // The last entry is checked and not the whole list, because setting a slider's value can raise
    // more than one report.
    EXPECT_EQ(reported.back(), Rgb(30, 43, 60));
    EXPECT_EQ(popup->Color(), Rgb(30, 43, 60));
}

TEST_F(SelectionTest, CancelReportsTheStartingColourAgain) {
    popup->Color(Rgb(5, 6, 7));
    Show();
    ClickFirstSwatch();
    ClickFirstSwatch(); // the same swatch twice is reported twice
    headless::Click(popup->EmptyButton().Widget());
    EXPECT_EQ(reported, (std::vector<int32_t>{Rgb(250, 0, 100), Rgb(250, 0, 100), -1}));
    // An owner may give a newer colour while the popup is shown; Cancel restores that one.
    popup->Color(Rgb(8, 9, 10));
    headless::Click(popup->CancelButton()->Widget());
    EXPECT_EQ(reported.back(), Rgb(8, 9, 10));
    // Three reports from the clicks and one from Cancel: the colour given in between by the owner
    // added none.
    EXPECT_EQ(reported.size(), 4u);
    EXPECT_EQ(popup->Themes()->ColorItem()->Color(), Rgb(8, 9, 10));
}

TEST_F(SelectionTest, CancelWithoutAStartingColourReportsEmpty) {
    Show();
    ClickFirstSwatch();
    popup->Cancel();
    // No colour was given before showing, so the state to return to is the empty colour, -1.
    EXPECT_EQ(reported, (std::vector<int32_t>{Rgb(250, 0, 100), -1}));
}

TEST_F(SelectionTest, PipetteSamplesAlsoFeedTheColorTab) {
    auto spot = form->Widgets().Add(std::make_shared<Plain>(), "spot", 400, 100, 40, 40);
    spot->Widget().BackColor(Rgb(12, 34, 56));
    Show();
    // The pipette reads this picture, so it is taken after both the spot and the popup are on the
    // form. The spot at x 400 lies clear of the 220 wide popup.
    headless::Capture(*form);
    headless::MouseDown(*form, 160 + 8, 4 + 8);
    headless::MouseMove(*form, 410, 110, 1);
    headless::MouseUp(*form, 410, 110);
    // The move and the release are both over the spot, yet the popup reports the colour once.
    EXPECT_EQ(reported, std::vector<int32_t>{Rgb(12, 34, 56)});
    EXPECT_EQ(popup->SelectionTab(), 0);
    EXPECT_EQ(popup->Adjust()->ColorItem()->Color(), Rgb(12, 34, 56));
}

TEST_F(SelectionTest, ButtonsCanBeHidden) {
    popup->ShowPipette(false);
    popup->ShowEmptyButton(false);
    popup->ShowOkButton(false); // before Ok and Cancel exist
    Show();
    EXPECT_FALSE(popup->Pipette().Widget().Visible());
    EXPECT_FALSE(popup->EmptyButton().Widget().Visible());
    EXPECT_FALSE(popup->OkButton()->Widget().Visible());
    EXPECT_FALSE(popup->CancelButton()->Widget().Visible());
    // One switch governs both buttons: Cancel comes back together with Ok.
    popup->ShowOkButton(true);
    EXPECT_TRUE(popup->CancelButton()->Widget().Visible());
}

// In the tool dialog: Escape on the popup runs Cancel also without the Cancel button, and hides
// the dialog; Ok hides it without a further report.
TEST_F(SelectionTest, EscapeCancelsAndClosesTheDialog) {
    popup->Color(Rgb(1, 1, 1));
    popup->ShowOkButton(false);
    // Queued before ShowWidget, which does not return until the dialog closes. The click uses the
    // same offsets as ClickFirstSwatch, but goes to the dialog's window, where the popup now
    // lives.
    headless::OnModal([this](FormWindow& dialog) {
        popup->Widget().SetFocus();
        headless::Click(dialog, 10 + 5 + 6, 30 + 30 + 3 + 6);
        // The focus is put on the popup again after the click, so that key 27, Escape, reaches the
        // popup itself.
        popup->Widget().SetFocus();
        headless::KeyDown(dialog, 27);
    });
    ToolDialog().ShowWidget(popup, "Color", 100, 100, 220, 280);
    EXPECT_EQ(reported, (std::vector<int32_t>{Rgb(250, 0, 100), Rgb(1, 1, 1)}));

    auto second = std::make_shared<cwColorSelection1>(host);
    std::vector<int32_t> more;
    second->ColorChanged.Connect([&](int32_t c) { more.push_back(c); });
    headless::OnModal([](FormWindow& dialog) { headless::PressKey(dialog, 13); }); // Enter: Ok
    ToolDialog().ShowWidget(second, "Color", 100, 100, 220, 280);
    EXPECT_TRUE(more.empty());
    // Shows that both queued actions ran. Without this, a dialog that never opened would also
    // leave the second list empty.
    EXPECT_EQ(headless::PendingModalActions(), 0);
    ReleaseToolDialog();
}

} // namespace
