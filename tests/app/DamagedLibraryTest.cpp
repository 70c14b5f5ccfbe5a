// The program started on an encrypted main database with 64 bytes changed in one page, walked through the
// steps that read or write it: wherever the damage lies, each step answers with at most one box, the one
// that names the damage, never a raw error; the views are built whole; the file stays as it was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "AppTestEnv.h"
#include "app/cvIconSettingsView.h"
#include "app/modDatabaseWatch.h"
#include "app/modMain.h"
#include "data/cIconRow.h"
#include "data/cwLoadTemplate.h"
#include "data/modDB.h"
#include "design/cModel.h"
#include "design/cvIconDesignView.h"
#include "model/cSVGItem.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwTree.h"
#include "select/cvIconSelectView.h"
#include "select/cwImportIconsDB.h"
#include "select/cwImportSVG.h"
#include "tests/support/DamagedPage.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwMsgBox.h"
#include "widgets/cwTabItem.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using apptest::FileBytes;
using apptest::StartFolder;
namespace fs = std::filesystem;

namespace {

// A raw key: the file is encrypted as the shipped one is, without a key derivation at each opening.
constexpr const char* kKey = "x'5B1F0E3D9A7C2E4F6B8D0A1C3E5F7A9B2D4F6A8C0E2B4D6F8A1C3E5A7C9E1B3D'";
const std::string kScript = std::string("StartupSettings = { DatabasePassword = \"") + kKey + "\" }\n" + apptest::ShippedScript();

std::string Drawing(int size, int id) {
    std::string d = "M0 0";
    for (int i = 0; int(d.size()) < size; ++i) d += " L" + std::to_string((i * 7 + id) % 97) + " " + std::to_string(i % 89);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><path d=\"" + d + "\"/></svg>";
}

// Every build's main database has pages of 1024 bytes.
void Damage(const std::string& path, int64_t page) { test::DamagePageKeepingTime(path, 1024, page); }

constexpr const char* kDrawingPage = "a page of a large drawing";
// A page whose damage the statement meeting it gives as "SQL logic error" (every one after it as "out of
// memory"), naming no cause.
constexpr const char* kPlainFailurePage = "a page of a large drawing that a read meets as \"SQL logic error\"";

constexpr const char* kElementsPage = "the first page of the design elements";

// The library every row starts from, and where its pages lie.
struct Library {
    std::string bytes;
    std::string icons; // an icon database file to merge
    std::vector<std::pair<std::string, int64_t>> places; // what lies there, the page
};

// Styles, themes, icons of three themes (a large drawing among them), design elements, a template,
// colour filters, colour themes and settings, encrypted; then a table filled and dropped, its pages the
// freelist.
const Library& TheLibrary() {
    static const Library library = [] {
        Library l;
        apptest::AppEnv env("library"); // the program's template writer works in a context
        const std::string path = env.dir + "/Database/Pellavine.db";
        auto cnn = std::make_shared<SqliteConnection>();
        schema::CreateMainDatabase(*cnn, path, kKey);
        auto run = [&](const std::string& sql, std::initializer_list<Variant> values = {}) {
            EXPECT_TRUE(cnn->ExecuteSql(sql, values)) << sql << ": " << cnn->LastError();
        };
        run("Insert Into Styles (ID, Name) Values (1, 'Pellavine'), (2, 'Bold'), (3, 'Design Elements')");
        run("Insert Into Themes (ID, Name) Values (2, 'Shapes'), (19, 'People'), (20, 'Arrows'), (22, 'Badges')");
        run("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (7, 'Filled_Circle', ?, 1, 2)",
            {Variant(Drawing(60, 7))});
        for (int id = 100; id < 400; ++id)
            run("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID, Synonyms, Overlay) Values (?, ?, ?, ?, ?, ?, ?)",
                {Variant(id), Variant((id % 3 ? "Bell " : "Heart ") + std::to_string(id)), Variant(Drawing(300, id)),
                 Variant(id < 380 ? 2 : 3), Variant(id < 380 ? (id % 2 ? 19 : 20) : 22), Variant("synonym " + std::to_string(id)),
                 Variant(id < 380 ? 0 : -1)});
        run("Update Config Set Settings = '{\"LastStyleID\":2,\"LastThemeID\":19}'");
        run("Insert Into ColorFilter (Name, Description, ColorFilter) Values ('Warm', 'a filter', -4)");
        run("Insert Into Templates (TemplateTypes_ID, Name, Settings) Values (1, 'Shadow', '{}')");
        run("Insert Into ColorThemes (ID, Name) Values (1, 'Sea')");
        run("Insert Into ColorPalette (ColorThemes_ID, ColorType, Color, Name) Values (1, 'Custom', 255, 'Red')");
        {
            // A template of two icons, written as the program writes one.
            Cnn() = cnn;
            const int32_t layer = modDB::WriteLayer("Two bells", "", Bytes(), 100, false);
            for (int id : {101, 102}) {
                cIconRow row;
                row.ID = Variant(id);
                row.Name = "Bell " + std::to_string(id);
                const std::string svg = Drawing(300, id);
                auto icon = row.Layer(Bytes(svg.begin(), svg.end()));
                modDB::WriteLayerEntry(layer, std::to_string(id), id - 101, *icon, false);
            }
        }
        run("Create Table Scratch (x)");
        run("Insert Into Scratch (x) With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 30) "
            "Select randomblob(500) From n");
        const int64_t freed = cnn->Query("Select rootpage From sqlite_master Where name = 'Scratch'")->ValueMatrix(0, 0).ToLong();
        const int64_t before = cnn->Query("PRAGMA page_count")->ValueMatrix(0, 0).ToLong();
        // Its pages come after all others; its row before most (a read of rows by ID goes on past it).
        run("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (50, 'A large leaf', ?, 2, 19)",
            {Variant(Drawing(30000, 50))});
        run("Drop Table Scratch");
        auto objects = cnn->Query("Select type || ' ' || name, rootpage From sqlite_master Where rootpage > 1 Order By rootpage");
        for (int row = 0; row < objects->RecordCount(); ++row)
            l.places.emplace_back("the " + objects->ValueMatrix(row, 0).ToString(), objects->ValueMatrix(row, 1).ToLong());
        const int64_t pages = cnn->Query("PRAGMA page_count")->ValueMatrix(0, 0).ToLong();
        EXPECT_GT(cnn->Query("PRAGMA freelist_count")->ValueMatrix(0, 0).ToLong(), 0);
        cnn->CloseDB();
        l.bytes = FileBytes(path);
        const std::string iconFile = env.dir + "/icons.db";
        SqliteConnection icons;
        schema::CreateMainDatabase(icons, iconFile);
        icons.ExecuteSql("Insert Into Styles (ID, Name) Values (5, 'Thin')");
        icons.ExecuteSql("Insert Into Themes (ID, Name) Values (6, 'Weather')");
        icons.ExecuteSql("Insert Into Images (Name, SVG, Styles_ID, Themes_ID) Values ('Rain', ?, 5, 6)", {Variant(Drawing(200, 2))});
        icons.CloseDB();
        l.icons = FileBytes(iconFile);
        // The first page after the table's whose damage a read of the drawing meets.
        // What a read of the drawing says with the page damaged; "" where it reads.
        const auto meets = [&](int64_t page, const char* read = "Select SVG From Images Where ID = 50") {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << l.bytes;
            Damage(path, page);
            SqliteConnection probe;
            EXPECT_TRUE(probe.OpenDB(path, kKey));
            try {
                probe.Query(read);
            } catch (const VbError& e) {
                return e.Description();
            }
            return std::string();
        };
        int64_t drawing = before + 1;
        while (drawing <= pages && meets(drawing).empty()) ++drawing;
        EXPECT_LE(drawing, pages);
        l.places.emplace_back(kDrawingPage, drawing);
        int64_t plain = pages;
        // The drawing's last page read as zeros: the read after it fails.
        while (plain > before && meets(plain, "Select ID, SVG From Images Order By ID") != "SQL logic error") --plain;
        EXPECT_GT(plain, before) << "no page of the drawing reads as \"SQL logic error\"";
        l.places.emplace_back(kPlainFailurePage, plain);
        // The first page of the design elements' rows, below the scratch table's pages: a read of the first
        // element fails with it damaged.
        int64_t elements = freed - 1;
        while (elements > 1 && meets(elements, "Select Name From Images Where ID = 380").empty()) --elements;
        EXPECT_GT(elements, 1) << "no page holds the first design element";
        l.places.emplace_back(kElementsPage, elements);
        l.places.emplace_back("the freelist", freed);
        l.places.emplace_back("the first page", 1);
        l.places.emplace_back("the last page", pages);
        return l;
    }();
    return library;
}

struct Box {
    std::string caption, text;
};

}  // namespace

namespace {

// The program started on a copy of the library with one page damaged, its views registered as the
// program registers them.
class DamagedLibrary {
public:
    StartFolder folder{kScript};
    std::string database = folder.MainDatabase();
    std::string found; // the file as it was found
    bool started = false;

    explicit DamagedLibrary(int64_t page) {
        G().Views().Register(SelectView, [](cDesign& d, AppContext& a) { return std::make_shared<cvIconSelectView>(d, a); });
        G().Views().RegisterDesignView([](cDesign& d, AppContext& a) { return std::make_shared<cvIconDesignView>(d, a); });
        G().Views().Register(SettingsView, [](cDesign& d, AppContext& a) { return std::make_shared<cvIconSettingsView>(d, a); });
        {
            // The search box's cue, which it shows again when left emptied.
            SqliteConnection resources;
            EXPECT_TRUE(resources.OpenDB(folder.env.dir + "/Database/Resources.db"));
            EXPECT_TRUE(resources.ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) "
                                             "Values (2, 'SearchText', 'Search ...', '')"));
        }
        std::ofstream(database, std::ios::binary | std::ios::trunc) << TheLibrary().bytes;
        if (page > 0) Damage(database, page);
        found = FileBytes(database);
        fs::create_directories(folder.env.dir + "/Backup");
        fs::create_directories(folder.env.dir + "/Drawings");
        std::ofstream(folder.env.dir + "/Drawings/star.svg") << Drawing(200, 1);
        std::ofstream(IconFile(), std::ios::binary) << TheLibrary().icons;

    }
    ~DamagedLibrary() {
        auto& f = G().fMain;
        if (f && f->Form && f->Form->Loaded()) {
            G().Design().DesignChanged(false);
            f->Form->Unload();
        }
    }
    std::string IconFile() const { return folder.env.dir + "/icons.db"; }

    cfMain& Main() { return *G().fMain; }
    cvIconSelectView& Select() { return dynamic_cast<cvIconSelectView&>(View(SelectView)); }
    cvIconDesignView& Design() { return dynamic_cast<cvIconDesignView&>(pv::View(pv::DesignView)); }
    cvIconSettingsView& Settings() { return dynamic_cast<cvIconSettingsView&>(View(SettingsView)); }

    // A click on a tab of the tab bar shown now.
    void ClickTab(int n) {
        auto panel = Main().View->View(Main().View->CurrentView()->Name())->Panels("pnlTabBar");
        headless::Click(dynamic_cast<cwTabItem&>(*panel->Widgets().Item("Tab" + std::to_string(n))).Widget());
        headless::Pump();
    }
    // The keys of the widgets a view has built, each with the path of its parents.
    std::vector<std::string> Built(int view) {
        std::vector<std::string> keys;
        std::function<void(const ChildWidgets&, const std::string&)> walk = [&](const ChildWidgets& kids, const std::string& at) {
            for (const auto& kid : kids.Items()) {
                const std::string path = at + "/" + kid->Widget().Key();
                keys.push_back(path);
                walk(kid->Widget().Widgets(), path);
            }
        };
        auto definition = Main().View->View(pv::View(view).ViewName());
        if (definition && definition->HasPanel("pnlMain")) walk(definition->Panels("pnlMain")->Widgets(), "");
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

// A click on a drop-down list: its list opens, and Escape closes it.
void OpenAndClose(cwDropDownList& list) {
    const auto before = headless::ShownWindows();
    headless::Click(list.Widget());
    for (auto& w : headless::ShownWindows())
        if (std::find(before.begin(), before.end(), w) == before.end() && w->Loaded() && w->Visible())
            headless::KeyDown(*w, vk::Escape);
}

// What a step shows: the program's boxes, each answered with its Ok, and the system's; the dialogs it
// opens, each given to `dialog` (closed when there is none).
struct Shown {
    std::vector<Box> boxes;
    std::vector<std::string> dialogs, raised;
};

Shown StepShows(const std::function<void()>& step, const std::function<void(FormWindow&)>& dialog = nullptr) {
    Shown shown;
    for (int i = 0; i < 6; ++i)
        headless::OnModal([&](FormWindow& form) {
            if (auto body = std::dynamic_pointer_cast<cwMsgBox>(form.Widgets().Item("ToolWindows"))) {
                shown.boxes.push_back(
                    {form.Caption(), std::dynamic_pointer_cast<cwLabel>(body->Widgets().Item("lblCaption"))->Caption()});
                headless::Click(form, "ToolWindows/btnOk");
                return;
            }
            shown.dialogs.push_back(form.Caption());
            try {
                if (dialog) dialog(form);
            } catch (const std::exception& e) {
                shown.raised.push_back(e.what());
            }
            if (form.Visible()) headless::CloseWindow(form);
        });
    const size_t before = headless::MessageBoxes().size();
    try {
        step();
        headless::Pump();
        headless::AdvanceClock(100); // what is told after a paint
    } catch (const std::exception& e) {
        shown.raised.push_back(e.what());
    }
    headless::DropModalActions();
    const auto& system = headless::MessageBoxes();
    for (size_t i = before; i < system.size(); ++i)
        shown.boxes.push_back({system[i].substr(0, system[i].find('|')), system[i].substr(system[i].find('|') + 1)});
    return shown;
}

}  // namespace

// Wherever the damage lies (the first page of each table and each index, the small tables' of styles, themes,
// templates, layers, settings and colour themes among them; pages of a large drawing, one of them read as
// "SQL logic error"; the first page of the design elements; the freelist; the first and the last page), it is
// told once, in a box of the program that names the file and what to do: found a second after the start, by
// the start's own reads, or (two rows) by a search before that. Each step after it (a tab, a search, the
// search box left emptied for the theme list, a search in the chosen theme, another theme, a double click
// into the grid, a folder imported, an icon database merged, a theme of the design elements and its chosen
// element added, a template loaded, a backup) answers with at most one box, the one that names the damage
// (the backup with exactly that one), also where the damage left the list it reads empty: never a raw error,
// never a view built in part, and nothing more is written into the file, which stays byte for byte as it was
// found. Damage that the start's test of the library meets ends the start with one "OpenDB-Error" that names
// it; damage of the first page leaves a file that does not open at all.
TEST(DamagedLibrary, EachStepAnswersWithOneReadableBoxWhereverTheDamageLies) {
    struct Row {
        std::string what;
        int64_t page;
        bool checkFirst = true;
        bool library = false; // a page the icons of a theme are read from
    };
    std::vector<Row> rows = {{"nothing", 0}};
    for (const auto& [what, page] : TheLibrary().places) {
        const bool library = what == kDrawingPage || what == kPlainFailurePage || what == kElementsPage ||
                             what.starts_with("the table Images") ||
                             what.starts_with("the index Images") || what == "the table Styles" ||
                             what == "the table Themes";
        rows.push_back({what, page, true, library});
        if (what == kDrawingPage || what == kPlainFailurePage)
            rows.push_back({what + ", met by a search before the check", page, false, true});
    }
    // What an undamaged library builds and shows, for the damaged ones.
    std::map<int, std::vector<std::string>> whole;
    int iconsShown = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what + " (page " + std::to_string(r.page) + ")");
        DamagedLibrary run(r.page);
        const Shown start = StepShows([&] {
            run.started = StartUp();
            if (run.started && r.checkFirst) G().DatabaseWatch->WaitForCheck();
        });
        EXPECT_TRUE(start.raised.empty()) << start.raised.front();
        const std::string damaged = "The file is damaged: ";
        const std::string found = "the check of its pages found: HMAC verification failed for page " + std::to_string(r.page);
        if (!run.started) {
            EXPECT_FALSE(start.boxes.empty()) << "the start ended without a box";
            const std::string told = start.boxes.empty() ? std::string() : start.boxes.back().text;
            EXPECT_EQ(told.rfind("OpenDB-Error\n\n" + run.database + "\n", 0), 0u) << told;
            if (r.page != 1) EXPECT_NE(told.find(damaged + found), std::string::npos) << told;
            for (size_t i = 0; i + 1 < start.boxes.size(); ++i)
                EXPECT_EQ(start.boxes[i].text.rfind("VBScript Fehler: ", 0), 0u) << start.boxes[i].text;
            EXPECT_TRUE(FileBytes(run.database) == run.found) << "the file changed";
            continue;
        }
        EXPECT_NE(r.page, 1);
        std::vector<Box> told = start.boxes;
        cvIconSelectView& select = run.Select();
        cvIconDesignView& design = run.Design();
        cvIconSettingsView& settings = run.Settings();
        struct Step {
            const char* what;
            std::function<void()> run;
            std::function<void(FormWindow&)> dialog;
        };
        const Step steps[] = {
            {"the icons tab", [&] { run.ClickTab(1); }},
            {"a search",
             [&] {
                 headless::Click(select.optSearchAll->Widget());
                 headless::Click(select.txtSearch->Widget());
                 headless::TypeText(*run.Main().Form, "e");
                 headless::PressKey(*run.Main().Form, vk::Return);
             }},
            // The box left emptied shows its cue again and reloads the chosen theme, of a list that damage
            // may have left empty.
            {"the search box emptied, then the theme list",
             [&] {
                 headless::Click(select.txtSearch->Widget());
                 select.txtSearch->SelectAll();
                 headless::PressKey(*run.Main().Form, vk::Delete);
                 OpenAndClose(*select.DropThemes);
                 EXPECT_EQ(select.txtSearch->Text(), select.SearchCueText);
             }},
            {"a search in the chosen theme",
             [&] {
                 headless::Click(select.optSearchThemes->Widget());
                 headless::Click(select.txtSearch->Widget());
                 headless::TypeText(*run.Main().Form, "e");
                 headless::PressKey(*run.Main().Form, vk::Return);
             }},
            {"another theme", [&] { select.DropThemes->ListIndex(select.DropThemes->ListIndex() == 0 ? 1 : 0); }},
            {"the first theme again",
             [&] {
                 select.DropThemes->ListIndex(0);
                 // Its icons are shown whether or not the choice can be stored, where their pages read.
                 if (!r.page) iconsShown = G().IconList->Count();
                 else if (!r.library) EXPECT_EQ(G().IconList->Count(), iconsShown);
             }},
            {"a double click into the grid",
             [&] {
                 double x, y, w, h;
                 select.vlstIcons->Widget().AbsolutePixelRect(x, y, w, h);
                 const double z = select.vlstIcons->Widget().ZoomFactor();
                 headless::DoubleClick(*run.Main().Form, x + (2 + select.vlstIcons->ColWidth() / 2.0) * z,
                                       y + (1 + select.vlstIcons->RowHeight() / 2.0) * z);
             }},
            {"a folder imported",
             [&] {
                 G().GConfig->ImportPath(run.folder.env.dir + "/Drawings");
                 headless::Click(select.btnImport->Widget());
             },
             [&](FormWindow&) {
                 if (!select.SVGImport) return;
                 cwImportSVG& dialog = *select.SVGImport;
                 dialog.DropStyles->ListIndex(0);
                 dialog.DropThemes->ListIndex(0);
                 headless::Click(dialog.btnImport->Widget());
             }},
            {"an icon database merged", [&] { headless::Click(select.btnImportIconsDB->Widget()); },
             [&](FormWindow&) {
                 if (!select.ImportIconsDB) return;
                 select.ImportIconsDB->Filedialog_ValueChanged(run.IconFile());
                 headless::Click(select.ImportIconsDB->btnImport->Widget());
             }},
            {"the design tab", [&] { run.ClickTab(2); }},
            {"a theme of the design elements",
             [&] {
                 ASSERT_TRUE(design.TreeModel && design.TreeModel->DS);
                 TreeRowInfo row;
                 for (int i = 0; design.TreeModel->DS->TreeRow(i, row); ++i)
                     if (row.text == "Badges") design.treeOverlays->ListIndex(i);
             }},
            {"a template loaded",
             [&] { headless::Click(cvIconDesignView::ToolItem(*design.tbarLayers, "Open")->Widget()); },
             [&](FormWindow&) {
                 if (!design.LoadTemplate) return;
                 design.LoadTemplate->vlstTemplates().ListIndex(0);
                 design.LoadTemplate->btnLoad_Click();
             }},
            {"the chosen element added",
             [&] {
                 const int layers = G().Design().LayerCount();
                 design.vlstOverlays_DblClick();
                 if (!r.page) EXPECT_EQ(G().Design().LayerCount(), layers + 1);
             }},
            {"the settings tab", [&] { run.ClickTab(4); }},
            {"a backup",
             [&] {
                 ASSERT_TRUE(settings.btnCopyDB);
                 headless::Click(settings.btnCopyDB->Widget());
             }},
            {"the check a second after the start", [] {
                 G().DatabaseWatch->WaitForCheck();
                 headless::AdvanceClock(1100);
             }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const Shown shown = StepShows(step.run, step.dialog);
            EXPECT_TRUE(shown.raised.empty()) << shown.raised.front();
            for (const Box& box : shown.boxes) {
                EXPECT_NE(box.caption, "Error") << box.text;
                for (const char* raw : {"Err#", "SQL logic error", "out of memory"})
                    EXPECT_EQ(box.text.find(raw), std::string::npos) << box.text;
            }
            if (!r.page) {
                for (const Box& box : shown.boxes) EXPECT_NE(box.caption, "Damaged database") << box.text;
                continue;
            }
            // A backup of a file kept as found is refused, and says so.
            if (std::string(step.what) == "a backup") EXPECT_EQ(shown.boxes.size(), 1u);
            else EXPECT_LE(shown.boxes.size(), 1u);
            for (const Box& box : shown.boxes) {
                EXPECT_EQ(box.caption, "Damaged database") << box.text;
                EXPECT_EQ(box.text.rfind(run.database + "\n" + damaged, 0), 0u) << box.text;
                if (!told.empty())
                    EXPECT_NE(box.text.find("\n\nThis step could not use the database"), std::string::npos) << box.text;
                told.push_back(box);
            }
            // Once told, the file stays kept as found until the program ends.
            if (!told.empty()) EXPECT_FALSE(Cnn()->Frozen().empty());
        }
        if (r.page && told.empty()) {
            ADD_FAILURE() << "the damage was never told";
        } else if (r.page) {
            // Told once what to do: a second after the start, by the start itself, or by the search.
            EXPECT_NE(told[0].text.find("\n\nClose the program and copy a backup over the file"), std::string::npos)
                << told[0].text;
            // The check's finding, or what SQLite said of the page where a statement met it first.
            EXPECT_TRUE(told[0].text.find(damaged + found + "\n") != std::string::npos ||
                        told[0].text.find(damaged + "database disk image is malformed\n") != std::string::npos)
                << told[0].text;
        }
        for (int view : {SelectView, DesignView, SettingsView}) {
            SCOPED_TRACE(pv::View(view).ViewName());
            const std::vector<std::string> built = run.Built(view);
            if (!r.page) whole[view] = built;
            else EXPECT_EQ(built, whole[view]);
        }
        if (r.page) EXPECT_EQ(fs::directory_iterator(run.folder.env.dir + "/Backup"), fs::directory_iterator());
        G().Design().DesignChanged(false);
        run.Main().Form->Unload();
        if (r.page) EXPECT_TRUE(FileBytes(run.database) == run.found) << "the file changed";
    }
}
