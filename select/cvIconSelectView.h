#pragma once
// The icon selection view, the first tab: the library's styles and themes in two drop-downs, the icons
// of the chosen theme in a grid, the search box with its three scopes, rename and delete of library
// icons, and the selection list whose icons the design takes as its base icons when the tab is left
// (the main window calls cDesign::UpdateSelection then).
//
// Split by concern: this file's .cpp holds the frame, the drop-downs and the grid;
// cvIconSelectViewSearch.cpp the search, rename and delete; cvIconSelectViewSelection.cpp the
// selection list. Every handler keeps its name, traps its errors under "cvIconSelectView:" and hands
// the work to a named function.
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/AppView.h"
#include "data/modDB.h"
#include "model/modPixelOps.h"
#include "platform/core/Event.h"
#include "widgets/ReportsAfterPaint.h"

namespace pv {

class AppContext;
class cDesign;
class cIconRow;
class cSVGItem;
class cwButton;
class cwDropDownList;
class cwImportIconsDB;
class cwImportSVG;
class cwLabel;
class cwRename;
class cwStatusBar;
class cwTextBox;
class cwToolBar;
class cwToolBarItem;
class cwVListNew;
class DragData;
class DrawingContext;
class KeyedCollection;
class PlatformTimer;
enum class SearchScope;

class cvIconSelectView : public AppView {
public:
    cvIconSelectView(cDesign& design, AppContext& app);
    ~cvIconSelectView() override;

    // ---- the view contract ----
    std::string ViewName() const override { return "IconSelectView"; }
    // Builds the widgets of "pnlMain" (which ends by filling the drop-downs: the Click chain that loads
    // the grid) or of "pnlStatusBar"; other panels get nothing.
    void WidgetInit(LayoutPanel& PanelDef) override;
    // Places the two lists in the main panel (the sizes come from the panel, not the arguments).
    void HandleResize(double NewWidth, double NewHeight) override;
    void SwitchToView() override;
    // Refills the styles (the built-in style and "Design Elements" left out) and chooses style ID, or
    // the first; the choice loads its themes and the grid.
    void Init_DropStyles(int32_t ID);

    // ---- widgets (the lists and the drop-downs exist from the construction on) ----
    std::shared_ptr<cwVListNew> vlstIcons, vlstSelectedIcons;
    std::shared_ptr<cwToolBar> tbarSelectedIcons;
    std::shared_ptr<cwToolBarItem> RemoveIconsItem;
    std::shared_ptr<cwDropDownList> DropStyles, DropThemes;
    std::shared_ptr<cwTextBox> txtSearch;
    std::shared_ptr<cwStatusBar> Statusbar;
    std::shared_ptr<cwLabel> lblStyles, lblThemes;
    std::shared_ptr<cwButton> optSearchAll, optSearchStyle, optSearchThemes;
    std::shared_ptr<cwButton> btnSearch, btnSelectAll, btnRename, btnDeleteIcons, btnImport, btnImportIconsDB,
        btnExportToIconsDB;
    std::shared_ptr<PlatformTimer> tmrActivate;

    // Thumbnails of the selection list (64 pixels, at most 64 of them).
    modPixelOps::SurfaceCache SelectedIconsCache;
    // The drop-downs' entries: style (theme) name -> its ID as text, in the order listed.
    std::shared_ptr<KeyedCollection> StyleItems, ThemeItems;
    // The text of "SearchText": what the empty search box shows.
    std::string SearchCueText;
    // The rename dialog's body and the icon key of the icon being renamed, while the dialog is open.
    std::shared_ptr<cwRename> Rename;
    std::string RenameKey;

    // ---- frame and grid ----
    void DropStyles_Click();
    void DropThemes_Click();
    void vlstIcons_Click();
    void vlstIcons_MouseUpClick();
    void vlstIcons_SelectedAll();
    void vlstIcons_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void vlstIcons_DblClick();
    void btnSelectAll_Click();
    void vlstIconsW_DragStartSrc(DragData& Data, int& AllowedEffects);
    void vlstIconsW_DragGiveFeedbackSrc(int Effect, bool& DefaultCursors);
    void vlstIconsW_DragCompleteSrc(int Effect);
    void Statusbar_OwnerDrawOnTop(DrawingContext& CC, double dx, double dy);
    void tmrActivate_Timer();

    // The work behind the handlers.
    // The chosen style becomes LastStyleID (saved) and its themes are listed (LastThemeID chosen again).
    void ChooseStyle();
    // The chosen theme becomes LastThemeID (saved) and the grid shows its icons, the first one current.
    void LoadTheme();
    // Rename is enabled for exactly one selected cell, delete for at least one.
    void UpdateIconButtons();
    // The grid's current icon into the selection.
    void AddCurrentIcon();
    // Every icon of the grid into the selection.
    void AddAllIcons();
    void ClearIconSelection();
    void UpdateStatusbar();
    // The status line's text: "<n> Icons  <Selection>: <m> Icons".
    std::string StatusText() const;
    // The grid's image at a row (its sorted position in IconList), without its drawing.
    std::shared_ptr<cIconRow> RowAt(int row) const;
    // The grid's rows of the page it shows: its visible rows and the one partly shown.
    std::vector<int> PageRows() const;
    // The layer of the grid's image at a row, with its drawing.
    std::shared_ptr<cSVGItem> IconAtRow(int row);
    // The layers of the grid's images at these rows, with their drawings (those not at hand read in one
    // query). keep: the layers stay at hand for the next paints.
    std::vector<std::shared_ptr<cSVGItem>> IconsAtRows(const std::vector<int>& rows, bool keep);

    // ---- search, rename and delete ----
    void btnSearch_Click();
    void txtSearch_Click();
    void txtSearch_KeyPress(int& KeyAscii);
    void txtSearch_Validate(bool& Cancel);
    void btnRename_Click();
    void Rename_NameChanged(const std::string& Name);
    void btnDeleteIcons_Click();

    // The scope option that is on (SearchScope::None when none is).
    SearchScope CurrentScope() const;
    // Fills the grid with the icons whose name or synonyms contain the box's text, in the scope.
    void Search();
    // Opens the rename dialog for the one selected icon.
    void RenameSelectedIcon();
    // Deletes the selected icons from the selection, the element list, the design and the library.
    void DeleteSelectedIcons();

    // ---- the selection list ----
    void vlstSelectedIcons_DblClick();
    void vlstSelectedIcons_DeleteKeyPressed();
    void vlstSelectedIcons_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void vlstSelectedIconsW_DragOverDst(DragData& Data, int AllowedEffects, int& Effect);
    void vlstSelectedIconsW_DragDropDst(DragData& Data, int AllowedEffects, int& Effect);
    void tbarSelectedIcons_Click(const std::shared_ptr<cwToolBarItem>& Item);
    // Adds every selected cell of the grid to the selection.
    void Update_SelectedIcons();

    // The icon of the grid into the selection, unless listed already; true when it was added.
    bool AddToSelection(const cSVGItem& icon);
    // Removes the selection list's current row.
    void RemoveCurrentSelectedIcon();
    // The list follows the selection's count (whoever changed it) and the status line is updated.
    void SelectionCountChanged(int32_t count);

    // ---- the library's imports (cvIconSelectViewImport.cpp) ----
    // The dialogs while they are shown.
    std::shared_ptr<cwImportSVG> SVGImport;
    std::shared_ptr<cwImportIconsDB> ImportIconsDB;
    void btnImport_Click();
    void SVGImport_CloseClick();
    void btnImportIconsDB_Click();
    void ImportIconsDB_Import();
    void btnExportToIconsDB_Click();

    // Shows the SVG import dialog (the icon database import) until it closes.
    void OpenSvgImport();
    void OpenIconDatabaseImport();
    // After the SVG import dialog changed the library: the lists load it anew and choose the dialog's
    // style and theme by name where they list them.
    void ShowImportedStyleAndTheme(const std::string& style, const std::string& theme);
    // The style and theme pairs, the element library and the drop-downs load the library anew (through
    // LibraryChanged); the style of that ID is chosen (the first for 0).
    void ReloadLibrary(int32_t styleID);
    // Appends the icons of the chosen style and theme to the icon database file of a development run.
    void ExportChosenIcons();

private:
    void LayoutPanels();
    // The two lists placed in the main panel's inner size.
    void PlaceLists();
    void Init_DropThemes(int32_t StyleID, int32_t ThemeID);
    // The ID held by the entry of StyleItems (ThemeItems) at the drop-down's row; none where the list has
    // no entry there (it is empty: a library without styles, or whose rows did not read).
    std::optional<int32_t> ChosenStyleID() const;
    std::optional<int32_t> ChosenThemeID() const;
    void BuildMainPanel(LayoutPanel& panel);
    void ConnectEvents();
    KeyedCollection& IconList() const;
    KeyedCollection& SelectedIcons() const;
    // IconList filled anew with the images of the style, theme (each when above 0) and condition.
    void LoadIconList(int32_t styleID, int32_t themeID, const modDB::SqlCondition& condition);
    // IconList emptied, with the drawings read for its rows.
    void ClearIconList();
    // The layer of the grid's cell at a row, with the drawings of the whole page read when it is not at hand.
    std::shared_ptr<cSVGItem> CellIcon(int row);
    // Called at the first cell of a page the grid paints (the context's matrix is its origin): the page's
    // thumbnails drawn together, on several threads, with their copies scaled as the cells show them.
    void PreparePage(DrawingContext& CC, double dx, int32_t size);

    // The cells of a full page of the grid.
    size_t PageCells() const;
    // The thumbnails the grid keeps in the shared cache.
    int32_t ThumbnailLimit() const;

    // Layers with their drawings of the images the grid showed or used last, by image ID, the least
    // recently used first out: the grid's rows carry no drawings.
    struct AtHand {
        std::shared_ptr<cSVGItem> icon;
        std::list<int64_t>::iterator use;
    };
    // What the grid's cells meet while they paint (a drawing that cannot be drawn, a row that cannot be read).
    ReportsAfterPaint cellReports_{"cvIconSelectView:vlstIcons_OwnerDrawItem"};
    std::unordered_map<int64_t, AtHand> iconsAtHand_;
    std::list<int64_t> iconsAtHandUse_; // the least recently used first

    cDesign& design_;
    AppContext& app_;
    std::vector<ScopedConnection> conns_, panelConns_;
    ScopedConnection timerConn_;
};

} // namespace pv
