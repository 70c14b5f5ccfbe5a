/*
 * Builds the controls of the save dialog and runs the steps that its kinds share. Typing a name
 * enables Save, and choosing a preset copies its texts into the boxes. Save checks the name, asks
 * before it reuses an existing one, and leaves the storing to the virtual Write. A positive ID
 * leads to Written and hides the form; otherwise the status line shows the error and the form
 * stays.
 */
#include "filters/cwSavePresetDialog.h"

#include "colour/ColourHost.h"
#include "colour/ColourWidgets.h"
#include "filters/FilterWidgets.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/db/cRecordset.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwStatusBar.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

namespace pv {

cwSavePresetDialog::cwSavePresetDialog(std::shared_ptr<ColourHost> host) : host_(std::move(host)) {
    using L = Layout;
    auto& kids = W->Widgets();
    auto label = [&](std::string_view key, double top, double width) {
        return kids.Add(New_w<cwLabel>("cwLabel"), key, L::LabelLeft, top, width, L::RowHeight);
    };
    lblTemplate_ = label("lblTemplate", L::TemplateTop, L::TemplateLabelWidth);
    dropSettings_ = kids.Add(std::make_shared<cwDropDownList>(), "DropSettings", L::BoxLeft, L::TemplateTop,
                             L::BoxWidth, L::RowHeight);
    lblName_ = label("lblName", L::NameTop, L::NameLabelWidth);
    lblName_->Caption(WidgetLanguageText("Name").Text);
    txtName_ =
        kids.Add(std::make_shared<cwTextBox>(), "txtName", L::BoxLeft, L::NameTop, L::BoxWidth, L::RowHeight);
    lblDescription_ = label("lblDescription", L::DescriptionTop, L::DescriptionLabelWidth);
    lblDescription_->Caption(WidgetLanguageText("Description").Text);
    txtDescription_ = kids.Add(std::make_shared<cwTextBox>(), "txtDescription", L::BoxLeft, L::DescriptionTop,
                               L::BoxWidth, L::RowHeight);
    btnSave_ = kids.Add(New_w<cwButton>("cwButton"), "btnSave", L::SaveLeft, L::ButtonTop, L::ButtonWidth,
                        L::ButtonHeight);
    btnSave_->Caption(WidgetLanguageText("Save").Text);
    btnSave_->Default(true);
    // The name box starts empty, so Save is off until NameChanged finds a name in it.
    btnSave_->Widget().Enabled(false);
    btnClose_ = kids.Add(New_w<cwButton>("cwButton"), "btnClose", L::SaveLeft + L::ButtonWidth + L::ButtonGap,
                         L::ButtonTop, L::ButtonWidth, L::ButtonHeight);
    btnClose_->Caption(WidgetLanguageText("Close").Text);
    btnClose_->Cancel(true);
    statusBar_ = kids.Add(New_w<cwStatusBar>("cwStatusBar"), "Statusbar", 0, 0, 0, 0);

    // The handlers capture this, so their connections are held in conns_ and must not outlive the
    // dialog.
    conns_.emplace_back(
        txtName_->Change.Connect([this] { Trap(Source("txtName_Change"), [&] { NameChanged(); }); }));
    conns_.emplace_back(
        txtName_->Click.Connect([this] { Trap(Source("txtName_Click"), [&] { txtName_->SelectAll(); }); }));
    conns_.emplace_back(dropSettings_->Click.Connect(
        [this] { Trap(Source("DropSettings_Click"), [&] { ChoosePreset(); }); }));
    conns_.emplace_back(btnSave_->Click.Connect([this] { Trap(Source("btnSave_Click"), [&] { Save(); }); }));
    conns_.emplace_back(
        btnClose_->Click.Connect([this] { Trap(Source("btnClose_Click"), [&] { Close(); }); }));
    // The status line writes in the dialog's font and colour.
    conns_.emplace_back(statusBar_->OwnerDrawOnTop.Connect(
        [this](DrawingContext& cc, double, double) { W->ApplyFontTo(cc); }));
}

cwSavePresetDialog::~cwSavePresetDialog() {
    conns_.clear();
}

// The recordset is kept beside the drop-down because ChoosePreset finds the row by list position;
// both must hold the same rows in the same order.
void cwSavePresetDialog::BindPresets(std::shared_ptr<cRecordset> rows) {
    rows_ = std::move(rows);
    dropSettings_->SetDataSource(Variant(std::static_pointer_cast<DispatchObject>(rows_)), "ID", "Name");
}

void cwSavePresetDialog::GivenName(const std::string& value) {
    givenName_ = value;
    txtName_->Text(value);
}

void cwSavePresetDialog::GivenDescription(const std::string& value) {
    givenDescription_ = value;
    txtDescription_->Text(value);
}

// Unlike the setters of the given texts, this leaves the boxes untouched.
void cwSavePresetDialog::KeepSaved(const std::string& name, const std::string& description) {
    givenName_ = name;
    givenDescription_ = description;
}

void cwSavePresetDialog::ClearStatus() {
    statusBar_->Caption("");
    statusBar_->Widget().Refresh();
}

void cwSavePresetDialog::NameChanged() {
    btnSave_->Widget().Enabled(NameGiven(txtName_->Text()));
    btnSave_->Widget().Refresh();
}

// The given name stays as it was, so saving over a preset picked here still asks, unless it is the
// given one.
void cwSavePresetDialog::ChoosePreset() {
    const int row = dropSettings_->ListIndex();
    // A negative index means that no entry is chosen; rows_ is null until BindPresets has run.
    if (row < 0 || !rows_) return;
    txtName_->Text(dropSettings_->Text());
    // The list counts from 0 and the recordset from 1: entry 0 is position 1.
    rows_->AbsolutePosition(row + 1);
    txtDescription_->Text(RowText(*rows_, row, "Description"));
}

void cwSavePresetDialog::Save() {
    const std::string typed = txtName_->Text();
    // Checked again here because Save is public and can be called while the button is disabled.
    if (!NameGiven(typed)) return;
    const std::string name = Trim(typed);
    // The untrimmed text is compared exactly, letter case included. With "Sky" given, typing "Sky"
    // skips the query, while "sky" goes to NameExists, which ignores case, and brings up the
    // question.
    if (typed != GivenName() && NameExists(name)) {
        const WidgetText question = WidgetLanguageText("NameExists");
        // Only No stops the save; the typed texts stay and the focus returns to the name.
        if (host_->ShowMsgBox(question.Text, question.ToolTip, msgbox::YesNo, "") == msgbox::No) {
            txtName_->Widget().SetFocus();
            return;
        }
    }
    const std::string description = txtDescription_->Text();
    const int32_t id = Write(name, description);
    if (id <= 0) {
        statusBar_->Caption(WidgetLanguageText("SaveError").Text);
        statusBar_->Widget().Refresh();
        return;
    }
    // Comes before hiding, so the kind's Saved handlers run while the form is still shown.
    Written(id, typed, description);
    HideHostForm(*W);
}

void cwSavePresetDialog::Close() {
    HideHostForm(*W);
}

} // namespace pv
