#pragma once
// What the template-file import and export dialogs share: the file dialog with the name box and the
// Import or Export, Close and Explorer buttons, laid out when the tool dialog adds the body to its
// window (at its inner size, 600 x 600 units); the name rule of the name box; Explorer; Close and Escape.
#include <memory>
#include <string>
#include <string_view>

#include "data/cwTemplateDialog.h"

namespace pv {

class cwFileDialog;
class cwTextBox;

class cwTemplateFileDialog : public cwTemplateDialog {
  public:
    struct Layout {
        static constexpr double Side = 600;
        static constexpr double FileLeft = 5, FileTop = 5, FileWidth = 590, FileHeight = 500;
        static constexpr double LabelLeft = 10, NameTop = 515, LabelWidth = 100, RowHeight = 24;
        // The name box runs from BoxLeft to BoxRightGap before the right edge.
        static constexpr double BoxLeft = 110, BoxRightGap = 10;
        // Buttons BottomGap above the bottom edge: the action button left of the middle, Close right of
        // it, Explorer at the right.
        static constexpr double ButtonWidth = 80, ButtonHeight = 30, BottomGap = 40;
        static constexpr double ActionFromMiddle = 85, CloseFromMiddle = 5;
        static constexpr double ExplorerWidth = 90, ExplorerFromRight = 110;
    };
    static constexpr const char* Extension = "tpl";

    ~cwTemplateFileDialog() override;

    // The name-box rule: the text before its first "." (Sunset.old.tpl proposes Sunset).
    static std::string ProposedName(std::string_view text);

    void W_AddedToHierarchy() override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void txtFile_Change();
    void btnExplorer_Click();
    void btnClose_Click();

    // The children exist once the body is in the tool dialog's window; before, these raise 91.
    cwFileDialog& Filedialog() const;
    cwTextBox& txtFile() const;
    cwButton& btnAction() const;

  protected:
    // fileDialogType: 0 a file is chosen, 1 a folder. actionKey: "ImportTemplate" or "ExportTemplate".
    cwTemplateFileDialog(DataContext& data, std::shared_ptr<TemplateDialogHost> host, int fileDialogType,
                         std::string actionKey, std::string actionName);
    // The name box after the rule: what the box now holds.
    virtual std::string NameRule(std::string_view text) const { return ProposedName(text); }
    virtual void NameChanged() = 0;
    virtual void ActionClicked() = 0;
    // The children are built and the file dialog stands in the template folder.
    virtual void LayoutDone() {}

    std::shared_ptr<cwFileDialog> filedialog_;
    std::shared_ptr<cwTextBox> txtFile_;
    std::shared_ptr<cwButton> btnAction_, btnClose_, btnExplorer_;

  private:
    int fileDialogType_;
    std::string actionKey_, actionName_;
};

} // namespace pv
