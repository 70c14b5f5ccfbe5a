/*
 * Collects a name and a description and writes the current design as a template through modDB. The
 * member name_ holds the design's own template name, and Save compares the box with it to decide
 * whether an existing template may be overwritten without asking. Picking an entry in the list
 * only copies its texts into the boxes; nothing is stored before Save. Init has to run before the
 * list is used, because it loads the recordset that the list and the click handler share by row
 * number. A successful save updates the members, raises Saved and then closes; a failed one leaves
 * the dialog open.
 */
#include "data/cwSaveTemplate.h"

#include "data/DataContext.h"
#include "data/TemplateValues.h"
#include "data/modDB.h"
#include "model/cDesign.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwStatusBar.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

namespace pv {

// Save starts disabled, and txtName_Change enables it once the box holds more than blanks. The
// handlers are connected last, when every child they touch exists.
cwSaveTemplate::cwSaveTemplate(DataContext& data, std::shared_ptr<TemplateDialogHost> host)
    : cwTemplateDialog(data, std::move(host)) {
    using L = Layout;
    auto& kids = W->Widgets();
    AddLabel("lblTemplates", "Templates", L::LabelLeft, L::TemplatesTop, L::LabelWidth, L::RowHeight);
    dropTemplates_ = kids.Add(std::make_shared<cwDropDownList>(), "DropTemplates", L::BoxLeft,
                              L::TemplatesTop, L::BoxWidth, L::RowHeight);
    AddLabel("lblName", "Name", L::LabelLeft, L::NameTop, L::LabelWidth, L::RowHeight);
    txtName_ =
        kids.Add(std::make_shared<cwTextBox>(), "txtName", L::BoxLeft, L::NameTop, L::BoxWidth, L::RowHeight);
    AddLabel("lblDescription", "Description", L::LabelLeft, L::DescriptionTop, L::LabelWidth, L::RowHeight);
    txtDescription_ = kids.Add(std::make_shared<cwTextBox>(), "txtDescription", L::BoxLeft, L::DescriptionTop,
                               L::BoxWidth, L::RowHeight);
    // What a template file takes, so that every saved template can be exported.
    txtDescription_->MaxLength(int(templatevalues::MaxDescriptionCharacters));
    btnSave_ = AddButton("btnSave", "Save", L::SaveLeft, L::ButtonTop, L::ButtonWidth, L::ButtonHeight);
    btnSave_->Default(true);
    btnSave_->Widget().Enabled(false);
    // Placed right of Save: 90 + 70 + 10 = 170.
    btnClose_ = AddButton("btnClose", "Close", L::SaveLeft + L::ButtonWidth + L::ButtonGap, L::ButtonTop,
                          L::ButtonWidth, L::ButtonHeight);
    btnClose_->Cancel(true);
    // The status bar docks itself at the bottom.
    statusbar_ = kids.Add(New_w<cwStatusBar>("cwStatusBar"), "Statusbar", 0, 0, 0, 0);

    conns_.emplace_back(txtName_->Change.Connect([this] { txtName_Change(); }));
    conns_.emplace_back(txtName_->Click.Connect([this] { txtName_Click(); }));
    conns_.emplace_back(dropTemplates_->Click.Connect([this] { DropTemplates_Click(); }));
    conns_.emplace_back(btnSave_->Click.Connect([this] { btnSave_Click(); }));
    conns_.emplace_back(btnClose_->Click.Connect([this] { btnClose_Click(); }));
    conns_.emplace_back(statusbar_->OwnerDrawOnTop.Connect(
        [this](DrawingContext& cc, double dx, double dy) { Statusbar_OwnerDrawOnTop(cc, dx, dy); }));
}

cwSaveTemplate::~cwSaveTemplate() = default;

// The value becomes the name Save may overwrite without a question, so it must be the design's own
// template name and not a mere suggestion.
void cwSaveTemplate::Name(const std::string& value) {
    name_ = value;
    txtName_->Text(value);
}

// The member keeps the full text while the box may show a shortened one; Save writes what is in
// the box.
void cwSaveTemplate::Description(const std::string& value) {
    description_ = value;
    ShowDescription(value);
}

// Clears a "SaveError" left by an earlier attempt.
void cwSaveTemplate::Init() {
    statusbar_->Caption("");
    statusbar_->Widget().Refresh();
    Init_DropTemplates();
}

void cwSaveTemplate::Init_DropTemplates() {
    if (!data_.Cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    // The list is filled from this same recordset, so its index plus one is the record position
    // DropTemplates_Click uses. A different order or filter for either of them would show the
    // description of another template.
    rsLayer_ = data_.Cnn->Query("Select * From Layer Order By Name");
    dropTemplates_->SetDataSource(Variant(rsLayer_), "Name", "Name");
}

void cwSaveTemplate::txtName_Change() {
    Trap(Source("txtName_Change"), [&] {
        // A name of blanks alone would be stored as an empty name.
        btnSave_->Widget().Enabled(!Trim(txtName_->Text()).empty());
        btnSave_->Widget().Refresh();
    });
}

void cwSaveTemplate::txtName_Click() {
    Trap(Source("txtName_Click"), [&] { txtName_->SelectAll(); });
}

void cwSaveTemplate::DropTemplates_Click() {
    Trap(Source("DropTemplates_Click"), [&] {
        // The text is copied before the row check, so it reaches the name box even without a
        // current row; the description is then left as it is. With a row, list index 0 is record
        // position 1.
        txtName_->Text(dropTemplates_->Text());
        if (!rsLayer_ || dropTemplates_->ListIndex() < 0) return;
        rsLayer_->RowPosition(dropTemplates_->ListIndex() + 1);
        ShowDescription(TextField(rsLayer_->Value("Description")));
    });
}

void cwSaveTemplate::ShowDescription(std::string_view value) {
    // A longer one an earlier build stored shows as far as the box takes one.
    txtDescription_->Text(std::string(FirstCharacters(value, templatevalues::MaxDescriptionCharacters)));
}

// The text as typed is compared exactly with name_, while the lookup uses the trimmed name and
// ignores case. With the own name "Blue", typing "Blue" saves at once; typing "blue" differs,
// finds the stored row and brings up the question. Answering No returns false with the boxes
// unchanged, so another name can be entered.
bool cwSaveTemplate::Save() {
    const std::string typed = txtName_->Text();
    const std::string name = Trim(typed);
    // The disabled button does not cover this, as Save is public and can be called directly.
    if (name.empty()) return false;
    // Only another name can belong to another template; the design's own name is overwritten silently.
    if (typed != name_ && TemplateNameExists(name) && Ask("NameExists") == AnswerNo) return false;
    const cDesign& design = data_.Design();
    const std::string description = txtDescription_->Text();
    if (!modDB::WriteCurrentLayerList(name, description, thumbNail_, design.GlobalOpacity(),
                                      design.UseGlobalOpacity())) {
        // The members are still untouched here, so a second try asks the same question as the
        // first.
        statusbar_->Caption(Text("SaveError"));
        statusbar_->Widget().Refresh();
        return false;
    }
    // Kept as typed, not trimmed, because the next Save compares it with the raw text of the box.
    // Both members are set before Saved is raised, which hands them to its listeners.
    name_ = typed;
    description_ = description;
    Saved.Raise(name_, description_);
    CloseDialog();
    return true;
}

void cwSaveTemplate::btnSave_Click() {
    Trap(Source("btnSave_Click"), [&] { Save(); });
}

void cwSaveTemplate::btnClose_Click() {
    Trap(Source("btnClose_Click"), [&] { CloseDialog(); });
}

void cwSaveTemplate::W_KeyDown(int& KeyCode, int&) {
    Trap(Source("W_KeyDown"), [&] {
        if (KeyCode == vk::Escape) btnClose_Click();
    });
}

void cwSaveTemplate::W_AddedToHierarchy() {
    // The dialog has its size only now: the status bar takes its strip at the bottom.
    statusbar_->Docked(true);
}

// Only applies the dialog's font to the context of the status bar; it draws nothing itself.
void cwSaveTemplate::Statusbar_OwnerDrawOnTop(DrawingContext& CC, double, double) {
    W->ApplyFontTo(CC, -1);
}

} // namespace pv
