// The SVG import dialog's maintenance of styles and themes: the two drop-downs, new names, deleting
// what no icon uses, and the database backup.
#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/modBackup.h"
#include "data/TemplateDialogHost.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/db/DataSource.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/ui/FormWindow.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwStatusBar.h"
#include "select/cwImportSVG.h"
#include "select/modLibraryImport.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

namespace pv {

namespace {

using modLibraryImport::Classification;

// Event handlers pass their work to Trap under the handler's own name, and most of the work sits
// in separate methods. Styles and themes share one path for saving and deleting: NamesOf picks the
// controls, flag and message keys for a table, modLibraryImport changes the database, and Refill
// queries the list again. The rows behind each drop-down carry a count of images, which decides
// whether the delete button is enabled. That count dates from the last fill, so the delete
// statement checks the use once more.
constexpr int kStyleOk = 0;

SqliteConnection& MainDatabase(AppContext& app) {
    if (!app.Cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    return *app.Cnn;
}

// Binds the list's rows to the drop-down and chooses the row of the ID: none for 0 or below (or an empty
// list), row 0 when no row has it.
void Fill(cwDropDownList& drop, const std::shared_ptr<cRecordset>& rows, int32_t ID) {
    drop.SetDataSource(Variant(rows), "ID", "Name");
    // The empty list is tested first because row 0, the fallback below, needs at least one row.
    if (drop.ListCount() == 0 || ID <= 0) {
        drop.ListIndex(-1);
        return;
    }
    // The drop-down shows its source's row without raising Click.
    if (!drop.DataSource()->FindFirst("ID = " + std::to_string(ID))) drop.ListIndex(0);
}

// The chosen row's Count_total: the images filed under it.
int32_t ChosenCount(const cwDropDownList& drop) {
    // Needs a chosen row: both callers return first when ListIndex is below 0. The figure is as
    // old as the last fill.
    const auto ds = drop.DataSource();
    return ds->ValueMatrix(drop.ListIndex(), ds->FieldIndex("Count_total")).ToInt();
}

} // namespace

void cwImportSVG::Init_DropStyles(int32_t ID) {
    // Outside design mode the query leaves one style out. Asking for that style's ID then finds no
    // row, and Fill falls back to row 0.
    rsStyles_ = MainDatabase(app_).Query(modLibraryImport::StylesListSQL(app_.InDesignMode));
    Fill(*DropStyles, rsStyles_, ID);
}

void cwImportSVG::Init_DropThemes(int32_t ID) {
    rsThemes_ = MainDatabase(app_).Query(modLibraryImport::ThemesListSQL());
    Fill(*DropThemes, rsThemes_, ID);
    // With no theme chosen there is nothing to delete, and DropThemes_Click returns early for
    // index -1, so the button is disabled here.
    if (DropThemes->ListIndex() < 0) EnableAndRedraw(*btnDeleteThemes, false);
}

void cwImportSVG::DropStyles_Click() {
    Trap(Source("DropStyles_Click"), [&] {
        if (DropStyles->ListIndex() < 0) return;
        // Design elements are stored where they were drawn unless the user asks for fitting.
        btnFit->Value(StyleIsDesignElements() ? 0 : 1);
        btnFit->Widget().Refresh();
        // Only an unused style can be deleted: a count of 0 enables the button, 1 or more disables
        // it.
        EnableAndRedraw(*btnDeleteStyles, ChosenCount(*DropStyles) < 1);
    });
}

void cwImportSVG::DropThemes_Click() {
    Trap(Source("DropThemes_Click"), [&] {
        if (DropThemes->ListIndex() < 0) return;
        EnableAndRedraw(*btnDeleteThemes, ChosenCount(*DropThemes) < 1);
    });
}

void cwImportSVG::txtStyles_Change() {
    // The text is tested untrimmed, so a few spaces enable the button; SaveName trims them and
    // answers with the missing-text message.
    Trap(Source("txtStyles_Change"), [&] { EnableAndRedraw(*btnSaveStyles, !txtStyles->Text().empty()); });
}

void cwImportSVG::txtThemes_Change() {
    Trap(Source("txtThemes_Change"), [&] { EnableAndRedraw(*btnSaveThemes, !txtThemes->Text().empty()); });
}

// ---------------------------------------------------------------- new names

void cwImportSVG::btnSaveStyles_Click() { Trap(Source("btnSaveStyles_Click"), [&] { SaveStyle(); }); }
void cwImportSVG::btnSaveThemes_Click() { Trap(Source("btnSaveThemes_Click"), [&] { SaveTheme(); }); }

// What differs between styles and themes when a name is saved or deleted. The members are
// references, so setting `changed` through a const Names still sets the dialog's own flag. NamesOf
// fills it by position, and the two last strings have the same type, so swapping them would still
// compile.
struct cwImportSVG::Names {
    cwTextBox& box;
    cwButton& save;
    cwDropDownList& drop;
    cwButton& trash;
    bool& changed;
    const char* question;
    const char* rememberKey;
};

cwImportSVG::Names cwImportSVG::NamesOf(Classification table) {
    if (table == Classification::Style)
        return {*txtStyles, *btnSaveStyles, *DropStyles, *btnDeleteStyles, stylesChanged_, "DeleteStyle", "MsgDelStyle"};
    return {*txtThemes, *btnSaveThemes, *DropThemes, *btnDeleteThemes, themesChanged_, "DeleteTheme", "MsgDelTheme"};
}

void cwImportSVG::Refill(Classification table, int32_t ID) {
    if (table == Classification::Style)
        Init_DropStyles(ID);
    else
        Init_DropThemes(ID);
}

void cwImportSVG::SaveStyle() { SaveName(Classification::Style); }
void cwImportSVG::SaveTheme() { SaveName(Classification::Theme); }

void cwImportSVG::SaveName(Classification table) {
    const Names n = NamesOf(table);
    const std::string name = Trim(n.box.Text());
    if (name.empty()) {
        Tell("TextMissing");
        n.box.Widget().SetFocus();
        return;
    }
    // Returns 0 when the name is already there, ignoring ASCII case: with "Arrows" stored,
    // "arrows" is refused. Otherwise it is the new row's ID. The recordset used for the lookup is
    // left in rsCheck_.
    const int32_t id = modLibraryImport::AddClassification(MainDatabase(app_), table, name, rsCheck_);
    if (id == 0) {
        // A theme's refusal has a message of its own.
        if (table == Classification::Style)
            Tell("TextExists2");
        else
            host_->ShowMsgBox(Text("TextExists2"), Text("NameExists2"), kStyleOk, "");
        // The refused name stays in the box, so the user can alter it.
        n.box.Widget().SetFocus();
        return;
    }
    n.changed = true;
    // Passing the new ID makes the refilled list show the row just added.
    Refill(table, id);
    n.box.Text("");
    EnableAndRedraw(n.save, false);
}

// ---------------------------------------------------------------- deleting

void cwImportSVG::btnDeleteStyles_Click() { Trap(Source("btnDeleteStyles_Click"), [&] { DeleteStyle(); }); }
void cwImportSVG::btnDeleteThemes_Click() { Trap(Source("btnDeleteThemes_Click"), [&] { DeleteTheme(); }); }

void cwImportSVG::DeleteStyle() { DeleteChosen(Classification::Style); }
void cwImportSVG::DeleteTheme() { DeleteChosen(Classification::Theme); }

void cwImportSVG::DeleteChosen(Classification table) {
    const Names n = NamesOf(table);
    if (n.drop.ListIndex() < 0) return;
    // Only an explicit No stops the deletion; any other answer goes on.
    if (Ask(n.question, n.rememberKey) == AnswerNo) return;
    // Disabled before the delete, and not enabled again here: afterwards either no row is chosen
    // or the row turned out to be in use.
    EnableAndRedraw(n.trash, false);
    // The ID is read while the old list is still bound. A row that gained an image since the list
    // was filled is not deleted, and the list then stays as it is; after a deletion, -1 leaves
    // nothing chosen.
    if (modLibraryImport::DeleteUnusedClassification(MainDatabase(app_), table, ChosenID(n.drop))) Refill(table, -1);
}

void cwImportSVG::btnDelImages_Click() { Trap(Source("btnDelImages_Click"), [&] { DeleteThemeIcons(); }); }

// Needs both a style and a theme. The style is checked first, so with neither chosen the focus
// goes to the style list.
void cwImportSVG::DeleteThemeIcons() {
    for (cwDropDownList* drop : {DropStyles.get(), DropThemes.get()})
        if (drop->ListIndex() < 0) {
            Tell("NameMissing");
            drop->Widget().SetFocus();
            return;
        }
    // Both conditions must hold: with style 3 and theme 5 chosen, an image under style 3 and theme
    // 6 stays. The style and theme rows themselves are kept.
    const bool deleted = MainDatabase(app_).ExecuteSql("Delete From Images Where Styles_ID = ? And Themes_ID = ?",
                                                       {Variant(ChosenID(*DropStyles)), Variant(ChosenID(*DropThemes))});
    if (deleted) iconsChanged_ = true;
    SetStatus(Text(deleted ? "StateMessageDelete" : "StateMessageErrorDelete"));
}

// ---------------------------------------------------------------- backup

void cwImportSVG::btnCopyDB_Click() {
    Trap(Source("btnCopyDB_Click"), [&] { BackupDatabase(std::time(nullptr)); });
}

// The time is a parameter, so the stamp depends on the caller's value and not on a clock read in
// here.
void cwImportSVG::BackupDatabase(std::time_t when) {
    // The button and the pointer come back however the backup ends.
    struct Busy {
        cwImportSVG& d;
        explicit Busy(cwImportSVG& dialog) : d(dialog) {
            d.EnableAndRedraw(*d.btnCopyDB, false);
            d.Pointer(true);
        }
        // Runs on a normal return and when an exception unwinds, after the status text has been
        // set in the normal case.
        ~Busy() {
            d.Pointer(false);
            d.EnableAndRedraw(*d.btnCopyDB, true);
        }
    } busy(*this);
    // One stamp serves both the backup and the name shown, so the two agree even if the clock
    // moves on during the copy.
    const std::string stamp = BackupStamp(when);
    // Only a copy that was written is named.
    SetStatus(RunBackup(stamp) ? Text("BackupMessage") + " " + BackupFileName(stamp) : "");
}

} // namespace pv
