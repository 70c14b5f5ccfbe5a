/*
 * Lets the user pick an icon database file and merges it into the open library. The widgets are
 * built when the dialog enters the widget tree, and from then on the file dialog's ValueChanged
 * decides whether Import is enabled and which path ImportFilePath holds. Import runs MergeFile,
 * which remembers the folder, lets drawing workers serve the merge while events are still pumped,
 * and then reports the outcome in a message box. The Import event is raised last, and only when
 * the merge changed something the opener shows.
 */
#include "select/cwImportIconsDB.h"

#include <cmath>
#include <cstdint>

#include "app/AppContext.h"
#include "app/modTemplateHost.h"
#include "data/TemplateDialogHost.h"
#include "data/cConfig.h"
#include "platform/core/OrderedWork.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "select/DialogBusy.h"
#include "select/DrawingWorkers.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwFileDialog.h"

namespace pv {

namespace {
constexpr int kStyleOk = 0;
} // namespace

cwImportIconsDB::cwImportIconsDB(AppContext& app) : cwTemplateDialog(app, ShellTemplateHost()), app_(app) {}

cwImportIconsDB::~cwImportIconsDB() = default;

void cwImportIconsDB::W_AddedToHierarchy() {
    // Filedialog doubles as the mark that the children exist; a second call would otherwise add
    // them and their connections again.
    if (Filedialog) return; // built once
    using L = Layout;
    // The button row is placed from the real inner size. At 600 x 550 the top is 510, Import
    // starts at 215, Close at 305 and Explorer at 490.
    const double w = std::nearbyint(W->InnerWidth()), h = std::nearbyint(W->InnerHeight());
    Filedialog = W->Widgets().Add(std::make_shared<cwFileDialog>(), "Filedialog", L::FileLeft, L::FileTop,
                                  L::FileWidth, L::FileHeight);
    Filedialog->FileDialogType(0);
    Filedialog->FileExtension(Extension);
    const double top = h - L::BottomGap;
    btnImport = AddButton("btnImport", "ImportTemplate", w / 2 - L::ImportFromMiddle, top, L::ButtonWidth,
                          L::ButtonHeight);
    SetToolTip(btnImport->Widget(), "ImportIconsFromDB");
    // Import stays disabled until Filedialog_ValueChanged has seen a usable file, because
    // MergeFile itself does not check the path.
    btnImport->Widget().Enabled(false);
    btnClose = AddButton("btnClose", "Close", w / 2 + L::CloseFromMiddle, top, L::ButtonWidth, L::ButtonHeight);
    btnClose->Cancel(true);
    btnExplorer = AddButton("btnExplorer", "Explorer", w - L::ExplorerFromRight, top, L::ExplorerWidth,
                            L::ButtonHeight);

    conns_.emplace_back(Filedialog->ValueChanged.Connect([this](const std::string& v) { Filedialog_ValueChanged(v); }));
    conns_.emplace_back(btnImport->Click.Connect([this] { btnImport_Click(); }));
    conns_.emplace_back(btnClose->Click.Connect([this] { btnClose_Click(); }));
    conns_.emplace_back(btnExplorer->Click.Connect([this] { btnExplorer_Click(); }));
    // The start folder is set after the handlers are connected, so a ValueChanged that it causes
    // is not lost.
    if (app_.GConfig) Filedialog->Filepath(app_.GConfig->ImportIconsDBPath());
}

void cwImportIconsDB::W_KeyDown(int& KeyCode, int&) {
    Trap(Source("W_KeyDown"), [&] {
        if (KeyCode == vk::Escape) btnClose_Click();
    });
}

void cwImportIconsDB::Filedialog_ValueChanged(const std::string& NewValue) {
    // The length test stands before substr, since size() - 2 would wrap round for a shorter name.
    // The last two characters are compared without regard to case, so "icons.DB" passes and
    // "icons.txt" does not.
    const bool usable = FileSystem::FileExists(NewValue) && NewValue.size() >= 2 &&
                        EqualsNoCase(NewValue.substr(NewValue.size() - 2), Extension);
    // An unusable choice keeps the earlier path but disables the button, so that path cannot be
    // imported by a click until a usable file is chosen again.
    if (usable) ImportFilePath = NewValue;
    btnImport->Widget().Enabled(usable);
    btnImport->Widget().Refresh();
}

void cwImportIconsDB::btnExplorer_Click() {
    Trap(Source("btnExplorer_Click"), [&] { OpenInDesktop("Explorer.exe ", Filedialog->SelectedPath()); });
}

void cwImportIconsDB::btnClose_Click() {
    Trap(Source("btnClose_Click"), [&] { CloseDialog(); });
}

void cwImportIconsDB::btnImport_Click() {
    Trap(Source("btnImport_Click"), [&] { MergeFile(); });
}

modLibraryImport::MergeResult cwImportIconsDB::MergeFile() {
    using Outcome = modLibraryImport::MergeResult::Outcome;
    if (!app_.Cnn || !app_.GConfig) Raise(vberr::ObjectNotSet, "The library is not open");
    cConfig& config = *app_.GConfig;
    // The folder is saved before the merge starts, so it is remembered even when the file is
    // refused.
    config.ImportIconsDBPath(FileSystem::FolderOfPath(ImportFilePath));
    config.Save();
    // The drawings are drawn by a worker while the window's loop runs.
    modLibraryImport::MergeResult result;
    // Declared outside the try block because the workers are gone by the time the user is told.
    bool filesUnbounded = false;
    try {
        // Ends with the try block, also when an exception leaves it, so the dialog is no longer
        // busy when a message box opens or an error is raised again.
        const DialogBusy busy(app_, *W);
        // As many workers as processors at most: they start as the file's drawings need them.
        DrawingWorkers workers(DrawingWorkers::ProgramWorker(), WorkerThreads(SIZE_MAX), {});
        result = modLibraryImport::MergeIconDatabase(*app_.Cnn, ImportFilePath, config.IconDatabasePassword(), workers,
                                                     [] { DoEvents(); });
        filesUnbounded = workers.FilesUnboundedToBeTold();
    } catch (const modLibraryImport::DrawingRefused& refused) {
        // The error keeps its number, and only its text is replaced by one in the user's language.
        Raise(refused.Number(), modLibraryImport::RefusalText(refused, [](const char* key) { return Text(key); }));
    } catch (const modLibraryImport::RowRefused& refused) {
        Raise(refused.Number(), modLibraryImport::RefusalText(refused, [](const char* key) { return Text(key); }));
    } catch (const DrawingWorkers::Unconfined& unconfined) {
        Raise(unconfined.Number(), Text(DrawingWorkers::Unconfined::TextKey));
    }
    auto loadError = [&](const char* key) { host_->ShowMsgBox(Text("LoadError"), Text(key), kStyleOk, ""); };
    switch (result.outcome) {
    case Outcome::InvalidFile: {
        // The file, why it is refused and, when it is damaged, what the user can do.
        const WidgetText invalid = WidgetLanguageText("InvalidFile");
        std::string message = invalid.ToolTip;
        // The path and the reason are added only when a problem is named. The advice for a damaged
        // file depends on its own flag and may follow with or without them.
        if (result.problem != modLibraryImport::MergeResult::Problem::None)
            message += "\n\n" + ImportFilePath + ":\n" + Text(modLibraryImport::ProblemTextKey(result.problem));
        if (result.damaged) message += "\n\n" + WidgetLanguageText("DamagedFile").ToolTip;
        host_->ShowMsgBox(invalid.Text, message, kStyleOk, "");
        break;
    }
    case Outcome::MissingStyle: loadError("MissingStyleSelection"); break;
    case Outcome::MissingTheme: loadError("MissingThemeSelection"); break;
    case Outcome::Merged:
        host_->ShowMsgBox(Text("ImportIconsFromDB"), Text("StateMessageImport"), kStyleOk, "");
        // Every committed image changes what the lists show, not only a new style or theme.
        if (result.images > 0 || result.classificationsAdded) Import.Raise();
        break;
    }
    // Told after the outcome, whatever that was, so the result of the merge is read first.
    if (filesUnbounded) Tell(DrawingWorkers::FilesUnboundedTextKey);
    return result;
}

} // namespace pv
