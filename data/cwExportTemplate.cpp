/*
 * Exports one layer template to a file picked in a dialog. LayoutDone connects the file dialog,
 * takes over its starting folder and loads the layer's row, whose name is proposed as the file
 * name. Later choices of path or name update folder_ and the text box, which together decide
 * whether the export button is enabled. A click runs ExportFile, which gathers the row and its
 * entries into a TemplateFile, checks it, writes it, remembers the folder and closes the dialog.
 */
#include "data/cwExportTemplate.h"

#include "data/DataContext.h"
#include "data/TemplateFile.h"
#include "data/cConfig.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/widgets/cwButton.h"
#include "widgets/cwFileDialog.h"
#include "widgets/cwTextBox.h"

namespace pv {

cwExportTemplate::cwExportTemplate(DataContext& data, std::shared_ptr<TemplateDialogHost> host)
    : cwTemplateFileDialog(data, std::move(host), 1, "ExportTemplate", "btnExport") {}

cwExportTemplate::~cwExportTemplate() = default;

// Has to be called before LayoutDone, which loads the layer's row for this number.
void cwExportTemplate::Layer_ID(int32_t value) {
    Trap(Source("Layer_ID"), [&] { layerID_ = value; });
}

std::string cwExportTemplate::NameRule(std::string_view text) const {
    return FileNameText(ProposedName(text));
}

void cwExportTemplate::LayoutDone() {
    conns_.emplace_back(filedialog_->Path.Connect([this](const std::string& p) { Filedialog_Path(p); }));
    conns_.emplace_back(
        filedialog_->Filename.Connect([this](const std::string& n) { Filedialog_Filename(n); }));
    // The template folder the file dialog starts in counts as chosen.
    Filedialog_Path(filedialog_->SelectedPath());
    LoadLayerName();
}

// The recordset stays in rsLayer_ because ExportFile takes the thumbnail, description and opacity
// from it. A layer that is not found leaves the name empty.
void cwExportTemplate::LoadLayerName() {
    if (!data_.Cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    rsLayer_ = data_.Cnn->Query("Select * From Layer where ID = " + std::to_string(layerID_));
    txtFile_->Text(rsLayer_->RecordCount() > 0 ? rsLayer_->Value("Name").ToString() : "");
}

void cwExportTemplate::NameChanged() {
    // Puts the caret at the end. The length is taken from Text16 because in the byte string one
    // character can take several bytes.
    txtFile_->SelStart(int(txtFile_->Text16().size()));
    SetExportButtonState();
}

void cwExportTemplate::SetExportButtonState() {
    Trap(Source("SetExportButtonState"), [&] {
        btnAction_->Widget().Enabled(!folder_.empty() && !txtFile_->Text().empty());
        btnAction_->Widget().Refresh();
    });
}

// Keeps folder_ either empty or ending in "/", so ExportFile can append the name directly: "/a/b"
// becomes "/a/b/". A folder that does not exist clears it, which disables the button.
void cwExportTemplate::Filedialog_Path(const std::string& path) {
    if (FileSystem::FolderExists(path))
        folder_ = path.empty() || path.back() == '/' ? path : path + "/";
    else
        folder_.clear();
    SetExportButtonState();
}

void cwExportTemplate::Filedialog_Filename(const std::string& name) {
    txtFile_->Text(name);
}

// Returns true only after the file has been written; each false leaves the dialog open.
bool cwExportTemplate::ExportFile() {
    if (!rsLayer_ || rsLayer_->RecordCount() != 1 || folder_.empty() || txtFile_->Text().empty())
        return false;
    const std::string path = folder_ + txtFile_->Text() + "." + Extension;
    // The question is asked only when the file exists. After a No the focus returns to the name so
    // that another can be entered.
    if (FileSystem::FileExists(path) && Ask("NameExists") == AnswerNo) {
        txtFile_->Widget().SetFocus();
        return false;
    }
    // The order matters: Contents takes the entries in the sequence read here.
    auto entries = data_.Cnn->Query("Select * From LayerEntries Where Layer_ID=" + std::to_string(layerID_) +
                                    " Order By OrdIndex");
    // A template without entries is not exported.
    if (entries->RecordCount() == 0) return false;
    rsLayer_->MoveFirst();
    TemplateFile file;
    const Variant thumbnail = rsLayer_->Value("Thumbnail");
    if (!thumbnail.IsNull() && !thumbnail.IsEmpty()) file.Image = thumbnail.ToBytes();
    file.Description = TextField(rsLayer_->Value("Description"));
    file.Opacity = IntField(rsLayer_->Value("Opacity"), 100);
    file.UseOpacity = IntField(rsLayer_->Value("UseOpacity"), 0) != 0;
    for (entries->MoveFirst(); !entries->Eof(); entries->MoveNext())
        file.Contents.push_back(entries->Value("Content").ToString());
    // What the import would refuse (a value an earlier build stored) is not written.
    if (const templatevalues::Refusal refusal = file.Check()) {
        Tell("TemplateNotExported", templatevalues::Text(refusal, [](const char* key) { return Text(key); }));
        return false;
    }
    // Written beside the target and renamed over it when complete.
    FileSystem::WriteAllBytes(path, file.ToBytes());
    // Reached only after the write, so a refused or failed export does not change the remembered
    // folder. The setter alters the map only, hence the Save.
    if (data_.GConfig) {
        data_.GConfig->TemplatePath(folder_);
        data_.GConfig->Save();
    }
    CloseDialog();
    return true;
}

void cwExportTemplate::btnExport_Click() {
    Trap(Source("btnExport_Click"), [&] { ExportFile(); });
}

} // namespace pv
