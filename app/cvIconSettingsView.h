#pragma once
// The settings view (the fourth tab): scale factor, language, the reset of silenced questions, the
// canvas colour, the chess board behind icons, the window background, the size of the undo history,
// the program's version and the database backup. Every change is saved at once.
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppView.h"
#include "platform/core/Event.h"

namespace pv {

class cRecordset;
class cwButton;
class cwCanvasColor;
class cwDropDownList;
class cwLabel;
class cwTextBox;
class KeyedCollection;

class cvIconSettingsView : public cvPlaceholderView {
  public:
    // Widget places in units of the main panel: left, top, width, height.
    struct Box {
        double l, t, w, h;
    };
    struct Layout {
        static constexpr Box Version{10, 5, 100, 30}, Homepage{150, 10, 130, 24}, Header{10, 35, 260, 40};
        // The labels reach up to the controls' column at 180, so that the German texts
        // ("Programmhintergrund") fit.
        static constexpr Box ScaleLabel{30, 80, 145, 30}, Scale{180, 80, 80, 24};
        static constexpr Box LanguageLabel{30, 120, 145, 30}, Language{180, 120, 190, 24};
        static constexpr Box ResetLabel{30, 160, 145, 30}, Reset{180, 160, 190, 24};
        static constexpr Box CanvasLabel{30, 200, 145, 30}, Canvas{180, 200, 30, 30};
        static constexpr Box IconBGLabel{30, 240, 145, 30}, IconBG{180, 245, 20, 20};
        static constexpr Box AppBGLabel{30, 280, 145, 30}, AppBG{180, 285, 20, 20};
        static constexpr Box HistoryLabel{30, 320, 145, 30}, History{180, 320, 40, 24};
        static constexpr Box BackupHeader{10, 450, 300, 40}, CopyDB{30, 500, 140, 24};
        static constexpr double HeaderFontSize = 14;
        static constexpr int ToolTipDelay = 500, CopyDBToolTipDelay = 1000, ToolTipDuration = 2000;
        // The canvas colour dialog: right of the swatch, this far from it.
        static constexpr double CanvasDialogWidth = 220, CanvasDialogHeight = 260, CanvasDialogGap = 10;
    };
    // The scale factors in percent; a work area higher than TallWorkArea pixels also offers the tall ones.
    static constexpr int ScaleFrom = 100, ScaleTo = 300, ScaleTallTo = 400, ScaleStep = 25,
                         TallWorkArea = 1080;
    // The window's inner size in units that the largest view, the design tab, needs to show all of its
    // controls: in width its side panels and a canvas as wide as its command bar, in height its side
    // panel's stack with the colour editor unfolded.
    static constexpr double LargestViewWidth = 1043, LargestViewHeight = 744;
    // The factors offered on a work area of that many pixels: the list above up to the first factor at
    // which the largest view would not fit (100 always).
    static std::vector<int> ScaleFactors(int workWidth, int workHeight);
    static constexpr const char* RestartMessage = "Please start Application again";
    static constexpr const char* RestartKey = "RestartApplication";

    cvIconSettingsView(cDesign& design, AppContext& app);
    ~cvIconSettingsView() override;

    void WidgetInit(LayoutPanel& PanelDef) override;
    void HandleResize(double NewWidth, double NewHeight) override;
    // Selects 100 % and applies it as if the user had chosen it.
    void ResetScaleFactor();

    // The handlers (each traps its errors and reports them, but the colour and history ones).
    void btnCanvas_Click();
    void btnResetAllMsg_Click();
    void btnIconBG_Click();
    void btnAppBG_Click();
    void CanvasBG_ColorChanged(int32_t Color);
    void DropLanguage_Click();
    void DropLanguage_PopupClosed();
    void DropScalefactor_Click();
    void txtUndoRedo_Click();
    void txtUndoRedo_Validate(bool& Cancel);
    void btnHomepage_Click();
    void btnCopyDB_Click();

    // The work behind them.
    void ApplyScaleFactor(int percent);
    void ChooseLanguage(int32_t languageID);
    void ApplyHistorySize();
    // Runs the start-up script's Backup for the stamp and says how it went; the name of the written
    // file, or "" when the backup failed.
    std::string Backup(const std::string& stamp);

    int32_t LanguageAtCreation() const { return languageAtCreation_; }
    // Fills the scale list for the display that shows it and selects the present factor.
    void Init_DropScalefactor();

    std::shared_ptr<cwLabel> lblVersion, lblHeader, lblBackupHeader;
    std::shared_ptr<cwButton> btnHomepage, btnResetAllMsg, btnCanvas, btnIconBG, btnAppBG, btnCopyDB;
    std::shared_ptr<cwDropDownList> DropScalefactor, DropLanguage;
    std::shared_ptr<cwTextBox> txtUndoRedo;
    // The canvas colour dialog while it is shown.
    std::shared_ptr<cwCanvasColor> CanvasBG;

  private:
    void LayoutPanels() { SetPanelSizes(); }
    void Init_DropLanguage();
    void ShowCanvasSwatch(int32_t colour, int imageFitting);
    void ShowRestartNote();

    cDesign& design_;
    int32_t languageAtCreation_ = 2;
    // The language stored when the open list made its first choice: the note waits until it closes.
    std::optional<int32_t> storedBeforeList_;
    std::shared_ptr<cRecordset> rsLanguage_;
    std::shared_ptr<KeyedCollection> scaleFactors_;
    std::vector<ScopedConnection> conns_;
    ScopedConnection canvasConn_;
};

} // namespace pv
