// The batch export: the options stored and handed to an ExportJob, which writes every export item;
// the view is locked meanwhile and shows the job's items, questions and progress.
#include <algorithm>
#include <vector>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modShowMsgBox.h"
#include "data/cConfig.h"
#include "export/ExportJob.h"
#include "export/cPreviewItem.h"
#include "export/cvIconExportView.h"
#include "export/cwEventFrame.h"
#include "model/cDesign.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormView.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwProgressBar.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
constexpr int WaitCursor = 32514, ArrowCursor = 32512;
constexpr int MsgOk = 0, MsgYesNoCancel = 3, MsgCritical = 16;

// Adds the slash only where it is missing: "/out" and "/out/" both give "/out/PNG" for the name
// "PNG".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// A folder that already exists counts as success. A refusal and an exception look the same to the
// caller: false.
bool MakeFolder(const std::string& folder) {
    if (FileSystem::FolderExists(folder)) return true;
    try {
        return FileSystem::CreateFolder(folder);
    } catch (...) { // a folder that cannot be made is told by the caller
        return false;
    }
}

void ShowCreateFolderError() {
    const cLanguage text = LanguageText("ErrorCreateFolder");
    ShowMsgBox(text.Text, text.ToolTip, MsgOk);
}

// The file that could not be written and why, in the user's language.
void ShowSaveError(const ExportSaveFailure& failure) {
    const cLanguage title = LanguageText("SaveError");
    const std::string cause = SaveFailureCauseKey(failure.SystemCode);
    // The path stands on the first line and the cause on the second. A system code without a cause
    // key falls back to the general text in the title's ToolTip.
    ShowMsgBox(title.Text, failure.Path + "\n" + (cause.empty() ? title.ToolTip : LanguageText(cause).Text),
               MsgCritical);
}
} // namespace

// Works from the stored settings alone and not from the controls, so it finds the folders of the
// last run whatever the view shows now. Returns how many files were removed over all folders.
int cvIconExportView::RemoveLastRunLeftovers(const cConfig& config) {
    ExportOptions last;
    last.Folder = config.ExportPath();
    if (last.Folder.empty()) return 0; // no run has stored its folder
    last.Format = config.ImgFormat();
    const std::string size = config.ImgSize();
    // Splits the stored size: "32x48" gives width "32" and height "48". Text without an "x" leaves
    // both empty.
    if (const size_t x = size.find('x'); x != std::string::npos) {
        last.Width = size.substr(0, x);
        last.Height = size.substr(x + 1);
    }
    std::vector<std::string> folders{last.Folder};
    // The options build up step by step: the plain folder first, then the path with the format
    // option, then the one with the size option as well. This covers each level a run may have
    // written to.
    last.FolderFormat = config.CreateFolderFormat();
    folders.push_back(pv::GetExportFolder(last));
    last.FolderSize = config.CreateFolderSize();
    folders.push_back(pv::GetExportFolder(last));
    // An option that is off can yield the same path twice. std::unique drops only equal
    // neighbours, so the sort has to come first.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    int removed = 0;
    for (const std::string& folder : folders) removed += FileSystem::RemoveAbandonedTemporaries(folder);
    return removed;
}

void cvIconExportView::btnExport_Click() { RunExport(); }

void cvIconExportView::StoreExportSettings() {
    cConfig& config = Config();
    const std::string format = DropFormat->Text();
    config.ImgSize(DropSize->Text());
    config.ExportPath(txtFolder->Text());
    config.ImgFormat(format);
    config.SizeExt(SwitchOn(btnSizeExt));
    config.AdjustSize(SwitchOn(btnAdjustSize));
    config.RemoveBlank(SwitchOn(btnRemoveBlank));
    config.Delimiter(txtDelimiter->Text());
    config.Prefix(txtPrefix->Text());
    config.RenameDuplicates(SwitchOn(btnRenameDuplicates));
    config.ColorsinPerc(SwitchOn(btnColorsInPerc));
    config.CreateFolderFormat(SwitchOn(btnFolderFormat));
    config.CreateFolderSize(SwitchOn(btnFolderSize));
    // One button shows the background for both formats, so its colour is stored under the format
    // selected now. For other formats it is not stored.
    if (format == "BMP") config.BGColorBMP(btnBgColor->Widget().BackColor());
    if (format == "JPG") config.BGColorJPG(btnBgColor->Widget().BackColor());
    // Val reads the leading number and gives 0 where there is none, so "90%" is stored as 90 and
    // an empty box as 0.
    config.JPGQuality(CInt(Val(txtQuality->Text())));
    config.Save();
}

// The format folder comes first because the full export path made second may lead through it. A
// folder that cannot be made is reported, but the method goes on.
void cvIconExportView::CreateExportFolders() {
    const std::string format = DropFormat->Text();
    if (SwitchOn(btnFolderFormat) && !MakeFolder(JoinPath(txtFolder->Text(), format))) ShowCreateFolderError();
    const ExportFormat* f = FindExportFormat(format);
    // Formats marked SourceSide get no size folder. An unknown format does not stop the folder
    // from being made here; JobSettings raises the error for it.
    if (SwitchOn(btnFolderSize) && !(f && f->SourceSide) && !MakeFolder(GetExportFolder())) ShowCreateFolderError();
}

// Locks and unlocks with the same steps, so each state set for a run is undone after it. The
// controls must be disabled because the job lets pending events run, and clicks would otherwise
// reach them in the middle of a run.
void cvIconExportView::LockView(bool locked) {
    if (app_.fMain && app_.fMain->View) {
        auto view = app_.fMain->View->View(ViewName());
        if (view->HasPanel("pnlTabBar")) view->Panels("pnlTabBar")->Widget().Enabled(!locked);
    }
    if (fraTop) fraTop->Widget().Enabled(!locked);
    if (btnStop) btnStop->Widget().Visible(locked);
    Names.ExportRunning = locked;
    MainCursor(locked ? WaitCursor : ArrowCursor);
}

ExportJobSettings cvIconExportView::JobSettings() {
    ExportJobSettings s;
    // Must come first: it brings Names up to date, and both the copy for the job and the folder
    // are taken from it.
    ReadNameOptions();
    s.Names = Names;
    s.Folder = pv::GetExportFolder(Names);
    s.Format = FindExportFormat(DropFormat->Text());
    // Raised while the job's arguments are still being built, so no job exists yet and no item has
    // been written.
    if (!s.Format) Raise(vberr::InvalidCall, "Unknown format " + DropFormat->Text());
    s.Width = CLng(Val(txtWidth->Text()));
    s.Height = CLng(Val(txtHeight->Text()));
    s.AdjustSize = SwitchOn(btnAdjustSize);
    s.ColorsInPercent = SwitchOn(btnColorsInPerc);
    s.Write.Quality = CLng(RoundHalfEven(Val(txtQuality->Text())));
    s.Write.Background = btnBgColor->Widget().BackColor();
    s.Write.IcoSizes = Split(Config().IcoSizes(), ",");
    // Without the flag the callback stays unset.
    if (app_.RemoveClipPathFlag) s.RemoveClipPaths = [](const std::string& text) { return RemoveClipPaths(text); };
    return s;
}

// The callbacks hold this view by pointer and change its state directly, so the view has to
// outlive the job's run.
ExportJobEvents cvIconExportView::JobEvents() {
    ExportJobEvents e;
    e.LetPendingEventsRun = [this] { LetPendingEventsRun(); };
    e.ItemStarted = [this](const std::shared_ptr<cPreviewItem>& record) {
        Names.CurrentPreview = record;
        // Set again for each item, because GetPreviewItem puts the arrow back after drawing a
        // tile.
        MainCursor(WaitCursor);
    };
    e.ItemNamed = [this](const std::string& fileName) {
        Names.FileName = fileName;
        lblName->Caption(fileName);
    };
    // The user's answer goes back to the job as it is; the view does not act on it.
    e.AskOverwrite = [](const std::string& fileName) {
        return ShowMsgBox(LanguageText("NameExists").Text, fileName + " " + LanguageText("Overwrite").Text + "?",
                          MsgYesNoCancel, "", true);
    };
    e.Progress = [this](int done, int count) {
        // The bar counts items, with its maximum set from job.Count(), while the caption shows the
        // percentage.
        Progressbar->Value(float(done));
        Progressbar->Caption(cwProgressBar::PercentText(done, count));
    };
    return e;
}

void cvIconExportView::RunExport() {
    if (design_.LayerCount() == 0) return;
    // Tells a run that was refused for its folder from one that began. It lives outside the trap
    // so that the code after it can unlock the view even when the run ended in an error.
    bool started = false;
    Trap("cvIconExportView:btnExport_Click", [&] {
        // A folder typed and not checked yet (the press on this button moved the focus) is checked
        // now, so that creating it goes on with the run.
        CheckFolder();
        if (!FileSystem::FolderExists(txtFolder->Text())) {
            const cLanguage text = LanguageText("FolderMissing");
            ShowMsgBox(text.Text, text.ToolTip, MsgOk);
            txtFolder->Widget().SetFocus();
            return;
        }
        started = true;
        // Put back before each run, so that a value left on the button by an earlier one does not
        // carry over.
        btnStop->Widget().Tag(Variant(false));
        Progressbar->Caption(cwProgressBar::PercentText(0, 0));
        // Stored before any item is written, so RemoveLastRunLeftovers can find the folders even
        // if this run breaks off.
        StoreExportSettings();
        CreateExportFolders();

        // The job draws a copy of the design taken now; the design itself is never changed.
        ExportJob job(design_, JobSettings());
        // The bar is set up only now because its maximum needs the finished job's item count.
        Progressbar->Clear();
        Progressbar->Min(0);
        Progressbar->Max(float(job.Count()));
        Progressbar->Caption(cwProgressBar::PercentText(0, 0));
        LockView(true);
        runningJob_ = &job;
        // runningJob_ points at a local object, so it must be cleared on every way out, exceptions
        // included. As running is declared after job, it is destroyed first, and the pointer is
        // null before the job goes.
        struct Running {
            ExportJob*& job;
            ~Running() { job = nullptr; }
        } running{runningJob_};
        // Only a failed save is reported here; the other ways a run can end bring no message.
        if (job.Run(JobEvents()) == ExportJob::End::SaveError) ShowSaveError(job.Failure());
    });
    if (started) {
        // Outside the trap, so the view is usable again after an error as well. If the folder was
        // missing nothing was locked, and this is skipped.
        LockView(false);
        // Tiles that came into view while the run worked are painted now.
        vlstPreview->Widget().Refresh();
    }
}

} // namespace pv
