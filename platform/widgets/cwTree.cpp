/*
 * Shows the visible entries of a tree data source as rows and lets mouse and keys select, open and
 * close them. The source holds the expanded state and maps row numbers to entries, so the tree
 * asks it for a row whenever it paints or reacts. Content and state events from the source lead to
 * RowsChanged. The selection is only a row number and has to be recomputed when ToggleNode shifts
 * rows.
 */
#include "platform/widgets/cwTree.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetsInternal.h"

namespace pv {

cwTree::cwTree() = default;
cwTree::~cwTree() = default;

void cwTree::DataSource(std::shared_ptr<pv::DataSource> ds) {
    // The old source is disconnected before ds_ is replaced, so its events no longer reach this
    // tree. The selection is dropped without a Click.
    contentConn_ = ScopedConnection();
    stateConn_ = ScopedConnection();
    ds_ = std::move(ds);
    selected_ = -1;
    if (ds_) {
        contentConn_ = ds_->NewDataContentArrived.Connect([this] { SourceChanged(); });
        stateConn_ =
            ds_->TreeStateChanged.Connect([this](std::shared_ptr<KeyedCollection>, int) { SourceChanged(); });
    }
    TopIndex(0);
    RowsChanged();
}

int cwTree::ListCount() const {
    return ds_ ? ds_->RecordCount() : 0;
}

void cwTree::SourceChanged() {
    RowsChanged();
}

void cwTree::ListIndex(int v) {
    if (v < -1) v = -1;
    // For an empty list this gives -1, which means no selection.
    if (v >= ListCount()) v = ListCount() - 1;
    if (v == selected_) return;
    selected_ = v;
    EnsureVisible(v);
    W->Refresh();
    Click.Raise();
}

void cwTree::Indent(double v) {
    indent_ = std::isfinite(v) ? std::clamp(v, 0.0, 200.0) : 16;
    W->Refresh();
}

void cwTree::ToggleNode(int index) {
    if (!ds_) return;
    TreeRowInfo info;
    if (!ds_->TreeRow(index, info) || info.expander == TreeExpander::None) return;
    auto node = std::dynamic_pointer_cast<KeyedCollection>(info.value.ToObject());
    if (!node) return;
    // keep the current row on the same entry, or on the node when the entry gets hidden
    TreeRowInfo cur;
    // Read before ExpandNode, because row numbers shift afterwards. If a node at row 2 closes over
    // 3 children, a selection at row 7 is found again at row 4; a selected child is no longer
    // found and the node takes over. Click is not raised.
    bool hasCur = selected_ >= 0 && ds_->TreeRow(selected_, cur);
    ds_->ExpandNode(node, info.expander == TreeExpander::Collapsed);
    if (hasCur) {
        int now = ds_->TreeRowIndex(cur.parent, cur.text);
        selected_ = now >= 0 ? now : ds_->TreeRowIndex(info.parent, info.text);
    }
    RowsChanged();
}

void cwTree::DrawExpander(DrawingContext& CC, double x, double y, int expanderState) {
    if (expanderState != 1 && expanderState != 2) return;
    double s = 8;
    // Uses the scroll bar's arrow shape: pointing right when collapsed, down when expanded.
    widgets_detail::Theme().DrawTo(CC, *W, 14, 0, x - s / 2, y - s / 2, s, s, 0, expanderState == 1 ? 2 : 0);
}

void cwTree::PaintRow(DrawingContext& CC, int index, double dx, double dy, double alpha, bool) {
    if (OwnerDrawItem.HandlerCount() > 0) {
        OwnerDrawItem.Raise(index, CC, dx, dy, alpha);
        return;
    }
    TreeRowInfo info;
    if (!ds_ || !ds_->TreeRow(index, info)) return;
    // At level 2 with indent 16, x is 32: the expander is centred at 38 and the text starts at 46.
    double x = info.level * indent_;
    DrawExpander(CC, x + 6, dy / 2, int(info.expander));
    W->ApplyFontTo(CC, W->IsEffectivelyEnabled() ? -1 : W->InactiveColor());
    CC.DrawTextInBox(x + 14, 0, std::max(0.0, dx - x - 14), dy, widgets_detail::DisplayText(info.text), true,
                     0, 0, true, 0, alpha);
}

void cwTree::RowPressed(int index, double x) {
    if (index < 0 || !ds_) return;
    TreeRowInfo info;
    if (ds_->TreeRow(index, info) && info.expander != TreeExpander::None) {
        double ex = info.level * indent_;
        // The hit area is at least 12 wide, so it stays usable with an indent of 0. A press there
        // toggles the node without selecting the row or raising Click.
        if (x >= ex && x < ex + std::max(12.0, indent_)) {
            ToggleNode(index);
            return;
        }
    }
    selected_ = index;
    W->Refresh();
    Click.Raise();
}

void cwTree::RowDoubleClicked(int index) {
    ToggleNode(index);
    DblClick.Raise();
}

void cwTree::KeyMove(int index) {
    ListIndex(index);
}

void cwTree::RowKey(int& KeyCode, int) {
    if (!ds_ || selected_ < 0) return;
    TreeRowInfo info;
    if (!ds_->TreeRow(selected_, info)) return;
    // Right only opens and Left only closes, so repeating a key does not flip the node back.
    if ((KeyCode == vk::Right && info.expander == TreeExpander::Collapsed) ||
        (KeyCode == vk::Left && info.expander == TreeExpander::Expanded))
        ToggleNode(selected_);
}

} // namespace pv
