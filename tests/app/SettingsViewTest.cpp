// The settings view in the started program (headless): its widgets, the scale list by work area and a
// new factor laid out at once, every language change stored, the history size, the switches, the reset
// of the questions, the canvas colour dialog, and the backup through the start-up script.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "AppTestEnv.h"
#include "app/cvIconSettingsView.h"
#include "app/modBackup.h"
#include "app/modMain.h"
#include "app/modTemplateHost.h"
#include "colour/cwCanvasColor.h"
#include "data/TemplateDialogHost.h"
#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwMsgBox.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

// The program started with the shipped start-up script, the settings view registered and shown.
struct SettingsFolder {
    apptest::StartFolder folder{apptest::ShippedScript()};
    cvIconSettingsView* view = nullptr;
    explicit SettingsFolder(std::function<void(SqliteConnection& main)> prepare = {}) {
        SqliteConnection res;
        EXPECT_TRUE(res.OpenDB(folder.env.dir + "/Database/Resources.db"));
        for (auto [key, text, tip] : {std::array<const char*, 3>{"Version", "Version", ""},
                                      {"BackupMessage", "Database backed up as", ""},
                                      {"Backup", "Backup", "Back up the database"},
                                      {"CanvasColor", "Canvas color", "Background of the canvas"}})
            res.ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, ?)",
                           {Variant(key), Variant(text), Variant(tip)});
        // The restart note in both languages.
        for (auto [language, note] : {std::pair<int, const char*>{1, "Bitte starten Sie das Programm neu"},
                                      {2, "Please start Application again"}})
            res.ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (?, 'RestartApplication', ?, '')",
                           {Variant(language), Variant(note)});
        res.CloseDB();
        if (prepare) {
            SqliteConnection main;
            EXPECT_TRUE(main.OpenDB(folder.MainDatabase()));
            prepare(main);
            main.CloseDB();
        }
        fs::create_directories(folder.env.dir + "/Backup");
        G().Views().Register(SettingsView, [](cDesign& d, AppContext& a) {
            return std::make_shared<cvIconSettingsView>(d, a);
        });
        EXPECT_TRUE(StartUp());
        // The settings tab, clicked.
        auto tabs = G().fMain->View->CurrentView()->Panels("pnlTabBar");
        headless::Click(tabs->Widgets().Widget("Tab4"));
        view = dynamic_cast<cvIconSettingsView*>(&View(SettingsView));
    }
    ~SettingsFolder() { SecondScriptHost().reset(); }
    FormWindow& Main() { return *G().fMain->Form; }
    // The settings as stored in the database now.
    std::string StoredSettings() {
        return Cnn()->Query("Select Settings From Config")->ValueMatrix(0, 0).ToString();
    }
};

// Answers the next message box with Ok and records its caption and text.
struct Message {
    std::string caption, text;
    void Expect() {
        headless::OnModal([this](FormWindow& form) {
            caption = form.Caption();
            if (auto body = std::dynamic_pointer_cast<cwMsgBox>(form.Widgets().Item("ToolWindows")))
                text = std::dynamic_pointer_cast<cwLabel>(body->Widgets().Item("lblCaption"))->Caption();
            headless::Click(form, "ToolWindows/btnOk");
        });
    }
};

TEST(SettingsView, ShowsEachSettingInItsPlace) {
    SettingsFolder f;
    ASSERT_TRUE(f.view);
    auto& v = *f.view;
    EXPECT_EQ(G().fMain->View->CurrentView()->Name(), "IconSettingsView");
    EXPECT_FALSE(G().ExportViewActive);
    ASSERT_TRUE(v.btnCopyDB);
    EXPECT_EQ(v.lblVersion->Caption(), "Version 1.1.19");
    EXPECT_FALSE(v.btnHomepage->Widget().Visible());
    EXPECT_EQ(v.lblHeader->Widget().FontSize(), 14);
    EXPECT_EQ(v.DropScalefactor->Text(), "125"); // the default on a display 1080 pixels high
    EXPECT_EQ(v.DropLanguage->Text(), "English");
    EXPECT_EQ(v.txtUndoRedo->Text(), "50");
    EXPECT_EQ(v.txtUndoRedo->Filter(), 1);
    EXPECT_EQ(v.btnCanvas->ImageKey(), "Chess_Board");
    EXPECT_EQ(v.btnIconBG->Value(), 0);
    EXPECT_EQ(v.btnAppBG->Value(), 1);
    auto& copy = v.btnCopyDB->Widget();
    EXPECT_EQ(copy.Left(), 30);
    EXPECT_EQ(copy.Top(), 500);
    EXPECT_EQ(copy.ToolTip(), "Back up the database");
    EXPECT_EQ(copy.ToolTipDelay(), 1000);
    EXPECT_EQ(v.btnCanvas->Widget().ToolTipDelay(), 500);
    EXPECT_EQ(v.btnCanvas->Widget().ToolTipDuration(), 2000);
    // Laid out at the zoom under the tab bar: the panel starts at (48 + 32) x 1.25 - 1 pixels.
    double x, y, w, h;
    copy.AbsolutePixelRect(x, y, w, h);
    EXPECT_DOUBLE_EQ(x, 30 * 1.25);
    EXPECT_DOUBLE_EQ(y, 99 + 500 * 1.25);
    EXPECT_DOUBLE_EQ(w, 140 * 1.25);
    if (const char* dir = std::getenv("PV_SCREENSHOT_DIR"))
        headless::SaveScreenshot(f.Main(), std::string(dir) + "/settings_view.png");
}

// The factors a work area offers: the list up to 300 (up to 400 on a work area more than 1080 pixels
// high), cut at the first factor at which the largest view would not fit.
TEST(SettingsView, ScaleListEndsWhereTheViewsNoLongerFitTheWorkArea) {
    struct Area {
        int width, height;
        int last, count;
    };
    for (const Area& a : {Area{1920, 1080, 125, 2}, Area{1920, 1040, 125, 2}, Area{1920, 1081, 125, 2},
                          Area{1366, 728, 100, 1}, Area{1400, 1050, 125, 2}, Area{1200, 1600, 100, 1},
                          Area{2560, 1400, 175, 4},
                          Area{3840, 2120, 275, 8}, Area{7680, 4280, 400, 13}}) {
        SCOPED_TRACE(std::to_string(a.width) + " x " + std::to_string(a.height));
        const std::vector<int> factors = cvIconSettingsView::ScaleFactors(a.width, a.height);
        ASSERT_EQ(int(factors.size()), a.count);
        EXPECT_EQ(factors.front(), 100);
        EXPECT_EQ(factors.back(), a.last);
        for (size_t i = 1; i < factors.size(); ++i) EXPECT_EQ(factors[i] - factors[i - 1], 25);
        // The largest view fits at the last factor (100 is offered in any case) and not at the next one.
        const double z = a.last / 100.0, next = z + 0.25;
        if (a.last > 100) {
            EXPECT_GE(a.width / z, cvIconSettingsView::LargestViewWidth);
            EXPECT_GE(a.height / z, cvIconSettingsView::LargestViewHeight);
        }
        if (a.last < (a.height > 1080 ? 400 : 300)) {
            EXPECT_TRUE(a.width / next < cvIconSettingsView::LargestViewWidth ||
                        a.height / next < cvIconSettingsView::LargestViewHeight);
        }
    }
}

TEST(SettingsView, ScaleListOfTheShowingDisplayAndANewFactorAtOnce) {
    SettingsFolder f;
    auto& v = *f.view;
    auto lastOf = [&] {
        auto ds = v.DropScalefactor->DataSource();
        return ds->ValueMatrix(ds->RecordCount() - 1, 0).ToString() + "/" + std::to_string(ds->RecordCount());
    };
    headless::SetScreens({{0, 0, 1920, 1200, 0, 0, 1920, 1080, true}});
    v.Init_DropScalefactor();
    EXPECT_EQ(lastOf(), "125/2");
    headless::SetScreens({{0, 0, 3840, 2160, 0, 0, 3840, 2120, true}});
    v.Init_DropScalefactor();
    EXPECT_EQ(lastOf(), "275/8");
    EXPECT_EQ(v.DropScalefactor->Text(), "125");

    // 200 chosen: stored as 2 and the whole window laid out anew at once.
    v.DropScalefactor->VList()->ListIndex(4);
    EXPECT_EQ(v.DropScalefactor->Text(), "200");
    EXPECT_DOUBLE_EQ(GConfig()->UserZoom(), 2);
    EXPECT_NE(f.StoredSettings().find("\"UserZoom\":2"), std::string::npos) << f.StoredSettings();
    EXPECT_DOUBLE_EQ(G().fMain->View->CurrentView()->Zoom(), 2);
    double x, y, w, h;
    v.btnCopyDB->Widget().AbsolutePixelRect(x, y, w, h);
    EXPECT_DOUBLE_EQ(x, 60);
    EXPECT_DOUBLE_EQ(y, (48 + 32) * 2 - 1 + 1000);
    EXPECT_DOUBLE_EQ(w, 280);
    if (const char* dir = std::getenv("PV_SCREENSHOT_DIR"))
        headless::SaveScreenshot(f.Main(), std::string(dir) + "/settings_view_200.png");
    v.ResetScaleFactor();
    EXPECT_DOUBLE_EQ(GConfig()->UserZoom(), 1);
    EXPECT_EQ(v.DropScalefactor->Text(), "100");
}

TEST(SettingsView, EveryLanguageChangeIsStored) {
    SettingsFolder f;
    auto& v = *f.view;
    EXPECT_EQ(v.LanguageAtCreation(), 2);
    struct Step {
        int row;
        int32_t stored;
        bool message;
    };
    for (const Step& s : {Step{0, 1, true}, Step{1, 2, false}, Step{0, 1, true}}) {
        Message m;
        if (s.message) m.Expect();
        v.DropLanguage->VList()->ListIndex(s.row);
        EXPECT_EQ(GConfig()->Language_ID(), s.stored);
        EXPECT_NE(f.StoredSettings().find("\"Language_ID\":" + std::to_string(s.stored)), std::string::npos);
        EXPECT_EQ(headless::PendingModalActions(), 0);
        if (s.message) {
            EXPECT_EQ(m.caption, "Please start Application again");
            EXPECT_EQ(m.text, "Please start Application again");
        }
    }
}

// Chosen as a user chooses it, in the drop-down's open list: the note shows (and is answered), the list
// closes, and the choice is stored.
TEST(SettingsView, TheRestartNoteShowsWhenTheLanguageIsChosenInTheList) {
    SettingsFolder f;
    auto& v = *f.view;
    headless::Click(v.DropLanguage->Widget());
    auto popup = v.DropLanguage->Popup();
    ASSERT_TRUE(popup);
    Message m;
    m.Expect();
    const double rowMiddle = v.DropLanguage->VList()->RowHeight() / 2.0 + 2;
    headless::Click(*popup, 20, rowMiddle * popup->Root()->ZoomFactor()); // "Deutsch", the first row
    EXPECT_EQ(headless::PendingModalActions(), 0) << "no note was shown";
    EXPECT_EQ(m.caption, "Please start Application again");
    EXPECT_EQ(m.text, "Please start Application again");
    EXPECT_FALSE(v.DropLanguage->Popup());
    EXPECT_EQ(v.DropLanguage->Text(), "Deutsch");
    EXPECT_EQ(GConfig()->Language_ID(), 1);
    EXPECT_NE(f.StoredSettings().find("\"Language_ID\":1"), std::string::npos);
}

// However the language is chosen, the note shows once when the stored language becomes another than this
// run's, and only then: in the open list the arrow keys choose as they move and the note waits until Return
// (or Escape, a click) closes it, so that their Return does not close the note unseen; on the closed field
// the arrow keys and the wheel choose at once.
TEST(SettingsView, TheRestartNoteShowsHoweverTheLanguageIsChosen) {
    SettingsFolder f;
    auto& v = *f.view;
    FormWindow& main = f.Main();
    auto inList = [&](std::vector<int> keys) {
        headless::Click(v.DropLanguage->Widget());
        auto popup = v.DropLanguage->Popup();
        ASSERT_TRUE(popup);
        for (size_t i = 0; i < keys.size(); ++i) {
            headless::KeyDown(*popup, keys[i]);
            if (popup->Loaded()) headless::KeyUp(*popup, keys[i]);
            if (i + 1 < keys.size()) {
                EXPECT_EQ(headless::PendingModalActions(), 1) << "a note while the list is open";
                ASSERT_TRUE(v.DropLanguage->Popup()) << "the list closed under the keys";
            }
        }
    };
    auto onField = [&](int key) {
        v.DropLanguage->Widget().SetFocus();
        headless::PressKey(main, key);
    };
    auto wheel = [&](int notches) {
        double x, y, w, h;
        v.DropLanguage->Widget().AbsolutePixelRect(x, y, w, h);
        headless::MouseMove(main, x + w / 2, y + h / 2);
        headless::Wheel(main, x + w / 2, y + h / 2, notches);
    };
    struct Step {
        const char* how;
        std::function<void()> choose;
        int32_t stored;
        bool note;
    };
    const Step steps[] = {
        {"Up and Return in the open list", [&] { inList({vk::Up, vk::Return}); }, 1, true},
        {"Down and Return in the open list, back to this run's", [&] { inList({vk::Down, vk::Return}); }, 2, false},
        {"Up, Down, Up and Return in the open list", [&] { inList({vk::Up, vk::Down, vk::Up, vk::Return}); }, 1, true},
        {"Return on the stored row", [&] { inList({vk::Return}); }, 1, false},
        {"Down and Escape in the open list", [&] { inList({vk::Down, vk::Escape}); }, 1, false},
        {"Down on the closed field", [&] { onField(vk::Down); }, 2, false},
        {"Up on the closed field", [&] { onField(vk::Up); }, 1, true},
        {"the wheel towards the user over the closed field", [&] { wheel(-1); }, 2, false},
        {"the wheel away from the user over the closed field", [&] { wheel(1); }, 1, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.how);
        Message m;
        m.Expect();
        s.choose();
        EXPECT_FALSE(v.DropLanguage->Popup());
        EXPECT_EQ(GConfig()->Language_ID(), s.stored);
        EXPECT_NE(f.StoredSettings().find("\"Language_ID\":" + std::to_string(s.stored)), std::string::npos);
        EXPECT_EQ(headless::PendingModalActions(), s.note ? 0 : 1);
        if (s.note) EXPECT_EQ(m.text, "Please start Application again");
        headless::DropModalActions();
    }
}

// The note after a change of language is in the language the program runs in, as its other texts.
TEST(SettingsView, TheRestartNoteIsInTheRunningLanguage) {
    SettingsFolder f([](SqliteConnection& main) {
        main.ExecuteSql("Update Config Set Settings = '{\"Language_ID\":1}'");
    });
    auto& v = *f.view;
    ASSERT_EQ(v.LanguageAtCreation(), 1);
    Message m;
    m.Expect();
    v.ChooseLanguage(2);
    EXPECT_EQ(headless::PendingModalActions(), 0);
    EXPECT_EQ(m.caption, "Bitte starten Sie das Programm neu");
    EXPECT_EQ(m.text, "Bitte starten Sie das Programm neu");
}

TEST(SettingsView, HistorySwitchesQuestionsAndCanvasColour) {
    SettingsFolder f([](SqliteConnection& main) {
        main.ExecuteSql("Update Config Set Settings = '{\"MsgDelLayer\":false,\"MsgSaveDesign\":false}'");
    });
    auto& v = *f.view;
    // The history size is taken when the box is left: empty gives 0.
    for (auto [typed, size] : {std::pair{"", 0}, {"30", 30}, {"99999999999", 2147483647}}) {
        headless::Click(v.txtUndoRedo->Widget());
        v.txtUndoRedo->Text(typed);
        headless::Click(v.btnResetAllMsg->Widget());
        EXPECT_EQ(v.txtUndoRedo->Text(), *typed ? typed : "0");
        EXPECT_EQ(GConfig()->HistoryMax(), size);
        EXPECT_EQ(G().Design().History().Max(), size);
    }
    EXPECT_NE(f.StoredSettings().find("\"HistoryMax\":2147483647"), std::string::npos);
    // The reset above made every question ask again.
    EXPECT_NE(f.StoredSettings().find("\"MsgDelLayer\":true"), std::string::npos);
    EXPECT_NE(f.StoredSettings().find("\"MsgDelBaseIcons\":true"), std::string::npos);

    headless::Click(v.btnIconBG->Widget());
    EXPECT_TRUE(GConfig()->ShowIconBG());
    auto current = G().fMain->View->CurrentView();
    EXPECT_FALSE(current->BackgroundImageKey().empty());
    headless::Click(v.btnAppBG->Widget());
    EXPECT_FALSE(GConfig()->ShowAppBG());
    EXPECT_EQ(current->BackgroundImageKey(), "");
    EXPECT_NE(f.StoredSettings().find("\"ShowAppBG\":false"), std::string::npos);

    // The canvas colour: every colour sent is stored and shown at once; Cancel sends the first again.
    std::vector<int32_t> canvas;
    ScopedConnection c = G().Design().CanvasColorChanged.Connect([&](int32_t colour) { canvas.push_back(colour); });
    std::string caption;
    headless::OnModal([&](FormWindow& dialog) {
        caption = dialog.Caption();
        ASSERT_TRUE(v.CanvasBG);
        EXPECT_EQ(v.CanvasBG->Color(), -1);
        v.CanvasBG->ColorChanged.Raise(0x0000FF);
        EXPECT_EQ(GConfig()->CanvasColor(), 0x0000FF);
        EXPECT_EQ(v.btnCanvas->Widget().BackColor(), 0x0000FF);
        EXPECT_EQ(v.btnCanvas->ImageKey(), "");
        headless::Click(dialog, "ToolWindows/btnCancel");
    });
    headless::Click(v.btnCanvas->Widget());
    EXPECT_EQ(caption, "Canvas color");
    EXPECT_EQ(canvas, (std::vector<int32_t>{0x0000FF, -1}));
    EXPECT_EQ(GConfig()->CanvasColor(), -1);
    EXPECT_EQ(v.btnCanvas->ImageKey(), "Chess_Board");
    EXPECT_FALSE(v.CanvasBG);
}

TEST(SettingsView, BackupWritesThroughTheScriptAndSaysSo) {
    SettingsFolder f;
    auto& v = *f.view;
    Message m;
    m.Expect();
    const std::string before = BackupStamp(std::time(nullptr));
    headless::Click(v.btnCopyDB->Widget());
    const std::string after = BackupStamp(std::time(nullptr));
    const std::string prefix = "Database backed up as Pellavine_";
    ASSERT_EQ(m.text.size(), prefix.size() + 12 + 3) << m.text;
    ASSERT_EQ(m.text.substr(0, prefix.size()), prefix);
    const std::string stamp = m.text.substr(prefix.size(), 12);
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
    EXPECT_EQ(m.text.substr(prefix.size() + 12), ".db");
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    const std::string file = f.folder.env.dir + "/Backup/Pellavine_" + stamp + ".db";
    ASSERT_TRUE(fs::exists(file));
    SqliteConnection copy;
    ASSERT_TRUE(copy.OpenDB(file));
    EXPECT_EQ(copy.Query("Select ID From Images")->RecordCount(), 1);
    copy.CloseDB();
    EXPECT_TRUE(v.btnCopyDB->Widget().Enabled());
    EXPECT_EQ(f.Main().MousePointer(), 32512);

    // A second backup of the same minute is refused by the script: its error, and no success text.
    Message ok, refused;
    ok.Expect();
    EXPECT_EQ(v.Backup("202401020304"), "Pellavine_202401020304.db");
    refused.Expect();
    EXPECT_EQ(v.Backup("202401020304"), "");
    EXPECT_EQ(refused.text.rfind("VBScript Fehler: ", 0), 0u) << refused.text;
    EXPECT_EQ(refused.text.find("backed up"), std::string::npos);
    EXPECT_EQ(headless::PendingModalActions(), 0);
}

TEST(TemplateHost, SilencedQuestionsAndTheSharedChoice) {
    apptest::AppEnv env("templatehost");
    env.Open();
    auto host = ShellTemplateHost();
    GConfig()->MsgDelTemplate(false);
    EXPECT_EQ(host->ShowMsgBox("Delete?", "Really?", 4, "MsgDelTemplate"), 6);
    EXPECT_EQ(headless::PendingModalActions(), 0);
    host->ReplaceTemplateIcons(true);
    EXPECT_TRUE(G().ReplaceTemplateIcons);
    EXPECT_TRUE(host->ReplaceTemplateIcons());
    double l, t, w, h;
    host->MainWindowRect(l, t, w, h);
    EXPECT_EQ(w, 0);
}

} // namespace
