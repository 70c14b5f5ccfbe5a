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
#include "app/modImportTmpImages.h"
#include "app/modMain.h"
#include "design/cvIconDesignView.h"
#include "platform/crypt/CryptService.h"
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
using apptest::FileBytes;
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
                                "StartCauseUnreadable", "DatabaseUnwritable", "DatabaseUnwritableFull",
                                "DatabaseUnwritableReadOnly", "DatabaseUnwritableStep", "StartCauseUnwritable",
                                "StartFileKept", "DatabaseDamaged"}) {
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
// writes: its writes and syncs, or its syncs alone, with EIO (its journal beside it left alone, so that an
// undo waits); its writes with ENOSPC (a full disk); its journal's writes with ENOSPC (nothing to undo then);
// its journal's removal; its folder made read-only. Clicking Icon background in the settings, the icons tab
// (which stores the theme shown) and a backup each answer with one box, in the settings' language, that
// names the file and says it could not be read (and not checked either), or written (and that nothing of the
// step was stored), with SQLite's text, and what to do: for a read or an I/O error, check the drive; for a
// full disk, make room; for a read-only folder, get the right to write; never copy a backup over it. Never
// damaged, never a raw error, and a write never as a read. Where an undo waits, the reads of the icons tab and
// the backup undo first and are told so; else the backup is made. Nothing is frozen, and a refused backup
// leaves no file. Once the disk works again the same steps show nothing but the backup's own report, the
// setting is stored and the backup is whole.
TEST(UnreadableLibrary, AStepTheSystemRefusesIsToldSoInTheUsersLanguageAndTheProgramWorksOnAfter) {
    using Disk = test::FailingReads;
    struct Refusal {
        const char* what;
        std::function<void(Disk&, bool)> refuse;
        const char *caption, *cause, *detail, *step, *remedy;
        bool remedyIsTip;
        bool readsRefused; // reads are refused too (or undo first what a refused write left)
        const char* logged;
        std::vector<const char*> neverLogged;
    };
    const std::vector<const char*> notAsRead = {"could not be read", "readonly", "damaged", "malformed"};
    const Refusal refusals[] = {
        {"its reads refused", [](Disk& d, bool on) { d.Fail(on); }, "DatabaseUnreadable", "StartCauseUnreadable",
         "disk I/O error", "DatabaseUnreadableStep", "DatabaseUnreadableUnchecked", false, true,
         "could not be read: disk I/O error", {"damaged", "are whole", "malformed"}},
        {"its writes refused", [](Disk& d, bool on) { d.FailWrites(on); }, "DatabaseUnwritable",
         "StartCauseUnwritable", "disk I/O error", "DatabaseUnwritableStep", "DatabaseUnwritable", true, true,
         "could not be written: disk I/O error", notAsRead},
        {"its syncs refused", [](Disk& d, bool on) { d.FailSyncs(on); }, "DatabaseUnwritable", "StartCauseUnwritable",
         "disk I/O error", "DatabaseUnwritableStep", "DatabaseUnwritable", true, true,
         "could not be written: disk I/O error", notAsRead},
        {"a full disk", [](Disk& d, bool on) { d.FailWritesWith(ENOSPC, on); }, "DatabaseUnwritable",
         "StartCauseUnwritable", "database or disk is full", "DatabaseUnwritableStep", "DatabaseUnwritableFull", false,
         true, "could not be written: database or disk is full", notAsRead},
        {"a full disk for its journal", [](Disk& d, bool on) { d.FailJournalWritesWith(ENOSPC, on); },
         "DatabaseUnwritable", "StartCauseUnwritable", "database or disk is full", "DatabaseUnwritableStep",
         "DatabaseUnwritableFull", false, false, "could not be written: database or disk is full", notAsRead},
        {"its journal's removal refused", [](Disk& d, bool on) { d.FailJournalRemoval(on); }, "DatabaseUnwritable",
         "StartCauseUnwritable", "disk I/O error", "DatabaseUnwritableStep", "DatabaseUnwritable", true, true,
         "could not be written: disk I/O error", notAsRead},
        {"its folder read-only", [](Disk& d, bool on) { d.ReadOnlyFolder(on); }, "DatabaseUnwritable",
         "StartCauseUnwritable", "attempt to write a readonly database", "DatabaseUnwritableStep",
         "DatabaseUnwritableReadOnly", false, false, "could not be written: attempt to write a readonly database",
         {"could not be read", "damaged", "malformed"}},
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
            Disk disk(run.database);
            for (const bool refused : {true, false}) {
                SCOPED_TRACE(refused ? "refused" : "working again");
                refusal.refuse(disk, refused);
                struct Step {
                    const char* what;
                    std::function<void()> run;
                    bool writes;           // into the database; else it reads, or touches nothing
                    bool touches = true;   // the database
                    bool toldDone = false; // a box says that it was done
                };
                const Step steps[] = {
                    {"Icon background", [&] { headless::Click(settings.btnIconBG->Widget()); }, true},
                    {"the icons tab", [&] { run.ClickTab(1); }, true},
                    {"the settings tab, which reads nothing", [&] { run.ClickTab(4); }, false, false},
                    {"a backup", [&] { headless::Click(settings.btnCopyDB->Widget()); }, false, true, true},
                };
                for (const Step& step : steps) {
                    SCOPED_TRACE(step.what);
                    const std::vector<Box> boxes = StepShows(step.run);
                    const bool told = refused && step.touches && (step.writes || refusal.readsRefused);
                    EXPECT_EQ(boxes.size(), told ? 1u : size_t(step.toldDone));
                    for (const Box& box : boxes) {
                        if (!told) {
                            EXPECT_NE(box.caption, text(refusal.caption)) << box.text;
                            continue;
                        }
                        EXPECT_EQ(box.caption, text(refusal.caption)) << box.text;
                        EXPECT_EQ(box.text, run.database + "\n" + text(refusal.cause) + " " + refusal.detail + "\n\n" +
                                                text(refusal.step) + " " + text(refusal.remedy, refusal.remedyIsTip));
                    }
                    EXPECT_EQ(Cnn()->Frozen(), "");
                    EXPECT_FALSE(G().DatabaseWatch->Damaged());
                }
                // The backup refused leaves nothing; one made is whole.
                std::vector<std::string> backups;
                for (const auto& entry : fs::directory_iterator(run.folder.env.dir + "/Backup"))
                    backups.push_back(entry.path().string());
                ASSERT_EQ(backups.size(), refused && refusal.readsRefused ? 0u : 1u);
                for (const std::string& backup : backups) {
                    SqliteConnection copy;
                    ASSERT_TRUE(copy.OpenDB(backup, kKey)) << copy.LastError();
                    EXPECT_EQ(copy.Query("Select count(*) From Images")->ValueMatrix(0, 0).ToLong(), 61);
                    copy.CloseDB();
                    fs::remove(backup);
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
        const std::string bytes = FileBytes(run.database);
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
        EXPECT_TRUE(FileBytes(run.database) == bytes);
    }
}

// A start whose main database holds in its journal what a refused write left to undo, while its writes are
// still refused (EIO, or ENOSPC: a full disk), or whose file or folder the user may not write: the start ends
// with one "OpenDB-Error" that names the file as one that could not be written, with what to do about that
// cause (the drive, room on it, the right to write), never as one that could not be read, nor as damaged, and
// it changes nothing in the file. Where an undo waits the file does not open (the undo comes first), and the
// start-up script reports that first. Once the writes work again the file opens, the write undone, and the
// program starts.
TEST(UnreadableLibrary, AStartWhoseFileCannotBeWrittenSaysSo) {
    using Disk = test::FailingReads;
    struct Refusal {
        const char* what;
        std::function<void(Disk&, bool)> refuse;
        bool undoWaits; // a write refused so left something to undo
        std::string detail, remedy;
    };
    const ShippedText& readOnly = ShippedTexts().at("DatabaseUnwritableReadOnly");
    const Refusal refusals[] = {
        {"its writes refused", [](Disk& d, bool on) { d.FailWrites(on); }, true, "disk I/O error",
         ShippedTexts().at("DatabaseUnwritable").tipEn},
        {"a full disk", [](Disk& d, bool on) { d.FailWritesWith(ENOSPC, on); }, true, "database or disk is full",
         ShippedTexts().at("DatabaseUnwritableFull").en},
        {"the file read-only", [](Disk& d, bool on) { d.ReadOnlyFile(on); }, false,
         "attempt to write a readonly database", readOnly.en},
        {"its folder read-only", [](Disk& d, bool on) { d.ReadOnlyFolder(on); }, false,
         "attempt to write a readonly database", readOnly.en},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        Folder run(2, 60);
        const auto settings = [&] {
            SqliteConnection main;
            EXPECT_TRUE(main.OpenDB(run.database, kKey)) << main.LastError();
            return main.Query("Select Settings From Config")->ValueMatrix(0, 0).ToString();
        };
        const std::string stored = settings();
        Disk disk(run.database);
        if (refusal.undoWaits) {
            SqliteConnection main;
            ASSERT_TRUE(main.OpenDB(run.database, kKey));
            refusal.refuse(disk, true);
            EXPECT_FALSE(main.ExecuteSql("Update Config Set Settings = '{}'"));
            ASSERT_TRUE(fs::exists(run.database + "-journal"));
        }
        refusal.refuse(disk, true);
        const std::string bytes = FileBytes(run.database);
        bool started = true;
        const std::vector<Box> boxes = StepShows([&] { started = StartUp(); });
        EXPECT_FALSE(started);
        // A file that does not open is reported by the start-up script first, as every such file is.
        ASSERT_EQ(boxes.size(), refusal.undoWaits ? 2u : 1u);
        EXPECT_EQ(boxes.back().text, "OpenDB-Error\n\n" + run.database + "\nThe file could not be written: " +
                                         refusal.detail + "\n\n" + ShippedTexts().at("StartFileKept").en + " " +
                                         refusal.remedy);
        EXPECT_TRUE(FileBytes(run.database) == bytes);
        refusal.refuse(disk, false);
        EXPECT_EQ(settings(), stored);
        EXPECT_FALSE(fs::exists(run.database + "-journal"));
        Cnn()->CloseDB();
        EXPECT_TRUE(StepShows([&] { started = StartUp(); }).empty());
        EXPECT_TRUE(started);
    }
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

// The start's merge of pending image data meeting a full disk: the start goes on, and it is told once, in
// the box of a write that could not be made with the advice to make room, never also as the merge's own
// report; the data stays pending, and the next merge, once there is room, stores it.
TEST(UnreadableLibrary, AMergeAtTheStartOnAFullDiskIsToldOnceAndDoneOnceThereIsRoom) {
    Folder run(2, 60);
    {
        SqliteConnection images;
        schema::CreateMainDatabase(images, run.folder.env.dir + "/pending.db", "");
        for (int id = 900; id < 903; ++id)
            images.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, '<svg/>', 2, 19)",
                              {Variant(id), Variant("Pending " + std::to_string(id))});
        const Bytes blob = CryptService::Compress(images.Query("Select * From Images")->Content());
        SqliteConnection main;
        ASSERT_TRUE(main.OpenDB(run.database, kKey));
        ASSERT_TRUE(main.ExecuteSql("Insert Into TmpImageBlobs (Content) Values (?)", {Variant(blob)}));
    }
    const auto count = [](const char* sql) { return Cnn()->Query(sql)->ValueMatrix(0, 0).ToLong(); };
    test::FailingReads disk(run.database);
    G().ImportTmpImages = [&] {
        disk.FailWritesWith(ENOSPC, true);
        ImportTmpImages();
        disk.FailWritesWith(ENOSPC, false);
    };
    bool started = false;
    const std::vector<Box> boxes = StepShows([&] { started = StartUp(); });
    G().ImportTmpImages = nullptr;
    EXPECT_TRUE(started);
    EXPECT_GT(disk.Refused(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Database not writable") << boxes[0].text;
    EXPECT_EQ(boxes[0].text, run.database + "\nThe file could not be written: database or disk is full\n\n" +
                                 ShippedTexts().at("DatabaseUnwritableStep").en + " " +
                                 ShippedTexts().at("DatabaseUnwritableFull").en);
    EXPECT_EQ(count("Select count(*) From TmpImageBlobs"), 1);
    EXPECT_EQ(count("Select count(*) From Images Where ID >= 900 And ID < 903"), 0);
    EXPECT_TRUE(StepShows([] { ImportTmpImages(); }).empty());
    EXPECT_EQ(count("Select count(*) From TmpImageBlobs"), 0);
    EXPECT_EQ(count("Select count(*) From Images Where ID >= 900 And ID < 903"), 3);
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
