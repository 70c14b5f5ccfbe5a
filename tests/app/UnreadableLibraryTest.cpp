// The program on an encrypted main database whose reads or writes the system refuses for a while (EIO, as a
// failing disk or a lost network share): it is told as a file that could not be read, or written, in the
// user's language, never as a damaged one; nothing is held, and once the reads or writes work again the
// program works on.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "AppTestEnv.h"
#include "app/cvIconSettingsView.h"
#include "app/modDatabaseWatch.h"
#include "app/modMain.h"
#include "design/cvIconDesignView.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "select/cvIconSelectView.h"
#include "tests/support/FailingReads.h"
#include "widgets/cwMsgBox.h"
#include "widgets/cwTabItem.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using apptest::ShippedText;
using apptest::ShippedTexts;
using apptest::StartFolder;
namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "x'3C1A0F2E9B7D2C4E6A8F0B1D3E5C7A9F2B4D6E8A0C2E4B6D8F1A3C5E7A9C1E3B'";

struct Box {
    std::string caption, text;
};

// The boxes a step shows, each answered with its Ok, the program's and the system's; what it raised.
std::vector<Box> StepShows(const std::function<void()>& step) {
    std::vector<Box> boxes;
    for (int i = 0; i < 4; ++i)
        headless::OnModal([&](FormWindow& form) {
            auto body = std::dynamic_pointer_cast<cwMsgBox>(form.Widgets().Item("ToolWindows"));
            if (!body) return headless::CloseWindow(form);
            boxes.push_back(
                {form.Caption(),
                 std::dynamic_pointer_cast<cwLabel>(body->Widgets().Item("lblCaption"))->Caption()});
            headless::Click(form, "ToolWindows/btnOk");
        });
    const size_t before = headless::MessageBoxes().size();
    try {
        step();
        headless::Pump();
        headless::AdvanceClock(100); // what the watch tells at the loop's next turn
    } catch (const std::exception& e) {
        boxes.push_back({"raised", e.what()});
    }
    headless::DropModalActions();
    const auto& system = headless::MessageBoxes();
    for (size_t i = before; i < system.size(); ++i)
        boxes.push_back(
            {system[i].substr(0, system[i].find('|')), system[i].substr(system[i].find('|') + 1)});
    return boxes;
}

// A program folder with the shipped start-up script on an encrypted main database of `icons` icons, the
// settings in the language given, the texts of the messages of the main database in both languages.
struct Folder {
    StartFolder folder{std::string("StartupSettings = { DatabasePassword = \"") + kKey + "\" }\n" +
                       apptest::ShippedScript()};
    std::string database = folder.MainDatabase();
    int64_t pageSize = 0,
            schemaPages = 0; // the pages of the empty tables; the rows of the icons lie beyond them

    Folder(int language, int icons) {
        G().Views().Register(
            SelectView, [](cDesign& d, AppContext& a) { return std::make_shared<cvIconSelectView>(d, a); });
        G().Views().RegisterDesignView(
            [](cDesign& d, AppContext& a) { return std::make_shared<cvIconDesignView>(d, a); });
        G().Views().Register(SettingsView, [](cDesign& d, AppContext& a) {
            return std::make_shared<cvIconSettingsView>(d, a);
        });
        fs::remove(database);
        SqliteConnection main;
        schema::CreateMainDatabase(main, database, kKey);
        schemaPages = main.Query("PRAGMA page_count")->ValueMatrix(0, 0).ToLong();
        pageSize = main.Query("PRAGMA page_size")->ValueMatrix(0, 0).ToLong();
        const auto run = [&](const std::string& sql, std::initializer_list<Variant> values = {}) {
            EXPECT_TRUE(main.ExecuteSql(sql, values)) << sql << ": " << main.LastError();
        };
        run("Insert Into Styles (ID, Name) Values (1, 'Pellavine'), (2, 'Bold')");
        run("Insert Into Themes (ID, Name) Values (2, 'Shapes'), (19, 'People')");
        run("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (7, 'Filled_Circle', "
            "'<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><circle cx=\"4\" cy=\"4\" "
            "r=\"4\"/></svg>', 1, 2)");
        for (int id = 100; id < 100 + icons; ++id)
            run("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 2, 19)",
                {Variant(id), Variant("Bell " + std::to_string(id)),
                 Variant(
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><path d=\"M0 0 L" +
                     std::to_string(id % 97) + " 50 " + std::string(400, ' ') + "\"/></svg>")});
        run("Update Config Set Settings = ?", {Variant("{\"Language_ID\":" + std::to_string(language) +
                                                       ",\"LastStyleID\":2,\"LastThemeID\":19}")});
        main.CloseDB();
        fs::create_directories(folder.env.dir + "/Backup");
        SqliteConnection res;
        EXPECT_TRUE(res.OpenDB(folder.env.dir + "/Database/Resources.db"));
        for (const char* key : {"DatabaseUnreadable", "DatabaseUnreadableStep", "DatabaseUnreadableUnchecked",
                                "StartCauseUnreadable", "DatabaseUnwritable", "DatabaseUnwritableStep",
                                "StartCauseUnwritable", "StartFileKept", "DatabaseDamaged"}) {
            const ShippedText& t = ShippedTexts().at(key);
            for (auto [lang, text, tip] : {std::tuple{1, t.de, t.tipDe}, std::tuple{2, t.en, t.tipEn}})
                res.ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (?, ?, ?, ?)",
                               {Variant(lang), Variant(key), Variant(text), Variant(tip)});
        }
        res.CloseDB();
    }
    ~Folder() {
        auto& f = G().fMain;
        if (f && f->Form && f->Form->Loaded()) {
            G().Design().DesignChanged(false);
            f->Form->Unload();
        }
    }
    cfMain& Main() { return *G().fMain; }
    void ClickTab(int n) {
        auto panel = Main().View->View(Main().View->CurrentView()->Name())->Panels("pnlTabBar");
        headless::Click(dynamic_cast<cwTabItem&>(*panel->Widgets().Item("Tab" + std::to_string(n))).Widget());
        headless::Pump();
    }
    // Started, its pages checked whole, then on the settings tab, without a box: the settings view.
    cvIconSettingsView& StartedOnSettings() {
        EXPECT_TRUE(StepShows([&] {
                        ASSERT_TRUE(StartUp());
                        G().DatabaseWatch->WaitForCheck();
                    }).empty());
        EXPECT_TRUE(StepShows([&] { ClickTab(4); }).empty());
        return dynamic_cast<cvIconSettingsView&>(View(SettingsView));
    }
    // The icon background setting as stored.
    bool StoredIconBackground() const {
        SqliteConnection main;
        EXPECT_TRUE(main.OpenDB(database, kKey));
        return main.Query("Select Settings From Config")
                   ->ValueMatrix(0, 0)
                   .ToString()
                   .find("\"ShowIconBG\":true") != std::string::npos;
    }
};

} // namespace

// Started, its pages checked whole, then the system refusing the main database's reads (every one), or its
// writes (its writes and syncs, or its syncs alone; its journal beside it left alone): clicking Icon
// background in the settings, the icons tab and a backup each answer with one box, in the settings' language,
// that names the file and says it could not be read (and not checked either), or written (and that nothing
// of the step was stored: the icons tab's reads undo first what the refused write left in the journal), with
// SQLite's "disk I/O error", and what to do, which is to check the drive and not to copy a backup over it;
// never damaged, never a raw error, and a write never as a read or as read-only. Nothing is frozen, and the
// refused backup leaves no file. Once the disk works again the same steps show nothing but the backup's own
// report, the setting is stored and the backup is whole.
TEST(UnreadableLibrary, AStepTheSystemRefusesIsToldSoInTheUsersLanguageAndTheProgramWorksOnAfter) {
    struct Refusal {
        const char* what;
        void (test::FailingReads::*refuse)(bool);
        const char *caption, *cause, *step, *remedy;
        bool remedyIsTip;
        const char* logged;
        std::vector<const char*> neverLogged;
    };
    const std::vector<const char*> notAsRead = {"could not be read", "readonly", "damaged", "malformed"};
    const Refusal refusals[] = {
        {"its reads refused", &test::FailingReads::Fail, "DatabaseUnreadable", "StartCauseUnreadable",
         "DatabaseUnreadableStep", "DatabaseUnreadableUnchecked", false, "could not be read: disk I/O error",
         {"damaged", "are whole", "malformed"}},
        {"its writes refused", &test::FailingReads::FailWrites, "DatabaseUnwritable", "StartCauseUnwritable",
         "DatabaseUnwritableStep", "DatabaseUnwritable", true, "could not be written: disk I/O error", notAsRead},
        {"its syncs refused", &test::FailingReads::FailSyncs, "DatabaseUnwritable", "StartCauseUnwritable",
         "DatabaseUnwritableStep", "DatabaseUnwritable", true, "could not be written: disk I/O error", notAsRead},
    };
    for (const Refusal& refusal : refusals) {
        for (const int language : {1, 2}) {
            SCOPED_TRACE(std::string(language == 1 ? "German, " : "English, ") + refusal.what);
            const auto text = [&](const char* key, bool tip = false) {
                const ShippedText& t = ShippedTexts().at(key);
                return language == 1 ? (tip ? t.tipDe : t.de) : (tip ? t.tipEn : t.en);
            };
            testing::internal::CaptureStderr();
            Folder run(language, 60);
            auto& settings = run.StartedOnSettings();
            ASSERT_TRUE(settings.btnIconBG);
            const bool before = run.StoredIconBackground();
            test::FailingReads disk(run.database);
            for (const bool refused : {true, false}) {
                SCOPED_TRACE(refused ? "refused" : "working again");
                (disk.*refusal.refuse)(refused);
                struct Step {
                    const char* what;
                    std::function<void()> run;
                    bool touches = true;   // the database
                    bool toldDone = false; // a box says that it was done
                };
                const Step steps[] = {
                    {"Icon background", [&] { headless::Click(settings.btnIconBG->Widget()); }},
                    {"the icons tab", [&] { run.ClickTab(1); }},
                    {"the settings tab, which reads nothing", [&] { run.ClickTab(4); }, false},
                    {"a backup", [&] { headless::Click(settings.btnCopyDB->Widget()); }, true, true},
                };
                for (const Step& step : steps) {
                    SCOPED_TRACE(step.what);
                    const std::vector<Box> boxes = StepShows(step.run);
                    EXPECT_EQ(boxes.size(), refused ? step.touches : step.toldDone);
                    for (const Box& box : boxes) {
                        if (!refused) {
                            EXPECT_NE(box.caption, text(refusal.caption)) << box.text;
                            continue;
                        }
                        EXPECT_EQ(box.caption, text(refusal.caption)) << box.text;
                        EXPECT_EQ(box.text, run.database + "\n" + text(refusal.cause) + " disk I/O error\n\n" +
                                                text(refusal.step) + " " + text(refusal.remedy, refusal.remedyIsTip));
                    }
                    EXPECT_EQ(Cnn()->Frozen(), "");
                    EXPECT_FALSE(G().DatabaseWatch->Damaged());
                }
                // The backup refused leaves nothing; the one after is whole.
                std::vector<std::string> backups;
                for (const auto& entry : fs::directory_iterator(run.folder.env.dir + "/Backup"))
                    backups.push_back(entry.path().string());
                ASSERT_EQ(backups.size(), refused ? 0u : 1u);
                if (!refused) {
                    SqliteConnection copy;
                    ASSERT_TRUE(copy.OpenDB(backups[0], kKey)) << copy.LastError();
                    EXPECT_EQ(copy.Query("Select count(*) From Images")->ValueMatrix(0, 0).ToLong(), 61);
                }
            }
            EXPECT_GT(disk.Refused(), 0);
            // Clicked once while refused and once after: stored as it was; once more, changed.
            EXPECT_EQ(run.StoredIconBackground(), before);
            EXPECT_TRUE(StepShows([&] { headless::Click(settings.btnIconBG->Widget()); }).empty());
            EXPECT_EQ(run.StoredIconBackground(), !before);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_NE(log.find(refusal.logged), std::string::npos) << log;
            for (const char* said : refusal.neverLogged) EXPECT_EQ(log.find(said), std::string::npos) << log;
        }
    }
}

// A start whose main database does not open, or opens but whose icons do not read (the system refuses
// every read, or those past the empty tables) ends with one "OpenDB-Error" that names the file as one that
// could not be read, nor checked, with what to do about that, never as damaged, as holding no icon library,
// as one found whole or as one to copy a backup over; the file is left as it was.
TEST(UnreadableLibrary, AStartWhoseFileCannotBeReadSaysSo) {
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "every read refused" : "the icons' reads refused");
        Folder run(2, 400); // its indexes too reach past the empty tables' pages
        const std::string bytes = [&] {
            std::ifstream in(run.database, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }();
        test::FailingReads reads(run.database);
        if (all) reads.Fail(true);
        else reads.FailFrom(off_t(run.pageSize * run.schemaPages));
        bool started = true;
        const std::vector<Box> boxes = StepShows([&] { started = StartUp(); });
        EXPECT_FALSE(started);
        // A file that does not open is reported by the start-up script first, as every such file is.
        ASSERT_EQ(boxes.size(), all ? 2u : 1u);
        if (all) EXPECT_NE(boxes[0].text.find("VBScript Fehler: "), std::string::npos) << boxes[0].text;
        const std::string told = boxes.back().text;
        EXPECT_EQ(told.rfind("OpenDB-Error\n\n" + run.database + "\nThe file could not be read: disk I/O error\n\n",
                             0),
                  0u)
            << told;
        const std::string remedy = ShippedTexts().at("DatabaseUnreadableUnchecked").en;
        EXPECT_NE(told.find("Nothing was changed in the file. " + remedy), std::string::npos) << told;
        for (const char* said :
             {"damaged", "malformed", "no icon library", "Close the program and copy", "No damage was found"})
            EXPECT_EQ(told.find(said), std::string::npos) << told;
        reads.Fail(false);
        std::ifstream in(run.database, std::ios::binary);
        EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == bytes);
    }
}

// A start whose main database holds in its journal what a refused write left to undo, while its writes are
// still refused: the file does not open (the undo comes first), and the start ends with one "OpenDB-Error"
// that names the file as one that could not be written, with what to do about that, never as one that could
// not be read, nor as damaged. Once the writes work again the file opens, the write undone.
TEST(UnreadableLibrary, AStartWhoseFileCannotBeWrittenSaysSo) {
    Folder run(2, 60);
    const auto settings = [&] {
        SqliteConnection main;
        EXPECT_TRUE(main.OpenDB(run.database, kKey)) << main.LastError();
        return main.Query("Select Settings From Config")->ValueMatrix(0, 0).ToString();
    };
    const std::string stored = settings();
    test::FailingReads disk(run.database);
    {
        SqliteConnection main;
        ASSERT_TRUE(main.OpenDB(run.database, kKey));
        disk.FailWrites(true);
        EXPECT_FALSE(main.ExecuteSql("Update Config Set Settings = '{}'"));
    }
    ASSERT_TRUE(fs::exists(run.database + "-journal"));
    bool started = true;
    const std::vector<Box> boxes = StepShows([&] { started = StartUp(); });
    EXPECT_FALSE(started);
    // A file that does not open is reported by the start-up script first, as every such file is.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes.back().text, "OpenDB-Error\n\n" + run.database +
                                     "\nThe file could not be written: disk I/O error\n\n" +
                                     ShippedTexts().at("StartFileKept").en + " " +
                                     ShippedTexts().at("DatabaseUnwritable").tipEn);
    disk.FailWrites(false);
    EXPECT_EQ(settings(), stored);
    EXPECT_FALSE(fs::exists(run.database + "-journal"));
}

// The reads refused from just after the start's test of the library on: the start goes on to the main
// window, what it could not read stays empty, and it is told once that the file could not be read, never
// with a raw error. Once the reads work again the icons are there.
TEST(UnreadableLibrary, ReadsRefusedWhileTheStartGoesOnAreToldOnce) {
    Folder run(2, 60);
    test::FailingReads reads(run.database);
    G().ImportTmpImages = [&] { reads.Fail(true); };
    bool started = false;
    const std::vector<Box> boxes = StepShows([&] { started = StartUp(); });
    EXPECT_TRUE(started);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Database not readable") << boxes[0].text;
    EXPECT_EQ(boxes[0].text.rfind(run.database + "\nThe file could not be read: disk I/O error\n\n", 0), 0u)
        << boxes[0].text;
    EXPECT_EQ(Cnn()->Frozen(), "");
    G().ImportTmpImages = nullptr;
    reads.Fail(false);
    EXPECT_TRUE(StepShows([&] { run.ClickTab(1); }).empty());
    auto& select = dynamic_cast<cvIconSelectView&>(View(SelectView));
    EXPECT_EQ(select.vlstIcons->ListCount(), 60);
}

// The check a second after the start, when the system refuses its reads, proves nothing: no box, nothing
// frozen, and the log says that the pages could not be checked, neither that they are whole nor damaged.
TEST(UnreadableLibrary, TheCheckAfterTheStartThatCannotReadTellsNeitherDamageNorAWholeFile) {
    testing::internal::CaptureStderr();
    Folder run(2, 60);
    EXPECT_TRUE(StepShows([&] { ASSERT_TRUE(StartUp()); }).empty());
    test::FailingReads reads(run.database);
    reads.Fail(true);
    EXPECT_TRUE(StepShows([&] {
                    G().DatabaseWatch->WaitForCheck();
                    headless::AdvanceClock(1100);
                }).empty());
    EXPECT_FALSE(G().DatabaseWatch->Damaged());
    EXPECT_EQ(Cnn()->Frozen(), "");
    reads.Fail(false);
    EXPECT_TRUE(StepShows([&] { run.ClickTab(1); }).empty());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("could not be checked: disk I/O error"), std::string::npos) << log;
    for (const char* said : {"damaged", "are whole"}) EXPECT_EQ(log.find(said), std::string::npos) << log;
}

// Where the check after a refused read (of a setting stored) reads every page of the file whole (the read was
// refused once), the box says that no damage was found in it; where the check cannot read the file either
// (every read refused), that the file could not be checked, never that no damage was found.
TEST(UnreadableLibrary, TheBoxSaysNoDamageWasFoundOnlyWhereTheCheckReadThePages) {
    Folder run(2, 60);
    auto& settings = run.StartedOnSettings();
    test::FailingReads reads(run.database);
    struct Case {
        const char* what;
        std::function<void()> refuse;
        std::string remedy;
    };
    const Case cases[] = {
        {"a read refused once", [&] { reads.FailNext(1); }, ShippedTexts().at("DatabaseUnreadable").tipEn},
        {"every read refused", [&] { reads.Fail(true); },
         ShippedTexts().at("DatabaseUnreadableUnchecked").en},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.refuse();
        const std::vector<Box> boxes = StepShows([&] { headless::Click(settings.btnIconBG->Widget()); });
        reads.Fail(false);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Database not readable");
        EXPECT_EQ(boxes[0].text, run.database + "\nThe file could not be read: disk I/O error\n\n" +
                                     ShippedTexts().at("DatabaseUnreadableStep").en + " " + k.remedy);
    }
}
