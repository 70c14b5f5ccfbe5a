#pragma once
// The body of the folder dialog: a path box, a folder tree and Ok, Cancel and Explorer. The owner
// sets the start folder before showing it and learns the chosen folder through ValueChanged on Ok:
// the list's folder, or a typed folder that does not exist yet.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwButton;
class cwDirList;
class cwLabel;
class cwTextBox;

class cwFolderDialog : public WidgetOwner {
public:
    cwFolderDialog();
    ~cwFolderDialog() override;
    std::string TypeName() const override { return "cwFolderDialog"; }

    // The start folder; read once when the dialog is added to the widget tree.
    const std::string& Folder() const { return folder_; }
    void Folder(const std::string& v) { folder_ = v; }

    cwTextBox& TextBox() const { return *txtFolder_; }
    cwDirList& DirList() const { return *dirList_; }

    Event<const std::string&> ValueChanged;

    void W_AddedToHierarchy() override;
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

private:
    void DirList_Click();
    void txtFolder_Change();
    void txtFolder_BeforePaste(std::string& TextToPaste, bool& Cancel);
    void btnOk_Click();
    void btnCancel_Click();
    void btnExplorer_Click();
    // The list's folder into the text box, without the echo of that change.
    void ShowListFolder();

    std::shared_ptr<cwLabel> lblFolder_;
    std::shared_ptr<cwTextBox> txtFolder_;
    std::shared_ptr<cwDirList> dirList_;
    std::shared_ptr<cwButton> btnOk_, btnCancel_, btnExplorer_;
    std::vector<ScopedConnection> conns_;
    std::string folder_;
    bool changed_ = false, guard_ = false;
};

} // namespace pv
