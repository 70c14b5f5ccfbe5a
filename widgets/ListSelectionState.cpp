/*
 * Keeps the selection of a list as a current item, a hover item and one mark bit per item, and
 * works out rows and scroll positions. A press records the anchor and whether a range is being
 * swept, moves while pressed shift the hover item, and Selected previews the range between the
 * two. Only Release writes that range into the marks. KeyTarget returns unchecked targets that may
 * lie outside the list; MoveTo limits them. Press has to come before SweepTo and Release, which
 * build on the state it leaves.
 */
#include "widgets/ListSelectionState.h"

#include <algorithm>
#include <climits>

#include "platform/ui/VirtualKeys.h"

namespace pv {

// ---- items and the current item

bool ListSelectionState::ListCount(int count) {
    if (count < 0) return false;
    if (count < count_) hover_ = -1;
    count_ = count;
    // With a count of 0 this gives -1, so an empty list has no current item.
    if (index_ > count - 1) index_ = count - 1;
    return true;
}

bool ListSelectionState::ListIndex(int index) {
    if (index < -1) return false;
    if (index > count_ - 1) index = count_ - 1;
    if (index == index_) return false;
    index_ = index;
    return true;
}

bool ListSelectionState::MoveTo(int index) {
    // Must come before the upper limit: with items, -70 becomes 0, while in an empty list any
    // target ends at -1.
    if (count_ > 0 && index < 0) index = 0;
    if (index < -1) index = -1;
    if (index > count_ - 1) index = count_ - 1;
    if (index == index_) return false;
    index_ = index;
    return true;
}

// ---- selection

void ListSelectionState::MultiSelect(int mode) {
    multiSelect_ = mode;
    if (mode > 0) ClearMarks();
}

// Item 10 is bit 2 of byte 1. The bit array grows only when needed, so an item beyond its end
// simply counts as unmarked.
bool ListSelectionState::Marked(int i) const {
    if (i < 0) return false;
    const size_t b = size_t(i) >> 3;
    return b < bits_.size() && (bits_[b] >> (i & 7)) & 1;
}

// The index must not be negative, since it turns into a huge unsigned position and the resize
// would follow it. Callers check or clamp it first.
void ListSelectionState::SetBit(int i, bool on) {
    const size_t b = size_t(i) >> 3;
    if (b >= bits_.size()) bits_.resize(b + 1, 0);
    if (on) bits_[b] = uint8_t(bits_[b] | (1u << (i & 7)));
    else bits_[b] = uint8_t(bits_[b] & ~(1u << (i & 7)));
}

void ListSelectionState::Mark(int i, bool on) {
    if (i < 0 || i >= count_) return;
    SetBit(i, on);
}

void ListSelectionState::ClearMarks() { bits_.assign(size_t(count_ / 8 + 1), 0); }

void ListSelectionState::MarkAll() {
    if (count_ > 0) index_ = 0;
    bits_.assign(size_t(count_ / 8 + 1), 0);
    // Whole bytes are filled at once and the rest bit by bit: 20 items give two full bytes and
    // then bits 16 to 19. The spare bits stay clear, so items added later do not appear marked.
    std::fill(bits_.begin(), bits_.begin() + count_ / 8, uint8_t(0xFF));
    for (int i = count_ / 8 * 8; i < count_; ++i) SetBit(i, true);
}

bool ListSelectionState::Selected(int i) const {
    if (i < 0 || i >= count_) return false;
    // During a sweep the range overrides the marks. Starting on a marked item with Ctrl clears the
    // range, otherwise it is selected: anchor 3 and hover 6 show items 3 to 6 in one state, while
    // the others keep their marks.
    if (pressing_ && rangeSelecting_) {
        const int lo = std::min(anchor_, hover_), hi = std::max(anchor_, hover_);
        if (i >= lo && i <= hi) return !pressedWasSelected_;
    }
    if (multiSelect_ == 0) return i == index_;
    return Marked(i);
}

std::vector<int32_t> ListSelectionState::Selections() const {
    std::vector<int32_t> out;
    out.reserve(65);
    // Marks without a sweep in progress: whole empty bytes are skipped.
    const bool plain = multiSelect_ > 0 && !(pressing_ && rangeSelecting_);
    for (int i = 0; i < count_; ++i) {
        if (plain && (i & 7) == 0) {
            const size_t b = size_t(i) >> 3;
            if (b >= bits_.size()) break;
            if (bits_[b] == 0) {
                // Together with the loop's own increment this moves on 8 items, to the start of
                // the next byte. A sweep rules the shortcut out, because items may then show as
                // selected without a mark.
                i += 7;
                continue;
            }
        }
        if (Selected(i)) out.push_back(i);
    }
    return out;
}

// ---- keys

std::optional<int> ListSelectionState::KeyTarget(int keyCode, int pageRows, const Grid& grid) const {
    const int L = index_, cols = std::max(1, grid.CellsPerRow);
    switch (keyCode) {
    // With 100 items in 4 columns and pages of 5 rows, item 30 leads to 10. When a page covers the
    // list, the whole count is subtracted, which always goes below 0 and ends at the first item
    // after MoveTo.
    case vk::PageUp: return L - (pageRows < count_ / cols ? pageRows * cols : count_);
    case vk::PageDown: return L + (pageRows < count_ ? pageRows * cols : count_);
    case vk::End: return count_ - 1;
    case vk::Home: return 0;
    case vk::Left: return L - 1;
    case vk::Up: return grid.ImageView ? L - cols : L - 1;
    case vk::Right: return L + 1;
    case vk::Down: return grid.ImageView ? L + cols : L + 1;
    default: return std::nullopt;
    }
}

// ---- press, sweep, release

std::optional<bool> ListSelectionState::Press(int i, int shift, bool allowDrag) {
    // Cleared before anything else, because the calls to Selected below must see the stored marks
    // and not the range of an earlier sweep.
    rangeSelecting_ = false;
    if (i < 0 || i >= count_) return std::nullopt;
    pressing_ = true;
    anchor_ = i;
    samePressRow_ = i == lastPress_;
    lastPress_ = i;
    bool dragArmed = allowDrag;
    if (multiSelect_ > 0) {
        hover_ = i;
        // Remembered before the marks change: Release needs the old state to finish a toggle, and
        // a Ctrl sweep applies its opposite.
        pressedWasSelected_ = Selected(i);
    }
    const bool ctrl = (shift & vk::CtrlMask) != 0, shiftKey = (shift & vk::ShiftMask) != 0;
    if (multiSelect_ == 1) {
        // A draggable list keeps a selected item selected until the release shows it was no drag.
        if (!(Selected(i) && allowDrag)) SetBit(i, !Marked(i));
    } else if (multiSelect_ == 2) {
        if (ctrl) {
            rangeSelecting_ = true;
            dragArmed = false;
        } else if (shiftKey) {
            rangeSelecting_ = true;
            // The range starts at the previous current item, which is why index_ is not replaced
            // until the end of this method. It can be -1 when there was none; Release then starts
            // at item 0.
            anchor_ = index_;
            pressedWasSelected_ = false;
            dragArmed = false;
        } else if (!Selected(i) || !allowDrag) {
            dragArmed = false;
            ClearMarks();
            rangeSelecting_ = true;
            pressedWasSelected_ = false;
        }
    }
    hover_ = i;
    index_ = i;
    return dragArmed;
}

bool ListSelectionState::SweepTo(int i) {
    if (i < 0 || i >= count_ || i == hover_) return false;
    Track(i);
    return true;
}

void ListSelectionState::BeginDrag() {
    // A sweep may have moved the current item away from the pressed one; this brings it back.
    if (anchor_ >= 0 && anchor_ < count_) index_ = anchor_;
    hover_ = -1;
}

std::optional<int> ListSelectionState::Release(int index, bool onRows, bool dragArmed,
                                               bool insideVisibleRows) {
    int a = 0;
    if (onRows) {
        a = index;
        // A press on a selected item that did not become a drag acts now.
        if (dragArmed && a == anchor_ && pressedWasSelected_) {
            if (multiSelect_ == 1) {
                SetBit(a, false);
            } else if (multiSelect_ == 2 && !rangeSelecting_) {
                ClearMarks();
                SetBit(a, true);
            }
        }
        if (rangeSelecting_) {
            // A plain press on item 2 released over item 5 marks 2 to 5. The limits matter because
            // the pointer may be released below the last item and the anchor may be -1.
            const int lo = std::max(0, std::min(a, anchor_));
            const int hi = std::min(count_ - 1, std::max(a, anchor_));
            for (int k = lo; k <= hi; ++k) SetBit(k, !pressedWasSelected_);
        }
    }
    if (!pressing_) return std::nullopt;
    pressing_ = false;
    // A release above the first item leads to item 0. Positions past the last item are returned as
    // they are, for MoveTo to limit.
    if (a < 0 && count_ > 0) return 0;
    if (insideVisibleRows) return a;
    return std::nullopt;
}

// ---- visible rows and scrolling

int ListSelectionState::ItemAt(double X, double Y, int scroll, const Grid& grid) const {
    const int x = int(X), y = int(Y), cols = std::max(1, grid.CellsPerRow);
    if (x > cols * grid.ColWidth) return -1;
    // Computed in 64 bits, because a scroll position times the row height can exceed an int in a
    // long list. With rows of 17, scroll 10 and y 20 this is 188, which is row 11. At scroll 0 the
    // top two units give a negative value that the division still rounds to row 0.
    const long long y2 = (long long)y + (long long)scroll * grid.RowHeight - 2;
    if (y2 > (long long)count_ * grid.RowHeight - 2 && !pressing_) return -1;
    const long long r = y2 / grid.RowHeight;
    const long long i = grid.ImageView ? x / grid.ColWidth + r * cols : r;
    return int(std::clamp<long long>(i, INT32_MIN, INT32_MAX));
}

int ListSelectionState::RowAt(double Y, int scroll, int rowHeight) const {
    const int y2 = int(Y) + scroll * rowHeight - 2;
    if (y2 > count_ * rowHeight - 2 && !pressing_) return -1;
    return y2 / rowHeight;
}

// Each cell takes its width plus a gap of 2, so a width of 620 holds four cells of 150.
int ListSelectionState::FittingCells(int width, int colWidth) { return std::max(1, width / (colWidth + 2)); }

int ListSelectionState::FittingRows(int height, int rowHeight, int count) {
    int rows = height / rowHeight;
    if (rows < 0) rows = 0;
    if (rows == 0 && count > 0) rows = 1;
    return rows;
}

// In list mode 100 items with 20 visible rows give 80, an exact fit gives 0 and fewer items -1. In
// image view 50 items in 4 columns fill 13 rows, the last one partly, so 5 visible rows give 8.
int ListSelectionState::ScrollMax(int count, int visibleRows, const Grid& grid) {
    if (!grid.ImageView) return count >= visibleRows - 1 ? count - visibleRows : -1;
    const int cols = std::max(1, grid.CellsPerRow);
    const int partialRow = (count > cols && count % cols > 0) ? 1 : 0;
    return count >= visibleRows * cols - 1 ? count / cols + partialRow - visibleRows : -1;
}

int ListSelectionState::ScrollToShow(int row, int scroll, int visibleRows, int maxScroll) {
    // A maximum of -1 is raised to 0, since clamp needs its upper limit not below the lower one.
    const int hi = std::max(0, maxScroll);
    int v = scroll;
    if (row < v) v = std::clamp(row, 0, hi);
    // Scrolls just far enough to make the row the last visible one: row 30 with 10 visible rows
    // gives position 21. A row already in view leaves the position alone.
    if (row > v + visibleRows - 1) v = std::clamp(row + 1 - visibleRows, 0, hi);
    return v;
}

} // namespace pv
