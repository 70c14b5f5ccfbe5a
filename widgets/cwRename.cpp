/*
 * Lets the user edit a name and hands the result to the owner. Name stores the starting text, and
 * each change of the text box is compared with it to enable or disable Save. Save raises
 * NameChanged and then hides the host form, while Close and Escape hide it without raising
 * anything. The stored name is not updated by saving, so the owner calls Name before the dialog is
 * used again.
 */
#include "widgets/cwRename.h"

#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"

namespace pv {

cwRename::cwRename() {
    auto& kids = W->Widgets();
    lblName_ = kids.Add(New_w<cwLabel>("cwLabel"), "lblName", 10, 10, 100, 24);
    lblName_->Caption(WidgetLanguageText("NewName").Text);
    txtName_ = kids.Add(std::make_shared<cwTextBox>(), "txtName", 120, 10, 170, 24);
    btnSave_ = kids.Add(New_w<cwButton>("cwButton"), "btnSave", 90, 50, 70, 30);
    btnSave_->Caption(WidgetLanguageText("Save").Text);
    btnSave_->Widget().IsDefaultButton(true);
    btnSave_->Widget().Enabled(false);
    auto& s = btnSave_->Widget();
    // Close is placed from Save's own position: 90 + 70 + 10 puts it at 170, on the same top line.
    btnClose_ = kids.Add(New_w<cwButton>("cwButton"), "btnClose", s.Left() + s.Width() + 10, s.Top(), 70, 30);
    btnClose_->Caption(WidgetLanguageText("Close").Text);
    btnClose_->Widget().IsCancelButton(true);
    conns_.emplace_back(txtName_->Change.Connect([this] { txtName_Change(); }));
    conns_.emplace_back(btnSave_->Click.Connect([this] { btnSave_Click(); }));
    conns_.emplace_back(btnClose_->Click.Connect([this] { btnClose_Click(); }));
}

// The handlers hold this, so they are disconnected before any member is destroyed.
cwRename::~cwRename() { conns_.clear(); }

void cwRename::Name(const std::string& v) {
    name_ = v;
    txtName_->Text(v);
    txtName_Change(); // the text may have been the same already
}

void cwRename::txtName_Change() {
    Trap("cwRename:txtName_Change", [&] {
        std::string t = txtName_->Text();
        btnSave_->Widget().Enabled(t != name_ && !t.empty());
        btnSave_->Widget().Refresh();
    });
}

void cwRename::btnSave_Click() {
    Trap("cwRename:btnSave_Click", [&] {
        // The name is handed over while the form is still showing; an exception from a listener
        // skips the hiding below.
        NameChanged.Raise(txtName_->Text());
        HideHostForm(*W);
    });
}

void cwRename::btnClose_Click() {
    Trap("cwRename:btnClose_Click", [&] { HideHostForm(*W); });
}

void cwRename::W_KeyDown(int& KeyCode, int&) {
    Trap("cwRename:W_KeyDown", [&] {
        if (KeyCode == vk::Escape) btnClose_Click();
    });
}

void cwRename::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    if (W->BackColor() == -1) return;
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(W->BackColor(), W->Alpha());
    CC.Fill();
}

void cwRename::W_MouseEnter(WidgetCore*) {
    Trap("cwRename:W_MouseEnter", [&] { W->Refresh(); });
}

void cwRename::W_MouseLeave(WidgetCore*) {
    Trap("cwRename:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
