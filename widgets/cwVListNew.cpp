/*
 * Shows a scrolling list or image grid that holds no item data: it keeps a count, a scroll
 * position and a selection, and has its owner draw the items in view. A paint, a resize or a
 * property change runs the layout methods, whose results the drawing and the mouse methods share.
 * The vertical bar's value is the scroll position itself, while sel_ holds selection, hover and
 * press state. Mouse, keyboard and timer input change these two, and the outcome leaves through
 * events, many of which are also sent bubbling to the parents.
 */
#include "widgets/cwVListNew.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Trap.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/FillPattern.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/Theme.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwScrollBar.h"

namespace pv {

namespace {

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Nearest(double v) { return int(std::nearbyint(v)); }

// The layout runs at every paint: touch the bars only where something changed, since every change
// repaints them.
void SetMax(cwScrollBar& b, int v) {
    if (b.Max() != v) b.Max(v);
}
void SetLargeChange(cwScrollBar& b, int v) {
    if (b.LargeChange() != v) b.LargeChange(v);
}
void SetVisible(cwScrollBar& b, bool v) {
    if (b.Widget().Visible() != v) b.Widget().Visible(v);
}
void Place(cwScrollBar& b, double l, double t, double w, double h) {
    WidgetCore& c = b.Widget();
    if (c.Left() != l || c.Top() != t || c.Width() != w || c.Height() != h) c.Move(l, t, w, h);
}

// Callers need no null test: without an engine theme they share one default theme that lives as
// long as the program.
cTheme& ThemeOf() {
    static cTheme fallback;
    auto t = WidgetEngine::Instance().Theme();
    return t ? *t : fallback;
}

// The runtime properties that other objects reach by name.
const DispatchTable& ListMembers() {
    // Built once, on the first lookup, and then shared by the lists.
    static const DispatchTable t = [] {
        DispatchTable t;
        using K = CallKind;
        // The cast is unchecked; it holds because Invoke passes *this, which is a cwVListNew.
        auto self = [](DispatchObject& o) -> cwVListNew& { return static_cast<cwVListNew&>(o); };
        // The new value is the last argument of a property let, so it is taken from the back.
        auto value = [](std::span<Variant> a) {
            if (a.empty()) Raise(vberr::InvalidCall, "A property let needs a value");
            return int(a.back().ToLong());
        };
        // The stored function copies read and self, because the table outlives the lambda that
        // fills it.
        auto get = [&](const char* name, auto read) {
            t.Add(name, K::PropertyGet, [=](DispatchObject& o, std::span<Variant>) { return Variant(read(self(o))); });
        };
        auto getLet = [&](const char* name, auto read, auto write) {
            get(name, read);
            t.Add(name, K::PropertyLet, [=](DispatchObject& o, std::span<Variant> a) {
                write(self(o), value(a));
                return Variant();
            });
        };
        get("VisibleRows", [](cwVListNew& l) { return int32_t(l.VisibleRows()); });
        get("HoverIndex", [](cwVListNew& l) { return int32_t(l.HoverIndex()); });
        get("DrawWidth", [](cwVListNew& l) { return l.DrawWidth(); });
        get("DrawHeight", [](cwVListNew& l) { return l.DrawHeight(); });
        getLet("ListCount", [](cwVListNew& l) { return int32_t(l.ListCount()); },
               [](cwVListNew& l, int v) { l.ListCount(v); });
        getLet("ScrollIndex", [](cwVListNew& l) { return int32_t(l.ScrollIndex()); },
               [](cwVListNew& l, int v) { l.ScrollIndex(v); });
        getLet("ListIndex", [](cwVListNew& l) { return int32_t(l.ListIndex()); },
               [](cwVListNew& l, int v) { l.ListIndex(v); });
        getLet("ColumnIndex", [](cwVListNew& l) { return int32_t(l.ColumnIndex()); },
               [](cwVListNew& l, int v) { l.ColumnIndex(v); });
        getLet("ColumnCount", [](cwVListNew& l) { return int32_t(l.ColumnCount()); },
               [](cwVListNew& l, int v) { l.ColumnCount(v); });
        return t;
    }();
    return t;
}

} // namespace

// The list's own table comes first; a name and kind it does not hold go on to the base class.
Variant cwVListNew::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = ListMembers().Find(name, kind)) return (*fn)(*this, args);
    return WidgetOwner::Invoke(name, kind, args);
}

int cwVListNew::MemberKinds(std::string_view name) const {
    const int kinds = ListMembers().Kinds(name);
    return kinds ? kinds : WidgetOwner::MemberKinds(name);
}

// Starts with one column, so the three column vectors have equal length from the outset, a rule
// that ColumnCount keeps. The bars are created before their events are connected, and the scroll
// timer starts disabled; W_MouseMove gives it an interval when it is needed.
cwVListNew::cwVListNew() {
    W->BackColor(16777215);
    W->DeclareRuntimeProperties("VisibleRows,ListCount,ScrollIndex,ListIndex,HoverIndex,Selected,ColumnIndex,"
                                "ColumnCount,ColumnWidth,ColMapIndex,DrawWidth,DrawHeight");
    colWidths_.assign(1, 120);
    colMap_.assign(1, 0);
    sortStates_.assign(1, 0);
    vBar_ = New_w<cwVScrollBar>("cwVScrollBar");
    vBar_->Max(0);
    W->Widgets().Add(vBar_, "VScrollBar", 0, 0, 0, 0, false);
    hBar_ = New_w<cwHScrollBar>("cwHScrollBar");
    hBar_->Max(0);
    W->Widgets().Add(hBar_, "HScrollBar", 0, 0, 0, 0, false);
    conns_.emplace_back(vBar_->Change.Connect([this] { VScrollBar_Change(); }));
    conns_.emplace_back(vBar_->Scroll.Connect([this] { VScrollBar_Scroll(); }));
    conns_.emplace_back(vBar_->MouseWheel.Connect(
        [this](int k, int r, int l, double x, double y) { VScrollBar_MouseWheel(k, r, l, x, y); }));
    conns_.emplace_back(hBar_->Change.Connect([this] { HScrollBar_Change(); }));
    // The horizontal bar reports dragging and final changes alike, whereas the vertical bar's
    // Scroll merely repaints.
    conns_.emplace_back(hBar_->Scroll.Connect([this] { HScrollBar_Change(); }));
    tScroll_ = WidgetEngine::Instance().NewTimer(0, false);
    conns_.emplace_back(tScroll_->Timer.Connect([this] { TScroll_Timer(); }));
}

// The callbacks capture this, so they are cut before the timer is stopped and the members go.
cwVListNew::~cwVListNew() {
    conns_.clear();
    if (tScroll_) tScroll_->Enabled(false);
}

// ---- layout

bool cwVListNew::VBarVisible() const { return vBar_->Widget().Visible(); }
bool cwVListNew::HBarVisible() const { return hBar_->Widget().Visible(); }

// The horizontal step goes first because it decides whether that bar is shown, and
// AdjustDimensions takes the bar's height off the room for rows.
void cwVListNew::ResizeSequence() {
    AdjustHScrollBar();
    AdjustDimensions();
    if (!W->PaintSuppressed()) W->Refresh();
}

void cwVListNew::AdjustDimensions() {
    // The layout works on the last painted size; the widget's size fills in while that is still 0.
    if (paintWidth_ == 0) paintWidth_ = W->Width();
    if (paintHeight_ == 0) paintHeight_ = W->Height();
    double z = W->ZoomFactor();
    if (!(z > 0)) z = 1;
    // Rounds the bar down to whole device pixels: size 17 at zoom 1.25 is 21.25, cut to 21, which
    // is 16.8 in list units.
    scrollerSize_ = std::floor(ThemeOf().GetScrollerSize() * z) / z;
    const int cols =
        imageView_ ? ListSelectionState::FittingCells(Nearest(paintWidth_ - 3 - scrollerSize_), colWidth_) : 1;
    bool hVis = HBarVisible();
    visibleRows_ = ListSelectionState::FittingRows(
        Nearest(paintHeight_ - 3 - headerHeight_ - (hVis ? scrollerSize_ : 0)), rowHeight_, sel_.ListCount());
    // With one visible row or none the bar keeps its former page step, which W_KeyDown also uses
    // for paging.
    if (visibleRows_ > 1) SetLargeChange(*vBar_, visibleRows_);
    const int max = ListSelectionState::ScrollMax(sel_.ListCount(), visibleRows_,
                                                  {rowHeight_, colWidth_, cols, imageView_});
    // The bar keeps Min 0; a hidden bar rests at 0.
    SetMax(*vBar_, std::max(0, max));
    // A maximum of 0 means that nothing can scroll, so the bar is hidden and its width goes back
    // to the rows.
    bool vVis = max >= 1;
    if (!vVis) {
        SetVisible(*vBar_, false);
    } else {
        Place(*vBar_, paintWidth_ - scrollerSize_ - 2, 0, scrollerSize_,
              std::max(1.0, paintHeight_ - 2 - (hVis ? scrollerSize_ : 0)));
        SetVisible(*vBar_, true);
    }
    // Leaves the corner free where the vertical bar meets the horizontal one.
    if (hBar_->RightMargin() != (vVis ? scrollerSize_ : 0)) hBar_->RightMargin(vVis ? scrollerSize_ : 0);
    Place(*hBar_, 0, paintHeight_ - scrollerSize_ - 2, std::max(1.0, paintWidth_ - 2), scrollerSize_);
    colsPerRow_ = cols;
}

// Shows the horizontal bar when the columns do not fit, and finds how far it must go. One column
// fills the width by itself, so it needs no bar.
void cwVListNew::AdjustHScrollBar() {
    int n = ColumnCount();
    long total = 0;
    for (int i = 0; i < n; ++i) total += ColumnWidth(i);
    int dw = Nearest(DrawWidth());
    if (n == 1 || total < dw) {
        hBar_->Value(0);
        SetVisible(*hBar_, false);
        return;
    }
    long sum = 0;
    int at = 0;
    // Adds widths from the right until they overflow; the column after that point is the last
    // useful start. Three columns of 100 in a width of 250 overflow at column 0, so the maximum is
    // 1 and columns 1 and 2 then fit.
    for (int i = n - 1; i >= 0; --i) {
        sum += ColumnWidth(i);
        if (sum > dw) {
            at = i;
            break;
        }
    }
    // The limit n - 1 matters when the last column alone is wider than the view.
    SetMax(*hBar_, std::min(at + 1, n - 1));
    SetVisible(*hBar_, true);
}

double cwVListNew::DrawWidth() const {
    return W->InnerWidth() - rowSelectorWidth_ - (VBarVisible() ? scrollerSize_ : 0);
}

double cwVListNew::DrawHeight() const {
    return W->InnerHeight() - headerHeight_ - (HBarVisible() ? scrollerSize_ : 0);
}

int cwVListNew::ScrollerSize() const { return Nearest(scrollerSize_); }

// ---- properties

void cwVListNew::ListCount(int v) {
    if (!sel_.ListCount(v)) return;
    ResizeSequence();
}

int cwVListNew::ScrollIndex() const { return vBar_->Value(); }

// Has no effect while the bar is hidden, since such a list rests at 0. Otherwise the value is
// limited to the bar's range, and a change is reported through VScrollBar_Change.
void cwVListNew::ScrollIndex(int v) {
    if (!VBarVisible()) return;
    vBar_->Value(std::clamp(v, 0, std::max(0, vBar_->Max())));
}

void cwVListNew::RaiseClick() {
    Click.Raise();
    W->SendBubblingEvent("Click");
}

// Selecting from code raises Click too, as long as the selection really changes. Use
// SetListIndexQuiet where the caller raises the event itself.
void cwVListNew::ListIndex(int v) {
    if (!sel_.ListIndex(v)) return;
    if (sel_.ListIndex() == -1) W->Refresh();
    else EnsureVisibleSelection();
    RaiseClick();
}

// Mouse and key handling move the selection this way and raise Click afterwards, so one gesture
// does not report twice.
void cwVListNew::SetListIndexQuiet(int v) {
    if (!sel_.MoveTo(v)) return;
    if (sel_.ListIndex() == -1) W->Refresh();
    else EnsureVisibleSelection();
}

void cwVListNew::MultiSelect(int v) { sel_.MultiSelect(v); }

ListSelectionState::Grid cwVListNew::Cells() const {
    return {rowHeight_, colWidth_, ColsPerRow(), imageView_};
}

void cwVListNew::EnsureVisibleSelection() {
    const int index = sel_.ListIndex();
    if (index >= 0 && index <= sel_.ListCount()) {
        // The bar counts grid rows, not items: with 3 columns, item 7 lies in row 7 / 3 = 2. In
        // list view there is one column and the two are equal.
        const int scroll =
            ListSelectionState::ScrollToShow(index / ColsPerRow(), vBar_->Value(), visibleRows_, vBar_->Max());
        // Setting the bar leads to ScrollIndexChange, so it is left alone when the item is already
        // in view.
        if (scroll != vBar_->Value()) vBar_->Value(scroll);
    }
    W->Refresh();
}

int cwVListNew::GetListIndexFromMouseY(double Y) const { return sel_.RowAt(Y, ScrollIndex(), rowHeight_); }

int cwVListNew::GetListIndexFromMouseXY(double X, double Y) const {
    return sel_.ItemAt(X, Y, ScrollIndex(), Cells());
}

// Returns a display position, not a data column, and -1 outside the columns. With a row selector
// of 20 and widths of 50 and 60, the first column ends at 70 and the second at 130, so X = 75
// gives 1. A point exactly on an edge belongs to no column.
int cwVListNew::GetColumnIndexFromMouseX(double X) const {
    if (X < rowSelectorWidth_ - 1) return -1;
    double right = rowSelectorWidth_;
    for (int p = hBar_->Value(); p < ColumnCount(); ++p) {
        int w = ColumnWidth(p);
        right += w;
        if (X > right - w && X < right) return p;
    }
    return -1;
}

void cwVListNew::ShowSelection(bool v) {
    bool changed = v != showSelection_;
    showSelection_ = v;
    if (changed) W->Refresh();
}

bool cwVListNew::Selected(int Index) const { return sel_.Selected(Index); }

void cwVListNew::Selected(int Index, bool v) {
    if (Index < 0 || Index >= sel_.ListCount()) return;
    // In single selection the mark and the current row are the same thing, so this goes through
    // ListIndex and may raise Click. In the multi-select modes it changes the mark alone, without
    // a repaint.
    if (sel_.MultiSelect() == 0) ListIndex(v ? Index : -1);
    else sel_.Mark(Index, v);
}

void cwVListNew::ClearSelections(int NewListIndex) {
    // Marks go first, so that Click handlers run by ListIndex find them cleared.
    if (sel_.MultiSelect() > 0) sel_.ClearMarks();
    ListIndex(NewListIndex);
}

void cwVListNew::RowHeight(int v) {
    // The lower limit of 1 keeps a zero height out of the layout and the hit tests.
    rowHeight_ = std::clamp(v, 1, 300);
    ResizeSequence();
}

void cwVListNew::ColWidth(int v) {
    colWidth_ = std::clamp(v, 1, 300);
    ResizeSequence();
}

void cwVListNew::HeaderHeight(int v) {
    headerHeight_ = std::clamp(v, 0, 100);
    ResizeSequence();
}

void cwVListNew::RowSelectorWidth(int v) {
    rowSelectorWidth_ = std::clamp(v, 0, 100);
    ResizeSequence();
}

void cwVListNew::ColumnIndex(int v) {
    if (v < -1) return;
    // Values above the last column are cut to it, while those below -1 were ignored above; -1
    // means no current column.
    if (v > ColumnCount() - 1) v = ColumnCount() - 1;
    if (v == columnIndex_) return;
    columnIndex_ = v;
    if (v == -1) W->Refresh();
    else EnsureVisibleSelection();
}

// Resizes the widths, sort states and display map together, so that an index valid for one is
// valid for the others. At least one column remains.
void cwVListNew::ColumnCount(int v) {
    v = std::clamp(v, 1, 32768);
    sortColumn_ = -1;
    int old = ColumnCount();
    colWidths_.resize(size_t(v), columnDefaultWidth_);
    sortStates_.resize(size_t(v), 0);
    colMap_.resize(size_t(v));
    // New columns are appended at the display position equal to their own index.
    for (int i = old; i < v; ++i) colMap_[size_t(i)] = i;
    if (v < old) {
        // Keep the map a permutation of the remaining columns: drop entries of removed columns and
        // append the remaining columns they displaced.
        std::vector<int> map;
        std::vector<bool> seen(size_t(v), false);
        // The map is already cut to v entries. A map of 2, 0, 1 reduced to two columns is now 2,
        // 0; the 2 is dropped, 0 is kept and the missing 1 appended, giving 0, 1.
        for (int c : colMap_)
            if (c < v && !seen[size_t(c)]) {
                map.push_back(c);
                seen[size_t(c)] = true;
            }
        for (int c = 0; c < v; ++c)
            if (!seen[size_t(c)]) map.push_back(c);
        colMap_ = std::move(map);
    }
    AdjustHScrollBar();
    AdjustDimensions();
}

// Shrinking to one column and growing again rebuilds the others with the new width. Column 0 keeps
// its stored width, and the display order returns to the natural one.
void cwVListNew::ColumnDefaultWidth(int v) {
    columnDefaultWidth_ = v;
    // The former lock state is restored, so a caller that had already locked redrawing stays
    // locked.
    bool locked = W->RedrawLocked();
    W->RedrawLocked(true);
    int n = ColumnCount();
    ColumnCount(1);
    ColumnCount(n);
    W->RedrawLocked(locked);
}

// IDX is a display position, which colMap_ turns into the data column that owns the width. A
// single column reports the whole drawing width in place of its stored one.
int cwVListNew::ColumnWidth(int IDX) const {
    if (IDX < 0 || IDX >= ColumnCount()) return 0;
    if (ColumnCount() == 1) return Nearest(DrawWidth());
    return colWidths_[size_t(colMap_[size_t(IDX)])];
}

void cwVListNew::ColumnWidth(int IDX, int v) {
    if (IDX < 0 || IDX >= ColumnCount() || v < 0 || v > 4096) return;
    colWidths_[size_t(colMap_[size_t(IDX)])] = v;
    AdjustHScrollBar();
}

void cwVListNew::RowColor(int32_t v) {
    bool changed = v != rowColor_;
    rowColor_ = v;
    if (changed) W->Refresh();
}

void cwVListNew::AlternateRowColor(int32_t v) {
    bool changed = v != alternateRowColor_;
    alternateRowColor_ = v;
    if (changed) W->Refresh();
}

void cwVListNew::ResetSortStates() {
    std::fill(sortStates_.begin(), sortStates_.end(), 0);
    sortColumn_ = -1;
    W->Refresh();
}

int cwVListNew::ColMapIndex(int IDX) const {
    if (IDX < 0 || IDX >= ColumnCount()) return 0;
    return colMap_[size_t(IDX)];
}

// Counts from the first scrolled column and includes a last one that is cut off: columns of 100 in
// a width of 250 give 3.
int cwVListNew::VisibleCols() const {
    int dw = Nearest(DrawWidth());
    long sum = 0;
    int count = 0;
    for (int p = hBar_->Value(); p < ColumnCount(); ++p) {
        ++count;
        sum += ColumnWidth(p);
        if (sum > dw) break;
    }
    return count;
}

void cwVListNew::MoveColumnToNewIndex(int CurColIdx, int NewColIdx) {
    int n = ColumnCount();
    if (CurColIdx < 0 || CurColIdx > n - 1) return;
    // The target is the position after removal: moving 0 to 2 in the map 0, 1, 2, 3 leaves 1, 2, 3
    // and then gives 1, 2, 0, 3. No repaint is asked for here.
    NewColIdx = std::clamp(NewColIdx, 0, n - 1);
    if (CurColIdx == NewColIdx) return;
    int taken = colMap_[size_t(CurColIdx)];
    colMap_.erase(colMap_.begin() + CurColIdx);
    colMap_.insert(colMap_.begin() + NewColIdx, taken);
}

// ---- scroll bars and timer

void cwVListNew::VScrollBar_Change() {
    Trap("cwVListNew:VScrollBar_Change", [&] {
        ScrollIndexChange.Raise();
        W->SendBubblingEvent("ScrollIndexChange");
        W->Refresh();
    });
}

void cwVListNew::VScrollBar_Scroll() {
    // ScrollIndexChange waits for the bar's Change event; until then a drag of the bar just
    // repaints the rows.
    Trap("cwVListNew:VScrollBar_Scroll", [&] { W->Refresh(); });
}

void cwVListNew::VScrollBar_MouseWheel(int, int, int LineOffset, double, double) {
    // ScrollIndex limits the result, so a large step near an end still reaches that end.
    Trap("cwVListNew:VScrollBar_MouseWheel", [&] { ScrollIndex(ScrollIndex() + LineOffset); });
}

void cwVListNew::HScrollBar_Change() {
    Trap("cwVListNew:HScrollBar_Change", [&] {
        HScrollChange.Raise();
        W->Refresh();
    });
}

void cwVListNew::TScroll_Timer() {
    // Auto-scroll while a press is held outside the rows. W_MouseMove writes the direction into
    // the tag, and an empty tag makes the tick do nothing.
    Trap("cwVListNew:TScroll_Timer", [&] {
        std::string tag = tScroll_->Tag().ToString();
        if (tag.empty()) return;
        int cols = ColsPerRow();
        if (VBarVisible() && (tag == "Up" || tag == "Down")) {
            WidgetCore& bw = vBar_->Widget();
            // The bar's own redraw is held back while its value changes; the Refresh at the end
            // repaints the list.
            bw.RedrawLocked(true);
            const int index = sel_.ListIndex(), last = sel_.ListCount() - 1;
            // Taken before the bar moves, because its change event runs owner code. Item 16 in a
            // grid of 3 columns is in column 1.
            int col = imageView_ && index >= 0 ? index % cols : 0;
            if (tag == "Up") {
                if (vBar_->Value() > 0) vBar_->Value(vBar_->Value() - 1);
                // In image view the bar counts grid rows: keep the current item's column.
                sel_.Track(std::min(vBar_->Value() * cols + col, last));
            } else {
                if (vBar_->Value() < vBar_->Max()) vBar_->Value(vBar_->Value() + 1);
                // Follows the bottom visible row: bar value 5 with 4 visible rows in list view
                // tracks item 8. The limit to last covers a list or grid row that ends earlier.
                sel_.Track(std::min((vBar_->Value() + visibleRows_ - 1) * cols + col, last));
            }
            bw.RedrawLocked(false);
        }
        if (HBarVisible() && (tag == "Left" || tag == "Right")) {
            WidgetCore& bw = hBar_->Widget();
            bw.RedrawLocked(true);
            int v = hBar_->Value() + (tag == "Left" ? -1 : 1);
            if (v >= 0 && v <= hBar_->Max()) hBar_->Value(v);
            bw.RedrawLocked(false);
        }
        W->Refresh();
    });
}

// ---- W events

void cwVListNew::W_Resize() { ResizeSequence(); }

// A press left over from an earlier place in the widget tree must not go on as a sweep.
void cwVListNew::W_AddedToHierarchy() { sel_.EndPress(); }

void cwVListNew::W_Paint(DrawingContext& CC, double, double, double dx_Aligned, double dy_Aligned, DispatchObject*) {
    // The painted size has to be stored before the layout reads it, and the layout has to be done
    // before DrawList uses the visible rows and bar sizes.
    paintWidth_ = dx_Aligned;
    paintHeight_ = dy_Aligned;
    AdjustDimensions();
    drawAlpha_ = W->PaintAlpha();
    if (!W->PaintSuppressed()) DrawList(CC);
}

// Draws in layers: background, header, row selector, then for each item its colour, hover bar,
// selection, focus mark and the owner's content on top. The origin is moved along, so an owner
// draws each item from 0, 0.
void cwVListNew::DrawList(DrawingContext& CC) {
    cTheme& theme = ThemeOf();
    const double a = drawAlpha_;
    int32_t back = W->BackColor();
    if (back != -1) {
        CC.SetLineWidth(0);
        CC.Rectangle(0, 0, paintWidth_, paintHeight_);
        CC.SetSourceColour(back, a);
        CC.Fill();
    }
    bool vVis = VBarVisible();
    double rowWidth;
    if (imageView_) {
        rowWidth = colWidth_;
    } else {
        rowWidth = paintWidth_ - 4 - (vVis ? scrollerSize_ : 0);
        // In list view the cell width follows the row width, and Cells hands the same value to the
        // hit test.
        colWidth_ = std::max(1, Nearest(rowWidth));
    }
    W->ApplyFontTo(CC, -1);
    CC.Save();
    if (imageView_ || headerHeight_ == 0) {
        CC.Translate(2, 1);
    } else {
        CC.Translate(1, 1);
        CC.Save();
        CC.ClipRectangle(0, 0, rowWidth + 2, headerHeight_);
        OwnerDrawHeader.Raise(CC, rowWidth + 2, headerHeight_, a);
        // The wrapper holds the address of the context, so a receiver may use it during this paint
        // but must not keep it.
        EventParams P{Variant(std::make_shared<DrawingContextRef>(&CC)), Variant(rowWidth + 2),
                      Variant(headerHeight_ - 1), Variant(a)};
        W->SendBubblingEvent("OwnerDrawHeader", P);
        CC.Restore();
        CC.Translate(1, headerHeight_);
    }
    if (!imageView_ && rowSelectorWidth_ > 0) {
        double h = paintHeight_ - headerHeight_ - 1;
        CC.Save();
        CC.ClipRectangle(0, 0, rowSelectorWidth_ - 1, h);
        OwnerDrawRowSelector.Raise(CC, rowSelectorWidth_ - 1, h, a);
        EventParams P{Variant(std::make_shared<DrawingContextRef>(&CC)), Variant(rowSelectorWidth_ - 1), Variant(h),
                      Variant(a)};
        W->SendBubblingEvent("OwnerDrawRowSelector", P);
        CC.Restore();
        // From here x = 0 is the left edge of the row content, matching the mouse methods, which
        // subtract the same selector width.
        CC.Translate(rowSelectorWidth_, 0);
        rowWidth -= rowSelectorWidth_;
    }
    W->ApplyFontTo(CC, -1);
    const int cols = ColsPerRow();
    const int scroll = ScrollIndex();
    const int count = sel_.ListCount(), current = sel_.ListIndex(), hover = sel_.HoverIndex();
    const bool hoverOn = showHoverBar_ && hover >= 0 && W->MouseOver();
    // With several marks the current row can differ from the marked ones, so just the multi-select
    // modes show it separately.
    const bool focused = sel_.MultiSelect() != 0 && current >= 0 && W->HasFocus();
    auto ref = std::make_shared<DrawingContextRef>(&CC);
    // Goes one row beyond the full ones, to fill the space where a row is partly visible.
    for (int r = 0; r <= visibleRows_; ++r) {
        // The product is formed in 64 bits, so a large row number times the columns cannot
        // overflow before it is compared with the count.
        long long first = (long long)(scroll + r) * cols;
        if (first >= count) break;
        CC.Save();
        for (int k = 0; k < cols; ++k) {
            long long ii = first + k;
            if (ii >= count) break;
            int i = int(ii);
            if (!imageView_ && rowSelectorWidth_ > 0 && i == current && sel_.Selected(i)) {
                // Centres a marker in the selector column, which lies at negative x: with row
                // height 20 and selector width 30, s is 12, x is -20.5 and y is 4.
                int s = Nearest(0.6 * std::min(rowHeight_, rowSelectorWidth_));
                theme.DrawTo(CC, *W, 14, 0, -((s + rowSelectorWidth_) / 2) + 0.5, (rowHeight_ - s) / 2, s, s, 0, 2);
            }
            CC.Save();
            CC.ClipRectangle(0, 0, rowWidth + 1, rowHeight_ + 1);
            CC.SetLineWidth(1);
            CC.Rectangle(0, 1, rowWidth + 1, rowHeight_);
            // Odd rows take the alternate colour in list view; -1 switches it off and falls back
            // to the row colour.
            int32_t bg = (!imageView_ && alternateRowColor_ != -1 && (i & 1)) ? alternateRowColor_ : rowColor_;
            if (bg != -1) {
                CC.SetSourceColour(bg, 1);
                CC.Fill(true);
            }
            CC.ClearPath();
            if (hoverOn && i == hover) {
                int32_t moc = W->MouseOverColor();
                auto pat = CairoEngine::Instance().NewLinearPattern(0, 0, 0, rowHeight_);
                pat->AddColourStop(0, moc, 0.3 * a, 1.1);
                pat->AddColourStop(1, moc, 0.3 * a, 1);
                CC.RoundedRectangle(0, 1, rowWidth, rowHeight_ - 1, 3, 15);
                CC.Fill(true, pat.get());
                CC.SetSourceColour(moc, 0.8 * a, 1.07);
                CC.Stroke();
            }
            if (showSelection_ && sel_.Selected(i)) theme.DrawTo(CC, *W, 7, 0, 0, 0, rowWidth, rowHeight_ + 1, 3);
            if (focused && i == current) theme.DrawTo(CC, *W, 18, 0, 1, 1, rowWidth - 2, rowHeight_ - 1, 2);
            // The direct event comes first and the bubbling one second, so a bubbling receiver
            // draws over the direct one.
            OwnerDrawItem.Raise(i, CC, rowWidth, rowHeight_ + 1, a);
            EventParams P{Variant(i), Variant(ref), Variant(rowWidth), Variant(rowHeight_ + 1), Variant(a)};
            W->SendBubblingEvent("OwnerDrawItem", P);
            CC.Restore();
            // Grid cells step to the right; the outer Restore then returns to the row's left edge
            // before the step down.
            if (imageView_ && cols > 1) CC.Translate(rowWidth, 0);
        }
        CC.Restore();
        CC.Translate(0, rowHeight_);
    }
    CC.Restore();
    if (W->BorderColor() >= 0) {
        CC.SetLineWidth(1);
        theme.DrawTo(CC, *W, 8, 0, 0, 0, paintWidth_, paintHeight_);
    }
}

void cwVListNew::W_MouseDown(int Button, int Shift, double X, double Y) {
    Trap("cwVListNew:W_MouseDown", [&] { DoMouseDown(Shift, X, Y); });
}

void cwVListNew::DoMouseDown(int Shift, double X, double Y) {
    double xp = X - rowSelectorWidth_, yp = Y - headerHeight_;
    // Taking the flag here clears it even when the press lands on the header, so it cannot turn a
    // later press into a double click.
    bool dbl = std::exchange(dblClickPending_, false);
    if (yp < 0) return;
    dragStartX_ = dragStartY_ = 0;
    const auto pressed = sel_.Press(GetListIndexFromMouseXY(Nearest(xp), Nearest(yp)), Shift, allowDrag_);
    if (!pressed) {
        if (deselectOutsideClick_) ClearSelections(-1);
        return;
    }
    if (*pressed) {
        // Both values above 0 mean that a drag is armed; W_MouseMove and W_MouseUp test for this.
        dragStartX_ = xp;
        dragStartY_ = yp;
    }
    if (yp < visibleRows_ * rowHeight_ - 1) {
        W->Refresh();
    } else {
        // The press is below the full rows, and bringing its row into view will move it under the
        // pointer. In drag mode the press is therefore ended first, unless MultiSelect is 2.
        if (allowDrag_ && sel_.MultiSelect() != 2) sel_.EndPress();
        if (!imageView_) EnsureVisibleSelection();
    }
    // The engine reports a double click before the second press; it counts once that press is known.
    if (dbl && sel_.SamePressRow()) {
        sel_.KeepPressedSelection();
        DblClick.Raise();
        W->SendBubblingEvent("DblClick");
    }
}

void cwVListNew::W_DblClick() {
    Trap("cwVListNew:W_DblClick", [&] { dblClickPending_ = true; });
}

void cwVListNew::W_MouseMove(int Button, int Shift, double X, double Y) {
    Trap("cwVListNew:W_MouseMove", [&] {
        double xp = X - rowSelectorWidth_, yp = Y - headerHeight_;
        int i = GetListIndexFromMouseXY(Nearest(xp), Nearest(yp));
        bool want = false;
        // More than 4 units on either axis start the drag: from 50, 30 the point 55, 31 is enough,
        // while 54, 34 is not.
        if (dragStartX_ > 0 && dragStartY_ > 0 &&
            (std::abs(xp - dragStartX_) > 4 || std::abs(yp - dragStartY_) > 4)) {
            // Cleared ahead of StartDrag, so further moves do not start a second drag.
            dragStartX_ = dragStartY_ = 0;
            sel_.BeginDrag();
            W->Refresh();
            W->StartDrag();
            sel_.EndPress();
        }
        // Clears the direction on each move; the timer idles unless the pointer is found outside
        // again below.
        tScroll_->Tag(Variant(""));
        if (!sel_.Pressing()) {
            const bool isItem = i >= 0 && i < sel_.ListCount();
            // Without a press the pointer sets just the hover row, and -1 clears it when no item
            // is hit.
            if ((i == -1 || isItem) && i != sel_.HoverIndex()) {
                if (xp < paintWidth_ - 1) sel_.HoverIndex(i);
                if (showHoverBar_) want = true;
            }
        } else {
            if (sel_.SweepTo(i)) want = true;
            // The further outside, the faster the scrolling: 12 units below the rows give an
            // interval of 300 - 120 = 180, and from 29 units on it stays at the minimum of 10.
            auto arm = [&](const char* dir, double iv, bool needHeld) {
                tScroll_->Tag(Variant(dir));
                tScroll_->Interval(std::max(10, Nearest(iv)));
                if (!tScroll_->Enabled() && (!needHeld || W->MouseIsDown())) tScroll_->Enabled(true);
            };
            double d = yp - visibleRows_ * rowHeight_;
            if (yp > 1 && d > 0) arm("Down", 300 - 10 * d, true);
            else if (yp <= 1) arm("Up", 300 + 10 * yp, false);
            // Runs after the vertical test, so beyond a corner the horizontal direction replaces
            // the tag.
            if (HBarVisible()) {
                double dxr = xp - DrawWidth();
                if (xp > 1 && dxr > 0) arm("Right", 300 - 10 * dxr, false);
                else if (xp <= 1) arm("Left", 300 + 10 * xp, false);
            }
        }
        if (yp > 0) {
            const int hover = sel_.HoverIndex();
            // The last argument is the height within the item. In list view with yp = 45, hover 7,
            // scroll position 5 and row height 20 it is 45 - 40 - 1 = 4.
            MouseMoveOnListItem.Raise(hover, xp, yp - double(hover - ScrollIndex()) * rowHeight_ - 1);
        }
        // While a direction is armed the timer does the repainting.
        if (tScroll_->Tag().ToString().empty() && want) W->Refresh();
    });
}

void cwVListNew::W_MouseUp(int Button, int Shift, double X, double Y) {
    double xp = X - rowSelectorWidth_, yp = Y - headerHeight_;
    if (sel_.ListIndex() == -1) {
        // With nothing selected there is no click to report, but the press and the auto-scroll
        // must still end.
        sel_.EndPress();
        tScroll_->Enabled(false);
        return;
    }
    const bool onRows = yp >= 0;
    const int hit = onRows ? GetListIndexFromMouseXY(Nearest(xp), Nearest(yp)) : 0;
    // Read before the start point is cleared below, because Release needs to know whether a drag
    // was armed but did not begin.
    const bool dragArmed = dragStartX_ > 0 && dragStartY_ > 0;
    const auto target = sel_.Release(hit, onRows, dragArmed, yp < visibleRows_ * rowHeight_);
    dragStartX_ = dragStartY_ = 0;
    tScroll_->Enabled(false);
    // Moves quietly, since RaiseClick follows whether or not the release changed the selection.
    if (target) SetListIndexQuiet(*target);
    RaiseClick();
    MouseUpClick.Raise();
    W->SendBubblingEvent("MouseUpClick");
    if (imageView_) EnsureVisibleSelection();
}

void cwVListNew::W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double, double) {
    Trap("cwVListNew:W_MouseWheel", [&] {
        // This bit sends the wheel to the horizontal bar. In both directions a step that would
        // pass the end is ignored, not shortened.
        if (MouseKeys & 4096) {
            if (!HBarVisible()) return;
            int v = hBar_->Value() + LineOffset;
            if (v < 0 || v > hBar_->Max()) return;
            hBar_->Widget().RedrawLocked(true);
            hBar_->Value(v);
            hBar_->Widget().RedrawLocked(false);
            W->Refresh();
            return;
        }
        if (!VBarVisible()) return;
        int v = ScrollIndex() + LineOffset;
        if (v < 0 || v > vBar_->Max()) return;
        // The rows move under a resting pointer, so the hover index moves with them: hover 7 and a
        // step of 3 give 10.
        sel_.HoverIndex(sel_.HoverIndex() + LineOffset);
        ScrollIndex(v);
    });
}

void cwVListNew::W_KeyDown(int& KeyCode, int& Shift) {
    Trap("cwVListNew:W_KeyDown", [&] {
        // Keys must not move the selection while a mouse press is sweeping over it.
        if (sel_.Pressing()) return;
        if ((KeyCode == vk::Left || KeyCode == vk::Right) && !AllowLeftRightKeys) return;
        if (Shift == 0) sel_.HoverIndex(-1);
        // Kept for the comparison below, so a key that leaves the selection where it was raises no
        // Click.
        const int L = sel_.ListIndex();
        if (auto target = sel_.KeyTarget(KeyCode, vBar_->LargeChange(), Cells())) {
            SetListIndexQuiet(*target);
        } else if (KeyCode == 'A' && sel_.MultiSelect() > 0 &&
                   (Shift & (vk::ShiftMask | vk::CtrlMask | vk::AltMask)) != 0) {
            // Marking the lot reports SelectedAll in place of Click and leaves the current row
            // unchanged.
            sel_.MarkAll();
            W->Refresh();
            SelectedAll.Raise();
            return;
        }
        if (sel_.ListIndex() != L) RaiseClick();
    });
}

void cwVListNew::W_KeyUp(int& KeyCode, int& Shift) {
    Trap("cwVListNew:W_KeyUp", [&] {
        // Reported on release, so a held key with its repeated key-downs counts once.
        if (KeyCode == vk::Delete) {
            DeleteKeyPressed.Raise();
            W->SendBubblingEvent("DeleteKeyPressed");
        }
    });
}

void cwVListNew::W_MouseEnter(WidgetCore*) {
    Trap("cwVListNew:W_MouseEnter", [&] { W->Refresh(); });
}

void cwVListNew::W_MouseLeave(WidgetCore*) {
    Trap("cwVListNew:W_MouseLeave", [&] {
        sel_.HoverIndex(-1);
        W->Refresh();
    });
}

void cwVListNew::W_DragStartSrc(DragData& Data, int& AllowedEffects, double xMouse, double yMouse,
                                std::string& DragImageKey, double& xOffs, double& yOffs) {
    // The drag methods pass the engine's arguments on by reference, so what an owner writes into
    // them reaches the engine.
    DragStartSrc.Raise(Data, AllowedEffects, xMouse, yMouse, DragImageKey, xOffs, yOffs);
}

void cwVListNew::W_DragGiveFeedbackSrc(int Effect, bool& DefaultCursors) { DragGiveFeedbackSrc.Raise(Effect, DefaultCursors); }

void cwVListNew::W_DragOverDst(DragData& Data, int AllowedEffects, int& Effect, int Button, int Shift, double X,
                               double Y) {
    DragOverDst.Raise(Data, AllowedEffects, Effect, Button, Shift, X, Y);
}

void cwVListNew::W_DragDropDst(DragData& Data, int AllowedEffects, int& Effect, int Button, int Shift, double X,
                               double Y) {
    DragDropDst.Raise(Data, AllowedEffects, Effect, Button, Shift, X, Y);
}

void cwVListNew::W_DragCompleteSrc(int Effect) { DragCompleteSrc.Raise(Effect); }

} // namespace pv
