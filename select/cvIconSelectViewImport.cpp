// The selection view's imports into the library: the SVG import dialog, the icon database import and,
// in a development run, the export of the chosen style and theme into an icon database file.
#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modShowMsgBox.h"
#include "data/cConfig.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "select/cvIconSelectView.h"
#include "select/cwImportIconsDB.h"
#include "select/cwImportSVG.h"
#include "select/modLibraryImport.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

// The development run's icon database file, below the program folder.
constexpr const char* kNewIconsFile = "/NewIconsDatabase/NewIcons.DB";

// Shows the dialog in the tool dialog, centred on the main window, until it closes; then, and also when
// the show ends by an error, the view lets it go.
template <class Dialog>
void ShowUntilClosed(std::shared_ptr<Dialog>& dialog, const char* captionKey) {
    struct Release {
        std::shared_ptr<Dialog>& d;
        ~Release() { d.reset(); }
    } release{dialog};
    using L = typename Dialog::Layout;
    double x = 0, y = 0;
    CentredOnMainWindow(L::Width, L::Height, x, y);
    ToolDialog().ShowWidget(dialog, LanguageText(captionKey).Text, x, y, L::Width, L::Height);
}

// Chooses the drop-down's row of the name in its entries, or the first row.
void ChooseByName(cwDropDownList& drop, const KeyedCollection& entries, const std::string& name) {
    if (entries.Count() == 0) return;
    drop.ListIndex(entries.Exists(name) ? entries.IndexOfKey(name) : 0);
}

// The grid is not redrawn while the lists load the library anew.
class RedrawLock {
public:
    explicit RedrawLock(WidgetCore& w) : w_(w) { w_.RedrawLocked(true); }
    ~RedrawLock() { w_.RedrawLocked(false); }

private:
    WidgetCore& w_;
};

} // namespace

// ---------------------------------------------------------------- SVG files

void cvIconSelectView::btnImport_Click() { Trap("cvIconSelectView:btnImport_Click", [&] { OpenSvgImport(); }); }

void cvIconSelectView::OpenSvgImport() {
    auto dialog = std::make_shared<cwImportSVG>(app_);
    ScopedConnection closing = dialog->CloseClick.Connect([this] { SVGImport_CloseClick(); });
    dialog->Init();
    SVGImport = dialog;
    ShowUntilClosed(SVGImport, "Import");
}

void cvIconSelectView::SVGImport_CloseClick() {
    const cwImportSVG& dialog = *SVGImport;
    if (!dialog.StylesChanged() && !dialog.ThemesChanged() && !dialog.IconsChanged()) return;
    ShowImportedStyleAndTheme(dialog.SelectedStylesName(), dialog.SelectedThemesName());
}

void cvIconSelectView::ShowImportedStyleAndTheme(const std::string& style, const std::string& theme) {
    RedrawLock lock(vlstIcons->Widget());
    ReloadLibrary(0);
    // A row chosen here loads its themes (and the grid) as the user's choice does.
    ChooseByName(*DropStyles, *StyleItems, style);
    ChooseByName(*DropThemes, *ThemeItems, theme);
}

void cvIconSelectView::ReloadLibrary(int32_t styleID) {
    app_.rsStylesThemes.reset();
    // The element library and this view's styles (Init_DropStyles) follow the event.
    app_.LibraryChanged.Raise(styleID);
}

// ---------------------------------------------------------------- icon database files

void cvIconSelectView::btnImportIconsDB_Click() {
    Trap("cvIconSelectView:btnImportIconsDB_Click", [&] { OpenIconDatabaseImport(); });
}

void cvIconSelectView::OpenIconDatabaseImport() {
    auto dialog = std::make_shared<cwImportIconsDB>(app_);
    ScopedConnection imported = dialog->Import.Connect([this] { ImportIconsDB_Import(); });
    ImportIconsDB = dialog;
    ShowUntilClosed(ImportIconsDB, "ImportIconsFromDB");
}

void cvIconSelectView::ImportIconsDB_Import() {
    RedrawLock lock(vlstIcons->Widget());
    ReloadLibrary(app_.GConfig ? app_.GConfig->LastStyleID() : 0);
}

void cvIconSelectView::btnExportToIconsDB_Click() {
    Trap("cvIconSelectView:btnExportToIconsDB_Click", [&] { ExportChosenIcons(); });
}

void cvIconSelectView::ExportChosenIcons() {
    using Outcome = modLibraryImport::ExportResult::Outcome;
    if (!app_.Cnn || !app_.GConfig) Raise(vberr::ObjectNotSet, "The library is not open");
    const std::optional<int32_t> styleID = ChosenStyleID(), themeID = ChosenThemeID();
    // Without a chosen style and theme (their lists are empty) there are no icons to copy, nor a file to
    // make.
    modLibraryImport::ExportResult result;
    if (styleID && themeID)
        result = modLibraryImport::ExportToIconDatabase(
            *app_.Cnn, app_.AppPath + kNewIconsFile, app_.GConfig->IconDatabasePassword(), DropStyles->Text(),
            DropThemes->Text(), *styleID, *themeID);
    switch (result.outcome) {
    case Outcome::NoStyle: ShowMsgBox("DB Fehler", "Style existiert nicht", 0); break;
    case Outcome::NoTheme: ShowMsgBox("DB Fehler", "Theme existiert nicht", 0); break;
    case Outcome::NoIcons: ShowMsgBox("Speicherung Icon Sets", "Keine Icons gefunden", 0); break;
    case Outcome::Exported: break;
    }
}

} // namespace pv
