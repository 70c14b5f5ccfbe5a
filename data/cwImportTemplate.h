#pragma once
// The template-file import: a ".tpl" file chosen in the file dialog is stored as a template under the
// name in the name box (the file's name without extension at first). An existing name in any letter
// case is replaced after a question. The dialog stays open for further imports; each raises Import.
#include <cstdint>
#include <memory>
#include <string>

#include "data/cwTemplateFileDialog.h"

namespace pv {

class cwImportTemplate : public cwTemplateFileDialog {
  public:
    cwImportTemplate(DataContext& data, std::shared_ptr<TemplateDialogHost> host);
    ~cwImportTemplate() override;
    std::string TypeName() const override { return "cwImportTemplate"; }

    // The file chosen last ("" none).
    const std::string& ChosenFile() const { return chosenFile_; }

    // Raised after every successful import with the template's Layer ID.
    Event<int32_t> Import;

    void Filedialog_ValueChanged(const std::string& path);
    void btnImport_Click();

    // Imports the chosen file under the name in the box; the Layer ID, or 0 when nothing was stored
    // ("InvalidFile", "SaveError" or a declined replacement).
    int32_t ImportFile();

  protected:
    void NameChanged() override;
    void ActionClicked() override { btnImport_Click(); }
    void LayoutDone() override;

  private:
    std::string chosenFile_;
};

} // namespace pv
