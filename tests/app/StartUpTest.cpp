// The start-up sequence in a program folder of its own: a sealed start-up script, the databases and
// the installation settings, with the failures that end the start with "OpenDB-Error".
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include "AppTestEnv.h"
#include "tests/gfx/GfxTestUtil.h"
#include "app/cfMain.h"
#include "app/cwTitleBar.h"
#include "app/cvIconSettingsView.h"
#include "app/modBackup.h"
#include "app/modDatabaseWatch.h"
#include "app/modMain.h"
#include "app/modStartFailure.h"
#include "data/SchemaScripts.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/script/ScriptHost.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwStatusBar.h"
#include "select/DrawingWorkers.h"
#include "select/cwImportSVG.h"
#include "select/modLibraryImport.h"
#include "widgets/cwMsgBox.h"

using namespace pv;
using apptest::AppEnv;
using apptest::FileBytes;
using pv::test::Pixel;
using apptest::kGoodScript;
using apptest::StartFolder;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> BoxesSince(size_t before) {
    const auto& all = headless::MessageBoxes();
    return std::vector<std::string>(all.begin() + long(std::min(before, all.size())), all.end());
}

bool MainWindowShown() { return G().fMain && G().fMain->Form->Visible(); }

} // namespace

TEST(StartUp, ShowsTheMaximisedMainWindowOnTheDesignView) {
    StartFolder folder;
    const size_t before = headless::MessageBoxes().size();
    ASSERT_TRUE(StartUp());
    EXPECT_TRUE(BoxesSince(before).empty());
    ASSERT_TRUE(MainWindowShown());
    cfMain& main = *G().fMain;
    EXPECT_EQ(main.View->CurrentView()->Name(), "IconDesignView");
    EXPECT_EQ(G().MainWindowState, 2);
    EXPECT_DOUBLE_EQ(main.Form->InnerWidth(), 1920);
    EXPECT_DOUBLE_EQ(main.Form->InnerHeight(), 1040); // the work area without the panel
    EXPECT_TRUE(G().RemoveClipPathFlag);
    EXPECT_EQ(G().ShapeLibrary->Count(), 1);
    EXPECT_EQ(G().FilledCircleIndex, 0);
    EXPECT_EQ(G().FillOptionNames->Count(), 13);
    EXPECT_EQ(G().FillOptionNames->KeyAt(1), "12");
    EXPECT_TRUE(CairoEngine::Instance().ImageList()->Exists("BasePat64"));
    EXPECT_EQ(DataCtx().DefaultImageID, 7);
    EXPECT_EQ(G().HelpPdfDocPath, folder.env.dir + "/DocAndImages/Pellavine_Documentation.pdf");
    EXPECT_TRUE(SecondScriptHost()->GetGlobal("languageCalled").ToBool());
    // The script reaches the window by member name.
    EXPECT_EQ(main.TitleBar->Version(), "9.9");
    EXPECT_TRUE(main.TitleBar->Widgets().Widget("lblVersion").Visible());
}

// The background and the title bar are decoded beside the start: the window gets the files' pixels, a
// missing file leaves its key out, and a broken one fails the start at its place as before.
TEST(StartUp, WindowPicturesAreTheFilesPixels) {
    const auto picture = [](int w, int h, double red) {
        auto s = DrawingSurface::NewImage(w, h);
        auto cc = s->NewContext();
        cc->SetSourceColour(int32_t(red * 255) | (40 << 8) | (200 << 16));
        cc->Paint();
        cc->SetSourceColour(255 << 8);
        cc->Rectangle(1, 1, 2, 1);
        cc->Fill();
        return s;
    };
    ImageList& images = *CairoEngine::Instance().ImageList();
    {
        StartFolder folder;
        auto background = picture(12, 8, 0.5);
        background->WritePngFile(folder.env.dir + "/DocAndImages/BG6.PNG");
        images.Clear();
        ASSERT_TRUE(StartUp());
        auto stored = images.Item("Background");
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->Width(), 12);
        ASSERT_EQ(stored->Height(), 8);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 1}, std::pair{11, 7}})
            EXPECT_EQ(Pixel(*stored, x, y), Pixel(*background, x, y)) << x << "," << y;
        EXPECT_FALSE(images.Exists("Titlebar"));
    }
    {
        StartFolder folder;
        std::ofstream(folder.env.dir + "/DocAndImages/Titlebar.PNG", std::ios::binary) << "\x89PNG\r\n\x1a\n broken";
        EXPECT_THROW(StartUp(), VbError);
        EXPECT_FALSE(MainWindowShown());
    }
}

TEST(StartUp, DatabaseFailuresEndWithOneOpenDBError) {
    struct Case {
        const char* name;
        bool images, resources, main;
    };
    for (const Case& c : {Case{"missing main database", true, true, false}, Case{"no table Images", false, true, true},
                          Case{"missing Resources.db", true, false, true}}) {
        SCOPED_TRACE(c.name);
        StartFolder folder(kGoodScript, c.images, c.resources, c.main);
        const size_t before = headless::MessageBoxes().size();
        EXPECT_FALSE(StartUp());
        auto boxes = BoxesSince(before);
        ASSERT_EQ(boxes.size(), c.main ? 1u : 2u);
        EXPECT_NE(boxes.back().find("OpenDB-Error"), std::string::npos);
        if (!c.main) {
            EXPECT_NE(boxes.front().find("VBScript Fehler: "), std::string::npos); // Init reports it
        }
        EXPECT_FALSE(MainWindowShown());
        EXPECT_FALSE(fs::exists(folder.env.dir + "/Database/Resources.db") && !c.resources);
    }
}

namespace {

// Overwrites the start of the file's last page (its page header) with junk.
void DamageLastPage(const std::string& path) {
    const size_t size = fs::file_size(path), page = 4096;
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(size - page));
    f.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
}

} // namespace

// A main database that is empty, or a resource database that does not open or has a damaged page, ends
// the start with one box that names the file, the cause and what the user can do, before anything writes
// to it: the file stays as it was.
TEST(StartUp, DamagedDatabasesAreNamedWithWhatToDoAndStayUnchanged) {
    struct Case {
        const char* name;
        bool main;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"an empty main database", true, [](const std::string& path) { std::ofstream(path, std::ios::trunc).close(); }},
        {"a resource database of junk", false,
         [](const std::string& path) { std::ofstream(path, std::ios::trunc) << std::string(8192, 'j'); }},
        {"a damaged page in the resource database", false, DamageLastPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFolder folder;
        const std::string file = c.main ? folder.MainDatabase() : folder.env.dir + "/Database/Resources.db";
        c.damage(file);
        const std::string before = FileBytes(file);
        const size_t boxesBefore = headless::MessageBoxes().size();
        EXPECT_FALSE(StartUp());
        const auto boxes = BoxesSince(boxesBefore);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("OpenDB-Error"), std::string::npos);
        EXPECT_NE(boxes[0].find(file), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(c.main ? "copy a backup over the file" : "install the program"), std::string::npos)
            << boxes[0];
        EXPECT_FALSE(MainWindowShown());
        EXPECT_EQ(FileBytes(file), before);
    }
}

// The temporary files of a backup that a kill ended are gone after the next start; a finished copy and
// the user's own files in the folder stay, whatever their names end in.
TEST(StartUp, RemovesTheTemporaryFilesOfKilledBackupsAndNothingElse) {
    StartFolder folder;
    const std::string backups = folder.env.dir + "/Backup";
    fs::create_directories(backups);
    for (const char* name : {"Pellavine_202601010101.db.part-Ab12Cd", "Pellavine_202601010101.db.part-Ab12Cd-journal"})
        std::ofstream(backups + "/" + name).close();
    std::vector<std::string> kept = {"Pellavine_202601010100.db", "Pellavine.db.backup", "notes.part-zzzzzz",
                                     "Pellavine_202601010102.db.Xy34Zw", "Pellavine_202601010103.db.backup"};
    for (const std::string& name : kept) std::ofstream(backups + "/" + name) << "the user's";
    ASSERT_TRUE(StartUp());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(backups)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    for (const std::string& name : kept) EXPECT_EQ(FileBytes(backups + "/" + name), "the user's") << name;
}

TEST(StartUp, ScriptErrorsShowOneScriptBoxThenOpenDBError) {
    for (const char* script : {"function Init( oops", "function Init() error('refused') end",
                               // Init fails after opening the database: still a failed start.
                               R"(function Init() Cnn:OpenDB(AppPath .. "/Database/Pellavine.db", "") error("late") end)"}) {
        SCOPED_TRACE(script);
        StartFolder folder(script);
        const size_t before = headless::MessageBoxes().size();
        EXPECT_FALSE(StartUp());
        auto boxes = BoxesSince(before);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].find("VBScript Fehler: "), std::string::npos);
        EXPECT_NE(boxes[1].find("OpenDB-Error"), std::string::npos);
        EXPECT_FALSE(MainWindowShown());
    }
}

TEST(StartUp, ScriptSeesItsObjectsAndTheFolderAsAValue) {
    StartFolder folder(R"(
function Init()
    assert(Cnn:OpenDB(AppPath .. "/Database/Pellavine.db", ""))
    seenPath = AppPath
    hasCrypt = GCrypt ~= nil and Web ~= nil
end
)");
    ASSERT_TRUE(StartUp());
    bool ok = true;
    auto host = InitScriptHost(false, &ok);
    EXPECT_EQ(host->GetGlobal("AppPath").ToString(), folder.env.dir); // a folder with blanks, one text
    EXPECT_TRUE(host->GetGlobal("fMain").IsObject());
    EXPECT_TRUE(host->GetGlobal("rsTexts").IsObject());
}

namespace {

using apptest::ShippedText;
using apptest::ShippedTexts;

bool StartKey(const std::string& key) {
    return key.rfind("DatabaseDamaged", 0) == 0 || key.rfind("DatabaseUnreadable", 0) == 0 ||
           key.rfind("DatabaseUnwritable", 0) == 0 || key.rfind("Start", 0) == 0;
}

// The start's texts in both languages, into the folder's resource database.
void AddStartTexts(const std::string& dir) {
    SqliteConnection res;
    ASSERT_TRUE(res.OpenDB(dir + "/Database/Resources.db"));
    for (const auto& [key, t] : ShippedTexts())
        if (StartKey(key) && key != "StartSearch")
            for (auto [language, text, tip] : {std::tuple{1, t.de, t.tipDe}, std::tuple{2, t.en, t.tipEn}})
                res.ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (?, ?, ?, ?)",
                               {Variant(language), Variant(key), Variant(text), Variant(tip)});
    res.CloseDB();
}

// A main database like the folder's, encrypted with the password.
void EncryptMainDatabase(const StartFolder& folder, const std::string& password) {
    fs::remove(folder.MainDatabase());
    SqliteConnection main;
    schema::CreateMainDatabase(main, folder.MainDatabase(), password);
    main.ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Pellavine')");
    main.ExecuteSql("Insert Into Themes (ID, Name) Values (2, 'Shapes')");
    main.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (7, 'Filled_Circle', "
                    "'<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><circle cx=\"4\" cy=\"4\" r=\"4\"/></svg>', 1, 2)");
    main.CloseDB();
}

// The locale of the test for a while.
struct Locale {
    std::string before;
    explicit Locale(const char* value) {
        const char* now = std::getenv("LC_ALL");
        before = now ? now : "";
        setenv("LC_ALL", value, 1);
    }
    ~Locale() { before.empty() ? unsetenv("LC_ALL") : setenv("LC_ALL", before.c_str(), 1); }
};

} // namespace

// Every start that fails tells, under the first words the boxes always had, the file at fault, the cause
// and what to do, in the user's language (the system's: the settings are not read yet), in English where
// the resource database cannot give the texts; a script that fails says so in its own box first.
TEST(StartUp, FailedStartsNameTheFileTheCauseAndWhatToDo) {
    struct Case {
        const char* name;
        std::function<void(StartFolder&)> prepare;
        const char* file;   // below the program folder
        const char* cause;  // text key
        const char* remedy; // text key; "DatabaseDamaged" for its tool tip
        bool scriptBox;
        bool resources = true;   // the texts can come from Resources.db
        bool configRead = false; // in the language of the settings (English), read before the failure
    };
    const auto ini = [](StartFolder& f) { return f.env.dir + "/Dat/Pellavine.ini"; };
    const auto setKey = [&](StartFolder& f, const std::string& key, const std::string& value) {
        std::ifstream in(ini(f));
        std::string text, line;
        while (std::getline(in, line)) text += (line.rfind(key + "=", 0) == 0 ? key + "=" + value : line) + "\n";
        in.close();
        std::ofstream(ini(f), std::ios::trunc) << text;
    };
    const Case cases[] = {
        {"Pellavine.ini missing", [&](StartFolder& f) { fs::remove(ini(f)); }, "Dat/Pellavine.ini",
         "StartCauseMissing", "StartRemedyScript", false},
        {"Pellavine.ini of random bytes",
         [&](StartFolder& f) {
             std::string junk;
             for (int i = 0; i < 300; ++i) junk += char((i * 7919 + 13) % 251);
             std::ofstream(ini(f), std::ios::trunc | std::ios::binary) << junk;
         },
         "Dat/Pellavine.ini", "StartCauseKeyMissing", "StartRemedyScript", false},
        {"an empty key in Pellavine.ini", [&](StartFolder& f) { setKey(f, "KeyPart", ""); }, "Dat/Pellavine.ini",
         "StartCauseKeyMissing", "StartRemedyScript", true},
        {"a key that does not fit", [&](StartFolder& f) { setKey(f, "KeyPart", "Piece08"); }, "Dat/Pellavine.dat",
         "StartCauseScriptKey", "StartRemedyScript", true},
        {"Pellavine.dat missing", [](StartFolder& f) { fs::remove(f.env.dir + "/Dat/Pellavine.dat"); },
         "Dat/Pellavine.dat", "StartCauseMissing", "StartRemedyScript", false},
        {"a main database with another password", [](StartFolder& f) { EncryptMainDatabase(f, "another"); },
         "Database/Pellavine.db", "StartCauseOtherPassword", "DatabaseDamaged", true},
        {"main database missing", [](StartFolder& f) { fs::remove(f.MainDatabase()); }, "Database/Pellavine.db",
         "StartCauseMissing", "DatabaseDamaged", true},
        {"no table Images",
         [](StartFolder& f) {
             SqliteConnection main;
             ASSERT_TRUE(main.OpenDB(f.MainDatabase()));
             main.ExecuteSql("Drop Table Images");
         },
         "Database/Pellavine.db", "StartCauseNoLibrary", "DatabaseDamaged", false, true, true},
        {"Resources.db missing", [](StartFolder& f) { fs::remove(f.env.dir + "/Database/Resources.db"); },
         "Database/Resources.db", "StartCauseMissing", "StartRemedyResources", false, false},
    };
    for (const char* locale : {"en_GB.UTF-8", "de_DE.UTF-8"}) {
        Locale lang(locale);
        const bool german = locale[0] == 'd';
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + locale);
            StartFolder folder;
            AddStartTexts(folder.env.dir);
            c.prepare(folder);
            const size_t before = headless::MessageBoxes().size();
            EXPECT_FALSE(StartUp());
            EXPECT_FALSE(MainWindowShown());
            const auto boxes = BoxesSince(before);
            ASSERT_EQ(boxes.size(), c.scriptBox ? 2u : 1u);
            const bool inGerman = german && c.resources && !c.configRead;
            auto text = [&](const std::string& key) {
                const ShippedText& t = ShippedTexts().at(key);
                return key == "DatabaseDamaged" ? (inGerman ? t.tipDe : t.tipEn) : (inGerman ? t.de : t.en);
            };
            const std::string file = folder.env.dir + "/" + c.file;
            const std::string opendb = "Pellavine Design Studio|OpenDB-Error\n\n" + file + "\n" + text(c.cause);
            EXPECT_EQ(boxes.back().rfind(opendb, 0), 0u) << boxes.back();
            EXPECT_NE(boxes.back().find("\n\n", opendb.size()), std::string::npos) << boxes.back();
            EXPECT_NE(boxes.back().find(text(c.remedy)), std::string::npos) << boxes.back();
            if (c.scriptBox) {
                EXPECT_EQ(boxes.front().rfind("Pellavine Design Studio|VBScript Fehler: ", 0), 0u) << boxes.front();
                EXPECT_NE(boxes.front().find("\n\n" + file + "\n" + text(c.cause)), std::string::npos) << boxes.front();
                EXPECT_NE(boxes.front().find(text(c.remedy)), std::string::npos) << boxes.front();
            }
        }
    }
}

namespace {

// Writes 64 bytes of junk into the first table page of the main database the start does not read (the
// templates' table) and puts the file's time back: its size and time show nothing.
void DamageTemplatesKeepingSizeAndTime(const std::string& path, const std::string& password) {
    int64_t page = 0, pageSize = 0;
    {
        SqliteConnection main;
        ASSERT_TRUE(main.OpenDB(path, password));
        page = main.Query("Select rootpage From sqlite_master Where name = 'LayerEntries'")->ValueMatrix(0, 0).ToLong();
        pageSize = main.Query("PRAGMA page_size")->ValueMatrix(0, 0).ToLong();
    }
    const auto time = fs::last_write_time(path);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(pageSize * (page - 1)));
        f.write(std::string(64, char(0xA5)).data(), 64);
    }
    fs::last_write_time(path, time);
}

} // namespace

namespace {

struct Box {
    std::string caption, text;
};

// The boxes a step shows, each answered with its Ok: the program's own and the system's.
std::vector<Box> BoxesOf(const std::function<void()>& step) {
    std::vector<Box> seen;
    for (int i = 0; i < 4; ++i)
        headless::OnModal([&](FormWindow& form) {
            auto body = std::dynamic_pointer_cast<cwMsgBox>(form.Widgets().Item("ToolWindows"));
            seen.push_back({form.Caption(), body ? std::dynamic_pointer_cast<cwLabel>(body->Widgets().Item("lblCaption"))->Caption()
                                                 : std::string()});
            headless::Click(form, "ToolWindows/btnOk");
        });
    const size_t before = headless::MessageBoxes().size();
    step();
    headless::AdvanceClock(1); // what is told at the loop's next turn
    headless::DropModalActions();
    for (const std::string& box : BoxesSince(before)) seen.push_back({box.substr(0, box.find('|')), box.substr(box.find('|') + 1)});
    return seen;
}

} // namespace

// Damage that keeps the main database's size and time does not stop the start; it is found beside it
// (the check of every page) or by the first statement that meets it, and told once: the file, the cause
// and what to do, in a box of the program. From then on nothing is written into the file: each later step
// that needs it (a write met by a search, a silent rename, a setting, a backup) answers with one box that
// names the damage, never a raw report, and the file stays byte for byte as it was found, also after the
// close.
TEST(StartUp, DamageThatKeepsSizeAndTimeIsToldOnceWithTheFileAndWhatToDo) {
    const std::string encrypted = R"(
function Init()
    assert(Cnn:OpenDB(AppPath .. "/Database/Pellavine.db", "pw"), "cannot open the main database")
end
function Language() return 2 end
)";
    for (const bool sealed : {false, true}) {
        for (const bool statement : {false, true}) {
            SCOPED_TRACE(std::string(sealed ? "encrypted" : "plain") + (statement ? ", met by a statement" : ""));
            StartFolder folder(sealed ? encrypted : kGoodScript);
            if (sealed) EncryptMainDatabase(folder, "pw");
            fs::create_directories(folder.env.dir + "/Backup");
            std::ofstream(folder.env.dir + "/Backup/Pellavine_202601020304.db") << "a copy";
            DamageTemplatesKeepingSizeAndTime(folder.MainDatabase(), sealed ? "pw" : "");
            const std::string damaged = FileBytes(folder.MainDatabase());
            const size_t boxesBefore = headless::MessageBoxes().size();
            ASSERT_TRUE(StartUp());
            EXPECT_TRUE(MainWindowShown());
            const std::vector<Box> told = BoxesOf([&] {
                if (statement) {
                    // As the icon search meets it: the statement fails, a trapped handler reports it.
                    EXPECT_FALSE(Cnn()->ExecuteSql("Update LayerEntries Set Layer_ID = Layer_ID"));
                    ShowError("cvIconSelectView:txtSearch_Change", dberr::Failed, Cnn()->LastError());
                }
                G().DatabaseWatch->WaitForCheck();
                headless::AdvanceClock(1100);
            });
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].caption, "Damaged database");
            const std::string& message = told[0].text;
            EXPECT_EQ(message.rfind(folder.MainDatabase() + "\nThe file is damaged: ", 0), 0u) << message;
            EXPECT_NE(message.find("\n\nClose the program and copy a backup over the file"), std::string::npos) << message;
            EXPECT_NE(message.find(folder.env.dir + "/Backup/Pellavine_202601020304.db."), std::string::npos) << message;
            EXPECT_NE(message.find("\n\nUntil then the program writes nothing more into the file"), std::string::npos)
                << message;
            EXPECT_EQ(FileBytes(folder.MainDatabase()), damaged);

            struct Step {
                const char* what;
                std::function<void()> run;
            };
            const Step steps[] = {
                {"the damage met again",
                 [] {
                     EXPECT_FALSE(Cnn()->ExecuteSql("Update LayerEntries Set Layer_ID = Layer_ID"));
                     ShowError("cvIconSelectView:txtSearch_Change", dberr::Failed, Cnn()->LastError());
                 }},
                {"a write of a whole page that reports no failure itself (as the rename)",
                 [] {
                     EXPECT_FALSE(Cnn()->ExecuteSql("Update Images Set Name = 'renamed' Where ID = 7"));
                     headless::AdvanceClock(100);
                 }},
                {"a setting",
                 [] {
                     Trap("cvIconSettingsView:chkIconBG_Click", [] {
                         GConfig()->ShowIconBG(true);
                         GConfig()->Save();
                     });
                 }},
                {"a backup", [] { EXPECT_FALSE(RunBackup("202601020305")); }},
            };
            for (const Step& step : steps) {
                SCOPED_TRACE(step.what);
                const std::vector<Box> boxes = BoxesOf(step.run);
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].caption, "Damaged database");
                EXPECT_EQ(boxes[0].text.rfind(folder.MainDatabase() + "\nThe file is damaged: ", 0), 0u) << boxes[0].text;
                EXPECT_NE(boxes[0].text.find("\n\nThis step could not use the database: nothing was written into the file"), std::string::npos)
                    << boxes[0].text;
                EXPECT_EQ(FileBytes(folder.MainDatabase()), damaged);
            }
            EXPECT_FALSE(fs::exists(folder.env.dir + "/Backup/Pellavine_202601020305.db"));
            EXPECT_EQ(BoxesOf([] { headless::AdvanceClock(1100); }).size(), 0u);
            EXPECT_EQ(headless::MessageBoxes().size(), boxesBefore); // no system box either
            Cnn()->CloseDB();
            EXPECT_EQ(FileBytes(folder.MainDatabase()), damaged);
        }
    }
}

namespace {

// The program started with the shipped start-up script on a main database encrypted as the shipped one
// is, its settings in German (the script's own texts come in the user's language), the settings view
// registered.
struct ShippedScriptFolder {
    StartFolder folder{"StartupSettings = { DatabasePassword = \"pw\" }\n" + apptest::ShippedScript()};
    ShippedScriptFolder() {
        AddStartTexts(folder.env.dir);
        SqliteConnection res;
        EXPECT_TRUE(res.OpenDB(folder.env.dir + "/Database/Resources.db"));
        const ShippedText& t = ShippedTexts().at("BackupExists");
        for (auto [language, text, tip] : {std::tuple{1, t.de, t.tipDe}, std::tuple{2, t.en, t.tipEn}})
            res.ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (?, 'BackupExists', ?, ?)",
                           {Variant(language), Variant(text), Variant(tip)});
        res.CloseDB();
        EncryptMainDatabase(folder, "pw");
        SqliteConnection main;
        EXPECT_TRUE(main.OpenDB(folder.MainDatabase(), "pw"));
        EXPECT_TRUE(main.ExecuteSql("Update Config Set Settings = '{\"Language_ID\":1}'"));
        main.CloseDB();
        fs::create_directories(folder.env.dir + "/Backup");
        G().Views().Register(SettingsView, [](cDesign& d, AppContext& a) { return std::make_shared<cvIconSettingsView>(d, a); });
        EXPECT_TRUE(StartUp());
    }
    ~ShippedScriptFolder() { SecondScriptHost().reset(); }
    std::string Backup(const std::string& stamp) const { return folder.env.dir + "/Backup/Pellavine_" + stamp + ".db"; }
};

} // namespace

// A failure of another database file is never told as damage of the main database, whose pages are whole:
// the second backup of a minute from the settings view or the import dialog, whatever the file of that
// name holds, answers with the one readable refusal in the user's language that names the file it keeps;
// an icon database file that does not read, merged or exported into, a resource database damaged in the
// run and a file the main connection attaches each give their own answer. The main database stays
// writable, and no damage is told or logged.
TEST(StartUp, AFailureOfAnotherDatabaseFileIsNeverToldAsDamageOfTheMainOne) {
    testing::internal::CaptureStderr();
    ShippedScriptFolder f;
    auto& settings = dynamic_cast<cvIconSettingsView&>(View(SettingsView));
    const auto junk = [](const std::string& path) { std::ofstream(path, std::ios::trunc) << std::string(5000, 'j'); };
    const auto another = [](const std::string& path) {
        fs::remove(path);
        SqliteConnection other;
        ASSERT_TRUE(other.CreateNewDB(path, "another password"));
    };
    const std::string refused = "VBScript Fehler: ";
    const ShippedText& exists = ShippedTexts().at("BackupExists");
    // Two minutes of the import dialog's backups (the stamp is of the local time).
    const std::time_t minute = 1767366360, next = minute + 60;
    const std::string icons = f.folder.env.dir + "/icons.db";
    const std::string resources = f.folder.env.dir + "/Database/Resources.db";
    auto dialog = std::make_shared<cwImportSVG>(G());
    struct Case {
        const char* what;
        std::string file; // the other file, made by `make`
        std::function<void(const std::string&)> make;
        std::function<void()> step;
        std::vector<std::string> says; // in the step's one box; none: no box
    };
    const std::vector<Case> cases = {
        {"the settings view's second backup of a minute", f.Backup("202601020304"),
         [&](const std::string&) { EXPECT_EQ(BoxesOf([&] { settings.Backup("202601020304"); }).size(), 1u); },
         [&] { EXPECT_EQ(settings.Backup("202601020304"), ""); },
         {refused, exists.de + " " + f.Backup("202601020304") + "\n" + exists.tipDe}},
        {"the settings view's backup over junk", f.Backup("202601020305"), junk,
         [&] { EXPECT_EQ(settings.Backup("202601020305"), ""); }, {refused, exists.de + " " + f.Backup("202601020305")}},
        {"the import dialog's backup over an empty file", f.Backup(BackupStamp(minute)),
         [](const std::string& path) { std::ofstream(path, std::ios::trunc).close(); },
         [&] { dialog->BackupDatabase(minute); }, {refused, exists.de + " " + f.Backup(BackupStamp(minute))}},
        {"the import dialog's backup over another installation's", f.Backup(BackupStamp(next)), another,
         [&] { dialog->BackupDatabase(next); }, {refused, exists.de + " " + f.Backup(BackupStamp(next))}},
        {"an icon database file of junk merged", icons, junk,
         [&] {
             DrawingWorkers workers(DrawingWorkers::ProgramWorker(), 1, {});
             EXPECT_EQ(modLibraryImport::MergeIconDatabase(*Cnn(), icons, "pw", workers).problem,
                       modLibraryImport::MergeResult::Problem::NoPassword);
         },
         {}},
        {"an icon database file with a damaged page merged", icons,
         [](const std::string& path) {
             fs::remove(path);
             SqliteConnection file;
             schema::CreateMainDatabase(file, path, "pw");
             file.CloseDB();
             DamageLastPage(path);
         },
         [&] {
             DrawingWorkers workers(DrawingWorkers::ProgramWorker(), 1, {});
             EXPECT_EQ(modLibraryImport::MergeIconDatabase(*Cnn(), icons, "pw", workers).problem,
                       modLibraryImport::MergeResult::Problem::Damaged);
         },
         {}},
        {"an icon database file of another installation exported into", icons, another,
         [&] {
             Trap("cvIconSelectView:btnExportToIconsDB_Click",
                  [&] { modLibraryImport::ExportToIconDatabase(*Cnn(), icons, "pw", "Pellavine", "Shapes", 1, 2); });
         },
         {"cvIconSelectView:btnExportToIconsDB_Click", "file is not a database"}},
        {"the resource database damaged in the run", resources,
         [](const std::string& path) {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.write(std::string(100, 'j').data(), 100);
         },
         [] { Trap("modSharedImages:AddResourceSVGs", [] { ResourcesCnn()->Query("Select * From Resources"); }); },
         {"modSharedImages:AddResourceSVGs", "file is not a database"}},
        {"a backup of another installation attached to the main connection", f.Backup("202601020307"), another,
         [&] {
             if (!Cnn()->ExecuteSql("ATTACH DATABASE ? AS probe KEY 'pw'", {Variant(f.Backup("202601020307"))}))
                 ShowError("cvIconSettingsView:btnCopyDB_Click", dberr::Failed, Cnn()->LastError());
         },
         {"cvIconSettingsView:btnCopyDB_Click", "file is not a database"}},
    };
    // The cases run while the import dialog is shown, as its Backup button is pressed there.
    headless::OnModal([&](FormWindow&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.make(c.file);
            const std::string before = FileBytes(c.file);
            const std::vector<Box> boxes = BoxesOf(c.step);
            ASSERT_EQ(boxes.size(), c.says.empty() ? 0u : 1u);
            for (const std::string& part : c.says) EXPECT_NE(boxes[0].text.find(part), std::string::npos) << boxes[0].text;
            if (!c.says.empty()) EXPECT_NE(boxes[0].caption, "Beschädigte Datenbank");
            EXPECT_EQ(FileBytes(c.file), before);
        }
        EXPECT_EQ(dialog->Statusbar->Caption(), "");
        headless::Click(dialog->btnClose->Widget());
    });
    dialog->Init();
    ToolDialog().ShowWidget(dialog, "Import", 0, 0, cwImportSVG::Layout::Width, cwImportSVG::Layout::Height);
    EXPECT_EQ(headless::PendingModalActions(), 0);
    const std::vector<Box> later = BoxesOf([] {
        G().DatabaseWatch->WaitForCheck();
        headless::AdvanceClock(1100);
    });
    EXPECT_TRUE(later.empty()) << later[0].caption << ": " << later[0].text;
    EXPECT_FALSE(G().DatabaseWatch->Damaged());
    EXPECT_EQ(Cnn()->Frozen(), "");
    EXPECT_TRUE(Cnn()->ExecuteSql("Update Styles Set Name = 'still written' Where ID = 1")) << Cnn()->LastError();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("is damaged"), std::string::npos) << err;
}

// Without a resource database the start's texts are the program's own, the same as the shipped English.
TEST(StartUp, TheStartsOwnTextsAreTheShippedEnglishOnes) {
    AppEnv env("own texts");
    ASSERT_FALSE(ResourcesCnn());
    int keys = 0;
    for (const auto& [key, t] : ShippedTexts()) {
        if (!StartKey(key) || key == "StartSearch") continue;
        ++keys;
        EXPECT_EQ(StartText(key), t.en) << key;
        EXPECT_EQ(StartText(key, true), t.tipEn) << key;
    }
    EXPECT_GT(keys, 0);
}
