/*
 * Runs the view in which library images are browsed by style and theme and gathered into the
 * design's selection. Choosing a style fills the theme list, choosing a theme loads that theme's
 * image rows into the application's icon list, and the grid paints its cells from that list by
 * owner drawing. Drawings are read from the database a page at a time and kept by image ID, the
 * least recently used going first. The constructor makes and connects the lists, drop-downs and
 * search box, while labels and buttons exist only once WidgetInit has built the main panel, so
 * code that can run earlier tests them for null.
 */
#include "select/cvIconSelectView.h"

#include <algorithm>
#include <cmath>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "data/LibraryValues.h"
#include "data/cConfig.h"
#include "data/cIconRow.h"
#include "data/modDB.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/TransformMatrix.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwStatusBar.h"
#include "select/cvIconSelectViewSearch.h"
#include "select/cvIconSelectViewSelection.h"
#include "widgets/BoxText.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwRename.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

// ---- the view's layout, in widget units ----
struct Box {
    double l, t, w, h;
};
// Both boxes are only starting places: PlaceLists moves the two lists as soon as the size of the
// main panel is known.
constexpr Box kIconsBox{10, 40, 180, 320};
constexpr Box kSelectedBox{10, 40, 180, 320};
constexpr double kToolBarHeight = 28;
constexpr Box kStylesLabel{20, 7, 40, 30}, kStylesDrop{60, 10, 160, 24};
constexpr Box kThemesLabel{230, 7, 50, 30}, kThemesDrop{280, 10, 160, 24};
constexpr Box kSearchBox{470, 11, 160, 24};
constexpr Box kOptAll{665, 3, 60, 24}, kOptStyle{665, 20, 60, 24}, kOptThemes{730, 20, 70, 24};
constexpr Box kExportToIconsDB{970, 11, 150, 24};
// The lists in the main panel: the selection list at the right edge, the grid filling the rest.
constexpr double kListsTop = 50, kListsBottomGap = 60;
// In a panel 1000 units wide the selection list runs from 730 to 980. The grid starts at 10 with a
// width of 1000 - 290 = 710, so it ends at 720 and leaves ten units between the two.
constexpr double kSelectedFromRight = 270, kSelectedWidth = 250, kGridLeft = 10, kGridRightGap = 290;
// Panel extents (times the user's zoom): the title bar and tab bar above, the status bar below.
constexpr double kTitleBarHeight = 48, kTabBarHeight = 32, kStatusBarHeight = 16;

// The grid: cells of 120 x 110 with a 64-unit thumbnail and the name below it.
constexpr int kCellWidth = 120, kCellHeight = 110;
// The thumbnail ends at 2 + 64 = 66, the name starts at 70, and its 40 units reach exactly to the
// cell height of 110.
constexpr double kThumb = 64, kThumbTop = 2, kNameTop = 70, kNameHeight = 40, kNameMargin = 5, kNameFontSize = 10;
// The grid's thumbnails and the layers with drawings kept at hand for it: at least these many, and the
// pages seen last (the one painted among them), so that rows seen a moment ago come back from what is kept.
constexpr int32_t kGridCacheLimit = 200;
constexpr size_t kIconsAtHand = 256;
constexpr size_t kPagesOfThumbnails = 4, kPagesOfDrawings = 8;
// The selection list: rows of 54 under a 36-unit header that holds the toolbar.
constexpr int kSelectedRowHeight = 54, kSelectedHeaderHeight = 36;

constexpr int kActivateDelayMs = 40;
constexpr int kToolTipDelay = 1000, kToolTipDuration = 1500;
constexpr int kMultiSelectRange = 2;

// The matrix that draws a cell's thumbnail at (x, y) of the cell whose matrix is `cell`, moved to whole
// device pixels: then one scaled copy of the thumbnail serves every row it scrolls through (a sub-pixel
// position of its own would need a copy of its own).
TransformMatrix ThumbnailMatrix(TransformMatrix cell, double x, double y) {
    cell.Translate(x, y);
    // Rounding is done only where the matrix neither turns nor shears, since whole pixels along
    // both axes mean something only there. A cell at 10.4 with a thumbnail at 28 gives 38.4, which
    // becomes 38.
    if (cell.xy == 0 && cell.yx == 0) cell.x0 = std::round(cell.x0), cell.y0 = std::round(cell.y0);
    return cell;
}

// The image buttons: key, box, image, image size, tool-tip key, tool-tip delay and duration, enabled.
struct ImageButton {
    const char* key;
    Box box;
    const char* image;
    int imageSize;
    const char* tipKey;
    int tipDelay, tipDuration;
    bool enabled;
};
constexpr ImageButton kSearchButton{"btnSearch", {635, 13, 20, 20}, "Magnifier", 20, "StartSearch", 1000, 1500, true};
constexpr ImageButton kSelectAllButton{"btnSelectAll", {805, 11, 24, 24}, "Select_All", 24, "SelectAll", 1000, 1500, true};
// Renaming and deleting act on selected images, so both buttons start disabled. UpdateIconButtons
// enables them once there is a selection and ClearIconSelection disables them again.
constexpr ImageButton kRenameButton{"btnRename", {835, 11, 24, 24}, "Text", 24, "RenameImage", 1000, 1500, false};
constexpr ImageButton kDeleteButton{"btnDeleteIcons", {865, 11, 24, 24}, "Trash", 24, "DeleteIcons", 1000, 1500, false};
constexpr ImageButton kImportButton{"btnImport", {895, 10, 24, 24}, "Folder_Open", 24, "Import", 500, 2000, true};
constexpr ImageButton kImportIconsDBButton{"btnImportIconsDB",  {925, 10, 24, 24}, "Database_Open", 24,
                                           "ImportIconsFromDB", 500,  2000, true};
// The image is drawn centred at its own size.
constexpr int kImageCentred = 3;
constexpr int kOptionButton = 4;

// The item of the entry at the drop-down's row as an ID; none where the list has no entry there.
std::optional<int32_t> ChosenID(const cwDropDownList& drop, const KeyedCollection& items) {
    // The list and the collection are filled in the same order, so a row of one is an index of the
    // other. The upper bound also covers a collection that was emptied while the drop-down still
    // stands on a former row.
    const int row = drop.ListIndex();
    if (row < 0 || row >= items.Count()) return std::nullopt;
    return items.ItemAt(row).ToInt();
}

// Returns the widget under its own type, so that a caller can place it and set its properties in
// one expression.
template <class T>
T& Add(ChildWidgets& children, const std::shared_ptr<T>& w, const char* key, const Box& b) {
    return *children.Add(w, key, b.l, b.t, b.w, b.h);
}

// Raises instead of handing out a null reference. LoadTheme asks for the settings first, so that
// without them it fails before the grid has been cleared.
cConfig& Config(AppContext& app) {
    if (!app.GConfig) Raise(vberr::ObjectNotSet, "The settings are not loaded");
    return *app.GConfig;
}

} // namespace

cvIconSelectView::cvIconSelectView(cDesign& design, AppContext& app) : design_(design), app_(app) {
    vlstIcons = std::make_shared<cwVListNew>();
    vlstSelectedIcons = std::make_shared<cwVListNew>();
    tbarSelectedIcons = std::make_shared<cwToolBar>();
    DropStyles = std::make_shared<cwDropDownList>();
    StyleItems = KeyedCollection::New();
    ThemeItems = KeyedCollection::New();
    DropThemes = std::make_shared<cwDropDownList>();
    Statusbar = New_w<cwStatusBar>("cwStatusBar");
    txtSearch = std::make_shared<cwTextBox>();
    SearchCueText = LanguageText("SearchText").Text;
    ConnectEvents();
}

cvIconSelectView::~cvIconSelectView() = default;

// Called once, by the constructor: a second call would add a second set of connections and run
// each handler twice per event. The handlers capture this as a bare pointer, so the connections
// are kept in the view itself and not outside it.
void cvIconSelectView::ConnectEvents() {
    auto& c = conns_;
    c.emplace_back(vlstIcons->Click.Connect([this] { vlstIcons_Click(); }));
    c.emplace_back(vlstIcons->MouseUpClick.Connect([this] { vlstIcons_MouseUpClick(); }));
    c.emplace_back(vlstIcons->SelectedAll.Connect([this] { vlstIcons_SelectedAll(); }));
    c.emplace_back(vlstIcons->DblClick.Connect([this] { vlstIcons_DblClick(); }));
    c.emplace_back(vlstIcons->OwnerDrawItem.Connect([this](int i, DrawingContext& cc, double dx, double dy, double a) {
        vlstIcons_OwnerDrawItem(i, cc, dx, dy, a);
    }));
    c.emplace_back(vlstIcons->DragStartSrc.Connect(
        [this](DragData& d, int& allowed, double, double, std::string&, double&, double&) {
            vlstIconsW_DragStartSrc(d, allowed);
        }));
    c.emplace_back(vlstIcons->DragGiveFeedbackSrc.Connect(
        [this](int effect, bool& defaultCursors) { vlstIconsW_DragGiveFeedbackSrc(effect, defaultCursors); }));
    c.emplace_back(vlstIcons->DragCompleteSrc.Connect([this](int effect) { vlstIconsW_DragCompleteSrc(effect); }));

    c.emplace_back(vlstSelectedIcons->DblClick.Connect([this] { vlstSelectedIcons_DblClick(); }));
    c.emplace_back(vlstSelectedIcons->DeleteKeyPressed.Connect([this] { vlstSelectedIcons_DeleteKeyPressed(); }));
    c.emplace_back(vlstSelectedIcons->OwnerDrawItem.Connect(
        [this](int i, DrawingContext& cc, double dx, double dy, double a) {
            vlstSelectedIcons_OwnerDrawItem(i, cc, dx, dy, a);
        }));
    c.emplace_back(vlstSelectedIcons->DragOverDst.Connect(
        [this](DragData& d, int allowed, int& effect, int, int, double, double) {
            vlstSelectedIconsW_DragOverDst(d, allowed, effect);
        }));
    c.emplace_back(vlstSelectedIcons->DragDropDst.Connect(
        [this](DragData& d, int allowed, int& effect, int, int, double, double) {
            vlstSelectedIconsW_DragDropDst(d, allowed, effect);
        }));
    c.emplace_back(tbarSelectedIcons->Click.Connect(
        [this](std::shared_ptr<cwToolBarItem> item) { tbarSelectedIcons_Click(item); }));

    c.emplace_back(DropStyles->Click.Connect([this] { DropStyles_Click(); }));
    c.emplace_back(DropThemes->Click.Connect([this] { DropThemes_Click(); }));
    c.emplace_back(Statusbar->OwnerDrawOnTop.Connect(
        [this](DrawingContext& cc, double dx, double dy) { Statusbar_OwnerDrawOnTop(cc, dx, dy); }));
    c.emplace_back(txtSearch->Click.Connect([this] { txtSearch_Click(); }));
    c.emplace_back(txtSearch->KeyPress.Connect([this](int& key) { txtSearch_KeyPress(key); }));
    c.emplace_back(txtSearch->Validate.Connect([this](bool& cancel) { txtSearch_Validate(cancel); }));
    // Whoever changes the selection (this view, a template load) tells the design; the list follows.
    c.emplace_back(design_.SelectedIconsChanged.Connect([this](int32_t n) { SelectionCountChanged(n); }));
    // Styles, themes or images changed elsewhere (an element deleted in the design view).
    c.emplace_back(app_.LibraryChanged.Connect([this](int32_t styleID) { Init_DropStyles(styleID); }));
}

KeyedCollection& cvIconSelectView::IconList() const { return *app_.IconList; }
KeyedCollection& cvIconSelectView::SelectedIcons() const { return design_.SelectedIcons(); }

// A grid row is a position in the list's sorted order, not the order in which the images were
// added. The same row can therefore mean another image after a reload, which is why the kept
// drawings go by image ID and not by row.
std::shared_ptr<cIconRow> cvIconSelectView::RowAt(int row) const {
    auto image = std::dynamic_pointer_cast<cIconRow>(IconList().ItemAtSortedIndex(row).ToObject());
    if (!image) Raise(vberr::TypeMismatch, "The grid's list holds no image");
    return image;
}

std::shared_ptr<cSVGItem> cvIconSelectView::IconAtRow(int row) { return IconsAtRows({row}, true).front(); }

// Works in two passes. The first collects the IDs without a kept layer, so that a single query
// reads all their drawings; the second builds the result in the order of the rows given. With rows
// 3, 4 and 5, of which 4 is at hand, the query asks for 3 and 5 and the result is still 3, 4, 5.
// With keep false, new layers are returned but not remembered.
std::vector<std::shared_ptr<cSVGItem>> cvIconSelectView::IconsAtRows(const std::vector<int>& rows, bool keep) {
    std::vector<std::shared_ptr<cIconRow>> images;
    std::vector<int64_t> missing;
    for (int row : rows) {
        images.push_back(RowAt(row));
        const int64_t id = images.back()->ID.ToLong();
        if (!iconsAtHand_.count(id)) missing.push_back(id);
    }
    const auto drawings = modDB::ReadSVGs(missing);
    std::vector<std::shared_ptr<cSVGItem>> icons;
    for (const auto& image : images) {
        const int64_t id = image->ID.ToLong();
        if (auto at = iconsAtHand_.find(id); at != iconsAtHand_.end()) {
            // Moves the entry to the recently used end. Splicing keeps the list node, so the
            // iterator stored in the map stays valid.
            iconsAtHandUse_.splice(iconsAtHandUse_.end(), iconsAtHandUse_, at->second.use);
            icons.push_back(at->second.icon);
            continue;
        }
        // An image gone from the library meanwhile gives a layer without a drawing.
        const auto drawing = drawings.find(id);
        icons.push_back(image->Layer(drawing == drawings.end() ? Bytes() : drawing->second));
        if (!keep) continue;
        // The ID goes into the use list first, because the map entry stores the iterator of the
        // node just added.
        iconsAtHandUse_.push_back(id);
        iconsAtHand_.emplace(id, AtHand{icons.back(), std::prev(iconsAtHandUse_.end())});
    }
    // Only now, with the rows asked for the most recently used: none of them goes.
    const size_t capacity = std::max({kIconsAtHand, kPagesOfDrawings * PageCells(), rows.size()});
    // The map and the use list hold the same IDs and must shrink together. With pages of 42 cells
    // the capacity is max(256, 8 x 42) = 336; a request for 400 rows raises it to 400 for that
    // call, and the next smaller request trims back to 336. Layers already handed out live on
    // through their shared pointers.
    while (iconsAtHandUse_.size() > capacity) {
        iconsAtHand_.erase(iconsAtHandUse_.front());
        iconsAtHandUse_.pop_front();
    }
    return icons;
}

// The kept layers must go with the rows: they are found by image ID, so after a reload a changed
// image would otherwise still appear with its earlier drawing. The grid's own row count is not
// touched here; the caller has to set it afterwards.
void cvIconSelectView::ClearIconList() {
    iconsAtHand_.clear();
    iconsAtHandUse_.clear();
    IconList().RemoveAll();
}

// Replaces the whole list. After a successful load the caller sets the grid's row count; after a
// failed one it is set here, because the exception passed on skips the caller's remaining steps.
void cvIconSelectView::LoadIconList(int32_t styleID, int32_t themeID, const modDB::SqlCondition& condition) {
    ClearIconList();
    try {
        modDB::AddIconRows(IconList(), styleID, themeID, condition);
    } catch (...) {
        // A list that did not load: the grid offers no row the list lacks, and counts what it shows.
        vlstIcons->ListCount(IconList().Count());
        UpdateStatusbar();
        throw;
    }
}

size_t cvIconSelectView::PageCells() const {
    // One row is added for the row cut off at the edge when the grid is scrolled or its height is
    // no multiple of the cell height. With 7 columns and 5 visible rows a page has 7 x 6 = 42
    // cells. The lower bounds keep the result at 1 or more even before the list has been laid out.
    return size_t(std::max(1, vlstIcons->ColsPerRow())) * size_t(std::max(0, vlstIcons->VisibleRows()) + 1);
}

// The scroll index counts rows of cells, so it is multiplied by the columns. With 7 columns,
// scroll index 3 and 50 images, the page starts at 21 and would end before 63, but the list cuts
// it to rows 21 to 49. The result is empty when the list is.
std::vector<int> cvIconSelectView::PageRows() const {
    const int cols = std::max(1, vlstIcons->ColsPerRow());
    const int first = vlstIcons->ScrollIndex() * cols;
    const int end = std::min(IconList().Count(), first + int(PageCells()));
    std::vector<int> rows;
    for (int row = first; row < end; ++row) rows.push_back(row);
    return rows;
}

int32_t cvIconSelectView::ThumbnailLimit() const {
    // A page of 42 cells asks for 168 thumbnails, so the floor of 200 applies; a page of 80 cells
    // raises the limit to 320.
    return std::max(kGridCacheLimit, int32_t(kPagesOfThumbnails * PageCells()));
}

// A layer at hand is returned without marking it as recently used; that happens in IconsAtRows,
// which PreparePage calls for the whole page.
std::shared_ptr<cSVGItem> cvIconSelectView::CellIcon(int row) {
    if (auto at = iconsAtHand_.find(RowAt(row)->ID.ToLong()); at != iconsAtHand_.end()) return at->second.icon;
    // The cells of the page are painted together: their drawings come in one query.
    std::vector<int> page{row};
    // The wanted row already stands first, so the front of the result is its layer even when the
    // row lies outside the page, and skipping it here keeps it from being asked for twice.
    for (int r : PageRows())
        if (r != row) page.push_back(r);
    return IconsAtRows(page, true).front();
}

// ---------------------------------------------------------------- building and layout

void cvIconSelectView::WidgetInit(LayoutPanel& PanelDef) {
    // Called with a panel to fill, which is told by its name; a panel other than the status bar
    // and the main panel is left as it is.
    if (PanelDef.Name() == "pnlStatusBar") {
        Statusbar = PanelDef.Widgets().Add(Statusbar, "Statusbar", 0, 0, 0, 0);
        return;
    }
    if (PanelDef.Name() != "pnlMain") return;
    BuildMainPanel(PanelDef);
    tmrActivate = PlatformTimer::Create(kActivateDelayMs, true);
    timerConn_ = tmrActivate->Timer.Connect([this] { tmrActivate_Timer(); });
    // Must come after the panel is built. Choosing the style row here sets off the whole chain,
    // from ChooseStyle through Init_DropThemes to LoadTheme, which fills the grid and sets its
    // focus.
    ReadUnlessDamaged([&] { Init_DropStyles(Config(app_).LastStyleID()); });
}

void cvIconSelectView::BuildMainPanel(LayoutPanel& panel) {
    ChildWidgets& kids = panel.Widgets();
    auto text = [](const char* key) { return LanguageText(key).Text; };
    auto tip = [](const char* key) { return LanguageText(key).ToolTip; };

    cwVListNew& icons = Add(kids, vlstIcons, "vlstIcons", kIconsBox);
    icons.Widget().BackColor(-1);
    icons.MultiSelect(kMultiSelectRange);
    icons.DeselectOutsideClick(true);
    icons.AllowDrag(true);
    icons.RowHeight(kCellHeight);
    icons.ClearSelections(-1);
    // The icon list belongs to the application, so the count is taken from it and not assumed to
    // be zero.
    icons.ListCount(IconList().Count());
    icons.ImageView(true);
    icons.ColWidth(kCellWidth);

    cwVListNew& selected = Add(kids, vlstSelectedIcons, "vlstSelectedIcons", kSelectedBox);
    selected.Widget().BackColor(-1);
    selected.MultiSelect(kMultiSelectRange);
    selected.DeselectOutsideClick(true);
    selected.RowHeight(kSelectedRowHeight);
    selected.ClearSelections(-1);
    selected.HeaderHeight(kSelectedHeaderHeight);
    selected.ListCount(SelectedIcons().Count());

    // The toolbar is a child of the selection list and lies in its header: its 28 units fit into
    // the 36 kept free above the first row.
    selected.Widgets().Add(tbarSelectedIcons, "tbarSelectedIcons", 0, 0, selected.Widget().Width(), kToolBarHeight);
    tbarSelectedIcons->AllowGripperDrawing = false;
    RemoveIconsItem = tbarSelectedIcons->AddItem("Minus", "Minus", "", 0, tip("RemoveIcons"));
    auto removeAll = tbarSelectedIcons->AddItem("RemoveAllIcons", "Deselect_All", "", 0, tip("RemoveAllIcons"));
    for (WidgetCore* w : {&tbarSelectedIcons->Widget(), &RemoveIconsItem->Widget(), &removeAll->Widget()}) {
        w->ToolTipDelay(kToolTipDelay);
        w->ToolTipDuration(kToolTipDuration);
    }

    lblStyles = New_w<cwLabel>("cwLabel");
    Add(kids, lblStyles, "lblStyles", kStylesLabel).Caption(text("Style"));
    lblStyles->Widget().BackColor(-1);
    Add(kids, DropStyles, "DropStyles", kStylesDrop).Widget().BorderColor(0);
    lblThemes = New_w<cwLabel>("cwLabel");
    Add(kids, lblThemes, "lblThemes", kThemesLabel).Caption(text("Theme"));
    lblThemes->Widget().BackColor(-1);
    Add(kids, DropThemes, "DropThemes", kThemesDrop);

    Add(kids, txtSearch, "txtSearch", kSearchBox).Widget().BackColor(-1);
    // The cue is put in as ordinary text, so code reading the box has to tell it from something
    // the user typed.
    txtSearch->Text(SearchCueText);

    auto imageButton = [&](const ImageButton& def) {
        auto b = New_w<cwButton>("cwButton");
        Add(kids, b, def.key, def.box);
        b->ImageKey(def.image);
        b->ImageSize(def.imageSize);
        b->ImageKeyRenderBehaviour(kImageCentred);
        b->Widget().ToolTip(tip(def.tipKey));
        b->Widget().ToolTipDelay(def.tipDelay);
        b->Widget().ToolTipDuration(def.tipDuration);
        b->Widget().Enabled(def.enabled);
        // Every image button is square: its width serves as its height.
        cwButton* raw = b.get();
        // The handler captures a bare pointer because the button owns the event: a shared pointer
        // stored there would let the button keep itself alive.
        panelConns_.emplace_back(b->OwnerDrawUpState.Connect(
            [raw](DrawingContext& cc, double x, double y, double dx, double, bool& cancel) {
                ButtonDrawUpState(*raw, cc, x, y, dx, dx, cancel);
            }));
        return b;
    };
    auto option = [&](const char* key, const Box& box, const std::string& caption) {
        auto o = New_w<cwButton>("cwButton");
        Add(kids, o, key, box);
        o->ButtonStyle(kOptionButton);
        o->Caption(caption);
        return o;
    };
    btnSearch = imageButton(kSearchButton);
    // The box is tidied (its cue back, the theme reloaded) only once the focus goes on past the button:
    // the button searches what the box holds, an emptied box too.
    btnSearch->Widget().CausesValidation(false);
    optSearchAll = option("optSearchAll", kOptAll, text("All"));
    optSearchAll->Value(1);
    optSearchStyle = option("optSearchStyle", kOptStyle, text("Style"));
    optSearchThemes = option("optSearchThemes", kOptThemes, text("Theme"));
    btnSelectAll = imageButton(kSelectAllButton);
    btnRename = imageButton(kRenameButton);
    btnDeleteIcons = imageButton(kDeleteButton);
    btnImport = imageButton(kImportButton);
    btnImportIconsDB = imageButton(kImportIconsDBButton);
    // Outside the development environment this button is not made and its pointer stays null,
    // hence the test before its Click is connected below.
    if (IsInIDE()) {
        btnExportToIconsDB = New_w<cwButton>("cwButton");
        Add(kids, btnExportToIconsDB, "btnExportToIconsDB", kExportToIconsDB).Caption("Copy to NewIcons.DB");
    }
    panelConns_.emplace_back(btnSearch->Click.Connect([this] { btnSearch_Click(); }));
    panelConns_.emplace_back(btnSelectAll->Click.Connect([this] { btnSelectAll_Click(); }));
    panelConns_.emplace_back(btnRename->Click.Connect([this] { btnRename_Click(); }));
    panelConns_.emplace_back(btnDeleteIcons->Click.Connect([this] { btnDeleteIcons_Click(); }));
    panelConns_.emplace_back(btnImport->Click.Connect([this] { btnImport_Click(); }));
    panelConns_.emplace_back(btnImportIconsDB->Click.Connect([this] { btnImportIconsDB_Click(); }));
    if (btnExportToIconsDB)
        panelConns_.emplace_back(btnExportToIconsDB->Click.Connect([this] { btnExportToIconsDB_Click(); }));
}

// Does nothing until the main window and its view exist. At zoom 1.5 the tab bar starts at 72 and
// is 48 high, so it ends at 120, and the main panel starts at 48 + 72 - 1 = 119, overlapping it by
// one.
void cvIconSelectView::LayoutPanels() {
    auto& fMain = app_.fMain;
    if (!fMain || !fMain->View) return;
    auto view = fMain->View->View(ViewName());
    const double z = UserZoom();
    view->Panels("pnlTabBar")->Y(kTitleBarHeight * z);
    view->Panels("pnlTabBar")->dy(kTabBarHeight * z);
    view->Panels("pnlMain")->Y(kTabBarHeight * z + kTitleBarHeight * z - 1);
    view->Panels("pnlStatusBar")->dy(-kStatusBarHeight * z);
}

// Reads the inner size of the main panel, so it has to run after LayoutPanels and after any change
// of zoom. In a panel 700 units high both lists are 640 high and, starting at 50, end at 690, ten
// above the lower edge.
void cvIconSelectView::PlaceLists() {
    auto& fMain = app_.fMain;
    if (!fMain || !fMain->View) return;
    const WidgetCore& main = fMain->View->View(ViewName())->Panels("pnlMain")->Widget();
    const double W = std::nearbyint(main.InnerWidth()), H = std::nearbyint(main.InnerHeight());
    const double h = H - kListsBottomGap;
    vlstSelectedIcons->Widget().Move(W - kSelectedFromRight, kListsTop, kSelectedWidth, h);
    vlstIcons->Widget().Move(kGridLeft, kListsTop, W - kGridRightGap, h);
}

// The size passed in is not used, as the lists are placed by what the panels themselves report.
// The view on show may be a different one, so each panel is looked up before it is refreshed.
void cvIconSelectView::HandleResize(double, double) {
    LayoutPanels();
    PlaceLists();
    auto& fMain = app_.fMain;
    if (!fMain || !fMain->View) return;
    if (auto view = fMain->View->CurrentView())
        for (const char* panel : {"pnlMain", "pnlTabBar"})
            if (view->HasPanel(panel)) view->Panels(panel)->Refresh();
}

// Requires the main window and its view to exist. The order matters: the view is shown, then
// brought to the user's zoom, and only then are the lists placed, because PlaceLists measures the
// panel as it stands at that moment.
void cvIconSelectView::SwitchToView() {
    app_.ExportViewActive = false;
    LayoutPanels();
    FormView& formView = *app_.fMain->View;
    formView.ShowView(ViewName(), "", -1);
    // A view shown for the first time is laid out at zoom 1: the lists are placed in the panel as the
    // user's zoom sizes it, as every resize places them.
    auto view = formView.View(ViewName());
    const double z = UserZoom();
    if (view->Zoom() != z) view->Resize(0, 0, formView.Form()->InnerWidth(), formView.Form()->InnerHeight(), z);
    PlaceLists();
    UpdateStatusbar();
    vlstIcons->Widget().SetFocus();
}

// ---------------------------------------------------------------- styles and themes

void cvIconSelectView::Init_DropStyles(int32_t ID) {
    StyleItems->RemoveAll();
    if (!app_.rsStylesThemes) modDB::SelectStylesAndThemes();
    cRecordset& rs = *app_.rsStylesThemes;
    if (rs.RecordCount() == 0) return;
    int32_t lastStyle = 0;
    int row = 0;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        const int32_t styleID = rs.Value("Styles_ID").ToInt();
        const std::string name = rs.Value("Styles_Name").ToString();
        // The records pair styles with themes, so a style comes back once for each of its themes.
        // Comparing with the previous style is enough only while the records of one style stand
        // together: 3, 3, 3, 7, 7 gives the rows 3 and 7, and an ID of 7 then chooses row 1. An ID
        // that is not found leaves row 0 chosen.
        if (styleID == lastStyle || name == "Design Elements") continue;
        StyleItems->Add(Variant(std::to_string(styleID)), name);
        lastStyle = styleID;
        if (styleID == ID) row = StyleItems->Count() - 1;
    }
    DropStyles->SetDataSource(Variant(StyleItems), "ID", "Name");
    // A freshly bound list has no chosen row: this raises its Click.
    if (StyleItems->Count() > 0) DropStyles->ListIndex(row);
}

// Moves the cursor of the same record set that Init_DropStyles walks through; that loop has ended
// before it raises the Click that leads here. The last used theme may belong to another style, in
// which case the first theme of this style is chosen.
void cvIconSelectView::Init_DropThemes(int32_t StyleID, int32_t ThemeID) {
    ThemeItems->RemoveAll();
    if (!app_.rsStylesThemes) modDB::SelectStylesAndThemes();
    cRecordset& rs = *app_.rsStylesThemes;
    if (rs.RecordCount() == 0) return;
    int row = 0;
    const std::string criterion = "Styles_ID=" + std::to_string(StyleID);
    for (bool found = rs.FindFirst(criterion); found; found = rs.FindNext(criterion)) {
        const int32_t themeID = rs.Value("Themes_ID").ToInt();
        ThemeItems->Add(Variant(std::to_string(themeID)), rs.Value("Themes_Name").ToString());
        if (themeID == ThemeID) row = ThemeItems->Count() - 1;
    }
    DropThemes->SetDataSource(Variant(ThemeItems), "ID", "Name");
    if (ThemeItems->Count() > 0) DropThemes->ListIndex(row);
}

std::optional<int32_t> cvIconSelectView::ChosenStyleID() const { return ChosenID(*DropStyles, *StyleItems); }
std::optional<int32_t> cvIconSelectView::ChosenThemeID() const { return ChosenID(*DropThemes, *ThemeItems); }

void cvIconSelectView::DropStyles_Click() { Trap("cvIconSelectView:DropStyles_Click", [&] { ChooseStyle(); }); }

// The choice is stored after the lists are filled: a file kept as found refuses the storing, not the
// showing of what it holds.
void cvIconSelectView::ChooseStyle() {
    const std::optional<int32_t> styleID = ChosenStyleID();
    if (!styleID) return;
    cConfig& config = Config(app_);
    // Set before the themes are filled, because choosing a theme row runs LoadTheme within that
    // call, and LoadTheme saves the settings itself.
    config.LastStyleID(*styleID);
    Init_DropThemes(*styleID, config.LastThemeID());
    // Still needed when the style has no themes: no theme row is chosen then, so LoadTheme is not
    // reached from here and would not save the style.
    config.Save();
}

void cvIconSelectView::DropThemes_Click() { Trap("cvIconSelectView:DropThemes_Click", [&] { LoadTheme(); }); }

// Without a chosen style and theme (their lists are empty) the grid shows no icons, and no choice is stored.
void cvIconSelectView::LoadTheme() {
    cConfig& config = Config(app_);
    const std::optional<int32_t> styleID = ChosenStyleID(), themeID = ChosenThemeID();
    if (themeID) config.LastThemeID(*themeID);
    ClearIconSelection();
    // A failed load leaves by exception after LoadIconList has corrected the row count, so the
    // choice of a first row and the saving below are skipped.
    if (styleID && themeID) LoadIconList(*styleID, *themeID, {});
    else ClearIconList();
    vlstIcons->ListCount(IconList().Count());
    // Going through -1 makes the step to row 0 a change of index, whatever row the list stood on
    // before.
    vlstIcons->ListIndex(-1);
    vlstIcons->ListIndex(0);
    vlstIcons->Widget().SetFocus();
    UpdateStatusbar();
    config.Save();
}

// ---------------------------------------------------------------- the grid

void cvIconSelectView::vlstIcons_Click() {
    Trap("cvIconSelectView:vlstIcons_Click", [&] {
        // Index -1 means the click met no cell and left the list without a current row; only that
        // case asks for a repaint here. The buttons follow on mouse up.
        if (vlstIcons->ListIndex() == -1) vlstIcons->Widget().Refresh();
    });
}

void cvIconSelectView::vlstIcons_MouseUpClick() { Trap("cvIconSelectView:vlstIcons_MouseUpClick", [&] { UpdateIconButtons(); }); }

// Any number of images can be deleted but only one renamed: with three selected the delete button
// is enabled and the rename button is not. The buttons are null until the main panel has been
// built.
void cvIconSelectView::UpdateIconButtons() {
    const size_t selected = vlstIcons->GetSelections().size();
    if (btnDeleteIcons) btnDeleteIcons->Widget().Enabled(selected > 0), btnDeleteIcons->Widget().Refresh();
    if (btnRename) btnRename->Widget().Enabled(selected == 1), btnRename->Widget().Refresh();
    vlstIcons->Widget().Refresh();
}

void cvIconSelectView::vlstIcons_SelectedAll() {
    if (!btnDeleteIcons) return;
    // The event concerns all rows alike, so row 0 answers for the whole list.
    btnDeleteIcons->Widget().Enabled(vlstIcons->Selected(0));
    btnDeleteIcons->Widget().Refresh();
}

void cvIconSelectView::vlstIcons_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double) {
    // The grid's row count is set separately from the list and can briefly exceed it, for example
    // between clearing the list and setting the new count.
    if (Index >= IconList().Count()) return;
    const double x0 = (dx - kThumb) / 2;
    // Thumbnails are rendered as wide as the cell, not as wide as they are shown: in a cell of 120
    // a 120-pixel surface is drawn into 64 units, which leaves detail for larger zooms.
    const int32_t size = int32_t(std::nearbyint(dx));
    // The first cell of the page prepares the thumbnails for all of it. If that cell is not part
    // of a repaint, each cell still finds or renders its own below.
    if (Index == vlstIcons->ScrollIndex() * vlstIcons->ColsPerRow())
        cellReports_.Guard([&] { PreparePage(CC, dx, size); });
    const auto image = RowAt(Index);
    // A row whose stored values cannot be read stays blank; one that cannot be drawn too.
    std::shared_ptr<DrawingSurface> thumb;
    // The cache is asked first with the kept layer, so a copy is made only when the thumbnail
    // really has to be rendered. If that fails, thumb stays empty and the cell still gets its
    // background and name.
    if (!image->Fault) cellReports_.Guard([&] {
        const auto icon = CellIcon(Index);
        thumb = modPixelOps::CachedSurface(*icon, app_.SurfaceCache(), size, true);
        // The grey rendering recolours the icon it is given: the list's own item stays as it is.
        if (!thumb)
            thumb = modPixelOps::GetCachedSurface(*icon->Clone(), app_.SurfaceCache(), size, ThumbnailLimit(), "", 0, true);
    });
    // The matrix rounded to whole pixels applies to the thumbnail alone; restoring brings back the
    // cell's own matrix before the name is drawn.
    CC.Save();
    CC.SetMatrix(ThumbnailMatrix(CC.Matrix(), x0, kThumbTop));
    if (Config(app_).ShowIconBG()) CC.DrawSurface("BasePat64", 0, 0, kThumb, kThumb);
    if (thumb) CC.DrawSurface(*thumb, 0, 0, kThumb, kThumb);
    CC.Restore();
    const WidgetCore& list = vlstIcons->Widget();
    CC.SetFont(list.FontName(), kNameFontSize, list.ForeColor());
    // The text is fitted to the width that remains inside the margins, 120 - 2 x 5 = 110, the same
    // margin that is passed on for drawing.
    CC.DrawTextInBox(0, kNameTop, dx, kNameHeight,
                     TextForBox(image->Name, dx - 2 * kNameMargin, kNameHeight, kNameFontSize, false), false, 2,
                     kNameMargin, true);
    if (image->Fault)
        cellReports_.Guard([&] {
            libraryvalues::ReportOnce(image->ID, image->Fault, [](const char* key) { return LanguageText(key).Text; });
        });
}

// Renders the thumbnails of the whole page in one call. It has to be called while the first cell
// is being painted, because the matrix of the context then holds the origin from which the other
// cells are worked out.
void cvIconSelectView::PreparePage(DrawingContext& CC, double dx, int32_t size) {
    const int cols = std::max(1, vlstIcons->ColsPerRow());
    const std::vector<int> rows = PageRows();
    const auto icons = IconsAtRows(rows, true);
    // The list paints cell after cell, a grid row lower after each row of cells: where each thumbnail
    // lands on the window follows from the first cell's origin.
    const TransformMatrix origin = CC.Matrix();
    const double rowHeight = vlstIcons->RowHeight();
    // The two vectors run in parallel, so a faulty row is left out of both. The layers are bare
    // pointers, kept alive by the icons vector until the call at the end returns.
    std::vector<const cSVGItem*> layers;
    std::vector<TransformMatrix> placements;
    for (size_t k = 0; k < icons.size(); ++k) {
        if (RowAt(rows[k])->Fault) continue; // blank
        layers.push_back(icons[k].get());
        TransformMatrix cell = origin;
        // Item k lies in column k % cols and row k / cols: with 7 columns, item 9 is in column 2
        // of the second row, moved by 2 x 120 = 240 across and 110 down.
        cell.Translate(double(k % size_t(cols)) * dx, double(k / size_t(cols)) * rowHeight);
        TransformMatrix m = ThumbnailMatrix(cell, (dx - kThumb) / 2, kThumbTop);
        // Maps the pixels of the surface to the shown size, 64 / 120 for a cell of 120, so that
        // the placement agrees with the one used when the cell is painted.
        m.Scale(kThumb / size, kThumb / size);
        placements.push_back(m);
    }
    modPixelOps::GetCachedSurfaces(layers, app_.SurfaceCache(), size, ThumbnailLimit(), true, placements);
}

void cvIconSelectView::vlstIcons_DblClick() { Trap("cvIconSelectView:vlstIcons_DblClick", [&] { AddCurrentIcon(); }); }

// The tests depend on their order: index -1 must not reach RowAt, and a faulty row must not reach
// IconAtRow. The design is notified only when AddToSelection returns true, while the status bar is
// refreshed in either case.
void cvIconSelectView::AddCurrentIcon() {
    const int row = vlstIcons->ListIndex();
    // A blank row (its stored values cannot be read) has no icon to hand over.
    if (row >= 0 && !RowAt(row)->Fault && AddToSelection(*IconAtRow(row))) design_.NotifySelectedIconsChanged();
    UpdateStatusbar();
}

void cvIconSelectView::btnSelectAll_Click() { Trap("cvIconSelectView:btnSelectAll_Click", [&] { AddAllIcons(); }); }

// Goes by way of the grid's selection: every row is marked, Update_SelectedIcons runs while the
// marks stand, and then they are cleared, which also disables the delete and rename buttons.
void cvIconSelectView::AddAllIcons() {
    if (IconList().Count() == 0) return;
    for (int row = 0; row < vlstIcons->ListCount(); ++row) vlstIcons->Selected(row, true);
    Update_SelectedIcons();
    ClearIconSelection();
}

void cvIconSelectView::vlstIconsW_DragStartSrc(DragData& Data, int& AllowedEffects) {
    Trap("cvIconSelectView:vlstIconsW_DragStartSrc", [&] {
        // The drag carries a fixed marker text and not the images themselves, and it offers
        // copying as its only effect.
        Data.SetData(Variant(std::string(SelectionDragText)), UnicodeTextFormat);
        AllowedEffects = CopyEffect;
    });
}

void cvIconSelectView::vlstIconsW_DragGiveFeedbackSrc(int Effect, bool& DefaultCursors) {
    // Turned off so that the image set below is the one shown at the pointer. The root is null
    // while the grid is not part of a window.
    DefaultCursors = false;
    if (auto root = vlstIcons->Widget().Root()) root->MouseIconImageKey(Effect == CopyEffect ? "Picture" : "Forbidden");
}

void cvIconSelectView::vlstIconsW_DragCompleteSrc(int) {
    // The drag's pointer image goes with the drag.
    if (auto root = vlstIcons->Widget().Root()) root->MouseIconImageKey("");
}

// The buttons are disabled here directly, because a selection cleared by code brings no mouse
// click that would update them. The loop runs over pointers to the members, so no button is copied
// and one not yet made is skipped.
void cvIconSelectView::ClearIconSelection() {
    vlstIcons->ClearSelections(-1);
    vlstIcons->ListIndex(-1);
    for (auto* b : {&btnDeleteIcons, &btnRename}) {
        if (!*b) continue;
        (*b)->Widget().Enabled(false);
        (*b)->Widget().Refresh();
    }
}

// ---------------------------------------------------------------- status bar and activation

std::string cvIconSelectView::StatusText() const {
    // With 120 images loaded and 3 selected, and a language text of "Selection", this gives "120
    // Icons  Selection: 3 Icons".
    return std::to_string(IconList().Count()) + " Icons  " + LanguageText("Selection").Text + ": " +
           std::to_string(SelectedIcons().Count()) + " Icons";
}

void cvIconSelectView::UpdateStatusbar() {
    if (Statusbar) Statusbar->Caption(StatusText());
}

// Draws nothing itself; it only puts the status bar's font on the context.
void cvIconSelectView::Statusbar_OwnerDrawOnTop(DrawingContext& CC, double, double) {
    Statusbar->Widget().ApplyFontTo(CC, -1);
}

void cvIconSelectView::tmrActivate_Timer() {
    // Fires once: the timer goes first.
    timerConn_ = {};
    tmrActivate.reset();
    if (auto root = vlstIcons->Widget().Root())
        if (auto form = root->Form()) {
            // Where the form is hosted by another, the host is activated in its place, and only if
            // it is visible. The grid takes the focus afterwards in any case.
            if (auto host = form->Host()) form = host;
            if (form->Visible()) form->Activate();
        }
    vlstIcons->Widget().SetFocus();
}

} // namespace pv
