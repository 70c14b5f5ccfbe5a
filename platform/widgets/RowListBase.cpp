/*
 * Scrolls, paints and steers a column of equally high rows whose number and content come from the
 * derived class. The first shown row is held in top_ and mirrored in the scroll bar: the bar's
 * events write top_, and SyncBar writes it back to the bar. Changes of row count, row height or
 * widget size go through RowsChanged, which brings top_ and selected_ back into range before
 * redrawing. Mouse and keyboard input is turned into a row index and passed to the hooks;
 * selected_ is not moved here, so the derived class has to do that in them.
 */
#include "platform/widgets/RowListBase.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetsInternal.h"
#include "platform/widgets/cwScrollBar.h"

namespace pv {

RowListBase::RowListBase() {
    bar_ = std::make_shared<cwVScrollBar>();
    W->Widgets().Add(bar_, "VScroll", 0, 0, 0, 0, false);
    // SyncBar sets syncing_ while it writes to the bar, so a Change raised by a half-finished
    // update is not copied back into top_.
    bar_->Change.Connect([this] {
        if (syncing_) return;
        top_ = bar_->Value();
        W->Refresh();
    });
    bar_->Scroll.Connect([this] {
        top_ = bar_->Value();
        W->Refresh();
    });
}

RowListBase::~RowListBase() = default;

// Counts whole rows only: a height of 100 with rows of 18 gives 5, though a cut sixth row is
// painted too. The result can be 0, which is why callers that page or scroll use at least 1.
int RowListBase::VisibleRows() const {
    if (rowHeight_ <= 0) return 0;
    return std::max(0, int(std::floor(W->Height() / rowHeight_)));
}

double RowListBase::RowsWidth() const {
    return bar_->Widget().Visible() ? std::max(0.0, W->Width() - bar_->Widget().Width()) : W->Width();
}

// The highest top row still leaves a full page: 20 rows with 5 visible stop at 15.
void RowListBase::TopIndex(int v) {
    int maxTop = std::max(0, RowCount() - std::max(1, VisibleRows()));
    v = std::clamp(v, 0, maxTop);
    if (v == top_) return;
    top_ = v;
    SyncBar();
    W->Refresh();
}

void RowListBase::Border(bool v) {
    border_ = v;
    W->Refresh();
}

// NaN would pass through std::clamp unchanged, so a value that is not finite becomes 18 first.
void RowListBase::RowHeight(double v) {
    rowHeight_ = std::isfinite(v) ? std::clamp(v, 4.0, 500.0) : 18;
    RowsChanged();
}

// Scrolls no further than needed. With top row 0 and 5 visible rows, index 7 makes row 3 the top
// one, so that 7 is the last whole row.
void RowListBase::EnsureVisible(int index) {
    if (index < 0 || index >= RowCount()) return;
    int vis = std::max(1, VisibleRows());
    if (index < top_)
        TopIndex(index);
    else if (index >= top_ + vis)
        TopIndex(index - vis + 1);
}

void RowListBase::SyncBar() {
    int count = RowCount(), vis = VisibleRows();
    bool need = count > vis && vis > 0;
    syncing_ = true;
    auto& b = bar_->Widget();
    if (need) {
        double bw = std::min(W->Width() / 2, double(widgets_detail::Theme().GetScrollerSize()));
        b.Move(W->Width() - bw, 0, bw, W->Height());
        // The bar's range ends at the same row as the limit in TopIndex, so both ways of scrolling
        // reach the same last page.
        bar_->Max(count - vis);
        bar_->LargeChange(std::max(1, vis));
        bar_->Value(top_);
    }
    syncing_ = false;
    if (b.Visible() != need) b.Visible(need);
}

void RowListBase::RowsChanged() {
    int maxTop = std::max(0, RowCount() - std::max(1, VisibleRows()));
    top_ = std::clamp(top_, 0, maxTop);
    // A current row past the new end is dropped, not moved to the last row, and KeyMove is not
    // called for it.
    if (selected_ >= RowCount()) selected_ = -1;
    SyncBar();
    W->Refresh();
}

void RowListBase::PaintSelection(DrawingContext& CC, double dx, double dy, double alpha) {
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(W->SelectionColor(), alpha * (W->HasFocus() ? 0.55 : 0.35));
    CC.Fill();
}

void RowListBase::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    if (dx <= 0 || dy <= 0) return;
    double a = W->PaintAlpha();
    if (W->BackColor() != -1) {
        CC.Rectangle(0, 0, dx, dy);
        CC.SetSourceColour(W->BackColor(), a);
        CC.Fill();
    }
    double w = RowsWidth();
    int count = RowCount();
    for (int i = top_; i < count; ++i) {
        double y = (i - top_) * rowHeight_;
        if (y >= dy) break;
        // Each row draws from its own origin and inside its own clip; the Restore below keeps
        // shift and clip from adding up. Cairo does not save the path with the state, hence the
        // separate ClearPath.
        CC.Save();
        CC.Translate(0, y);
        CC.ClipRectangle(0, 0, w, rowHeight_);
        bool sel = i == selected_;
        if (sel) PaintSelection(CC, w, rowHeight_, a);
        PaintRow(CC, i, w, rowHeight_, a, sel);
        CC.Restore();
        CC.ClearPath();
    }
    if (border_) widgets_detail::Theme().DrawTo(CC, *W, 8, 0, 0.5, 0.5, dx - 1, dy - 1);
}

void RowListBase::W_MouseDown(int Button, int, double X, double Y) {
    if (Button != 1) return;
    // With top row 3 and rows of 18, a press at Y 40 gives 3 + 2 = row 5. A press above the rows
    // or below the last one gives -1.
    int i = rowHeight_ > 0 && Y >= 0 ? top_ + int(std::floor(Y / rowHeight_)) : -1;
    if (i >= RowCount()) i = -1;
    lastPressed_ = i;
    RowPressed(i, X);
}

void RowListBase::W_DblClick() {
    // The double click carries no position, so the row of the last press is used, checked again
    // because the rows may have changed since.
    if (lastPressed_ >= 0 && lastPressed_ < RowCount()) RowDoubleClicked(lastPressed_);
}

void RowListBase::W_MouseWheel(int, int, int LineOffset, double, double) {
    TopIndex(top_ + LineOffset);
}

void RowListBase::W_KeyDown(int& KeyCode, int& Shift) {
    int count = RowCount();
    // With no rows the upper bound of the clamp below would be -1, under its lower bound of 0.
    if (count == 0) return;
    int vis = std::max(1, VisibleRows());
    int target = -2;
    switch (KeyCode) {
    case vk::Up:
        target = selected_ < 0 ? 0 : selected_ - 1;
        break;
    case vk::Down:
        target = selected_ < 0 ? 0 : selected_ + 1;
        break;
    case vk::PageUp:
        target = selected_ - vis;
        break;
    case vk::PageDown:
        target = selected_ < 0 ? vis - 1 : selected_ + vis;
        break;
    case vk::Home:
        target = 0;
        break;
    case vk::End:
        target = count - 1;
        break;
    default:
        RowKey(KeyCode, Shift);
        return;
    }
    // Targets may overshoot until here: Page Up without a current row gives a negative one and
    // ends at row 0, and Down on the last row comes back to it and does nothing.
    target = std::clamp(target, 0, count - 1);
    if (target != selected_) {
        EnsureVisible(target);
        KeyMove(target);
    }
}

} // namespace pv
