#pragma once
// The load-template dialog: the saved templates with thumbnail, name and description; Load (also a
// double click) rebuilds the design from the chosen one, keeping the user's base icons while the
// ReplaceIcon switch is on; Delete after a question that may be silenced; Import and Export open the
// template-file dialogs on top of it.
//
// Calling order: create, Init, show (320 x 330) through the tool dialog.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/cwTemplateDialog.h"

namespace pv {

class cRecordset;
class cwImportTemplate;
class cwExportTemplate;
class cwVListNew;
class DrawingSurface;

class cwLoadTemplate : public cwTemplateDialog {
  public:
    struct Layout {
        static constexpr double Width = 320, Height = 330;
        static constexpr double ListLeft = 10, ListTop = 10, ListWidth = 300, ListHeight = 190;
        static constexpr int RowHeight = 60;
        // The row: thumbnail 2 units in, the name 12 units above the middle, the description 12 below.
        static constexpr double ThumbInset = 2, TextOffset = 12, TextMargin = 5;
        static constexpr int32_t RowTextColour = 0x202020;
        // The switch's caption is long in German ("Eigene Basis-Icons behalten").
        static constexpr double ReplaceLeft = 20, ReplaceTop = 210, ReplaceWidth = 200;
        static constexpr double ButtonLeft = 20, LoadTop = 250, ImportTop = 290;
        static constexpr double ButtonWidth = 80, ButtonHeight = 30, ButtonGap = 10, DeleteGap = 20;
        // The import and export dialogs, centred on the main window.
        static constexpr double FileDialogSide = 600;
    };

    cwLoadTemplate(DataContext& data, std::shared_ptr<TemplateDialogHost> host);
    ~cwLoadTemplate() override;
    std::string TypeName() const override { return "cwLoadTemplate"; }

    // The template last loaded by this dialog.
    const std::string& Name() const { return name_; }
    void Name(const std::string& value) { name_ = value; }
    const std::string& Description() const { return description_; }
    void Description(const std::string& value) { description_ = value; }

    // Reads the templates again and sets the ReplaceIcon switch (errors reach the caller).
    void Init();

    Event<> TemplateChanged; // a template was loaded into the design (before the dialog closes)
    Event<> Closed;          // Close or Escape

    // The handlers (each traps its errors and reports them, but the row painter and the import event).
    void ImportTemplate_Import(int32_t LayerID);
    void btnExport_Click();
    void btnImport_Click();
    void vlstTemplates_Click();
    void vlstTemplates_DblClick();
    void vlstTemplates_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void btnLoad_Click();
    void btnDelete_Click();
    void btnClose_Click();

    // The work of Load and Delete on the current row; true when it was done.
    bool LoadSelected();
    bool DeleteSelected();

    cwVListNew& vlstTemplates() const { return *vlstTemplates_; }
    cwButton& btnReplace() const { return *btnReplace_; }
    cwButton& btnLoad() const { return *btnLoad_; }
    cwButton& btnExport() const { return *btnExport_; }
    cwButton& btnDelete() const { return *btnDelete_; }

  private:
    // The templates in name order into the list, their thumbnails not yet decoded.
    void ReadTemplates();
    // Makes list row `row` the recordset's current row; false when there is no such row.
    bool MoveToRow(int row);
    // Load, Export and Delete are enabled exactly while a row is current.
    void ShowRowButtons();
    void ShowFileDialog(const std::shared_ptr<cwTemplateDialog>& dialog, std::string_view textKey);
    std::shared_ptr<DrawingSurface> Thumbnail(int row);
    // The largest side a thumbnail is kept at.
    int ThumbnailLimit() const;

    std::string name_, description_;
    std::shared_ptr<cRecordset> rsLayer_;
    // Decoded thumbnails by list row (nullptr: none or not a picture); emptied by every Init.
    std::vector<std::shared_ptr<DrawingSurface>> thumbnails_;
    std::vector<bool> decoded_;
    std::shared_ptr<cwVListNew> vlstTemplates_;
    std::shared_ptr<cwButton> btnReplace_, btnLoad_, btnClose_, btnImport_, btnExport_, btnDelete_;
    // Held while its dialog is shown.
    std::shared_ptr<cwImportTemplate> importTemplate_;
    std::shared_ptr<cwExportTemplate> exportTemplate_;
};

} // namespace pv
