#pragma once
// An embeddable chooser panel: a path box, a folder tree on the left and a file list on the right.
// Mode 0 chooses a file, any other mode a folder; every change is reported at once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwDirList;
class cwFileList;
class cwLabel;
class cwTextBox;

class cwFileDialog : public WidgetOwner {
public:
    cwFileDialog();
    ~cwFileDialog() override;
    std::string TypeName() const override { return "cwFileDialog"; }

    // FileExtension, FileDialogType, Filepath, SelectedPath, FileName and Rescan need the children,
    // which are built when the panel is added to the widget tree; before that they raise 91.
    int32_t FileDialogType() const { return type_; }
    void FileDialogType(int32_t v);
    std::string FileName() const;
    void Filepath(const std::string& folder);
    std::string SelectedPath() const;
    void FileExtension(const std::string& ext);
    void Rescan();

    cwTextBox& TextBox() const;
    cwDirList& DirList() const;
    cwFileList& FileList() const;

    Event<const std::string&> ValueChanged; // the text box's text (mode 0)
    Event<const std::string&> Path;         // a folder path
    Event<const std::string&> Filename;     // the file list's file name

    void W_AddedToHierarchy() override;
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

private:
    void Need() const;
    void ShowFolder(const std::string& folder);
    void DirList_Click();
    void FileList_Click();
    void txtFile_Change();
    void txtFile_BeforePaste(std::string& TextToPaste, bool& Cancel);

    std::shared_ptr<cwLabel> lblFile_;
    std::shared_ptr<cwTextBox> txtFile_;
    std::shared_ptr<cwDirList> dirList_;
    std::shared_ptr<cwFileList> fileList_;
    std::vector<ScopedConnection> conns_;
    int32_t type_ = 0;
};

} // namespace pv
