#pragma once
// The template-file export: the template of Layer_ID is written as "<name>.tpl" into the folder chosen in
// the file dialog (the template folder at first). An existing file is replaced after a question; a
// template without entries is not written. The dialog closes after a successful export.
#include <cstdint>
#include <memory>
#include <string>

#include "data/cwTemplateFileDialog.h"

namespace pv {

class cRecordset;

class cwExportTemplate : public cwTemplateFileDialog {
  public:
    cwExportTemplate(DataContext& data, std::shared_ptr<TemplateDialogHost> host);
    ~cwExportTemplate() override;
    std::string TypeName() const override { return "cwExportTemplate"; }

    // The template to export; set before the dialog is shown.
    int32_t Layer_ID() const { return layerID_; }
    void Layer_ID(int32_t value);

    // The folder the file goes to, ending in "/" ("" while none is chosen).
    const std::string& ChosenFolder() const { return folder_; }

    void Filedialog_Filename(const std::string& name);
    void Filedialog_Path(const std::string& path);
    void btnExport_Click();

    // Writes the file; true when it was written.
    bool ExportFile();

  protected:
    // Besides the rule of the name box, a file name keeps no separators or control characters.
    std::string NameRule(std::string_view text) const override;
    void NameChanged() override;
    void ActionClicked() override { btnExport_Click(); }
    void LayoutDone() override;

  private:
    void SetExportButtonState();
    void LoadLayerName();

    int32_t layerID_ = 0;
    std::string folder_;
    std::shared_ptr<cRecordset> rsLayer_;
};

} // namespace pv
