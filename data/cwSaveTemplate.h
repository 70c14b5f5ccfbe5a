#pragma once
// The save-template dialog: stores the design under a new or an existing name (chosen from the list of
// templates) with a description and a thumbnail. A different existing name is overwritten only after a
// question; the design's own name silently. A failed write shows "SaveError" in the status bar.
//
// Calling order: create, Init, ThumbNail, Name, Description, show (320 x 200) through the tool dialog.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/cwTemplateDialog.h"
#include "platform/core/Variant.h"

namespace pv {

class cRecordset;
class cwDropDownList;
class cwStatusBar;
class cwTextBox;

class cwSaveTemplate : public cwTemplateDialog {
  public:
    struct Layout {
        static constexpr double Width = 320, Height = 200;
        // The labels reach up to the boxes, so that longer texts are not cut.
        static constexpr double LabelLeft = 10, LabelWidth = 88, BoxLeft = 100, BoxWidth = 210,
                                RowHeight = 24;
        static constexpr double TemplatesTop = 10, NameTop = 50, DescriptionTop = 90;
        static constexpr double ButtonTop = 130, SaveLeft = 90, ButtonWidth = 70, ButtonHeight = 30,
                                ButtonGap = 10;
    };

    cwSaveTemplate(DataContext& data, std::shared_ptr<TemplateDialogHost> host);
    ~cwSaveTemplate() override;
    std::string TypeName() const override { return "cwSaveTemplate"; }

    // The design's template name and description; after a save the texts of the boxes.
    const std::string& Name() const { return name_; }
    void Name(const std::string& value);
    const std::string& Description() const { return description_; }
    void Description(const std::string& value);
    // The 64 x 64 PNG picture stored with the template.
    void ThumbNail(const Bytes& png) { thumbNail_ = png; }

    // Empties the status bar and fills the list of templates (errors reach the caller).
    void Init();

    // Raised after a successful save with the name (as typed) and the description.
    Event<const std::string&, const std::string&> Saved;

    // The handlers (each traps its errors and reports them).
    void txtName_Change();
    void txtName_Click();
    void DropTemplates_Click();
    void btnSave_Click();
    void btnClose_Click();
    void Statusbar_OwnerDrawOnTop(DrawingContext& CC, double dx, double dy);
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_AddedToHierarchy() override;

    // Saves under the name in the box (after the question when needed); true when it was written.
    bool Save();

    cwTextBox& txtName() const { return *txtName_; }
    cwTextBox& txtDescription() const { return *txtDescription_; }
    cwDropDownList& DropTemplates() const { return *dropTemplates_; }
    cwButton& btnSave() const { return *btnSave_; }
    cwStatusBar& Statusbar() const { return *statusbar_; }

  private:
    void Init_DropTemplates();
    void ShowDescription(std::string_view value);

    std::string name_, description_;
    Bytes thumbNail_;
    std::shared_ptr<cRecordset> rsLayer_;
    std::shared_ptr<cwDropDownList> dropTemplates_;
    std::shared_ptr<cwTextBox> txtName_, txtDescription_;
    std::shared_ptr<cwButton> btnSave_, btnClose_;
    std::shared_ptr<cwStatusBar> statusbar_;
};

} // namespace pv
