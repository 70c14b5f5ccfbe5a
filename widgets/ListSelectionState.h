#pragma once
// The selection rules of a virtual list, without a window: the item count, the current item
// (ListIndex), the item under the pointer, the selection (MultiSelect 0: the current item only;
// 1: a press toggles an item; 2: a press selects one item, Ctrl adds a range, Shift a range from the
// current item), the range a held button sweeps, the targets of the navigation keys, and the
// arithmetic of visible rows and scroll positions. In image view the items fill a grid row by row.
#include <cstdint>
#include <optional>
#include <vector>

namespace pv {

class ListSelectionState {
public:
    // How the items are laid out: rows of RowHeight units; in image view CellsPerRow cells of
    // ColWidth units in each row.
    struct Grid {
        int RowHeight = 17;
        int ColWidth = 150;
        int CellsPerRow = 1;
        bool ImageView = false;
    };

    // --- items and the current item
    int ListCount() const { return count_; }
    // A negative count is refused (false). A smaller count forgets the hover item and pulls the
    // current item back to the last one.
    bool ListCount(int count);
    int ListIndex() const { return index_; }
    // As the property sets it: -1 (none) to ListCount - 1, below -1 ignored. True when it changed.
    bool ListIndex(int index);
    // As keys and the mouse move it: never to none while there are items. True when it changed.
    bool MoveTo(int index);
    int HoverIndex() const { return hover_; }
    void HoverIndex(int index) { hover_ = index; }
    // Hover and current item together (scrolling while a button is held).
    void Track(int index) {
        hover_ = index;
        index_ = index;
    }

    // --- selection
    int MultiSelect() const { return multiSelect_; }
    // A multiple mode starts with no item marked.
    void MultiSelect(int mode);
    // Mode 0: the current item. Modes 1 and 2: the marked items, and while a button sweeps a range
    // the range shown as the release will leave it.
    bool Selected(int index) const;
    bool Marked(int index) const;
    void Mark(int index, bool on);
    void ClearMarks();
    // Every item marked and the first one current (Ctrl+A).
    void MarkAll();
    std::vector<int32_t> Selections() const;

    // --- keys
    // The current item that a navigation key leads to (Page Up and Page Down by pageRows rows; in
    // image view Up and Down by a grid row); nothing for other keys.
    std::optional<int> KeyTarget(int keyCode, int pageRows, const Grid& grid) const;

    // --- press, sweep with the button held, release
    // A press over `index` with the shift mask (1 Shift, 2 Ctrl). Nothing when the press misses the
    // items; else whether a drag may start from it (only on an item that stays selected).
    std::optional<bool> Press(int index, int shift, bool allowDrag);
    bool Pressing() const { return pressing_; }
    // The press hit the same item as the one before it (a double click counts only then).
    bool SamePressRow() const { return samePressRow_; }
    // A double click leaves the pressed item's selection as it is at the release.
    void KeepPressedSelection() { pressedWasSelected_ = true; }
    void EndPress() { pressing_ = false; }
    // The held button moved over `index`: it becomes hover and current item. True when that changed.
    bool SweepTo(int index);
    // A drag starts: the pressed item is current, none hovered.
    void BeginDrag();
    // The release: over `index` of the rows (onRows false: above them, on the header), with a drag
    // still possible (dragArmed) and inside the visible rows or below them. Applies the sweep and the
    // toggle; returns the item to make current, if any.
    std::optional<int> Release(int index, bool onRows, bool dragArmed, bool insideVisibleRows);

    // --- visible rows and scrolling (grid rows in image view)
    // The item at a point of the rows area (x, y in units from its top-left) when scrolled by `scroll`
    // rows; -1 outside the items, except below them while a button is held.
    int ItemAt(double x, double y, int scroll, const Grid& grid) const;
    // The list row at y (list mode), with the same rule below the items.
    int RowAt(double y, int scroll, int rowHeight) const;
    // Cells of colWidth (and a gap of 2) in a row of `width`; at least one.
    static int FittingCells(int width, int colWidth);
    // Whole rows of rowHeight in `height`; at least one while there are items.
    static int FittingRows(int height, int rowHeight, int count);
    // The largest scroll position; -1 when all items fit.
    static int ScrollMax(int count, int visibleRows, const Grid& grid);
    // The scroll position that shows grid row `row` (from `scroll`, within 0 .. maxScroll).
    static int ScrollToShow(int row, int scroll, int visibleRows, int maxScroll);

private:
    void SetBit(int index, bool on);

    int count_ = 0, index_ = -1, hover_ = -1, multiSelect_ = 0;
    std::vector<uint8_t> bits_;
    bool pressing_ = false, pressedWasSelected_ = false, rangeSelecting_ = false, samePressRow_ = false;
    int anchor_ = 0, lastPress_ = 0;
};

} // namespace pv
