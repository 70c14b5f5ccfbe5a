#pragma once
// The export view: the third tab. It holds every export option in its controls, shows one lazily
// rendered preview tile per export item (base icon x overlay) and writes every item as a PNG, JPG,
// BMP, ICO or SVG file. It reads and changes the design only through cDesign; it never calls another
// view.
//
// The class is split by concern over several files, each named cvIconExportView<Concern>.cpp:
//   (this file's pair)  construction, SwitchToView, the switches, Stop, the colour and ICO-size buttons
//   Layout              WidgetInit per panel with every layout number, LayoutPanels, HandleResize
//   Options             editing the options: format, sizes and presets, folder, name parts, quality
//   Previews            the preview tiles and what varies over the export items
//   Run                 the batch export: the options handed to an ExportJob, its progress and questions
//
// The tiles and the run draw copies of the design (ExportItems, ExportJob); the live design is only read.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppView.h"
#include "export/ExportJob.h"
#include "export/ExportOptions.h"
#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class AppContext;
class cConfig;
class cDesign;
class cSVGItem;
class cwButton;
class cwColorSelection1;
class cwDropDownList;
class cwFolderDialog;
class cwFrame;
class cwLabel;
class cwProgressBar;
class cwTextBox;
class cwVListNew;
class DrawingContext;
class DrawingSurface;
class KeyedCollection;
class LayoutPanel;
struct cPreviewItem;

// A frame that reports its children's bubbling events (the wheel and focus of the size and folder
// boxes) to its owner.
class cwEventFrame;

class cvIconExportView : public AppView {
public:
    cvIconExportView(cDesign& design, AppContext& app);
    ~cvIconExportView() override;
    cvIconExportView(const cvIconExportView&) = delete;
    cvIconExportView& operator=(const cvIconExportView&) = delete;

    // ---- the view contract ----
    std::string ViewName() const override { return "IconExportView"; }
    void WidgetInit(LayoutPanel& PanelDef) override;
    void HandleResize(double NewWidth, double NewHeight) override;
    void SwitchToView() override;
    // At the start of the program: removes what an export killed while writing left in the folders of
    // the last run as the settings keep them (the export folder, and the format and size folders below
    // it): the temporary files of its unfinished writes, never another file. Returns how many went.
    static int RemoveLastRunLeftovers(const cConfig& config);

    // ---- fields ----
    // Edge of a preview tile in widget units (times the user zoom where surfaces are made).
    int32_t PreviewTileSize = 90;
    std::string OverlaySelectionText, IconSelectionText;
    // The state the file names are built from: the name-part lists and texts, what varies over the
    // items (VaryBaseIcons, VaryOverlays), the current item (CurrentPreview) and ExportRunning.
    ExportOptions Names;
    // "_Overlay" while the overlays vary, else empty.
    std::string OverlayKey;
    // One record per export item, in item order.
    std::vector<std::shared_ptr<cPreviewItem>> PreviewItems;
    std::shared_ptr<KeyedCollection> FormatList, SizePresets;
    bool SizeFromPreset = false;
    bool FolderEdited = false;
    // The dialog bodies, each only while its dialog is open (the folder dialog: the last one shown).
    std::shared_ptr<cwColorSelection1> ColorSelection, PreviewBgColorSelect;
    std::shared_ptr<cwFolderDialog> FolderDialog;
    std::shared_ptr<DrawingSurface> PreviewRenderSurface;
    // Lets pending events run once (the loop's DoEvents); tests put theirs here.
    std::function<void()> LetPendingEventsRun;

    // ---- widgets made at construction ----
    std::shared_ptr<cwVListNew> vlstPreview;
    std::shared_ptr<cwDropDownList> DropFormat, DropSize, DropName, DropExt;
    std::shared_ptr<WidgetOwner> Statusbar;
    std::shared_ptr<cwTextBox> txtPrefix, txtName, txtExt, txtWidth, txtHeight, txtFolder, txtDelimiter, txtQuality;

    // ---- widgets made with their panel ----
    // "pnlTop"
    std::shared_ptr<cwEventFrame> fraTop;
    std::shared_ptr<cwFrame> fraName;
    std::shared_ptr<cwLabel> lblFormat, lblColorsInPerc, lblFolderFormat, lblFolderSize, lblQuality, lblSize, lblX,
        lblAdjustSize, lblFolder, lblOptions, lblName, lblCountText, lblCount, lblPrefix, lblIconName, lblExt,
        lblDelimiter, lblSize2, lblRenameDuplicates, lbRemoveBlank;
    // Switches (ButtonStyle 2): on while Value is 1.
    std::shared_ptr<cwButton> btnColorsInPerc, btnFolderFormat, btnFolderSize, btnAdjustSize, btnRenameDuplicates,
        btnSizeExt, btnRemoveBlank;
    std::shared_ptr<cwButton> btnBgColor, btnIcoSizes, btnDelete, btnSave, btnFolder, btnExport, btnNameOptions, btnStop;
    std::shared_ptr<cwProgressBar> Progressbar;
    // "pnlMain"
    std::shared_ptr<cwLabel> lblPreview;
    std::shared_ptr<cwButton> btnPreviewBgColor;

    // ---- the switches, Stop, the colour and ICO-size buttons ----
    void btnNameOptions_Click();
    void btnRenameDuplicates_Click();
    void btnSizeExt_Click();
    void btnRemoveBlank_Click();
    void btnFolderFormat_Click();
    void btnFolderSize_Click();
    void btnStop_Click();
    void btnBgColor_Click();
    void ColorSelection_ColorChanged(int32_t Color);
    void btnIcoSizes_Click();

    // ---- option editing ----
    void DropFormat_Click();
    void DropSize_Click();
    void txtWidth_Change();
    void txtHeight_Change();
    void txtWidth_Validate(bool& Cancel);
    void txtHeight_Validate(bool& Cancel);
    void w_TxtWidth_MouseWheel(int LineOffset);
    void w_TxtHeight_MouseWheel(int LineOffset);
    void btnSave_Click();
    void btnDelete_Click();
    void txtFolder_Change();
    void w_txtFolder_GotFocus();
    void txtFolder_KeyUp(int KeyCode, int Shift);
    void txtFolder_Validate(bool& Cancel);
    void btnFolder_Click();
    void FolderDialog_ValueChanged(const std::string& NewValue);
    void DropName_Click();
    void txtName_Change();
    void DropExt_Click();
    void txtExt_Change();
    void txtExt_Validate(bool& Cancel);
    void txtPrefix_Change();
    void txtDelimiter_Change();
    void txtDelimiter_Click();
    void txtDelimiter_Validate(bool& Cancel);
    void txtQuality_Change();
    void txtQuality_Click();
    void txtQuality_Validate(bool& Cancel);
    // Width and height of a size text "WxH"; raises 13 without an "x" or for a piece that is no
    // whole number.
    static std::pair<int32_t, int32_t> ParseSize(const std::string& Text);
    // The presets' keys joined with "," into the settings, which are saved.
    void SaveSizePresets();

    // ---- file names and folders ----
    // The current item's file name into lblName (nothing while there is no current item).
    void Update_Name();
    std::string GetExportFolder();
    void Init_ExportFolder();
    void Init_DropNameParts();

    // ---- previews ----
    void Init_PreviewList();
    // The tile's picture, rendered first when it is still empty.
    std::shared_ptr<DrawingSurface> GetPreviewItem(int Index);
    void vlstPreview_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void vlstPreview_Click();
    void btnPreviewBgColor_Click();
    void PreviewBgColorSelect_ColorChanged(int32_t Color);

    // ---- the batch export ----
    void btnExport_Click();

private:
    // construction and wiring
    void ConnectConstructionWidgets();
    void ConnectTopPanelWidgets();
    void InitTopPanel(LayoutPanel& panel);
    void InitNameFrame();
    void InitMainPanel(LayoutPanel& panel);
    void ApplyStoredOptions();
    void LayoutPanels();
    void fraTop_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                              EventParams& P);
    cConfig& Config() const;
    void MainCursor(int pointer);
    // options
    void Init_DropFormat(const std::string& Format);
    void Init_DropSize(const std::string& Size);
    void RefreshOptionButtons();
    void SizeBox_Change(cwTextBox& box);
    void SizeBox_Validate(cwTextBox& box, bool height, bool& Cancel);
    void CheckFolder();
    // the controls' values as the name functions read them
    void ReadNameOptions();
    bool SwitchOn(const std::shared_ptr<cwButton>& button) const;
    void SetDropFormatVisibility(const std::string& format);
    // Progress 0 with the caption "0%": a bar that says nothing is done shows nothing done.
    void ResetProgress();
    // the run
    void RunExport();
    void StoreExportSettings();
    void CreateExportFolders();
    void LockView(bool locked);
    // What the run writes, from the controls.
    ExportJobSettings JobSettings();
    ExportJobEvents JobEvents();

    // The export items of the tiles shown, drawn from the copy taken when the list was filled.
    std::unique_ptr<ExportItems> previewItems_;
    // The run in progress, while there is one (Stop reaches it).
    ExportJob* runningJob_ = nullptr;
    cDesign& design_;
    AppContext& app_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
