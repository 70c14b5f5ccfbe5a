// The selection list of the selection view: icons come in by double click, drag and add-all, and go
// out by double click, the Delete key and the list's toolbar.
#include "select/cvIconSelectViewSelection.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/modFunctions.h"
#include "data/cConfig.h"
#include "data/cIconRow.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "select/cvIconSelectView.h"
#include "widgets/BoxText.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

// A row: the thumbnail at 4, 6 in 48 x 48, three lines of text from 64 on, 15 units apart.
constexpr double kThumbLeft = 4, kThumbTop = 6, kThumb = 48, kTextLeft = 64, kLineStep = 15, kTextMargin = 5;
constexpr int32_t kCacheSize = 64, kCacheLimit = 64;
constexpr double kToolBarHeight = 28;


} // namespace

// A failed cast and an entry without an object both end in the same TypeMismatch, so callers may
// use the result without a null check.
std::shared_ptr<cSVGItem> IconOf(const Variant& entry) {
    auto icon = std::dynamic_pointer_cast<cSVGItem>(entry.ToObject());
    if (!icon) Raise(vberr::TypeMismatch, "The list holds no icon");
    return icon;
}

std::string IconKey(const cSVGItem& icon) { return icon.FriendlyName() + icon.ID().ToString(); }

// The clone is made first and the key comes from the clone, so the stored entry and its key agree.
// When the key exists the clone is dropped and the collection stays as it was.
bool AddIconTo(KeyedCollection& selection, const cSVGItem& icon) {
    auto entry = icon.Clone(false);
    const std::string key = IconKey(*entry);
    if (selection.Exists(key)) return false;
    selection.Add(Variant(entry), key);
    return true;
}

void RemoveSortedRows(KeyedCollection& selection, std::vector<int32_t> rows) {
    // From the last row to the first, so that the rows still to go keep their places.
    std::sort(rows.begin(), rows.end());
    // A repeated row would otherwise remove a second entry: the one that moved up into the place
    // just freed. Rows {4, 1, 4} become {1, 4}, and row 4 goes before row 1.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Rows count in key order while RemoveAt takes the collection's own index, so each row is
    // translated just before its removal, when the earlier removals have already taken effect.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) selection.RemoveAt(selection.IndexOfSortedIndex(*it));
}

// ---------------------------------------------------------------- the view's side

bool cvIconSelectView::AddToSelection(const cSVGItem& icon) {
    // An icon that is already listed leaves ReplaceTemplateIcons as it is; the flag goes up only
    // when the selection really grew.
    if (!AddIconTo(SelectedIcons(), icon)) return false;
    app_.ReplaceTemplateIcons = true;
    return true;
}

void cvIconSelectView::SelectionCountChanged(int32_t count) {
    vlstSelectedIcons->ListCount(count);
    vlstSelectedIcons->Widget().Refresh();
    UpdateStatusbar();
}

void cvIconSelectView::Update_SelectedIcons() {
    // The drawings are read only for the icons that are not listed already.
    std::vector<int> rows;
    // Two passes: the first collects the selected grid rows whose key is new, the second reads
    // those icons in one call and adds them. The key is put together here from the row's name and
    // ID and has to match what IconKey makes of the icon, or listed icons would be read again.
    for (int row = 0; row < vlstIcons->ListCount(); ++row) {
        if (!vlstIcons->Selected(row)) continue;
        const auto image = RowAt(row);
        // A blank row (its stored values cannot be read) has no icon to hand over.
        if (!image->Fault && !SelectedIcons().Exists(image->Name + image->ID.ToString())) rows.push_back(row);
    }
    for (const auto& icon : IconsAtRows(rows, false)) AddToSelection(*icon);
    // One notification covers the whole batch, and it is sent even when no row was added.
    design_.NotifySelectedIconsChanged();
}

// The copy effect is offered for whatever is dragged over the list; the drop handler decides by
// the text whether the data is the grid's.
void cvIconSelectView::vlstSelectedIconsW_DragOverDst(DragData&, int, int& Effect) { Effect = CopyEffect; }

void cvIconSelectView::vlstSelectedIconsW_DragDropDst(DragData& Data, int, int&) {
    // The format is asked for before the data is fetched. Text dragged from elsewhere differs from
    // SelectionDragText and is ignored.
    if (!Data.GetFormat(UnicodeTextFormat) || Data.GetData(UnicodeTextFormat).ToString() != SelectionDragText) return;
    Update_SelectedIcons();
    ClearIconSelection();
}

void cvIconSelectView::vlstSelectedIcons_DblClick() {
    Trap("cvIconSelectView:vlstSelectedIcons_DblClick", [&] { RemoveCurrentSelectedIcon(); });
}

void cvIconSelectView::RemoveCurrentSelectedIcon() {
    const int row = vlstSelectedIcons->ListIndex();
    // A negative index means that no row is current, for example after a double click on an empty
    // list.
    if (row < 0) return;
    RemoveSortedRows(SelectedIcons(), {row});
    design_.NotifySelectedIconsChanged();
    vlstSelectedIcons->ClearSelections(-1);
    vlstSelectedIcons->Widget().Refresh();
}

void cvIconSelectView::vlstSelectedIcons_DeleteKeyPressed() {
    // The key takes the same path as the toolbar, including the update of ReplaceTemplateIcons.
    Trap("cvIconSelectView:vlstSelectedIcons_DeleteKeyPressed", [&] { tbarSelectedIcons_Click(RemoveIconsItem); });
}

void cvIconSelectView::tbarSelectedIcons_Click(const std::shared_ptr<cwToolBarItem>& Item) {
    if (!Item) return;
    const std::string& key = Item->Widget().Key();
    if (key == "Minus") {
        // The list shows the entries in key order, so its selected row numbers can be passed on as
        // sorted rows.
        RemoveSortedRows(SelectedIcons(), vlstSelectedIcons->GetSelections());
        design_.NotifySelectedIconsChanged();
        vlstSelectedIcons->ClearSelections(-1);
    } else if (key == "RemoveAllIcons") {
        SelectedIcons().RemoveAll();
        design_.NotifySelectedIconsChanged();
    } else {
        return;
    }
    // Reached only after one of the two removals, since other keys return above. Removing 2 of 5
    // icons keeps the flag set, removing the last one clears it.
    app_.ReplaceTemplateIcons = SelectedIcons().Count() > 0;
    vlstSelectedIcons->Widget().Refresh();
}

void cvIconSelectView::vlstSelectedIcons_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double) {
    KeyedCollection& selection = SelectedIcons();
    // The list's row count is set separately from the collection, so a row may be painted that no
    // longer has an entry.
    if (Index >= selection.Count()) return;
    auto entry = IconOf(selection.ItemAtSortedIndex(Index));
    if (app_.GConfig && app_.GConfig->ShowIconBG()) CC.DrawSurface("BasePat48", kThumbLeft, kThumbTop, kThumb, kThumb);
    // Without a thumbnail the row still gets its background and its text.
    if (auto thumb = modPixelOps::GetCachedSurface(*entry, SelectedIconsCache, kCacheSize, kCacheLimit, "", 0, false))
        CC.DrawSurface(*thumb, kThumbLeft, kThumbTop, kThumb, kThumb);
    const std::string lines[] = {LanguageText("Style").Text + ": " + entry->Style(),
                                 LanguageText("Theme").Text + ": " + entry->Theme(),
                                 LanguageText("Name").Text + ": " + entry->FriendlyName()};
    const double fontSize = vlstSelectedIcons->Widget().FontSize();
    // The three lines are offset by -15, 0 and 15, which puts the theme on the middle line with
    // the style above and the name below it.
    for (int i = 0; i < 3; ++i)
        CC.DrawTextInBox(kTextLeft, (i - 1) * kLineStep, dx, dy,
                         TextForBox(lines[i], dx, dy, fontSize, true), true, 0,
                         kTextMargin, true);
    // The toolbar spans the header above the rows.
    tbarSelectedIcons->Widget().Move(0, 0, vlstSelectedIcons->DrawWidth(), kToolBarHeight);
}

} // namespace pv
