// The two save dialogs of presets: the Save button follows the name box, the "NameExists" question
// comes only for another existing preset of the kind (any letter case, blanks around it ignored),
// names and descriptions are stored trimmed, a failed write shows the save error and keeps the
// dialog open, and the colour preset stores the colour settings of the current layer.
#include "FilterTestSupport.h"

#include "app/cfToolDialog.h"
#include "data/DataContext.h"
#include "filters/FilterWidgets.h"
#include "filters/cwSaveColorSettings.h"
#include "filters/cwSavePresetDialog.h"
#include "filters/cwSaveSettings.h"
#include "model/cSVGItem.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwStatusBar.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using namespace filtertest;

namespace {

// A name of blanks only keeps Save disabled, and neither Return nor a click stores it; the dialog
// stays open. A character besides the blanks makes it a name.
void ExpectBlankNameRefused(FormWindow& f, cwSavePresetDialog& d) {
    // The button state is read straight after Text(), so setting the name from code must update
    // Save at once, just as typing does.
    for (const char* blanks : {" ", "   "}) {
        d.NameBox().Text(blanks);
        EXPECT_FALSE(d.SaveButton().Widget().Enabled()) << "'" << blanks << "'";
        // The click puts the focus in the name box, so Return comes from where a user would press
        // it. The click on Save after it tries the second way to store, while the button is
        // disabled.
        headless::Click(f, "ToolWindows/txtName");
        headless::PressKey(f, vk::Return);
        headless::Click(f, "ToolWindows/btnSave");
        EXPECT_TRUE(f.Visible());
    }
    // The blanks around x do not count against it. Nothing is saved here: Escape closes the
    // dialog, which lets the callers check afterwards that no row was added.
    d.NameBox().Text(" x ");
    EXPECT_TRUE(d.SaveButton().Widget().Enabled());
    headless::PressKey(f, vk::Escape);
}

class SavePresetTest : public FilterTest {
  protected:
    // The base class goes first because host and its connection are used right after it. Beta is
    // inserted before Alpha, so a list that shows Alpha first cannot simply follow the order of
    // insertion. Gamma is of kind 2 and must stay out of the lists and name checks of kind 1.
    void SetUp() override {
        FilterTest::SetUp();
        host->cnn->ExecuteSql(
            "Insert Into Templates (ID, TemplateTypes_ID, Name, Description, Settings) Values "
            "(4, 1, 'Beta', 'second', 'b'), (3, 1, 'Alpha', 'first', 'a'), (9, 2, 'Gamma', '', 'g')");
    }
    // Opens the dialog for kind 1 and returns it for checks after closing. The steps are handed to
    // InDialog before ShowWidget because they drive the dialog while it is shown. They must also
    // end it, by a successful save or with Escape.
    std::shared_ptr<cwSaveSettings> OpenSettings(const std::string& name,
                                                 std::function<void(FormWindow&, cwSaveSettings&)> steps) {
        auto d = std::make_shared<cwSaveSettings>(host);
        d->Init();
        d->Caption("Presets");
        d->Settings("{\"new\":1}");
        d->TemplateTypesID(1);
        d->TemplateName(name);
        d->TemplateDescription("");
        d->Thumb(Bytes{1, 2, 3});
        // Records the texts exactly as the signal carries them, blanks included, as
        // id|name|description, for example "3|Alpha|  kept  ".
        d->Saved.Connect([this](int32_t id, const std::string& n, const std::string& t) {
            saved.push_back(std::to_string(id) + "|" + n + "|" + t);
        });
        InDialog([&](FormWindow& f) { steps(f, *d); });
        ToolDialog().ShowWidget(d, "Save", 100, 100, 320, 200);
        return d;
    }
    // Reads the row from the database anew, so a test sees what was stored and not what the dialog
    // holds. The result is Name|Description|Settings, so row 9 gives "Gamma||g"; an ID without a
    // row gives "none".
    std::string Row(int id) {
        auto rs = host->cnn->Query("Select * From Templates Where ID = " + std::to_string(id));
        if (rs->RecordCount() == 0) return "none";
        return rs->Fields("Name").Value().ToString() + "|" + rs->Fields("Description").Value().ToString() +
               "|" + rs->Fields("Settings").Value().ToString();
    }
    std::vector<std::string> saved;
};

TEST_F(SavePresetTest, SaveFollowsTheNameBoxAndChoosingAPresetFillsBothBoxes) {
    OpenSettings("", [&](FormWindow& f, cwSaveSettings& d) {
        EXPECT_FALSE(d.SaveButton().Widget().Enabled());
        ClickIn(f, "txtName");
        headless::TypeText(f, "a");
        EXPECT_TRUE(d.SaveButton().Widget().Enabled());
        ASSERT_EQ(d.DropSettings().ListCount(), 2);     // only the kind, by name
        // The typed "a" selects nothing, although Alpha begins with that letter in another case.
        EXPECT_EQ(d.DropSettings().ListIndex(), -1);
        // Sorted by name, Alpha has index 0 and Beta index 1. Choosing by index from code must
        // fill the boxes just as a choice by the user does.
        d.DropSettings().ListIndex(1);
        EXPECT_EQ(d.NameBox().Text(), "Beta");
        EXPECT_EQ(d.DescriptionBox().Text(), "second");
        headless::PressKey(f, vk::Escape); // Close: nothing saved
    });
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(Row(4), "Beta|second|b");
}

TEST_F(SavePresetTest, ANameOfBlanksOnlyIsRefused) {
    OpenSettings("", [&](FormWindow& f, cwSaveSettings& d) { ExpectBlankNameRefused(f, d); });
    EXPECT_TRUE(saved.empty());
    // These are the three rows from SetUp; a stored blank name would make it four.
    EXPECT_EQ(Count("Select * From Templates"), 3);
}

TEST_F(SavePresetTest, TheNameHandedInIsReplacedWithoutAQuestion) {
    // "Alpha" is the name of row 3. Saving under the name the dialog was opened with counts as
    // updating that preset, hence no question.
    auto d = OpenSettings("Alpha", [&](FormWindow& f, cwSaveSettings&) {
        ClickIn(f, "txtDescription");
        headless::TypeText(f, "  kept  ");
        ClickIn(f, "btnSave");
    });
    EXPECT_TRUE(host->questions.empty());
    EXPECT_EQ(Row(3), "Alpha|kept|{\"new\":1}");
    // Only the row gets the trimmed description. The signal and TemplateDescription() pass on the
    // text as typed, so trimming the box itself would break both expectations.
    EXPECT_EQ(saved, std::vector<std::string>{"3|Alpha|  kept  "});
    EXPECT_EQ(d->TemplateDescription(), "  kept  ");
    EXPECT_EQ(Count("Select * From Templates"), 3);
}

TEST_F(SavePresetTest, AnotherExistingNameNeedsAYes) {
    // One answer is used for each question, in this order: the first click on Save meets No, the
    // second meets Yes.
    host->answers = {msgbox::No, msgbox::Yes};
    auto d = OpenSettings("Alpha", [&](FormWindow& f, cwSaveSettings& d) {
        // Without its blanks and regardless of case this is Beta, row 4, and not the "Alpha" the
        // dialog was opened with, so the question has to come.
        d.NameBox().Text(" beta ");
        ClickIn(f, "btnSave");
        EXPECT_EQ(Row(4), "Beta|second|b"); // No: nothing written, the name box has the focus
        EXPECT_TRUE(d.NameBox().Widget().HasFocus());
        ClickIn(f, "btnSave");
    });
    // Two clicks, two identical questions. The 4 in the text is not the ID of the row found: the
    // colour preset test expects the same text for row 5.
    EXPECT_EQ(host->questions, (std::vector<std::string>(2, "NameExists||4|")));
    EXPECT_EQ(Row(4), "beta||{\"new\":1}"); // the row keeps its ID and takes the trimmed name
    EXPECT_EQ(saved, std::vector<std::string>{"4| beta |"});
    EXPECT_EQ(d->TemplateName(), " beta ");
}

TEST_F(SavePresetTest, NamesOfOtherKindsAreFree) {
    OpenSettings("", [&](FormWindow& f, cwSaveSettings& d) {
        // The name exists only in kind 2. Saving therefore adds a row of kind 1 and leaves row 9
        // as it was.
        d.NameBox().Text("Gamma");
        ClickIn(f, "btnSave");
    });
    EXPECT_TRUE(host->questions.empty());
    EXPECT_EQ(Count("Select * From Templates Where TemplateTypes_ID = 1 And Name = 'Gamma'"), 1);
    EXPECT_EQ(Row(9), "Gamma||g");
}

TEST_F(SavePresetTest, AFailedWriteShowsTheSaveErrorAndKeepsTheDialog) {
    OpenSettings("Alpha", [&](FormWindow& f, cwSaveSettings& d) {
        // The table is dropped only once the dialog is open, so that filling the list still works
        // and it is the saving that fails.
        host->cnn->ExecuteSql("Drop Table Templates");
        ClickIn(f, "btnSave");
        EXPECT_TRUE(f.Visible());
        EXPECT_EQ(d.StatusBar().Caption(), "SaveError");
        // After the failure the dialog is still open, so the steps have to close it themselves.
        headless::PressKey(f, vk::Escape);
    });
    EXPECT_TRUE(saved.empty());
}

class SaveColorSettingsTest : public FilterTest {
  protected:
    // The dialog takes its colour settings from Design(), so a test must select its layer before
    // calling this. Saved carries only the ID here, unlike the signal of cwSaveSettings.
    std::shared_ptr<cwSaveColorSettings> Open(std::function<void(FormWindow&, cwSaveColorSettings&)> steps) {
        auto d = std::make_shared<cwSaveColorSettings>(Design(), host);
        d->Init();
        d->Description("");
        d->Name("");
        d->Layers(1);
        d->Saved.Connect([this](int32_t id) { saved.push_back(id); });
        InDialog([&](FormWindow& f) { steps(f, *d); });
        ToolDialog().ShowWidget(d, "Save", 100, 100, 320, 200);
        return d;
    }
    std::vector<int32_t> saved;
};

TEST_F(SaveColorSettingsTest, TheColourSettingsOfTheCurrentLayerAreStored) {
    AddImage(1, LibrarySvg({Rgb(200, 40, 40)}));
    auto layer = ImageLayer(1);
    layer->Filter(-5);
    cColorItem shift;
    shift.H(20);
    shift.s(-10);
    shift.l(5);
    layer->ColorItem(shift); // HSL keeps the shift and drops R, G and B
    // The layer's opacity (60) and the global one (40) differ on purpose: with the global one
    // switched on, the row must hold 40.
    layer->Opacity(60);
    Select(layer, "1");
    Design().UseGlobalOpacity(true);
    Design().GlobalOpacity(40);
    auto d = Open([&](FormWindow& f, cwSaveColorSettings&) {
        ClickIn(f, "txtName");
        headless::TypeText(f, "  Warm  ");
        ClickIn(f, "txtDescription");
        headless::TypeText(f, " shift ");
        ClickIn(f, "btnSave");
    });
    auto rs = host->cnn->Query("Select * From ColorFilter");
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(saved, std::vector<int32_t>{rs->Fields("ID").Value().ToInt()});
    // Here the dialog's own Name() is trimmed too, whereas cwSaveSettings keeps the typed blanks
    // in TemplateName().
    EXPECT_EQ(d->Name(), "Warm");
    EXPECT_EQ(rs->Fields("Name").Value().ToString(), "Warm");
    EXPECT_EQ(rs->Fields("Description").Value().ToString(), "shift");
    EXPECT_EQ(rs->Fields("ColorFilter").Value().ToInt(), -5);
    EXPECT_TRUE(rs->Fields("R").Value().IsNull());
    EXPECT_EQ(rs->Fields("H").Value().ToDouble(), 20);
    EXPECT_EQ(rs->Fields("S").Value().ToDouble(), -10);
    EXPECT_EQ(rs->Fields("L").Value().ToDouble(), 5);
    EXPECT_EQ(rs->Fields("Layers").Value().ToInt(), 1);
    // True is stored as -1, not as 1.
    EXPECT_EQ(rs->Fields("UseGlobalOpacity").Value().ToInt(), -1);
    EXPECT_EQ(rs->Fields("Opacity").Value().ToInt(), 40);
}

TEST_F(SaveColorSettingsTest, ANameOfBlanksOnlyIsRefused) {
    AddImage(1, LibrarySvg({Rgb(200, 40, 40)}));
    Select(ImageLayer(1), "1");
    Open([&](FormWindow& f, cwSaveColorSettings& d) { ExpectBlankNameRefused(f, d); });
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(Count("Select * From ColorFilter"), 0);
}

TEST_F(SaveColorSettingsTest, AnExistingPresetInAnotherCaseIsOverwrittenAfterYes) {
    AddImage(1, LibrarySvg({Rgb(200, 40, 40)}));
    Select(ImageLayer(1), "1");
    host->cnn->ExecuteSql("Insert Into ColorFilter (ID, Name, ColorFilter) Values (5, 'COOL', 0)");
    Open([&](FormWindow& f, cwSaveColorSettings& d) {
        ASSERT_EQ(d.DropSettings().ListCount(), 1);
        // "cool " matches 'COOL' once the blank and the case are ignored. No answer is queued in
        // this test, so it relies on what the host replies when answers is empty.
        d.NameBox().Text("cool ");
        ClickIn(f, "btnSave");
    });
    EXPECT_EQ(host->questions, std::vector<std::string>{"NameExists||4|"});
    // The ID stays 5: the existing row is updated, not replaced by a new one. Its ColorFilter goes
    // from 0 to the -1 of the unchanged layer.
    EXPECT_EQ(saved, std::vector<int32_t>{5});
    auto rs = host->cnn->Query("Select * From ColorFilter");
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Fields("Name").Value().ToString(), "cool");
    EXPECT_EQ(rs->Fields("ColorFilter").Value().ToInt(), -1);
    EXPECT_TRUE(rs->Fields("R").Value().IsNull());
    EXPECT_EQ(rs->Fields("Opacity").Value().ToInt(), 100);
}

} // namespace
