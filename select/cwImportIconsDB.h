#pragma once
// The icon database import: a file chosen in the file dialog (a name ending in "db") is merged into the
// library: its missing styles and themes by name, then its images with their IDs translated. The
// dialog stays open for further files; Import tells its opener after every merge that changed the library.
#include <memory>
#include <string>

#include "data/cwTemplateDialog.h"
#include "select/modLibraryImport.h"

namespace pv {

class AppContext;
class cwFileDialog;

class cwImportIconsDB : public cwTemplateDialog {
public:
    struct Layout {
        static constexpr double Width = 600, Height = 550;
        static constexpr double FileLeft = 5, FileTop = 5, FileWidth = 590, FileHeight = 500;
        // Buttons BottomGap above the bottom edge: Import left of the middle, Close right of it, Explorer
        // at the right.
        static constexpr double ButtonWidth = 80, ButtonHeight = 30, BottomGap = 40;
        static constexpr double ImportFromMiddle = 85, CloseFromMiddle = 5;
        static constexpr double ExplorerWidth = 90, ExplorerFromRight = 110;
    };
    // The files offered: their names end in this, in any letter case.
    static constexpr const char* Extension = "db";

    explicit cwImportIconsDB(AppContext& app);
    ~cwImportIconsDB() override;
    std::string TypeName() const override { return "cwImportIconsDB"; }

    // The file chosen last ("" none).
    std::string ImportFilePath;
    // Raised after a merge that stored images or added styles or themes.
    Event<> Import;

    // The children exist once the dialog is shown.
    std::shared_ptr<cwFileDialog> Filedialog;
    std::shared_ptr<cwButton> btnImport, btnClose, btnExplorer;

    void W_AddedToHierarchy() override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void Filedialog_ValueChanged(const std::string& NewValue);
    void btnExplorer_Click();
    void btnImport_Click();
    void btnClose_Click();

    // Merges ImportFilePath into the library and says how it went.
    modLibraryImport::MergeResult MergeFile();

private:
    AppContext& app_;
};

} // namespace pv
