/*
 * Builds the widgets that the template import and export dialogs have in common and routes their
 * events. W_AddedToHierarchy creates the children and only then connects them, so no handler meets
 * a missing child. Typing passes through NameRule until the text stands still and then reaches
 * NameChanged; the action button leads to ActionClicked, both supplied by the derived dialog. The
 * handlers here run inside Trap under a source text that names them.
 */
#include "data/cwTemplateFileDialog.h"

#include <cmath>

#include "data/DataContext.h"
#include "data/cConfig.h"
#include "platform/core/Trap.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwFileDialog.h"
#include "widgets/cwTextBox.h"

namespace pv {

cwTemplateFileDialog::cwTemplateFileDialog(DataContext& data, std::shared_ptr<TemplateDialogHost> host,
                                           int fileDialogType, std::string actionKey, std::string actionName)
    : cwTemplateDialog(data, std::move(host)), fileDialogType_(fileDialogType),
      actionKey_(std::move(actionKey)), actionName_(std::move(actionName)) {}

cwTemplateFileDialog::~cwTemplateFileDialog() = default;

// Without a dot, find gives npos and substr keeps the whole text; a text that starts with a dot
// gives an empty name.
std::string cwTemplateFileDialog::ProposedName(std::string_view text) {
    return std::string(text.substr(0, text.find('.')));
}

// The filedialog_ pointer doubles as the sign that the children are built; txtFile and btnAction
// call this first for its check alone.
cwFileDialog& cwTemplateFileDialog::Filedialog() const {
    if (!filedialog_) Raise(vberr::ObjectNotSet, "The dialog is not shown yet");
    return *filedialog_;
}

cwTextBox& cwTemplateFileDialog::txtFile() const {
    Filedialog();
    return *txtFile_;
}

cwButton& cwTemplateFileDialog::btnAction() const {
    Filedialog();
    return *btnAction_;
}

void cwTemplateFileDialog::W_AddedToHierarchy() {
    if (filedialog_) return; // built once
    using L = Layout;
    // Whole units keep the children on even positions. At 600 x 600 the name box is 600 - 110 - 10
    // = 480 wide, the buttons stand at 560, the action button starts at 215, Close at 305 and
    // Explorer at 490.
    const double a = std::nearbyint(W->InnerWidth()), b = std::nearbyint(W->InnerHeight());
    auto& kids = W->Widgets();
    filedialog_ = kids.Add(std::make_shared<cwFileDialog>(), "Filedialog", L::FileLeft, L::FileTop,
                           L::FileWidth, L::FileHeight);
    filedialog_->FileExtension(Extension);
    filedialog_->FileDialogType(fileDialogType_);
    AddLabel("lblFile", "Name", L::LabelLeft, L::NameTop, L::LabelWidth, L::RowHeight);
    txtFile_ = kids.Add(std::make_shared<cwTextBox>(), "txtFile", L::BoxLeft, L::NameTop,
                        a - L::BoxLeft - L::BoxRightGap, L::RowHeight);
    SetToolTip(txtFile_->Widget(), "TemplateName");
    const double buttonTop = b - L::BottomGap;
    btnAction_ = AddButton(actionName_, actionKey_, a / 2 - L::ActionFromMiddle, buttonTop, L::ButtonWidth,
                           L::ButtonHeight);
    SetToolTip(btnAction_->Widget(), actionKey_);
    // Nothing in this class enables the button again; that is left to the derived dialog.
    btnAction_->Widget().Enabled(false);
    btnClose_ = AddButton("btnClose", "Close", a / 2 + L::CloseFromMiddle, buttonTop, L::ButtonWidth,
                          L::ButtonHeight);
    btnClose_->Cancel(true);
    btnExplorer_ = AddButton("btnExplorer", "Explorer", a - L::ExplorerFromRight, buttonTop, L::ExplorerWidth,
                             L::ButtonHeight);

    conns_.emplace_back(txtFile_->Change.Connect([this] { txtFile_Change(); }));
    conns_.emplace_back(btnAction_->Click.Connect([this] { ActionClicked(); }));
    conns_.emplace_back(btnClose_->Click.Connect([this] { btnClose_Click(); }));
    conns_.emplace_back(btnExplorer_->Click.Connect([this] { btnExplorer_Click(); }));

    // Without open settings the file dialog keeps its own starting folder.
    if (data_.GConfig) filedialog_->Filepath(data_.GConfig->TemplatePath());
    LayoutDone();
}

void cwTemplateFileDialog::txtFile_Change() {
    Trap(Source("txtFile_Change"), [&] {
        const std::string text = txtFile_->Text();
        // "Sunset.old" becomes "Sunset"; setting it raises the event again, and that second pass
        // finds nothing to change and calls NameChanged. An override of NameRule must therefore
        // give its own result back unchanged, or the passes would not end.
        const std::string ruled = NameRule(text);
        // The box's own change event of this let applies the rest.
        if (ruled != text) return txtFile_->Text(ruled);
        NameChanged();
    });
}

void cwTemplateFileDialog::btnExplorer_Click() {
    Trap(Source("btnExplorer_Click"), [&] { OpenInDesktop("Explorer.exe ", Filedialog().SelectedPath()); });
}

void cwTemplateFileDialog::btnClose_Click() {
    Trap(Source("btnClose_Click"), [&] { CloseDialog(); });
}

void cwTemplateFileDialog::W_KeyDown(int& KeyCode, int&) {
    Trap(Source("W_KeyDown"), [&] {
        if (KeyCode == vk::Escape) btnClose_Click();
    });
}

} // namespace pv
