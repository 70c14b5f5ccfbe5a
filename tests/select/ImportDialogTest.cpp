// The import dialogs opened from the selection view's buttons in the shell's main window (headless):
// the SVG import with its styles and themes, the icon database import, and the lists that follow.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "ImportFixtures.h"
#include "SelectTestEnv.h"
#include "tests/support/HostileDrawings.h"
#include "app/cfToolDialog.h"
#include "data/SchemaScripts.h"
#include "data/cConfig.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwDirList.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwStatusBar.h"
#include "platform/io/FileSystem.h"
#include "select/DrawingWorkers.h"
#include "select/cwImportIconsDB.h"
#include "select/cwImportSVG.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwMsgBox.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using selecttest::SelectViewTest;
namespace fs = std::filesystem;

namespace {

using importtest::kPassword;
using importtest::kStar;

void AddImportTexts(SqliteConnection& res) {
    selecttest::AddTextRows(res, {
        {"New", "New", ""},
        {"Folder", "Folder", ""},
        {"AdjustSizePosition", "Fit size and position", ""},
        {"SaveStyle", "", "Save the style"},
        {"SaveTheme", "", "Save the theme"},
        {"DeleteStyle", "Delete style", "Delete the style?"},
        {"DeleteTheme", "Delete theme", "Delete the theme?"},
        {"Import", "Import", "Import the folder"},
        {"Backup", "Backup", "Back up the database"},
        {"MissingStyleSelection", "Style missing", "Please choose a style."},
        {"MissingThemeSelection", "Theme missing", "Please choose a theme."},
        {"StateMessageImport", "Import completed.", ""},
        {"TextMissing", "Name missing", "Please enter a name."},
        {"TextExists2", "Name already in use", "A style with this name already exists."},
        {"NameExists2", "This name is already taken.", "Built-in theme."},
        {"InvalidFile", "Invalid file", "The file does not have the expected format."},
        {"LoadError", "Load error", ""},
        {"ImportIconsFromDB", "Import icons", "Import icons from an icon database"},
        {"ImportTemplate", "Import", ""},
        {"Explorer", "Explorer", ""},
        // The causes of refusals, as the German texts give them.
        {"RefusedUndrawable", "Die Zeichnung kann nicht gezeichnet werden.", ""},
        {"RefusedCostly", "Die Filter oder Pfade der Zeichnung brauchen zu lange zum Zeichnen.", ""},
        {"RefusedSlow", "Die Zeichnung braucht länger als %1 s zum Zeichnen.", ""},
        {"RefusedMasks", "Die Zeichnung zeichnet mehr als %1 Elemente durch Masken.", ""},
        {"RefusedOutsideFolder",
         "Die Datei ist ein Verweis, der aus dem gewählten Ordner hinausführt: Solchen Verweisen wird nicht gefolgt.", ""},
        {"IconDatabaseNoPassword", "Die Datei öffnet sich nicht mit dem Kennwort der Icon-Datenbanken.", ""},
        {"ValueTooLong", "%1 hat mehr als %3 Zeichen.", ""},
        {"ValueNotNumber", "%1 ist keine endliche Zahl.", ""},
        {"ValueNoDrawing", "Die Zeile hat keine Zeichnung.", ""},
        {"WorkerUnconfined", "Der Zeichenprozess kann sich nicht abschirmen.", ""},
        {"WorkerFilesUnbounded", "Drawings without file bounds", "The kernel offers no bounds on the files."},
    });
}

struct Said {
    std::string caption, text;
};

// The next modal loop is a message box: what it says is kept and the button clicked.
void Answer(const std::string& button, Said* said = nullptr) {
    headless::OnModal([button, said](FormWindow& form) {
        if (said) {
            said->caption = form.Caption();
            auto body = std::dynamic_pointer_cast<cwMsgBox>(form.Widgets().Item("ToolWindows"));
            if (body) said->text = std::dynamic_pointer_cast<cwLabel>(body->Widgets().Item("lblCaption"))->Caption();
        }
        headless::Click(form, "ToolWindows/" + button);
    });
}

struct Folder {
    std::string path;
    explicit Folder(const std::string& name, const std::vector<std::string>& files = {}) {
        path = (fs::temp_directory_path() / ("pv import dialog " + name + " " + std::to_string(::getpid()))).string();
        fs::remove_all(path);
        fs::create_directories(path);
        for (const auto& f : files) std::ofstream(path + "/" + f) << kStar;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

class ImportDialogTest : public SelectViewTest {
public:
    int libraryChanges = 0;
    ScopedConnection libraryChanged;

    // `worker`: the program in the place of the drawing worker. The notice of workers without bounds on
    // their files is told only by the stand-in without them, whatever the kernel offers the others.
    void OpenView(const std::string& worker = PV_DRAWING_WORKER) {
        DrawingWorkers::FilesUnboundedTold(worker != PV_WORKER_WITHOUT_LANDLOCK);
        Open();
        // The program's folder holds the drawing worker in Bin/, as the program's does.
        fs::create_directories(FileSystem::ProgramFolder() + "/Bin");
        fs::create_symlink(worker, DrawingWorkers::ProgramWorker());
        AddImportTexts(*ResourcesCnn());
        env.LoadTexts();
        libraryChanged = env.app->LibraryChanged.Connect([this](int32_t) { ++libraryChanges; });
        ClickTab(1);
    }
    int Count(const std::string& sql) { return Cnn()->Query(sql)->ValueMatrix(0, 0).ToInt(); }
    // Shows the SVG import dialog from the view's button and runs the steps while it is open.
    void WithSvgImport(std::function<void(cwImportSVG&, FormWindow&)> steps) {
        headless::OnModal([this, steps](FormWindow& f) {
            ASSERT_TRUE(view->SVGImport);
            steps(*view->SVGImport, f);
        });
        headless::Click(view->btnImport->Widget());
        EXPECT_EQ(headless::PendingModalActions(), 0);
        EXPECT_FALSE(view->SVGImport) << "released when closed";
    }
    static std::string Status(cwImportSVG& d) { return d.Statusbar->Caption(); }
};

} // namespace

TEST_F(ImportDialogTest, AFolderImportedIntoANewStyleAndThemeShowsInTheView) {
    Folder folder("three", {"star.svg", "moon.svg", "sun.filled.svg"});
    OpenView();
    GConfig()->ImportPath(folder.path);
    const int images = Count("Select count(*) From Images");
    std::string caption;
    double width = 0, height = 0;
    WithSvgImport([&](cwImportSVG& d, FormWindow& f) {
        caption = f.Caption();
        width = f.Width(), height = f.Height();
        // Opened with nothing chosen, the image buttons off, the remembered folder and its count.
        EXPECT_EQ(d.DropStyles->ListIndex(), -1);
        EXPECT_EQ(d.DropThemes->ListIndex(), -1);
        for (auto* b : {&d.btnSaveStyles, &d.btnSaveThemes, &d.btnDeleteStyles, &d.btnDeleteThemes})
            EXPECT_FALSE((*b)->Widget().Enabled());
        EXPECT_EQ(d.btnFit->Value(), 1);
        EXPECT_EQ(d.DirList->Path(), folder.path);
        EXPECT_EQ(d.txtFolder->Text(), folder.path);
        EXPECT_EQ(Status(d), "Icons 3");
        const WidgetCore& bar = d.Statusbar->Widget();
        EXPECT_EQ(bar.Top() + bar.Height(), d.Widget().InnerHeight()) << "the status line at the bottom";
        EXPECT_EQ(bar.Width(), d.Widget().InnerWidth());
        EXPECT_TRUE(d.btnImport->Widget().Enabled());
        EXPECT_FALSE(d.btnDelImages->Widget().Visible());
        // The built-in style is not offered.
        EXPECT_EQ(d.DropStyles->ListCount(), 3);

        // Import without a style: the message, nothing stored.
        Said said;
        Answer("btnOk", &said);
        headless::Click(d.btnImport->Widget());
        EXPECT_EQ(said.caption, "Style missing");
        EXPECT_EQ(said.text, "Please choose a style.");
        EXPECT_EQ(Count("Select count(*) From Images"), images);

        // An existing style in other letters is refused; the name stays in the box.
        d.txtStyles->Text(" BOLD ");
        EXPECT_TRUE(d.btnSaveStyles->Widget().Enabled());
        Answer("btnOk", &said);
        headless::Click(d.btnSaveStyles->Widget());
        EXPECT_EQ(said.caption, "Name already in use");
        EXPECT_EQ(said.text, "A style with this name already exists.");
        EXPECT_EQ(d.txtStyles->Text(), " BOLD ");
        // Blanks alone are no name.
        d.txtStyles->Text("   ");
        Answer("btnOk", &said);
        headless::Click(d.btnSaveStyles->Widget());
        EXPECT_EQ(said.caption, "Name missing");
        // A new one is stored without its blanks and chosen.
        d.txtStyles->Text("  Kid's Icons ");
        headless::Click(d.btnSaveStyles->Widget());
        EXPECT_EQ(d.SelectedStylesName(), "Kid's Icons");
        EXPECT_EQ(d.txtStyles->Text(), "");
        EXPECT_FALSE(d.btnSaveStyles->Widget().Enabled());
        EXPECT_TRUE(d.StylesChanged());
        // A theme that exists: its own message.
        d.txtThemes->Text("people");
        Answer("btnOk", &said);
        headless::Click(d.btnSaveThemes->Widget());
        EXPECT_EQ(said.caption, "Name already in use");
        EXPECT_EQ(said.text, "This name is already taken.");
        d.txtThemes->Text("Animals");
        headless::Click(d.btnSaveThemes->Widget());
        EXPECT_EQ(d.SelectedThemesName(), "Animals");
        EXPECT_TRUE(d.ThemesChanged());

        headless::Click(d.btnImport->Widget());
        EXPECT_EQ(Status(d), "Import completed.");
        EXPECT_TRUE(d.IconsChanged());
        EXPECT_EQ(libraryChanges, 0) << "the view refreshes when the dialog closes";
        headless::Click(d.btnClose->Widget());
    });
    const double z = UserZoom();
    EXPECT_EQ(caption, "Import");
    EXPECT_DOUBLE_EQ(width, 500 * z);
    EXPECT_NEAR(height, (540 + 30) * z, 1);
    EXPECT_EQ(Count("Select count(*) From Images Where Custom = -1 And Styles_ID = (Select ID From Styles Where Name = "
                    "'Kid''s Icons') And Themes_ID = (Select ID From Themes Where Name = 'Animals')"),
              3);
    // The view lists the new style and theme, chooses them and shows their icons.
    EXPECT_EQ(libraryChanges, 1);
    EXPECT_EQ(view->DropStyles->Text(), "Kid's Icons");
    EXPECT_EQ(view->DropThemes->Text(), "Animals");
    EXPECT_EQ(Names(IconList()), (std::vector<std::string>{"moon", "star", "sun"}));
    EXPECT_EQ(view->vlstIcons->ListCount(), 3);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(ImportDialogTest, StylesAndThemesAreDeletedOnlyWhileNoIconUsesThem) {
    OpenView();
    // Closed without a change: the view keeps its lists.
    view->DropStyles->ListIndex(1);
    WithSvgImport([&](cwImportSVG& d, FormWindow&) { headless::Click(d.btnClose->Widget()); });
    EXPECT_EQ(libraryChanges, 0);
    EXPECT_EQ(view->DropStyles->Text(), "Duotone");
    WithSvgImport([&](cwImportSVG& d, FormWindow& f) {
        // Duotone has icons; "Design Elements" switches fitting off, another style on again.
        d.DropStyles->ListIndex(2);
        EXPECT_EQ(d.SelectedStylesName(), "Duotone");
        EXPECT_FALSE(d.btnDeleteStyles->Widget().Enabled());
        EXPECT_EQ(d.btnFit->Value(), 1);
        d.DropStyles->ListIndex(1);
        EXPECT_EQ(d.btnFit->Value(), 0);
        // A new style is chosen without a click: the trash button and the switch keep their state until
        // the style is chosen by hand.
        d.txtStyles->Text("Empty");
        headless::Click(d.btnSaveStyles->Widget());
        EXPECT_EQ(d.SelectedStylesName(), "Empty");
        EXPECT_FALSE(d.btnDeleteStyles->Widget().Enabled());
        EXPECT_EQ(d.btnFit->Value(), 0);
        d.DropStyles->ListIndex(0);
        d.DropStyles->ListIndex(3);
        EXPECT_EQ(d.SelectedStylesName(), "Empty");
        EXPECT_TRUE(d.btnDeleteStyles->Widget().Enabled());
        EXPECT_EQ(d.btnFit->Value(), 1);
        // No: kept. Yes: gone, nothing chosen, the button off.
        Answer("btnNo");
        headless::Click(d.btnDeleteStyles->Widget());
        EXPECT_EQ(Count("Select count(*) From Styles Where Name = 'Empty'"), 1);
        Answer("btnYes");
        headless::Click(d.btnDeleteStyles->Widget());
        EXPECT_EQ(Count("Select count(*) From Styles Where Name = 'Empty'"), 0);
        EXPECT_EQ(d.DropStyles->ListIndex(), -1);
        EXPECT_FALSE(d.btnDeleteStyles->Widget().Enabled());

        // A theme used by icons of any style cannot be deleted; an unused one goes at once when the
        // question is silenced.
        d.DropThemes->ListIndex(1);
        EXPECT_EQ(d.SelectedThemesName(), "Badges");
        EXPECT_FALSE(d.btnDeleteThemes->Widget().Enabled());
        Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (30, 'Unused')");
        d.Init_DropThemes(30);
        d.DropThemes->ListIndex(0);
        d.DropThemes->ListIndex(4);
        EXPECT_EQ(d.SelectedThemesName(), "Unused");
        EXPECT_TRUE(d.btnDeleteThemes->Widget().Enabled());
        GConfig()->MsgDelTheme(false);
        headless::Click(d.btnDeleteThemes->Widget());
        EXPECT_EQ(Count("Select count(*) From Themes Where ID = 30"), 0);
        EXPECT_EQ(d.DropThemes->ListIndex(), -1);
        // The list shown is not trusted: a theme that came into use meanwhile stays.
        Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (31, 'Late')");
        d.Init_DropThemes(31);
        d.DropThemes->ListIndex(0);
        d.DropThemes->ListIndex(2);
        ASSERT_EQ(d.SelectedThemesName(), "Late");
        ASSERT_TRUE(d.btnDeleteThemes->Widget().Enabled());
        Cnn()->ExecuteSql("Insert Into Images (Name, Styles_ID, Themes_ID) Values ('late', 1, 31)");
        headless::Click(d.btnDeleteThemes->Widget());
        EXPECT_EQ(Count("Select count(*) From Themes Where ID = 31"), 1);
        EXPECT_FALSE(d.btnDeleteThemes->Widget().Enabled());
        // A style was stored (and deleted again): the view will read the library anew.
        EXPECT_TRUE(d.StylesChanged());
        EXPECT_FALSE(d.ThemesChanged() || d.IconsChanged());
        headless::PressKey(f, vk::Escape);
    });
    // The dialog chose no style at the end: the view chooses its first.
    EXPECT_EQ(libraryChanges, 1);
    EXPECT_EQ(view->DropStyles->Text(), "Bold");
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// By the keyboard alone: each button that disables itself when pressed hands the focus to the next control,
// so that what is typed next lands there (a theme name once landed in the style box and was stored as a
// style).
TEST_F(ImportDialogTest, AButtonThatDisablesItselfHandsTheFocusToTheNextControl) {
    OpenView();
    GConfig()->MsgDelStyle(false);
    WithSvgImport([&](cwImportSVG& d, FormWindow& f) {
        auto focused = [&] {
            WidgetCore* w = f.Root()->ActiveWidget();
            return w ? w->Key() : std::string("none");
        };
        headless::Click(d.txtStyles->Widget());
        headless::TypeText(f, "Flat");
        headless::PressKey(f, vk::Tab);
        ASSERT_EQ(focused(), "btnSaveStyles");
        headless::PressKey(f, vk::Space);
        EXPECT_EQ(d.SelectedStylesName(), "Flat");
        EXPECT_FALSE(d.btnSaveStyles->Widget().Enabled());
        EXPECT_EQ(focused(), "txtThemes");
        headless::TypeText(f, "Animals");
        EXPECT_EQ(d.txtThemes->Text(), "Animals");
        EXPECT_EQ(d.txtStyles->Text(), "");
        headless::PressKey(f, vk::Tab);
        ASSERT_EQ(focused(), "btnSaveThemes");
        headless::PressKey(f, vk::Space);
        EXPECT_EQ(d.SelectedThemesName(), "Animals");
        EXPECT_EQ(focused(), "DropStyles");
        EXPECT_EQ(Count("Select count(*) From Styles Where Name = 'Animals'"), 0);
        EXPECT_EQ(Count("Select count(*) From Themes Where Name = 'Animals'"), 1);
        // The trash button of the new style, chosen by hand, deletes it and goes off.
        const int flat = d.DropStyles->ListIndex();
        d.DropStyles->ListIndex(0);
        d.DropStyles->ListIndex(flat);
        headless::PressKey(f, vk::Tab);
        ASSERT_EQ(focused(), "btnDeleteStyles");
        headless::PressKey(f, vk::Space);
        EXPECT_EQ(Count("Select count(*) From Styles Where Name = 'Flat'"), 0);
        EXPECT_EQ(focused(), "DropThemes");
        headless::PressKey(f, vk::Escape);
    });
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(ImportDialogTest, TheFolderBoxAndTheFolderListFollowEachOther) {
    Folder packed("packed", {"a.svgz", "b.SVGZ", "notes.txt"}), empty("empty");
    OpenView();
    GConfig()->ImportPath(packed.path + "/gone");
    WithSvgImport([&](cwImportSVG& d, FormWindow&) {
        // A remembered folder that is gone: the program's folder.
        EXPECT_EQ(d.DirList->Path(), FileSystem::ProgramFolder());
        EXPECT_EQ(d.txtFolder->Text(), FileSystem::ProgramFolder());
        // Typed folders move the list and count their files; a folder that does not exist changes nothing.
        d.txtFolder->Text(packed.path);
        EXPECT_EQ(d.DirList->Path(), packed.path);
        EXPECT_EQ(Status(d), "Icons 2");
        EXPECT_TRUE(d.btnImport->Widget().Enabled());
        d.txtFolder->Text(empty.path + "/");
        EXPECT_EQ(d.DirList->Path(), empty.path);
        EXPECT_EQ(Status(d), "Icons 0");
        EXPECT_FALSE(d.btnImport->Widget().Enabled());
        d.txtFolder->Text(packed.path + "/none");
        EXPECT_EQ(d.DirList->Path(), empty.path);
        EXPECT_EQ(Status(d), "Icons 0");
        // Only an existing folder can be pasted.
        for (auto [text, refused] : {std::pair{packed.path + "/none", true}, {packed.path, false}}) {
            bool cancel = false;
            std::string pasted = text;
            d.txtFolder_BeforePaste(pasted, cancel);
            EXPECT_EQ(cancel, refused) << text;
        }
        // The folder chosen in the list goes into the box.
        d.DirList->Path(packed.path);
        d.DirList_Click();
        EXPECT_EQ(d.txtFolder->Text(), packed.path);
        EXPECT_EQ(Status(d), "Icons 2");
        headless::Click(d.btnClose->Widget());
    });
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(ImportDialogTest, AFailingRunStoresNothingReportsOnceAndGivesThePointerBack) {
    Folder folder("bad", {"1.svg", "2.svg", "3.svg", "4.svg", "5.svg", "6.svg", "7.svg", "8.svg", "9.svg"});
    std::ofstream(folder.path + "/5b.svg") << "<svg this is not";
    OpenView();
    GConfig()->ImportPath(folder.path);
    const int images = Count("Select count(*) From Images");
    WithSvgImport([&](cwImportSVG& d, FormWindow&) {
        EXPECT_EQ(Status(d), "Icons 10");
        d.DropStyles->ListIndex(0);
        d.DropThemes->ListIndex(0);
        headless::Click(d.btnImport->Widget());
        EXPECT_EQ(Status(d), "Icons 10");
        EXPECT_FALSE(d.IconsChanged());
        // The backup cannot start here (no script in this folder): reported, button and pointer back.
        headless::Click(d.btnCopyDB->Widget());
        EXPECT_TRUE(d.btnCopyDB->Widget().Enabled());
        headless::Click(d.btnClose->Widget());
    });
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "cwImportSVG:btnImport_Click 5 " + folder.path + "/5b.svg: Die Zeichnung kann nicht gezeichnet werden.");
    EXPECT_EQ(errors[1].rfind("cwImportSVG:btnCopyDB_Click ", 0), 0u) << errors[1];
    EXPECT_EQ(Count("Select count(*) From Images"), images);
    EXPECT_EQ(Form().MousePointer(), 32512);
    EXPECT_EQ(libraryChanges, 0);
}

// The drawings that ended or held the program when it drew them itself, imported beside a good one: the
// run ends with the import's one error, which names the file and says why in the user's language; nothing is
// stored, the dialog takes input again, and no worker is left.
TEST_F(ImportDialogTest, DrawingsThatEndedTheProgramAreRefusedWithTheirCauseInTheUsersLanguage) {
    const std::pair<std::string, std::string> cases[] = {
        {hostile::PanickingKernel(), "Die Zeichnung kann nicht gezeichnet werden."},
        {hostile::EndlessTurbulence(), "Die Filter oder Pfade der Zeichnung brauchen zu lange zum Zeichnen."},
        {hostile::MaskedRects(30000), "Die Zeichnung zeichnet mehr als 100 Elemente durch Masken."},
    };
    OpenView();
    const int images = Count("Select count(*) From Images");
    for (const auto& [drawing, why] : cases) {
        SCOPED_TRACE(why);
        Folder folder("hostile", {"good.svg"});
        std::ofstream(folder.path + "/hostile.svg") << drawing;
        GConfig()->ImportPath(folder.path);
        errors.clear();
        WithSvgImport([&](cwImportSVG& d, FormWindow& f) {
            d.DropStyles->ListIndex(0);
            d.DropThemes->ListIndex(0);
            headless::Click(d.btnImport->Widget());
            EXPECT_FALSE(d.IconsChanged());
            EXPECT_TRUE(f.Enabled());
            headless::Click(d.btnClose->Widget());
        });
        EXPECT_EQ(errors, std::vector<std::string>{"cwImportSVG:btnImport_Click 5 " + folder.path + "/hostile.svg: " + why});
        EXPECT_EQ(Count("Select count(*) From Images"), images);
        EXPECT_EQ(Form().MousePointer(), 32512);
        int status = 0;
        EXPECT_TRUE(waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD) << "a worker is left";
    }
    EXPECT_EQ(libraryChanges, 0);
}

// A folder of the user's drawings with a link that leads out of it (to a drawing of another folder, absolute
// or by "..", to the program's environment or memory): the run ends with the import's one error, which names
// the link and says why in the user's language, and stores nothing. Once the link is gone the folder's own
// drawings are imported, a link that stays within the folder with them.
TEST_F(ImportDialogTest, ALinkThatLeadsOutOfTheFolderIsRefusedByName) {
    Folder outside("outside", {"note.svg"});
    const std::string links[] = {outside.path + "/note.svg", "../" + fs::path(outside.path).filename().string() + "/note.svg",
                                 "/proc/self/environ", "/proc/self/mem"};
    OpenView();
    const int images = Count("Select count(*) From Images");
    const auto import = [&](const std::string& folder) {
        GConfig()->ImportPath(folder);
        errors.clear();
        bool changed = false;
        WithSvgImport([&](cwImportSVG& d, FormWindow&) {
            d.DropStyles->ListIndex(0);
            d.DropThemes->ListIndex(0);
            headless::Click(d.btnImport->Widget());
            changed = d.IconsChanged();
            headless::Click(d.btnClose->Widget());
        });
        return changed;
    };
    for (const std::string& to : links) {
        SCOPED_TRACE(to);
        Folder folder("links", {"moon.svg", "star.svg"});
        fs::create_symlink(to, folder.path + "/x.svg");
        EXPECT_FALSE(import(folder.path));
        EXPECT_EQ(errors, std::vector<std::string>{"cwImportSVG:btnImport_Click 5 " + folder.path +
                                                   "/x.svg: Die Datei ist ein Verweis, der aus dem gewählten Ordner "
                                                   "hinausführt: Solchen Verweisen wird nicht gefolgt."});
        EXPECT_EQ(Count("Select count(*) From Images"), images);
    }
    Folder folder("links", {"moon.svg", "star.svg"});
    fs::create_symlink("star.svg", folder.path + "/within.svg");
    EXPECT_TRUE(import(folder.path));
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(Count("Select count(*) From Images Where Name In ('moon', 'star', 'within')"), 3);
    EXPECT_EQ(Count("Select count(*) From Images"), images + 3);
}

// An icon database file with a plain icon and one holding the drawing that ended the program: the merge
// stores no image, its one error names the image and says why in the user's language.
TEST_F(ImportDialogTest, AnIconDatabaseHoldingADrawingThatEndedTheProgramStoresNoImage) {
    Folder folder("icondb hostile");
    OpenView();
    GConfig()->IconDatabasePassword(kPassword);
    const std::string path = folder.path + "/icons.db";
    importtest::WriteIconFile(*Cnn(), path, kPassword);
    {
        SqliteConnection file;
        ASSERT_TRUE(file.OpenDB(path, kPassword));
        const std::string kernel = hostile::PanickingKernel();
        ASSERT_TRUE(file.ExecuteSql("Update Images Set SVG = ? Where ID = 41", {Variant(Bytes(kernel.begin(), kernel.end()))}));
    }
    const int images = Count("Select count(*) From Images");
    headless::OnModal([&](FormWindow& f) {
        cwImportIconsDB& d = *view->ImportIconsDB;
        d.Filedialog_ValueChanged(path);
        headless::Click(d.btnImport->Widget());
        EXPECT_TRUE(f.Enabled());
        headless::PressKey(f, vk::Escape);
    });
    headless::Click(view->btnImportIconsDB->Widget());
    EXPECT_EQ(errors, std::vector<std::string>{"cwImportIconsDB:btnImport_Click 5 Image 41: Die Zeichnung kann nicht gezeichnet werden."});
    EXPECT_EQ(Count("Select count(*) From Images"), images);
    EXPECT_EQ(Form().MousePointer(), 32512);
}

// Drawing workers that hand back what the normaliser never writes, and workers that could not confine
// themselves (their filter of system calls not taken): the folder import and the merge each end with their
// one error in the user's language, store nothing and leave the dialog taking input. The answer is the 1 KB
// that ends the SVG library, under a sound header for every file and image: taken, it showed "Import
// completed." and ended the program whenever its style was chosen.
TEST_F(ImportDialogTest, WhatAWorkerCouldNotHaveDrawnOrAnUnconfinedWorkerStoresNothing) {
    Folder folder("turned");
    const std::string answer = "pv-step:answer-with\n" + hostile::PanickingKernel();
    std::ofstream(folder.path + "/a.svg") << answer;
    std::ofstream(folder.path + "/b.svg") << answer;
    // In place of a worker whose filter the kernel did not take: what such a worker says at its start.
    const std::string unconfined = folder.path + "/unconfined";
    std::ofstream(unconfined) << "#!/bin/sh\nprintf PUNF >&3\n";
    fs::permissions(unconfined, fs::perms::owner_all);
    const std::string icons = folder.path + "/icons.db";
    const struct {
        std::string worker, folderError, mergeError;
    } cases[] = {
        {PV_STAND_IN_WORKER, folder.path + "/a.svg: Die Zeichnung kann nicht gezeichnet werden.",
         "Image 40: Die Zeichnung kann nicht gezeichnet werden."},
        {unconfined, "Der Zeichenprozess kann sich nicht abschirmen.", "Der Zeichenprozess kann sich nicht abschirmen."},
    };
    OpenView(PV_STAND_IN_WORKER);
    GConfig()->ImportPath(folder.path);
    GConfig()->IconDatabasePassword(kPassword);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.worker);
        fs::remove(DrawingWorkers::ProgramWorker());
        fs::create_symlink(c.worker, DrawingWorkers::ProgramWorker());
        fs::remove(icons);
        importtest::WriteIconFile(*Cnn(), icons, kPassword);
        {
            SqliteConnection file;
            ASSERT_TRUE(file.OpenDB(icons, kPassword));
            ASSERT_TRUE(file.ExecuteSql("Update Images Set SVG = ?", {Variant(Bytes(answer.begin(), answer.end()))}));
        }
        const int images = Count("Select count(*) From Images");
        errors.clear();
        WithSvgImport([&](cwImportSVG& d, FormWindow& f) {
            d.DropStyles->ListIndex(0);
            d.DropThemes->ListIndex(0);
            headless::Click(d.btnImport->Widget());
            EXPECT_NE(Status(d), "Import completed.");
            EXPECT_FALSE(d.IconsChanged());
            EXPECT_TRUE(f.Enabled());
            headless::Click(d.btnClose->Widget());
        });
        headless::OnModal([&](FormWindow& f) {
            cwImportIconsDB& d = *view->ImportIconsDB;
            d.Filedialog_ValueChanged(icons);
            headless::Click(d.btnImport->Widget());
            EXPECT_TRUE(f.Enabled());
            headless::PressKey(f, vk::Escape);
        });
        headless::Click(view->btnImportIconsDB->Widget());
        EXPECT_EQ(errors, (std::vector<std::string>{"cwImportSVG:btnImport_Click 5 " + c.folderError,
                                                    "cwImportIconsDB:btnImport_Click 5 " + c.mergeError}));
        EXPECT_EQ(Count("Select count(*) From Images"), images);
        int status = 0;
        EXPECT_TRUE(waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD) << "a worker is left";
    }
    EXPECT_EQ(libraryChanges, 0);
}

// Where the kernel offers no Landlock, the workers draw under their filter of system calls alone: the first
// import of the program's run stores its drawings and then says so in the user's language; a further import
// and a merge in the same run store theirs without saying it again.
TEST_F(ImportDialogTest, WorkersWithoutBoundsOnFilesDrawAndTheFirstImportSaysSoOnce) {
    Folder folder("unbounded", {"star.svg", "moon.svg"});
    const std::string icons = folder.path + "/icons.db";
    OpenView(PV_WORKER_WITHOUT_LANDLOCK);
    GConfig()->ImportPath(folder.path);
    GConfig()->IconDatabasePassword(kPassword);
    importtest::WriteIconFile(*Cnn(), icons, kPassword);
    const int images = Count("Select count(*) From Images");
    Said said, again;
    WithSvgImport([&](cwImportSVG& d, FormWindow&) {
        d.DropStyles->ListIndex(0);
        d.DropThemes->ListIndex(0);
        Answer("btnOk", &said);
        headless::Click(d.btnImport->Widget());
        EXPECT_EQ(Status(d), "Import completed.");
        EXPECT_EQ(said.caption, "Drawings without file bounds");
        EXPECT_EQ(said.text, "The kernel offers no bounds on the files.");
        EXPECT_EQ(Count("Select count(*) From Images"), images + 2);
        // Taken only by a box that should not show.
        Answer("btnOk", &again);
        headless::Click(d.btnImport->Widget());
        EXPECT_EQ(headless::PendingModalActions(), 1) << again.caption;
        headless::DropModalActions();
        EXPECT_EQ(Count("Select count(*) From Images"), images + 4);
        headless::Click(d.btnClose->Widget());
    });
    headless::OnModal([&](FormWindow& f) {
        cwImportIconsDB& d = *view->ImportIconsDB;
        d.Filedialog_ValueChanged(icons);
        Answer("btnOk", &said);
        Answer("btnOk", &again);
        headless::Click(d.btnImport->Widget());
        EXPECT_EQ(said.text, "Import completed.");
        EXPECT_EQ(headless::PendingModalActions(), 1) << again.caption;
        headless::DropModalActions();
        headless::PressKey(f, vk::Escape);
    });
    headless::Click(view->btnImportIconsDB->Widget());
    EXPECT_GT(Count("Select count(*) From Images"), images + 4);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// A file with an image named by 100,000 characters, one with a text where the zoom goes and one with an image
// without a drawing: each is refused with its one error, which names the image and says why in the user's
// language, and nothing of it is stored.
TEST_F(ImportDialogTest, AnIconDatabaseWithAValueTheLibraryDoesNotTakeIsRefusedInTheUsersLanguage) {
    Folder folder("icondb values");
    OpenView();
    GConfig()->IconDatabasePassword(kPassword);
    const struct {
        const char* change;
        Variant value;
        const char* error;
    } cases[] = {
        {"Update Images Set Name = ? Where ID = 41", Variant(std::string(100000, 'n')), "Image 41: Name hat mehr als 255 Zeichen."},
        {"Update Images Set Zoom = ? Where ID = 40", Variant("abc"), "Image 40: Zoom ist keine endliche Zahl."},
        {"Update Images Set SVG = ? Where ID = 41", Variant::Null(), "Image 41: Die Zeile hat keine Zeichnung."},
    };
    const std::string counts = "Select (Select count(*) From Styles) || ',' || (Select count(*) From Themes) || ',' || "
                               "(Select count(*) From Images)";
    const std::string before = Cnn()->Query(counts)->ValueMatrix(0, 0).ToString();
    const std::string path = folder.path + "/icons.db";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        errors.clear();
        fs::remove(path);
        importtest::WriteIconFile(*Cnn(), path, kPassword);
        {
            SqliteConnection file;
            ASSERT_TRUE(file.OpenDB(path, kPassword));
            ASSERT_TRUE(file.ExecuteSql(c.change, {c.value}));
        }
        headless::OnModal([&](FormWindow& f) {
            cwImportIconsDB& d = *view->ImportIconsDB;
            d.Filedialog_ValueChanged(path);
            headless::Click(d.btnImport->Widget());
            headless::PressKey(f, vk::Escape);
        });
        headless::Click(view->btnImportIconsDB->Widget());
        EXPECT_EQ(errors, std::vector<std::string>{std::string("cwImportIconsDB:btnImport_Click 5 ") + c.error});
        EXPECT_EQ(Cnn()->Query(counts)->ValueMatrix(0, 0).ToString(), before);
        EXPECT_EQ(libraryChanges, 0);
    }
}

TEST_F(ImportDialogTest, AnIconDatabaseMergedFromItsDialogReloadsTheLists) {
    Folder folder("icondb", {"notes.svg"});
    OpenView();
    GConfig()->IconDatabasePassword(kPassword);
    importtest::WriteIconFile(*Cnn(), folder.path + "/icons.DB", kPassword);
    importtest::WriteIconFile(*Cnn(), folder.path + "/other.db", "another password");
    std::string caption;
    double width = 0, height = 0;
    headless::OnModal([&](FormWindow& f) {
        caption = f.Caption();
        width = f.Width(), height = f.Height();
        ASSERT_TRUE(view->ImportIconsDB);
        cwImportIconsDB& d = *view->ImportIconsDB;
        EXPECT_FALSE(d.btnImport->Widget().Enabled());
        // Offered: existing files whose names end in "db" in any letter case.
        d.Filedialog_ValueChanged(folder.path + "/notes.svg");
        EXPECT_FALSE(d.btnImport->Widget().Enabled());
        d.Filedialog_ValueChanged(folder.path + "/missing.db");
        EXPECT_FALSE(d.btnImport->Widget().Enabled());
        d.Filedialog_ValueChanged(folder.path + "/other.db");
        EXPECT_TRUE(d.btnImport->Widget().Enabled());
        Said said;
        Answer("btnOk", &said);
        headless::Click(d.btnImport->Widget());
        EXPECT_EQ(said.caption, "Invalid file");
        // The tool tip, then the file and why it was refused.
        EXPECT_EQ(said.text.rfind("The file does not have the expected format.\n\n" + folder.path + "/other.db:\n", 0), 0u)
            << said.text;
        EXPECT_NE(said.text.find("Die Datei öffnet sich nicht mit dem Kennwort der Icon-Datenbanken."), std::string::npos)
            << said.text;
        EXPECT_EQ(libraryChanges, 0);

        d.Filedialog_ValueChanged(folder.path + "/icons.DB");
        EXPECT_EQ(d.ImportFilePath, folder.path + "/icons.DB");
        Answer("btnOk", &said);
        headless::Click(d.btnImport->Widget());
        EXPECT_EQ(said.caption, "Import icons");
        EXPECT_EQ(said.text, "Import completed.");
        // The view has read the library again while the dialog is open.
        EXPECT_EQ(libraryChanges, 1);
        EXPECT_TRUE(view->StyleItems->Exists("Kid's"));
        // Again: no style or theme is new, but the images are: the lists follow all the same.
        Answer("btnOk");
        headless::Click(d.btnImport->Widget());
        EXPECT_EQ(libraryChanges, 2);
        headless::PressKey(f, vk::Escape);
    });
    headless::Click(view->btnImportIconsDB->Widget());
    EXPECT_EQ(headless::PendingModalActions(), 0);
    EXPECT_FALSE(view->ImportIconsDB);
    const double z = UserZoom();
    EXPECT_EQ(caption, "Import icons");
    EXPECT_DOUBLE_EQ(width, 600 * z);
    EXPECT_NEAR(height, (550 + 30) * z, 1);
    EXPECT_EQ(Count("Select count(*) From Images Where Name = 'Cat'"), 2);
    EXPECT_EQ(GConfig()->ImportIconsDBPath(), folder.path + "/");
    EXPECT_EQ(view->DropStyles->Text(), "Bold") << "the stored style chosen again";
    EXPECT_EQ(errors, std::vector<std::string>{});
}
