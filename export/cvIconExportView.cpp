// Construction, the view switch, the option switches, Stop, and the colour and ICO-size buttons.
#include "export/cvIconExportView.h"

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modColourHost.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "colour/cwColorSelection1.h"
#include "data/cConfig.h"
#include "export/cPreviewItem.h"
#include "export/cwEventFrame.h"
#include "export/cwIcoSizes.h"
#include "model/cDesign.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwFrame.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwStatusBar.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwProgressBar.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
constexpr int32_t TileSize = 90;
constexpr int DigitsOnly = 1, Centred = 2;
// The colour dialog and the ICO size dialog, in widget units.
constexpr double ColourDialogWidth = 220, ColourDialogHeight = 280, DialogGap = 5;
constexpr double IcoDialogWidth = 340, IcoDialogHeight = 220;
} // namespace

// Creates the lists, text boxes and status bar in code. The top panel's frame and buttons are not
// made here, which is why methods that may run without them test for null.
cvIconExportView::cvIconExportView(cDesign& design, AppContext& app) : design_(design), app_(app) {
    PreviewTileSize = TileSize;
    OverlaySelectionText = LanguageText("OverlaySelection").Text;
    IconSelectionText = LanguageText("IconSelection").Text;
    Names.IconSelectionText = IconSelectionText;
    Names.OverlaySelectionText = OverlaySelectionText;
    Names.WithoutText = LanguageText("Without").Text;
    LetPendingEventsRun = [] { DoEvents(); };

    vlstPreview = std::make_shared<cwVListNew>();
    DropFormat = std::make_shared<cwDropDownList>();
    DropSize = std::make_shared<cwDropDownList>();
    DropName = std::make_shared<cwDropDownList>();
    DropExt = std::make_shared<cwDropDownList>();
    Statusbar = New_w("cwStatusBar");
    txtPrefix = std::make_shared<cwTextBox>();
    txtName = std::make_shared<cwTextBox>();
    txtExt = std::make_shared<cwTextBox>();
    txtWidth = std::make_shared<cwTextBox>();
    txtHeight = std::make_shared<cwTextBox>();
    txtFolder = std::make_shared<cwTextBox>();
    txtDelimiter = std::make_shared<cwTextBox>();
    txtQuality = std::make_shared<cwTextBox>();
    for (auto* box : {txtWidth.get(), txtHeight.get(), txtQuality.get()}) {
        box->Filter(DigitsOnly);
        box->Alignment(Centred);
    }
    txtDelimiter->Alignment(Centred);
    // Comes last, because connecting dereferences the widgets created above.
    ConnectConstructionWidgets();
}

// The handlers capture this, so they are disconnected before the members go; otherwise a widget
// event during teardown could call into a half-destroyed view.
cvIconExportView::~cvIconExportView() { conns_.clear(); }

// Returns the settings object itself, not a copy, so setters called through it change the
// application's settings. Without settings it raises ObjectNotSet instead of dereferencing null.
cConfig& cvIconExportView::Config() const {
    if (!app_.GConfig) Raise(vberr::ObjectNotSet, "The export view needs the settings");
    return *app_.GConfig;
}

void cvIconExportView::MainCursor(int pointer) {
    if (app_.fMain && app_.fMain->Form) app_.fMain->Form->MousePointer(pointer);
}

// A button that does not exist counts as off, and any value other than 0 as on.
bool cvIconExportView::SwitchOn(const std::shared_ptr<cwButton>& button) const {
    return button && button->Value() != 0;
}

// Stores the connections in conns_, which the destructor clears. Handlers that take cancel, key or
// shift get them by reference, so what they assign goes back to the raiser of the event.
void cvIconExportView::ConnectConstructionWidgets() {
    auto& c = conns_;
    c.emplace_back(vlstPreview->OwnerDrawItem.Connect(
        [this](int i, DrawingContext& cc, double dx, double dy, double a) { vlstPreview_OwnerDrawItem(i, cc, dx, dy, a); }));
    c.emplace_back(vlstPreview->Click.Connect([this] { vlstPreview_Click(); }));
    c.emplace_back(DropFormat->Click.Connect([this] { DropFormat_Click(); }));
    c.emplace_back(DropSize->Click.Connect([this] { DropSize_Click(); }));
    c.emplace_back(DropName->Click.Connect([this] { DropName_Click(); }));
    c.emplace_back(DropExt->Click.Connect([this] { DropExt_Click(); }));
    c.emplace_back(txtWidth->Change.Connect([this] { txtWidth_Change(); }));
    c.emplace_back(txtHeight->Change.Connect([this] { txtHeight_Change(); }));
    c.emplace_back(txtWidth->Validate.Connect([this](bool& cancel) { txtWidth_Validate(cancel); }));
    c.emplace_back(txtHeight->Validate.Connect([this](bool& cancel) { txtHeight_Validate(cancel); }));
    c.emplace_back(txtFolder->Change.Connect([this] { txtFolder_Change(); }));
    c.emplace_back(txtFolder->KeyUp.Connect([this](int& key, int& shift) { txtFolder_KeyUp(key, shift); }));
    c.emplace_back(txtFolder->Validate.Connect([this](bool& cancel) { txtFolder_Validate(cancel); }));
    c.emplace_back(txtName->Change.Connect([this] { txtName_Change(); }));
    c.emplace_back(txtExt->Change.Connect([this] { txtExt_Change(); }));
    c.emplace_back(txtExt->Validate.Connect([this](bool& cancel) { txtExt_Validate(cancel); }));
    c.emplace_back(txtPrefix->Change.Connect([this] { txtPrefix_Change(); }));
    c.emplace_back(txtDelimiter->Change.Connect([this] { txtDelimiter_Change(); }));
    c.emplace_back(txtDelimiter->Click.Connect([this] { txtDelimiter_Click(); }));
    c.emplace_back(txtDelimiter->Validate.Connect([this](bool& cancel) { txtDelimiter_Validate(cancel); }));
    c.emplace_back(txtQuality->Change.Connect([this] { txtQuality_Change(); }));
    c.emplace_back(txtQuality->Click.Connect([this] { txtQuality_Click(); }));
    c.emplace_back(txtQuality->Validate.Connect([this](bool& cancel) { txtQuality_Validate(cancel); }));
}

// fraTop and the buttons listed here must exist already, as they are dereferenced without a test.
// Connections are added to conns_ without clearing it, so a second call for the same widgets would
// connect their handlers twice.
void cvIconExportView::ConnectTopPanelWidgets() {
    auto& c = conns_;
    c.emplace_back(fraTop->BubblingEvent.Connect(
        [this](const std::shared_ptr<DispatchObject>& sender, const std::string& name, EventParams& P) {
            fraTop_BubblingEvent(sender, name, P);
        }));
    const std::pair<cwButton*, void (cvIconExportView::*)()> clicks[] = {
        {btnNameOptions.get(), &cvIconExportView::btnNameOptions_Click},
        {btnRenameDuplicates.get(), &cvIconExportView::btnRenameDuplicates_Click},
        {btnSizeExt.get(), &cvIconExportView::btnSizeExt_Click},
        {btnRemoveBlank.get(), &cvIconExportView::btnRemoveBlank_Click},
        {btnFolderFormat.get(), &cvIconExportView::btnFolderFormat_Click},
        {btnFolderSize.get(), &cvIconExportView::btnFolderSize_Click},
        {btnStop.get(), &cvIconExportView::btnStop_Click},
        {btnBgColor.get(), &cvIconExportView::btnBgColor_Click},
        {btnIcoSizes.get(), &cvIconExportView::btnIcoSizes_Click},
        {btnSave.get(), &cvIconExportView::btnSave_Click},
        {btnDelete.get(), &cvIconExportView::btnDelete_Click},
        {btnFolder.get(), &cvIconExportView::btnFolder_Click},
        {btnExport.get(), &cvIconExportView::btnExport_Click},
    };
    // h copies the member pointer: the table is gone when a click arrives, and a structured
    // binding cannot be captured directly before C++20.
    for (auto [button, handler] : clicks) c.emplace_back(button->Click.Connect([this, h = handler] { (this->*h)(); }));
    // The square image buttons are painted by the shell's image-button painter.
    for (cwButton* button : {btnIcoSizes.get(), btnDelete.get(), btnSave.get(), btnFolder.get()})
        c.emplace_back(button->OwnerDrawUpState.Connect(
            [button](DrawingContext& cc, double x, double y, double dx, double dy, bool& cancel) {
                // button is a raw pointer here: a shared one, held by the button's own event,
                // would keep the button alive.
                ButtonDrawUpState(*button, cc, x, y, dx, dy, cancel);
            }));
}

// Handles events of the top panel's child widgets in one place. The sender is told apart by
// address, and other events fall through unhandled. P is read only in the wheel branches, so only
// there must index 2 exist.
void cvIconExportView::fraTop_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender,
                                            const std::string& EventName, EventParams& P) {
    const DispatchObject* sender = Sender.get();
    if (EventName == "W_MouseWheel") {
        if (sender == txtWidth.get()) w_TxtWidth_MouseWheel(P[2].ToInt());
        else if (sender == txtHeight.get()) w_TxtHeight_MouseWheel(P[2].ToInt());
    } else if (EventName == "W_GotFocus" && sender == txtFolder.get()) {
        w_txtFolder_GotFocus();
    }
}

// ---------------------------------------------------------------- SwitchToView

void cvIconExportView::SwitchToView() {
    // The view is laid out and shown first, then the lists are filled, the first preview is
    // chosen, and the name is built from the result. An error part-way skips the remaining steps,
    // but ExportViewActive is already set and stays true.
    Trap("cvIconExportView:SwitchToView", [&] {
        app_.ExportViewActive = true;
        if (lblCount) lblCount->Caption("0");
        vlstPreview->ListCount(0);
        // The design view clears its own pressed states when its tab is left: a view never reaches
        // into another one.
        LayoutPanels();
        if (!app_.fMain || !app_.fMain->View) Raise(vberr::ObjectNotSet, "The export view has no main window");
        app_.fMain->View->ShowView(ViewName(), "", -1);
        // Shown for the first time, the view is laid out at once, not only at the next resize.
        HandleResize(0, 0);
        if (fraTop) fraTop->Widget().Enabled(true);
        if (btnStop) btnStop->Widget().Visible(false);
        if (lblName) lblName->Caption("");
        if (Progressbar) Progressbar->Clear();
        Init_PreviewList();
        Init_DropNameParts();
        Init_ExportFolder();
        // front() on an empty PreviewItems would be undefined. The test asks the widget instead,
        // so its count and PreviewItems have to agree after Init_PreviewList.
        if (vlstPreview->ListCount() > 0) {
            Names.CurrentPreview = PreviewItems.front();
            vlstPreview->ListIndex(0);
            // Runs the click handler directly, once the current preview and the list index are
            // both set, so the first item is treated like one the user picked.
            vlstPreview_Click();
        }
        Update_Name();
        if (Progressbar) Progressbar->Caption(cwProgressBar::PercentText(0, 0));
        // Both buttons follow the layer count at the time of the switch: without layers they are
        // disabled, and a later switch with layers enables them again.
        const bool hasLayers = design_.LayerCount() > 0;
        if (btnExport) btnExport->Widget().Enabled(hasLayers);
        if (btnNameOptions) btnNameOptions->Widget().Enabled(hasLayers);
        RefreshOptionButtons();
    });
}

// Puts the bar back to empty with the text for 0 of 0; without a bar it does nothing.
void cvIconExportView::ResetProgress() {
    if (!Progressbar) return;
    Progressbar->Clear();
    Progressbar->Caption(cwProgressBar::PercentText(0, 0));
}

// The list names the common base WidgetOwner, since buttons and text boxes have different pointer
// types and no single type could be deduced. Null widgets are skipped.
void cvIconExportView::RefreshOptionButtons() {
    for (WidgetOwner* w : std::initializer_list<WidgetOwner*>{btnExport.get(), btnDelete.get(), btnIcoSizes.get(),
                                                              btnNameOptions.get(), txtName.get(), txtExt.get()})
        if (w) w->Widget().Refresh();
}

// ---------------------------------------------------------------- switches and Stop

void cvIconExportView::btnNameOptions_Click() {
    Trap("cvIconExportView:btnNameOptions_Click", [&] {
        // The button's value decides whether the name panel shows; the setting is then read back
        // from the panel and saved at once.
        fraName->Widget().Visible(btnNameOptions->Value() == 1);
        Config().ShowExportNameOptions(fraName->Widget().Visible());
        Config().Save();
    });
}

// This handler and the next four store nothing: the switch keeps its own value, and a click only
// has the name worked out again.
void cvIconExportView::btnRenameDuplicates_Click() {
    Trap("cvIconExportView:btnRenameDuplicates_Click", [&] { Update_Name(); });
}
void cvIconExportView::btnSizeExt_Click() {
    Trap("cvIconExportView:btnSizeExt_Click", [&] { Update_Name(); });
}
void cvIconExportView::btnRemoveBlank_Click() {
    Trap("cvIconExportView:btnRemoveBlank_Click", [&] { Update_Name(); });
}
void cvIconExportView::btnFolderFormat_Click() {
    Trap("cvIconExportView:btnFolderFormat_Click", [&] { Update_Name(); });
}
void cvIconExportView::btnFolderSize_Click() {
    Trap("cvIconExportView:btnFolderSize_Click", [&] { Update_Name(); });
}

void cvIconExportView::btnStop_Click() {
    Trap("cvIconExportView:btnStop_Click", [&] {
        // The Tag is set even when no job exists; a job that does exist is also told directly.
        btnStop->Widget().Tag(Variant(true));
        if (runningJob_) runningJob_->Stop();
    });
}

// ---------------------------------------------------------------- background colour and ICO sizes

void cvIconExportView::btnBgColor_Click() {
    Trap("cvIconExportView:btnBgColor_Click", [&] {
        ColorSelection = std::make_shared<cwColorSelection1>(ShellColourHost());
        // Set before the handler is connected, so the starting colour is not reported back as a
        // pick.
        ColorSelection->Color(btnBgColor->Widget().BackColor());
        ColorSelection->ShowEmptyButton(false);
        // Lives until this body ends, so colours picked while the dialog is open reach the button
        // at once, and the connection is dropped even when ShowWidget raises.
        ScopedConnection picked =
            ColorSelection->ColorChanged.Connect([this](int32_t color) { ColorSelection_ColorChanged(color); });
        double x = 0, y = 0;
        btnBgColor->Widget().CalculateScreenOffsets(x, y);
        // Height and gap are in widget units and have to be scaled before they are added to the
        // screen position: a height of 30 at zoom 1.5 gives 52.5.
        const double below = (btnBgColor->Widget().Height() + DialogGap) * UserZoom();
        ToolDialog().ShowWidget(ColorSelection, LanguageText("BGColor").Text, x, y + below, ColourDialogWidth,
                                ColourDialogHeight);
        // Released once ShowWidget has returned, which relies on that call lasting as long as the
        // dialog is open. The progress is reset whether or not a colour was picked.
        ColorSelection.reset();
        ResetProgress();
    });
}

// The button's back colour is where the choice is kept: btnBgColor_Click reads it again as the
// starting colour of the next dialog.
void cvIconExportView::ColorSelection_ColorChanged(int32_t Color) {
    btnBgColor->Widget().BackColor(Color);
    btnBgColor->Widget().Refresh();
}

void cvIconExportView::btnIcoSizes_Click() {
    Trap("cvIconExportView:btnIcoSizes_Click", [&] {
        // The dialog is given the settings object itself, and no result is read back here. Without
        // settings, Config raises before anything is shown.
        auto dialog = std::make_shared<cwIcoSizes>(Config());
        double x = 0, y = 0;
        btnIcoSizes->Widget().CalculateScreenOffsets(x, y);
        // Below the button, as high as the colour button that lies at the same place.
        const double below = (btnBgColor->Widget().Height() + DialogGap) * UserZoom();
        ToolDialog().ShowWidget(dialog, LanguageText("Sizes").Text, x, y + below, IcoDialogWidth, IcoDialogHeight);
    });
}

} // namespace pv
