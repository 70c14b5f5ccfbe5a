/*
 * Ties a drop-down field to a popup list and a data source, so that the chosen row, the source's
 * position and the field's text follow one another. Arrow keys, the wheel and moves of the source
 * set only the list's index; the handler of the list's Click then moves the source, writes the
 * text and raises the control's own Click. List rows count from 0 with -1 for none, the source's
 * positions from 1 with 0 or less for none, hence the + 1 between them.
 */
#include "widgets/cwDropDownList.h"

#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwDropDown.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
// The wheel's LineOffset of one notch.
constexpr int kLinesPerNotch = 3;
} // namespace

cwDropDownList::cwDropDownList() {
    vList_ = std::make_shared<cwVListNew>();
    // Kept because drawing a font list changes the widget's font name for each row and has to put
    // it back.
    fontName_ = W->FontName();
    conns_.emplace_back(cwDropDown::PopupWidgetRequest.Connect(
        [this](std::shared_ptr<WidgetOwner>& inst, double& w, double& h) { DropDown_PopupWidgetRequest(inst, w, h); }));
    conns_.emplace_back(cwDropDown::PopupReturnKeyPressed.Connect([this](bool& d) { DropDown_PopupReturnKeyPressed(d); }));
    conns_.emplace_back(cwDropDown::PopupEscapeKeyPressed.Connect([this](bool& d) { DropDown_PopupEscapeKeyPressed(d); }));
    conns_.emplace_back(cwDropDown::KeyDown.Connect([this](int& k, int& s) { Field_KeyDown(k, s); }));
    conns_.emplace_back(cwDropDown::MouseWheel.Connect(
        [this](int keys, int rot, int off, double x, double y) { Field_MouseWheel(keys, rot, off, x, y); }));
    conns_.emplace_back(vList_->Click.Connect([this] { VList_Click(); }));
    conns_.emplace_back(vList_->MouseUpClick.Connect([this] { VList_MouseUpClick(); }));
    conns_.emplace_back(vList_->OwnerDrawItem.Connect(
        [this](int i, DrawingContext& cc, double dx, double dy, double a) { VList_OwnerDrawItem(i, cc, dx, dy, a); }));
}

cwDropDownList::~cwDropDownList() {
    // The handlers capture this, and the list and the source are shared objects that may live on,
    // so the connections go first.
    dsConns_.clear();
    conns_.clear();
}

std::shared_ptr<DataSource> cwDropDownList::SetDataSource(const Variant& CollectionOrRecordset, const std::string& Key,
                                                          const std::string& Field) {
    // Set before binding; an empty name keeps the field used so far.
    if (!Field.empty()) dataField_ = Field;
    auto ds = DataSource::New();
    ds->Init(CollectionOrRecordset, Key);
    DataSource(ds);
    return ds;
}

void cwDropDownList::DataSource(const std::shared_ptr<pv::DataSource>& source) {
    cwDropDown::Text("");
    vList_->ListCount(0);
    // The former source is no longer heard before the new one takes its place, so its moves cannot
    // shift the new list. A null source leaves the field and the list empty.
    dsConns_.clear();
    mDS_ = source;
    if (!mDS_) return;
    dataSourceKey_ = mDS_->Key();
    vList_->ListCount(mDS_->RecordCount());
    if (mDS_->RecordCount() != 0) {
        // First row, then one back: the source stands before its rows, which means nothing is
        // chosen.
        mDS_->MoveFirst();
        mDS_->MovePrevious();
    }
    // Listening starts with nothing chosen, so that binding never counts as a choice.
    dsConns_.emplace_back(mDS_->Move.Connect([this](int row) { mDS_Move(row); }));
    dsConns_.emplace_back(mDS_->NewDataContentArrived.Connect([this] { mDS_NewDataContentArrived(); }));
}

void cwDropDownList::DataSourceKey(const std::string& key) {
    dataSourceKey_ = key;
    try {
        if (auto ds = DataSources().Item(key)) DataSource(ds);
    } catch (const VbError&) { // an unknown key leaves the list unbound
    }
    // A successful binding has stored the source's own Key here; the key asked for is put back.
    dataSourceKey_ = key;
}

int cwDropDownList::ListIndex() const { return vList_->ListIndex(); }
void cwDropDownList::ListIndex(int v) { vList_->ListIndex(v); }
int cwDropDownList::ListCount() const { return mDS_ ? mDS_->Count() : 0; }

// A name that matches no field falls back to field 0, as does a control without a source.
int cwDropDownList::GetDataFieldIndex() const {
    if (!mDS_) return 0;
    int n = mDS_->FieldCount();
    for (int i = 0; i < n; ++i)
        if (EqualsNoCase(mDS_->FieldName(i), dataField_)) return i;
    return 0;
}

void cwDropDownList::DropDown_PopupWidgetRequest(std::shared_ptr<WidgetOwner>& WidgetInstance, double&,
                                                 double& HeightPxl) {
    WidgetInstance = vList_;
    // The open list wears the field's colours: the list's own white would swallow a light text colour.
    if (const int32_t back = W->BackColor(); back != -1) {
        vList_->Widget().BackColor(back);
        vList_->Widget().ForeColor(W->ForeColor());
    }
    // The index at opening waits in the widget's Tag, so that Escape can return to it.
    W->Tag(Variant(vList_->ListIndex()));
    double z = W->ZoomFactor();
    if (vList_->ListCount() != 0) {
        // 5 rows of height 20 at zoom 1.5 give (100 + 4) * 1.5 = 156; 12 rows would give 366 and
        // are held to 300 below.
        HeightPxl = double(vList_->RowHeight() * vList_->ListCount() + 4) * z;
        isPopup_ = true;
    }
    if (HeightPxl == 0 || HeightPxl > 200 * z) HeightPxl = 200 * z;
}

void cwDropDownList::DropDown_PopupReturnKeyPressed(bool&) {
    cwDropDown::ClosePopup();
    isPopup_ = false;
}

// Choices made while the list was open have already gone to the source, so the index is set back
// to the one kept at opening.
void cwDropDownList::DropDown_PopupEscapeKeyPressed(bool&) {
    vList_->ListIndex(W->Tag().ToInt());
    isPopup_ = false;
}

void cwDropDownList::VList_Click() {
    Trap("cwDropDownList:VList_Click", [&] {
        if (!mDS_) return;
        bool due = false;
        int li = vList_->ListIndex();
        if (mDS_->RecordCount() > 0) {
            // List row 2 and position 3 are the same record, so choosing it again is no change
            // unless doEventClickAlways_ is set.
            bool changed = doEventClickAlways_ || mDS_->AbsolutePosition() != li + 1;
            if (mDS_->AbsolutePosition() > 0 && li == -1) {
                // The list lost its choice while the source still has a record: the source goes
                // back before its first row.
                mDS_->MoveFirst();
                mDS_->MovePrevious();
                due = true;
            } else if (changed && li != -1) {
                mDS_->AbsolutePosition(li + 1);
                due = true;
            }
        }
        // Written even without a change, so the field shows the source's current record after each
        // click on a bound list.
        if (mDS_->AbsolutePosition() <= 0) cwDropDown::Text("");
        else cwDropDown::Text(mDS_->FieldValue(GetDataFieldIndex()).ToString());
        // Raised last, when position and text are in place, so that a handler reads the new
        // choice.
        if (due) {
            Click.Raise();
            W->SendBubblingEvent("Click");
        }
        isPopup_ = false;
    });
}

// The popup closes on the mouse release and not in VList_Click, so a Click that comes without the
// mouse leaves the list open.
void cwDropDownList::VList_MouseUpClick() {
    Trap("cwDropDownList:VList_MouseUpClick", [&] { cwDropDown::ClosePopup(); });
}

void cwDropDownList::VList_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double) {
    // The list may briefly count more rows than the source holds; those are left blank.
    if (!mDS_ || Index >= mDS_->RecordCount()) return;
    Variant v = mDS_->ValueMatrix(Index, GetDataFieldIndex());
    std::string text = v.IsEmpty() || v.IsNull() ? std::string() : v.ToString();
    if (isFontSelection_) {
        // In a font list the row's text is itself a font name, and the row is drawn in that font;
        // the widget only lends its font setting until the row is done.
        W->FontName(text);
        W->ApplyFontTo(CC, -1);
    }
    CC.DrawTextInBox(2, 0, dx - 2, dy, text, true, 0, 0, true);
    if (isFontSelection_) W->FontName(fontName_);
}

void cwDropDownList::Field_KeyDown(int& KeyCode, int&) {
    Trap("cwDropDownList:W_KeyDown", [&] {
        // While the button is pressed the field leaves the arrow keys alone.
        if (cwDropDown::Button().Value()) return;
        switch (KeyCode) {
        case vk::Left:
        case vk::Up:
            if (ListIndex() > 0) ListIndex(ListIndex() - 1);
            break;
        case vk::Right:
        case vk::Down:
            if (ListIndex() < ListCount() - 1) ListIndex(ListIndex() + 1);
            break;
        default:
            break;
        }
    });
}

void cwDropDownList::Field_MouseWheel(int, int, int LineOffset, double, double) {
    Trap("cwDropDownList:W_MouseWheel", [&] {
        int n = vList_->ListCount();
        if (n <= 0 || !W->Enabled() || cwDropDown::Popup()) return;
        // One notch (3 lines) moves one row, so that every row can be reached.
        int rows = LineOffset / kLinesPerNotch;
        // An offset below a full notch still moves one row in its direction: 1 gives 1 and -2
        // gives -1, while -6 gives -2 by the division.
        if (rows == 0) rows = (LineOffset > 0) - (LineOffset < 0);
        int row = vList_->ListIndex() + rows;
        // With nothing chosen the index is -1, so a notch either way ends on row 0.
        if (row < 0) row = 0;
        if (row >= n) row = n - 1;
        vList_->ListIndex(row);
    });
}

// The comparison ends the circle: a position set by VList_Click comes back here with the row the
// list already has.
void cwDropDownList::mDS_Move(int NewRowIdxZeroBased) {
    if (NewRowIdxZeroBased != vList_->ListIndex()) vList_->ListIndex(NewRowIdxZeroBased);
}

// The row count is all that has to be taken over, since the cells are read from the source as they
// are drawn.
void cwDropDownList::mDS_NewDataContentArrived() { vList_->ListCount(mDS_->RecordCount()); }

} // namespace pv
