#pragma once
// The SVG import dialog: every SVG and SVGZ file of a folder becomes a new icon of the style and theme
// chosen in its drop-downs, normalised to a 256 x 256 document. The same dialog creates and deletes
// styles and themes and backs up the main database (cwImportSVGStyles.cpp). It tells its opener through
// CloseClick that it is being closed; the change flags say whether the library changed meanwhile.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "data/cwTemplateDialog.h"

namespace pv {

class AppContext;
class cRecordset;
class cwDirList;
class cwDropDownList;
class DrawingWorkers;
class cwFrame;
class cwStatusBar;
class cwTextBox;
namespace modLibraryImport {
enum class Classification;
}

class cwImportSVG : public cwTemplateDialog {
public:
    // The layout in widget units: left, top, width, height.
    struct Box {
        double l, t, w, h;
    };
    struct Layout {
        static constexpr double Width = 500, Height = 540;
        static constexpr Box New{10, 10, 480, 60}, StylesLabel{20, 22, 40, 30}, StylesBox{70, 24, 150, 24},
                             SaveStyles{224, 26, 20, 20}, ThemesLabel{250, 22, 50, 30}, ThemesBox{310, 24, 150, 24},
                             SaveThemes{464, 26, 20, 20};
        // The selection frame ends above the status bar at the dialog's bottom.
        static constexpr Box Select{10, 80, 480, 430}, DropStylesLabel{20, 98, 40, 30}, DropStyles{70, 100, 150, 24},
                             DeleteStyles{224, 102, 20, 20}, DropThemesLabel{250, 98, 50, 30},
                             DropThemes{310, 100, 150, 24}, DeleteThemes{464, 102, 20, 20};
        // The switch's caption is long in German ("Größe und Position anpassen").
        static constexpr Box FolderLabel{20, 138, 50, 30}, Folder{70, 140, 410, 24}, Fit{70, 430, 250, 30};
        static constexpr Box DirList{70, 170, 410, 250}, DelImages{130, 240, 80, 30};
        // Import centred at this top, Close right of it and Backup left of it (wider, for "Datensicherung").
        static constexpr double ButtonTop = 465, ButtonWidth = 80, ButtonHeight = 30, ButtonGap = 20,
                                BackupFromImport = 120, BackupWidth = 100;
        static constexpr int ImageSize = 20;
    };

    explicit cwImportSVG(AppContext& app);
    ~cwImportSVG() override;
    std::string TypeName() const override { return "cwImportSVG"; }

    // A folder set from outside: it goes into the folder box.
    const std::string& Path() const { return path_; }
    void Path(const std::string& folder);
    // The names of the chosen style and theme ("" when none is chosen).
    std::string SelectedStylesName() const;
    std::string SelectedThemesName() const;
    bool IconsChanged() const { return iconsChanged_; }
    bool StylesChanged() const { return stylesChanged_; }
    bool ThemesChanged() const { return themesChanged_; }

    // Both drop-downs filled with nothing chosen, the status line empty.
    void Init();

    Event<> CloseClick;

    // ---- children: the first group exists from the construction, the rest once the dialog is shown ----
    std::shared_ptr<cwFrame> fraNew, fraSelect;
    std::shared_ptr<cwLabel> lblStyles, lblThemes, lblDropStyles, lblDropThemes, lblFolder;
    std::shared_ptr<cwTextBox> txtStyles, txtThemes, txtFolder;
    std::shared_ptr<cwButton> btnSaveStyles, btnSaveThemes, btnDeleteStyles, btnDeleteThemes, btnFit;
    std::shared_ptr<cwDropDownList> DropStyles, DropThemes;
    std::shared_ptr<cwStatusBar> Statusbar;
    std::shared_ptr<cwButton> btnImport, btnClose, btnCopyDB, btnDelImages;
    std::shared_ptr<cwDirList> DirList;

    // ---- handlers ----
    void W_AddedToHierarchy() override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void Statusbar_OwnerDrawOnTop(DrawingContext& CC, double dx, double dy);
    void txtFolder_Click();
    void txtStyles_Click();
    void txtThemes_Click();
    void DirList_Click();
    void txtFolder_Change();
    void txtFolder_BeforePaste(std::string& TextToPaste, bool& Cancel);
    void btnImport_Click();
    void btnClose_Click();
    // Styles and themes (cwImportSVGStyles.cpp).
    void txtStyles_Change();
    void txtThemes_Change();
    void btnSaveStyles_Click();
    void btnSaveThemes_Click();
    void DropStyles_Click();
    void DropThemes_Click();
    void btnDeleteStyles_Click();
    void btnDeleteThemes_Click();
    void btnDelImages_Click();
    void btnCopyDB_Click();

    // ---- the work behind them ----
    // The number of SVG and SVGZ files of the folder into the status line; Import enabled for one or more.
    void ShowFileCount(const std::string& folder);
    // Imports the folder in the folder box into the chosen style and theme.
    void ImportFolder();
    // Refills a drop-down and chooses the row of that ID (none for 0 or below).
    void Init_DropStyles(int32_t ID);
    void Init_DropThemes(int32_t ID);
    // Stores the name in the box as a new style (theme) and chooses it.
    void SaveStyle();
    void SaveTheme();
    // Deletes the chosen style (theme) after the question, unless an image uses it.
    void DeleteStyle();
    void DeleteTheme();
    void DeleteThemeIcons();
    // Backs up the main database under a name stamped with this time.
    void BackupDatabase(std::time_t when);

private:
    // The widgets, change flag and question of the styles or of the themes.
    struct Names;
    Names NamesOf(modLibraryImport::Classification table);
    void Refill(modLibraryImport::Classification table, int32_t ID);
    void SaveName(modLibraryImport::Classification table);
    void DeleteChosen(modLibraryImport::Classification table);
    void ConnectEvents();
    // The folder list moved to the folder without the two following each other round.
    void SyncDirList(const std::string& folder);
    std::shared_ptr<cwButton> AddImageButton(const char* key, const Box& box, const char* image, const char* tipKey);
    bool StyleIsDesignElements() const;
    int32_t ChosenID(const cwDropDownList& drop) const;
    std::string ChosenName(const cwDropDownList& drop) const;
    void EnableAndRedraw(cwButton& button, bool enabled);
    void SetStatus(const std::string& text);
    // The main window's wait pointer while busy, the arrow afterwards.
    void Pointer(bool wait);

    AppContext& app_;
    std::shared_ptr<cRecordset> rsStyles_, rsThemes_, rsCheck_;
    bool iconsChanged_ = false, stylesChanged_ = false, themesChanged_ = false;
    // Set while the dialog itself copies a folder between the folder box and the folder list.
    bool syncing_ = false;
    std::string path_;
    // The drawing workers of the dialog's imports: started by the first, they serve the next ones too and
    // end with the dialog.
    std::unique_ptr<DrawingWorkers> workers_;
};

} // namespace pv
