/*
 * Binds a one-row list to a data source and keeps the scroll position, the selection and the
 * source's current row in step. A scroll step reaches the source through VList_ScrollIndexChange;
 * a move made on the source comes back through mDS_Move, which selects the row and so scrolls the
 * list. mDS_Move ends the loop by ignoring a row that is already selected. Painting reads the
 * value from the source through GetRowValue, so no values are stored here.
 */
#include "widgets/cwUpDown.h"

#include <cmath>

#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingContext.h"
#include "widgets/WidgetServices.h"

namespace pv {

cwUpDown::cwUpDown() {
    ShowSelection(false);
    listConns_.emplace_back(ScrollIndexChange.Connect([this] { VList_ScrollIndexChange(); }));
    listConns_.emplace_back(OwnerDrawItem.Connect(
        [this](int i, DrawingContext& cc, double dx, double dy, double a) { VList_OwnerDrawItem(i, cc, dx, dy, a); }));
}

cwUpDown::~cwUpDown() {
    // The callbacks capture this and the source may outlive the control, so they are dropped
    // first.
    dsConns_.clear();
    listConns_.clear();
}

std::shared_ptr<DataSource> cwUpDown::SetDataSource(const Variant& CollectionOrRecordset, const std::string& Key,
                                                    const std::string& Field) {
    if (!Field.empty()) dataField_ = Field;
    auto ds = DataSource::New();
    ds->Init(CollectionOrRecordset, Key);
    DataSource(ds);
    return ds;
}

void cwUpDown::DataSource(const std::shared_ptr<pv::DataSource>& source) {
    ListCount(0);
    // The old callbacks go before mDS_ changes, so a late move of the old source cannot select a
    // row of the new one.
    dsConns_.clear();
    mDS_ = source;
    if (!mDS_) return;
    // Connected ahead of MoveFirst, so that a move it raises is already heard.
    dsConns_.emplace_back(mDS_->Move.Connect([this](int row) { mDS_Move(row); }));
    dsConns_.emplace_back(mDS_->NewDataContentArrived.Connect([this] { mDS_NewDataContentArrived(); }));
    dataSourceKey_ = mDS_->Key();
    ListCount(mDS_->RecordCount());
    if (mDS_->RecordCount() != 0) mDS_->MoveFirst();
}

void cwUpDown::DataSourceKey(const std::string& key) {
    dataSourceKey_ = key;
    try {
        if (auto ds = DataSources().Item(key)) DataSource(ds);
    } catch (const VbError&) { // an unknown key leaves the list unbound
    }
}

int cwUpDown::GetDataFieldIndex() const {
    if (!mDS_) return 0;
    int n = mDS_->FieldCount();
    // Names match without regard to case; a field that matches none falls back to column 0.
    for (int i = 0; i < n; ++i)
        if (EqualsNoCase(mDS_->FieldName(i), dataField_)) return i;
    return 0;
}

Variant cwUpDown::GetRowValue(int index) const {
    if (!mDS_) return Variant(std::string("UpDown"));
    if (index >= 0 && index < mDS_->RecordCount()) return mDS_->ValueMatrix(index, GetDataFieldIndex());
    return Variant();
}

void cwUpDown::W_Resize() {
    cwVListNew::W_Resize();
    // One row fills the control: an inner height of 22 gives a row height of 21. RowHeight also
    // repeats the layout that the base call made with the old height.
    RowHeight(int(std::nearbyint(W->InnerHeight() - 1)));
}

// The size given when the up-down joins the tree counts as its first resize.
void cwUpDown::W_AddedToHierarchy() {
    cwVListNew::W_AddedToHierarchy();
    RowHeight(int(std::nearbyint(W->InnerHeight() - 1)));
}

void cwUpDown::VList_ScrollIndexChange() {
    Trap("cwUpDown:VList_ScrollIndexChange", [&] {
        // Select first, then move the source: when it reports row 3 back, ListIndex is already 3
        // and mDS_Move does nothing. AbsolutePosition counts from 1, so index 3 is passed as 4.
        ListIndex(ScrollIndex());
        if (mDS_) mDS_->AbsolutePosition(ScrollIndex() + 1);
    });
}

void cwUpDown::VList_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double) {
    W->ApplyFontTo(CC, W->IsEffectivelyEnabled() ? -1 : W->InactiveColor());
    Variant v = GetRowValue(Index);
    CC.DrawTextInBox(1, 1, dx, dy, v.IsEmpty() ? std::string() : v.ToString(), true, 2, 0, true);
}

void cwUpDown::mDS_Move(int NewRowIdxZeroBased) {
    if (NewRowIdxZeroBased != ListIndex()) ListIndex(NewRowIdxZeroBased);
}

void cwUpDown::mDS_NewDataContentArrived() {
    ListCount(mDS_->RecordCount());
    // New content starts at its first row; -1 stands for no row.
    ListIndex(ListCount() > 0 ? 0 : -1);
}

void cwUpDown::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                               EventParams&) {
    Trap("cwUpDown:W_BubblingEvent", [&] {
        if (EventName == "W_MouseUp" && Sender && Sender->TypeName() == "cwVScrollBar") MouseUp.Raise();
    });
}

} // namespace pv
