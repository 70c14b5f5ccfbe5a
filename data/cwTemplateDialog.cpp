/*
 * Supplies what the template dialogs have in common: language texts, message boxes, the check for
 * a taken name, the creation of labels and buttons, and the background. Derived dialogs build
 * their children through it in their constructors, keep their event connections in conns_ and wrap
 * handlers in Trap with a name from Source. Questions and messages go through the host, which is
 * therefore required at construction, while the database is checked only when a name is looked up.
 */
#include "data/cwTemplateDialog.h"

#include "data/DataContext.h"
#include "data/TemplateDialogHost.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {
constexpr int kStyleOk = 0, kStyleYesNo = 4;
} // namespace

cwTemplateDialog::cwTemplateDialog(DataContext& data, std::shared_ptr<TemplateDialogHost> host)
    : data_(data), host_(std::move(host)) {
    // Checked once here, because Ask and Tell use the host without testing it.
    if (!host_) Raise(vberr::ObjectNotSet, "The template dialog needs the shell's services");
}

cwTemplateDialog::~cwTemplateDialog() {
    // The connected handlers capture this. Clearing them in the destructor body drops them before
    // any member of this class is destroyed.
    conns_.clear();
}

// TypeName is virtual, so the derived class appears in the result, as in
// "cwLoadTemplate:btnLoad_Click".
std::string cwTemplateDialog::Source(std::string_view handler) const {
    return TypeName() + ":" + std::string(handler);
}

std::string cwTemplateDialog::Text(std::string_view textKey) {
    return WidgetLanguageText(textKey).Text;
}

// Only a missing value gives the fallback; a stored 0 stays 0.
int32_t cwTemplateDialog::IntField(const Variant& value, int32_t fallback) {
    return value.IsNull() || value.IsEmpty() ? fallback : value.ToInt();
}

std::string cwTemplateDialog::TextField(const Variant& value) {
    return value.IsNull() || value.IsEmpty() ? "" : value.ToString();
}

// One language entry supplies both parts of the box: its Text is passed first and its ToolTip
// second. The remember key goes to the host as it is.
int cwTemplateDialog::Ask(std::string_view textKey, const std::string& rememberKey) {
    const WidgetText t = WidgetLanguageText(textKey);
    return host_->ShowMsgBox(t.Text, t.ToolTip, kStyleYesNo, rememberKey);
}

void cwTemplateDialog::Tell(std::string_view textKey, const std::string& more) {
    const WidgetText t = WidgetLanguageText(textKey);
    // Details follow the entry's own message after a blank line; without any, no trailing line
    // breaks are added.
    host_->ShowMsgBox(t.Text, more.empty() ? t.ToolTip : t.ToolTip + "\n\n" + more, kStyleOk, "");
}

// Expects a name already trimmed, as the callers pass it, and finds "Blue" for "blue". A closed
// database raises an error, since returning false would make a taken name look free. The name is
// bound as a parameter, so quotes in it cannot disturb the statement.
bool cwTemplateDialog::TemplateNameExists(const std::string& name) const {
    if (!data_.Cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    return data_.Cnn->Query("Select ID From Layer Where Name = ? COLLATE NOCASE", {Variant(name)})
               ->RecordCount() > 0;
}

// LoadSelected and Save raise their events before they call this, so listeners run while the
// dialog is still up.
void cwTemplateDialog::CloseDialog() {
    HideHostForm(*W);
}

// The key names the child within the dialog, the text key selects its caption; an empty text key
// leaves the caption unset. AddButton works the same way.
std::shared_ptr<cwLabel> cwTemplateDialog::AddLabel(std::string_view key, std::string_view textKey,
                                                    double left, double top, double width, double height) {
    auto l = W->Widgets().Add(New_w<cwLabel>("cwLabel"), key, left, top, width, height);
    if (!textKey.empty()) l->Caption(Text(textKey));
    return l;
}

std::shared_ptr<cwButton> cwTemplateDialog::AddButton(std::string_view key, std::string_view textKey,
                                                      double left, double top, double width, double height) {
    auto b = W->Widgets().Add(New_w<cwButton>("cwButton"), key, left, top, width, height);
    if (!textKey.empty()) b->Caption(Text(textKey));
    return b;
}

void cwTemplateDialog::SetToolTip(WidgetCore& w, std::string_view textKey) {
    w.ToolTip(WidgetLanguageText(textKey).ToolTip);
    w.ToolTipDelay(ToolTipDelay);
    w.ToolTipDuration(ToolTipDuration);
}

void cwTemplateDialog::W_Paint(DrawingContext& CC, double, double, double dx_Aligned, double dy_Aligned,
                               DispatchObject*) {
    // A colour of -1 means no background, so nothing is filled.
    if (W->BackColor() == -1) return;
    CC.SetSourceColour(W->BackColor(), W->Alpha());
    CC.Rectangle(0, 0, dx_Aligned, dy_Aligned);
    CC.Fill();
}

void cwTemplateDialog::W_MouseEnter(WidgetCore*) {
    Trap(Source("W_MouseEnter"), [&] { W->Refresh(); });
}

void cwTemplateDialog::W_MouseLeave(WidgetCore*) {
    Trap(Source("W_MouseLeave"), [&] { W->Refresh(); });
}

} // namespace pv
