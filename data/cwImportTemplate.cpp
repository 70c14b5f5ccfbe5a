#include "data/cwImportTemplate.h"

#include "data/DataContext.h"
#include "data/TemplateFile.h"
#include "data/cConfig.h"
#include "data/modDB.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/io/FileSystem.h"
#include "platform/widgets/cwButton.h"
#include "widgets/cwFileDialog.h"
#include "widgets/cwTextBox.h"

namespace pv {

cwImportTemplate::cwImportTemplate(DataContext& data, std::shared_ptr<TemplateDialogHost> host)
    : cwTemplateFileDialog(data, std::move(host), 0, "ImportTemplate", "btnImport") {}

cwImportTemplate::~cwImportTemplate() = default;

void cwImportTemplate::LayoutDone() {
    // The name box waits for an existing file.
    txtFile_->Widget().Enabled(false);
    conns_.emplace_back(
        filedialog_->ValueChanged.Connect([this](const std::string& p) { Filedialog_ValueChanged(p); }));
}

void cwImportTemplate::NameChanged() {
    // A name of blanks alone would be stored as an empty name.
    btnAction_->Widget().Enabled(!Trim(txtFile_->Text()).empty());
    btnAction_->Widget().Refresh();
}

void cwImportTemplate::Filedialog_ValueChanged(const std::string& path) {
    if (FileSystem::FileExists(path)) {
        chosenFile_ = path;
        txtFile_->Widget().Enabled(true);
        txtFile_->Text(FileSystem::FileNameOfPath(path));
    } else {
        chosenFile_.clear();
        txtFile_->Text("");
        txtFile_->Widget().Enabled(false);
    }
    txtFile_->Widget().Refresh();
}

int32_t cwImportTemplate::ImportFile() {
    if (chosenFile_.empty()) return 0;
    if (data_.GConfig) {
        data_.GConfig->TemplatePath(FileSystem::FolderOfPath(chosenFile_));
        data_.GConfig->Save();
    }
    // A foreign or damaged file, or one with a value a template does not take, is refused before anything
    // is stored: the box names the file, the entry and the cause.
    templatevalues::Refusal refusal;
    const std::optional<TemplateFile> file = TemplateFile::Read(chosenFile_, &refusal);
    if (!file) {
        const auto text = [](const char* key) { return Text(key); };
        Tell("InvalidFile", chosenFile_ + ":\n" + templatevalues::Text(refusal, text));
        return 0;
    }
    const std::string name = Trim(txtFile_->Text());
    if (name.empty()) return 0;
    if (TemplateNameExists(name) && Ask("NameExists") == AnswerNo) {
        txtFile_->Widget().SetFocus();
        return 0;
    }
    // The row and its entries in one transaction: a failure leaves the old template whole.
    const int32_t id = modDB::WriteTemplateContents(name, file->Description, file->Image, file->Opacity,
                                                    file->UseOpacity, file->Contents);
    if (id <= 0) {
        Tell("SaveError");
        return 0;
    }
    Import.Raise(id);
    return id;
}

void cwImportTemplate::btnImport_Click() {
    Trap(Source("btnImport_Click"), [&] { ImportFile(); });
}

} // namespace pv
