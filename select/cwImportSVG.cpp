// The SVG import dialog: its widgets, the folder box and folder list that follow each other, and the
// import run.
#include "select/cwImportSVG.h"

#include <cmath>
#include <cstdint>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modTemplateHost.h"
#include "data/cConfig.h"
#include "platform/core/OrderedWork.h"
#include "platform/core/Trap.h"
#include "platform/db/DataSource.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwDirList.h"
#include "platform/widgets/cwFrame.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwStatusBar.h"
#include "select/DialogBusy.h"
#include "select/DrawingWorkers.h"
#include "select/modLibraryImport.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

namespace pv {

namespace {

constexpr int kImageCentred = 3;
constexpr int kSwitch = 2;
constexpr int kPointerArrow = 32512, kPointerWait = 32514;

// The flag is set while the object lives.
class Guard {
public:
    // The destructor clears the flag instead of restoring its former value, so two guards on one
    // flag must not be nested: the inner one would end the protection of the outer.
    explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
    ~Guard() { flag_ = false; }

private:
    bool& flag_;
};

SqliteConnection& MainDatabase(AppContext& app) {
    // A missing connection becomes an error with a readable text instead of a null dereference;
    // Config below does the same for the settings.
    if (!app.Cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    return *app.Cnn;
}

cConfig& Config(AppContext& app) {
    if (!app.GConfig) Raise(vberr::ObjectNotSet, "The settings are not loaded");
    return *app.GConfig;
}

} // namespace

// Builds the widgets that have fixed places, so Init and Path can fill them before the dialog is
// shown. The folder list and the lower buttons follow in W_AddedToHierarchy.
cwImportSVG::cwImportSVG(AppContext& app) : cwTemplateDialog(app, ShellTemplateHost()), app_(app) {
    using L = Layout;
    auto& kids = W->Widgets();
    auto frame = [&](const char* key, const char* textKey, const Box& b) {
        auto f = kids.Add(New_w<cwFrame>("cwFrame"), key, b.l, b.t, b.w, b.h);
        f->Caption(Text(textKey));
        return f;
    };
    auto label = [&](const char* key, const char* textKey, const Box& b) {
        return AddLabel(key, textKey, b.l, b.t, b.w, b.h);
    };
    auto textBox = [&](const char* key, const Box& b) {
        return kids.Add(std::make_shared<cwTextBox>(), key, b.l, b.t, b.w, b.h);
    };
    auto dropDown = [&](const char* key, const Box& b) {
        return kids.Add(std::make_shared<cwDropDownList>(), key, b.l, b.t, b.w, b.h);
    };
    fraNew = frame("fraNew", "New", L::New);
    lblStyles = label("lblStyles", "Style", L::StylesLabel);
    txtStyles = textBox("txtStyles", L::StylesBox);
    btnSaveStyles = AddImageButton("btnSaveStyles", L::SaveStyles, "Save", "SaveStyle");
    lblThemes = label("lblThemes", "Theme", L::ThemesLabel);
    txtThemes = textBox("txtThemes", L::ThemesBox);
    btnSaveThemes = AddImageButton("btnSaveThemes", L::SaveThemes, "Save", "SaveTheme");
    fraSelect = frame("fraSelect", "Selection", L::Select);
    lblDropStyles = label("lblDropStyles", "Style", L::DropStylesLabel);
    DropStyles = dropDown("DropStyles", L::DropStyles);
    btnDeleteStyles = AddImageButton("btnDeleteStyles", L::DeleteStyles, "Trash", "DeleteStyle");
    lblDropThemes = label("lblDropThemes", "Theme", L::DropThemesLabel);
    DropThemes = dropDown("DropThemes", L::DropThemes);
    btnDeleteThemes = AddImageButton("btnDeleteThemes", L::DeleteThemes, "Trash", "DeleteTheme");
    lblFolder = label("lblFolder", "Folder", L::FolderLabel);
    txtFolder = textBox("txtFolder", L::Folder);
    btnFit = AddButton("btnFit", "AdjustSizePosition", L::Fit.l, L::Fit.t, L::Fit.w, L::Fit.h);
    btnFit->ButtonStyle(kSwitch);
    // Fitting is on from the start; ImportFolder reads this switch as Value() == 1.
    btnFit->Value(1);
    // The status bar docks itself at the bottom.
    Statusbar = kids.Add(New_w<cwStatusBar>("cwStatusBar"), "Statusbar", 0, 0, 0, 0);
    // Connected last, so that no handler runs while some of the widgets it uses are still null.
    ConnectEvents();
}

cwImportSVG::~cwImportSVG() = default;

// Makes a button with a centred image, a tooltip and no caption. It starts disabled, so whoever
// needs it has to enable it once there is something to save or delete.
std::shared_ptr<cwButton> cwImportSVG::AddImageButton(const char* key, const Box& box, const char* image,
                                                      const char* tipKey) {
    auto b = AddButton(key, "", box.l, box.t, box.w, box.h);
    b->ImageKey(image);
    b->ImageSize(Layout::ImageSize);
    b->ImageKeyRenderBehaviour(kImageCentred);
    SetToolTip(b->Widget(), tipKey);
    b->Widget().Enabled(false);
    // The handler is stored in the button's own event, so it holds a plain pointer: a shared one
    // would make the button keep itself alive.
    cwButton* raw = b.get();
    conns_.emplace_back(b->OwnerDrawUpState.Connect(
        [raw](DrawingContext& cc, double x, double y, double dx, double dy, bool& cancel) {
            ButtonDrawUpState(*raw, cc, x, y, dx, dy, cancel);
        }));
    return b;
}

// Covers only the widgets made in the constructor. The handlers of the folder list and the lower
// buttons are connected where those are created, because their pointers are null until then.
void cwImportSVG::ConnectEvents() {
    auto& c = conns_;
    c.emplace_back(Statusbar->OwnerDrawOnTop.Connect(
        [this](DrawingContext& cc, double dx, double dy) { Statusbar_OwnerDrawOnTop(cc, dx, dy); }));
    c.emplace_back(txtFolder->Click.Connect([this] { txtFolder_Click(); }));
    c.emplace_back(txtFolder->Change.Connect([this] { txtFolder_Change(); }));
    c.emplace_back(txtFolder->BeforePaste.Connect(
        [this](std::string& text, bool& cancel) { txtFolder_BeforePaste(text, cancel); }));
    c.emplace_back(txtStyles->Click.Connect([this] { txtStyles_Click(); }));
    c.emplace_back(txtStyles->Change.Connect([this] { txtStyles_Change(); }));
    c.emplace_back(txtThemes->Click.Connect([this] { txtThemes_Click(); }));
    c.emplace_back(txtThemes->Change.Connect([this] { txtThemes_Change(); }));
    c.emplace_back(btnSaveStyles->Click.Connect([this] { btnSaveStyles_Click(); }));
    c.emplace_back(btnSaveThemes->Click.Connect([this] { btnSaveThemes_Click(); }));
    c.emplace_back(btnDeleteStyles->Click.Connect([this] { btnDeleteStyles_Click(); }));
    c.emplace_back(btnDeleteThemes->Click.Connect([this] { btnDeleteThemes_Click(); }));
    c.emplace_back(DropStyles->Click.Connect([this] { DropStyles_Click(); }));
    c.emplace_back(DropThemes->Click.Connect([this] { DropThemes_Click(); }));
}

void cwImportSVG::W_AddedToHierarchy() {
    // DirList marks that this part is done, so entering the hierarchy again neither adds the
    // widgets twice nor resets the folder.
    if (DirList) return; // built once
    using L = Layout;
    auto& kids = W->Widgets();
    // Import is centred and its neighbours are placed from it. With an inner width of 500 it
    // starts at 210, Close at 310 and Backup at 90; Backup is 100 wide and ends at 190, which
    // leaves the same gap of 20 on both sides.
    const double importLeft = std::nearbyint(W->InnerWidth()) / 2 - L::ButtonWidth / 2;
    btnImport = AddButton("btnImport", "Import", importLeft, L::ButtonTop, L::ButtonWidth, L::ButtonHeight);
    SetToolTip(btnImport->Widget(), "Import");
    btnClose = AddButton("btnClose", "Close", importLeft + L::ButtonWidth + L::ButtonGap, L::ButtonTop,
                         L::ButtonWidth, L::ButtonHeight);
    btnClose->Cancel(true);
    btnCopyDB = AddButton("btnCopyDB", "Backup", importLeft - L::BackupFromImport, L::ButtonTop, L::BackupWidth,
                          L::ButtonHeight);
    SetToolTip(btnCopyDB->Widget(), "Backup");
    btnDelImages = AddButton("btnDelImages", "DeleteThemeIcons", L::DelImages.l, L::DelImages.t, L::DelImages.w,
                             L::DelImages.h);
    SetToolTip(btnDelImages->Widget(), "DeleteThemeIcons");
    // Created hidden; it lies within the area of the folder list, which is added after it.
    btnDelImages->Widget().Visible(false);
    DirList = kids.Add(New_w<cwDirList>("cwDirList"), "DirList", L::DirList.l, L::DirList.t, L::DirList.w,
                       L::DirList.h);
    DirList->Widget().BackColor(-1);
    // The status bar docked while the dialog had no size yet: it takes its strip now.
    Statusbar->Docked(true);

    conns_.emplace_back(btnImport->Click.Connect([this] { btnImport_Click(); }));
    conns_.emplace_back(btnClose->Click.Connect([this] { btnClose_Click(); }));
    conns_.emplace_back(btnCopyDB->Click.Connect([this] { btnCopyDB_Click(); }));
    conns_.emplace_back(btnDelImages->Click.Connect([this] { btnDelImages_Click(); }));
    conns_.emplace_back(DirList->Click.Connect([this] { DirList_Click(); }));

    const std::string remembered = Config(app_).ImportPath();
    // The remembered folder may have been deleted or renamed since the last import; the program's
    // folder then takes its place.
    DirList->Path(FileSystem::FolderExists(remembered) ? remembered : FileSystem::ProgramFolder());
    // The folder list raises nothing when set from code: the folder box and the count follow it now.
    DirList_Click();
}

void cwImportSVG::Path(const std::string& folder) {
    // path_ keeps the folder as it was handed in, also when a click in the folder list later puts
    // another one into the box.
    path_ = folder;
    txtFolder->Text(folder);
}

int32_t cwImportSVG::ChosenID(const cwDropDownList& drop) const {
    const int row = drop.ListIndex();
    // No chosen row gives 0, the value that Init_DropStyles and Init_DropThemes also take as none.
    // ImportFolder therefore checks ListIndex before it passes an ID on.
    if (row < 0) return 0;
    const auto ds = drop.DataSource();
    // The row of the list is used as the row of its data source, so both have to be in the same
    // order. The column is looked up by name and does not depend on the order of the query's
    // fields.
    return ds->ValueMatrix(row, ds->FieldIndex("ID")).ToInt();
}

std::string cwImportSVG::ChosenName(const cwDropDownList& drop) const {
    const int row = drop.ListIndex();
    if (row < 0) return "";
    const auto ds = drop.DataSource();
    return TextField(ds->ValueMatrix(row, ds->FieldIndex("Name")));
}

std::string cwImportSVG::SelectedStylesName() const { return ChosenName(*DropStyles); }
std::string cwImportSVG::SelectedThemesName() const { return ChosenName(*DropThemes); }

bool cwImportSVG::StyleIsDesignElements() const {
    // The style is recognised by its name, not by its ID. With nothing chosen the name is empty.
    return SelectedStylesName() == modLibraryImport::DesignElementsStyle;
}

void cwImportSVG::EnableAndRedraw(cwButton& button, bool enabled) {
    button.Widget().Enabled(enabled);
    button.Widget().Refresh();
}

void cwImportSVG::SetStatus(const std::string& text) {
    Statusbar->Caption(text);
    Statusbar->Widget().Refresh();
}

void cwImportSVG::Pointer(bool wait) {
    // The main window can be absent, or present without its form; the pointer is then left alone.
    if (app_.fMain && app_.fMain->Form) app_.fMain->Form->MousePointer(wait ? kPointerWait : kPointerArrow);
}

void cwImportSVG::Init() {
    // -1 fills the lists without choosing a row, so the user has to pick a style and a theme
    // before an import can run.
    Init_DropStyles(-1);
    Init_DropThemes(-1);
    SetStatus("");
}

void cwImportSVG::Statusbar_OwnerDrawOnTop(DrawingContext& CC, double, double) { W->ApplyFontTo(CC, -1); }

void cwImportSVG::W_KeyDown(int& KeyCode, int&) {
    Trap(Source("W_KeyDown"), [&] {
        // Escape goes through the Close button's handler, so CloseClick is raised on this way out
        // too.
        if (KeyCode == vk::Escape) btnClose_Click();
    });
}

void cwImportSVG::txtFolder_Click() {
    // The whole text is selected on a click, so typing replaces it.
    Trap(Source("txtFolder_Click"), [&] { txtFolder->SelectAll(); });
}
void cwImportSVG::txtStyles_Click() {
    Trap(Source("txtStyles_Click"), [&] { txtStyles->SelectAll(); });
}
void cwImportSVG::txtThemes_Click() {
    Trap(Source("txtThemes_Click"), [&] { txtThemes->SelectAll(); });
}

// ---------------------------------------------------------------- the folder

void cwImportSVG::DirList_Click() {
    // One half of the pair that keeps box and list together: the list's folder goes into the box
    // here, and txtFolder_Change does the reverse. Both give up when syncing_ is set or the two
    // already agree, which stops them from calling each other in turn.
    Trap(Source("DirList_Click"), [&] {
        // Folders are compared exactly: on Linux two names that differ in case are two folders.
        if (syncing_ || DirList->Path() == txtFolder->Text()) return;
        {
            // The guard covers just the assignment. A Change event raised by it finds syncing_ set
            // and returns, so the count is shown once, by the call below.
            Guard guard(syncing_);
            txtFolder->Text(DirList->Path());
        }
        ShowFileCount(txtFolder->Text());
    });
}

void cwImportSVG::txtFolder_Change() {
    Trap(Source("txtFolder_Change"), [&] {
        const std::string folder = txtFolder->Text();
        // While a path is being typed most of its stages name no folder; the list and the count
        // stay as they are until one exists. Before the dialog is shown there is no list to move.
        if (syncing_ || !DirList || !FileSystem::FolderExists(folder)) return;
        // PathText is compared in the form with a closing slash: "/home/icons" becomes
        // "/home/icons/", while "/" stays as it is. Typing the closing slash of the folder already
        // shown therefore does not load the list again.
        const std::string withSeparator = folder.ends_with('/') ? folder : folder + "/";
        if (DirList->PathText() == withSeparator) return;
        SyncDirList(folder);
        ShowFileCount(folder);
    });
}

void cwImportSVG::SyncDirList(const std::string& folder) {
    Guard guard(syncing_);
    DirList->Path(folder);
}

void cwImportSVG::txtFolder_BeforePaste(std::string& TextToPaste, bool& Cancel) {
    // The pasted text is judged by itself, not together with what the box holds, so only the full
    // path of an existing folder gets in.
    Cancel = !FileSystem::FolderExists(TextToPaste);
}

void cwImportSVG::ShowFileCount(const std::string& folder) {
    // Uses the same patterns as ImportFolder, so the number shown is the number of files a run
    // would take if the folder stays unchanged.
    const size_t files = FileSystem::ListFiles(folder, modLibraryImport::SvgFilePatterns).Count();
    SetStatus(Text("Icons") + " " + std::to_string(files));
    // The button does not exist before the dialog is shown, though the status line does.
    if (btnImport) EnableAndRedraw(*btnImport, files > 0);
}

// ---------------------------------------------------------------- the import run and closing

void cwImportSVG::btnImport_Click() { Trap(Source("btnImport_Click"), [&] { ImportFolder(); }); }

void cwImportSVG::ImportFolder() {
    // Style and theme are checked before anything is saved or read. The focus goes to the list
    // that lacks a choice, the style first when both do.
    if (DropStyles->ListIndex() < 0) {
        Tell("MissingStyleSelection");
        DropStyles->Widget().SetFocus();
        return;
    }
    if (DropThemes->ListIndex() < 0) {
        Tell("MissingThemeSelection");
        DropThemes->Widget().SetFocus();
        return;
    }
    const std::string folder = txtFolder->Text();
    cConfig& config = Config(app_);
    // Saved before the files are listed, so the folder is remembered even if it turns out empty or
    // the run fails.
    config.ImportPath(folder);
    config.Save();
    // Listed afresh, since files may have come or gone after the count was shown; an empty folder
    // then ends the call without a message.
    const DirectoryListing files = FileSystem::ListFiles(folder, modLibraryImport::SvgFilePatterns);
    if (files.Count() == 0) return;
    {
        // The files are drawn by the workers while the window's loop runs: the dialog repaints, and takes no
        // input until the run ends.
        const DialogBusy busy(app_, *W);
        // The workers are made by the first import and kept in workers_, so a later run in the
        // same dialog skips their start. SIZE_MAX as the amount of work means that the number of
        // jobs sets no limit of its own.
        if (!workers_)
            workers_ = std::make_unique<DrawingWorkers>(DrawingWorkers::ProgramWorker(), WorkerThreads(SIZE_MAX),
                                                        DrawingWorkers::Limits{});
        try {
            // The IDs are read from the drop-downs here, after the checks above, so neither is the
            // 0 that stands for no choice. The callback runs the window's loop between the
            // workers' results.
            modLibraryImport::ImportSvgFiles(MainDatabase(app_), files, ChosenID(*DropStyles), ChosenID(*DropThemes),
                                             btnFit->Value() == 1, StyleIsDesignElements(), *workers_,
                                             [] { DoEvents(); });
        } catch (const modLibraryImport::DrawingRefused& refused) {
            // Reported in the user's language.
            Raise(refused.Number(), modLibraryImport::RefusalText(refused, [](const char* key) { return Text(key); }));
        } catch (const DrawingWorkers::Unconfined& unconfined) {
            // Only the text is exchanged for one in the user's language; the error number stays
            // that of the exception.
            Raise(unconfined.Number(), Text(DrawingWorkers::Unconfined::TextKey));
        }
    }
    SetStatus(Text("StateMessageImport"));
    // Set only after a run that ended without an exception. The opener reads it through
    // IconsChanged to learn whether its lists are out of date.
    iconsChanged_ = true;
    // Asked after the busy block has ended, so the message box opens on a dialog that takes input
    // again. The workers outlive that block, so they can still be asked here.
    if (workers_->FilesUnboundedToBeTold()) Tell(DrawingWorkers::FilesUnboundedTextKey);
}

void cwImportSVG::btnClose_Click() {
    Trap(Source("btnClose_Click"), [&] {
        // Raised before the dialog closes, so the opener can still read the change flags and the
        // chosen names in its handler.
        CloseClick.Raise();
        CloseDialog();
    });
}

} // namespace pv
