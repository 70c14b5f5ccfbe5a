#include "widgets/cwVListNew.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/FillPattern.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwScrollBar.h"

namespace pv {

namespace {

WidgetErrorReporter& Reporter() {
    static WidgetErrorReporter r;
    return r;
}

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

cTheme& ThemeOf() {
    static cTheme fallback;
    auto t = WidgetEngine::Instance().Theme();
    return t ? *t : fallback;
}

template <class F> void Trap(const char* source, F&& f) {
    try {
        f();
    } catch (const VbError& e) {
        ReportWidgetError(source, e.Number(), e.Description());
    } catch (const std::exception& e) {
        ReportWidgetError(source, 51, e.what());
    }
}

} // namespace

void SetWidgetErrorReporter(WidgetErrorReporter reporter) { Reporter() = std::move(reporter); }

void ReportWidgetError(std::string_view source, int32_t number, std::string_view description) {
    if (Reporter()) {
        Reporter()(source, number, description);
        return;
    }
    std::fprintf(stderr, "%.*s %d %.*s\n", int(source.size()), source.data(), int(number), int(description.size()),
                 description.data());
}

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
    conns_.emplace_back(hBar_->Scroll.Connect([this] { HScrollBar_Change(); }));
    tScroll_ = WidgetEngine::Instance().NewTimer(0, false);
    conns_.emplace_back(tScroll_->Timer.Connect([this] { TScroll_Timer(); }));
}

cwVListNew::~cwVListNew() {
    conns_.clear();
    if (tScroll_) tScroll_->Enabled(false);
}

// ---- layout

bool cwVListNew::VBarVisible() const { return vBar_->Widget().Visible(); }
bool cwVListNew::HBarVisible() const { return hBar_->Widget().Visible(); }

void cwVListNew::ResizeSequence() {
    AdjustHScrollBar();
    AdjustDimensions();
    if (!W->PaintSuppressed()) W->Refresh();
}

void cwVListNew::AdjustDimensions() {
    if (paintWidth_ == 0) paintWidth_ = W->Width();
    if (paintHeight_ == 0) paintHeight_ = W->Height();
    double z = W->ZoomFactor();
    if (!(z > 0)) z = 1;
    scrollerSize_ = std::floor(ThemeOf().GetScrollerSize() * z) / z;
    int cols = 1;
    if (imageView_) cols = std::max(1, Nearest(paintWidth_ - 3 - scrollerSize_) / (colWidth_ + 2));
    int e = (listCount_ > cols && listCount_ % cols > 0) ? 1 : 0;
    bool hVis = HBarVisible();
    int rows = Nearest(paintHeight_ - 3 - headerHeight_ - (hVis ? scrollerSize_ : 0)) / rowHeight_;
    if (rows < 0) rows = 0;
    if (rows == 0 && listCount_ > 0) rows = 1;
    visibleRows_ = rows;
    if (visibleRows_ > 1) SetLargeChange(*vBar_, visibleRows_);
    int max;
    if (imageView_) {
        int r = listCount_ / cols + e;
        max = listCount_ >= visibleRows_ * cols - 1 ? r - visibleRows_ : -1;
    } else {
        max = listCount_ >= visibleRows_ - 1 ? listCount_ - visibleRows_ : -1;
    }
    // The bar keeps Min 0; a hidden bar rests at 0.
    SetMax(*vBar_, std::max(0, max));
    bool vVis = max >= 1;
    if (!vVis) {
        SetVisible(*vBar_, false);
    } else {
        Place(*vBar_, paintWidth_ - scrollerSize_ - 2, 0, scrollerSize_,
              std::max(1.0, paintHeight_ - 2 - (hVis ? scrollerSize_ : 0)));
        SetVisible(*vBar_, true);
    }
    if (hBar_->RightMargin() != (vVis ? scrollerSize_ : 0)) hBar_->RightMargin(vVis ? scrollerSize_ : 0);
    Place(*hBar_, 0, paintHeight_ - scrollerSize_ - 2, std::max(1.0, paintWidth_ - 2), scrollerSize_);
    colsPerRow_ = cols;
}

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
    for (int i = n - 1; i >= 0; --i) {
        sum += ColumnWidth(i);
        if (sum > dw) {
            at = i;
            break;
        }
    }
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
    if (v < 0) return;
    if (v < listCount_) hoverIndex_ = -1;
    listCount_ = v;
    if (listIndex_ > v - 1) listIndex_ = v - 1;
    ResizeSequence();
}

int cwVListNew::ScrollIndex() const { return vBar_->Value(); }

void cwVListNew::ScrollIndex(int v) {
    if (!VBarVisible()) return;
    vBar_->Value(std::clamp(v, 0, std::max(0, vBar_->Max())));
}

void cwVListNew::RaiseClick() {
    Click.Raise();
    W->SendBubblingEvent("Click");
}

void cwVListNew::ListIndex(int v) {
    if (v < -1) return;
    if (v > listCount_ - 1) v = listCount_ - 1;
    if (v == listIndex_) return;
    listIndex_ = v;
    if (v == -1) W->Refresh();
    else EnsureVisibleSelection();
    RaiseClick();
}

void cwVListNew::SetListIndexQuiet(int v) {
    if (listCount_ > 0 && v < 0) v = 0;
    if (v < -1) v = -1;
    if (v > listCount_ - 1) v = listCount_ - 1;
    if (v == listIndex_) return;
    listIndex_ = v;
    if (v == -1) W->Refresh();
    else EnsureVisibleSelection();
}

void cwVListNew::MultiSelect(int v) {
    multiSelect_ = v;
    if (v > 0) ClearBits();
}

void cwVListNew::ClearBits() { bits_.assign(size_t(listCount_ / 8 + 1), 0); }

void cwVListNew::EnsureVisibleSelection() {
    if (listIndex_ >= 0 && listIndex_ <= listCount_) {
        int r = listIndex_ / ColsPerRow();
        int value = vBar_->Value();
        if (r < value) vBar_->Value(r);
        value = vBar_->Value();
        if (r > value + visibleRows_ - 1) vBar_->Value(std::clamp(r + 1 - visibleRows_, 0, std::max(0, vBar_->Max())));
    }
    W->Refresh();
}

int cwVListNew::GetListIndexFromMouseY(double Y) const {
    int y2 = int(Y) + ScrollIndex() * rowHeight_ - 2;
    if (y2 > listCount_ * rowHeight_ - 2 && !mouseDownOnRow_) return -1;
    return y2 / rowHeight_;
}

int cwVListNew::GetListIndexFromMouseXY(double X, double Y) const {
    int x = int(X), y = int(Y);
    if (x > ColsPerRow() * colWidth_) return -1;
    long long y2 = (long long)y + (long long)ScrollIndex() * rowHeight_ - 2;
    if (y2 > (long long)listCount_ * rowHeight_ - 2 && !mouseDownOnRow_) return -1;
    long long r = y2 / rowHeight_;
    long long i = imageView_ ? x / colWidth_ + r * ColsPerRow() : r;
    return int(std::clamp<long long>(i, INT32_MIN, INT32_MAX));
}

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

bool cwVListNew::Bit(int i) const {
    size_t b = size_t(i) >> 3;
    return b < bits_.size() && (bits_[b] >> (i & 7)) & 1;
}

void cwVListNew::SetBit(int i, bool v) {
    size_t b = size_t(i) >> 3;
    if (b >= bits_.size()) bits_.resize(b + 1, 0);
    if (v) bits_[b] = uint8_t(bits_[b] | (1u << (i & 7)));
    else bits_[b] = uint8_t(bits_[b] & ~(1u << (i & 7)));
}

bool cwVListNew::Selected(int Index) const {
    if (Index < 0 || Index >= listCount_) return false;
    if (mouseDownOnRow_ && rangeSelecting_) {
        int lo = std::min(anchorIndex_, hoverIndex_), hi = std::max(anchorIndex_, hoverIndex_);
        if (Index >= lo && Index <= hi) return !pressedRowWasSelected_;
    }
    if (multiSelect_ == 0) return Index == listIndex_;
    return Bit(Index);
}

void cwVListNew::Selected(int Index, bool v) {
    if (Index < 0 || Index >= listCount_) return;
    if (multiSelect_ == 0) ListIndex(v ? Index : -1);
    else SetBit(Index, v);
}

void cwVListNew::ClearSelections(int NewListIndex) {
    if (multiSelect_ > 0) ClearBits();
    ListIndex(NewListIndex);
}

std::vector<int32_t> cwVListNew::GetSelections() const {
    std::vector<int32_t> out;
    out.reserve(65);
    bool plain = multiSelect_ > 0 && !(mouseDownOnRow_ && rangeSelecting_);
    for (int i = 0; i < listCount_; ++i) {
        if (plain && (i & 7) == 0) {
            size_t b = size_t(i) >> 3;
            if (b >= bits_.size()) break;
            if (bits_[b] == 0) {
                i += 7;
                continue;
            }
        }
        if (Selected(i)) out.push_back(i);
    }
    return out;
}

void cwVListNew::RowHeight(int v) {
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
    if (v > ColumnCount() - 1) v = ColumnCount() - 1;
    if (v == columnIndex_) return;
    columnIndex_ = v;
    if (v == -1) W->Refresh();
    else EnsureVisibleSelection();
}

void cwVListNew::ColumnCount(int v) {
    v = std::clamp(v, 1, 32768);
    sortColumn_ = -1;
    int old = ColumnCount();
    colWidths_.resize(size_t(v), columnDefaultWidth_);
    sortStates_.resize(size_t(v), 0);
    colMap_.resize(size_t(v));
    for (int i = old; i < v; ++i) colMap_[size_t(i)] = i;
    if (v < old) {
        // Keep the map a permutation of the remaining columns: drop entries of removed columns and
        // append the remaining columns they displaced.
        std::vector<int> map;
        std::vector<bool> seen(size_t(v), false);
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

void cwVListNew::ColumnDefaultWidth(int v) {
    columnDefaultWidth_ = v;
    bool locked = W->RedrawLocked();
    W->RedrawLocked(true);
    int n = ColumnCount();
    ColumnCount(1);
    ColumnCount(n);
    W->RedrawLocked(locked);
}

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
    Trap("cwVListNew:VScrollBar_Scroll", [&] { W->Refresh(); });
}

void cwVListNew::VScrollBar_MouseWheel(int, int, int LineOffset, double, double) {
    Trap("cwVListNew:VScrollBar_MouseWheel", [&] { ScrollIndex(ScrollIndex() + LineOffset); });
}

void cwVListNew::HScrollBar_Change() {
    Trap("cwVListNew:HScrollBar_Change", [&] {
        HScrollChange.Raise();
        W->Refresh();
    });
}

void cwVListNew::TScroll_Timer() {
    Trap("cwVListNew:TScroll_Timer", [&] {
        std::string tag = tScroll_->Tag().ToString();
        if (tag.empty()) return;
        int cols = ColsPerRow();
        if (VBarVisible() && (tag == "Up" || tag == "Down")) {
            WidgetCore& bw = vBar_->Widget();
            bw.RedrawLocked(true);
            int col = imageView_ && listIndex_ >= 0 ? listIndex_ % cols : 0;
            if (tag == "Up") {
                if (vBar_->Value() > 0) vBar_->Value(vBar_->Value() - 1);
                // In image view the bar counts grid rows: keep the current item's column.
                hoverIndex_ = std::min(vBar_->Value() * cols + col, listCount_ - 1);
            } else {
                if (vBar_->Value() < vBar_->Max()) vBar_->Value(vBar_->Value() + 1);
                hoverIndex_ = std::min((vBar_->Value() + visibleRows_ - 1) * cols + col, listCount_ - 1);
            }
            listIndex_ = hoverIndex_;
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

void cwVListNew::W_AddedToHierarchy() { mouseDownOnRow_ = false; }

void cwVListNew::W_Paint(DrawingContext& CC, double, double, double dx_Aligned, double dy_Aligned, DispatchObject*) {
    paintWidth_ = dx_Aligned;
    paintHeight_ = dy_Aligned;
    AdjustDimensions();
    drawAlpha_ = W->PaintAlpha();
    if (!W->PaintSuppressed()) DrawList(CC);
}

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
        CC.Translate(rowSelectorWidth_, 0);
        rowWidth -= rowSelectorWidth_;
    }
    W->ApplyFontTo(CC, -1);
    const int cols = ColsPerRow();
    const int scroll = ScrollIndex();
    const bool hoverOn = showHoverBar_ && hoverIndex_ >= 0 && W->MouseOver();
    const bool focused = multiSelect_ != 0 && listIndex_ >= 0 && W->HasFocus();
    auto ref = std::make_shared<DrawingContextRef>(&CC);
    for (int r = 0; r <= visibleRows_; ++r) {
        long long first = (long long)(scroll + r) * cols;
        if (first >= listCount_) break;
        CC.Save();
        for (int k = 0; k < cols; ++k) {
            long long ii = first + k;
            if (ii >= listCount_) break;
            int i = int(ii);
            if (!imageView_ && rowSelectorWidth_ > 0 && i == listIndex_ && Selected(i)) {
                int s = Nearest(0.6 * std::min(rowHeight_, rowSelectorWidth_));
                theme.DrawTo(CC, *W, 14, 0, -((s + rowSelectorWidth_) / 2) + 0.5, (rowHeight_ - s) / 2, s, s, 0, 2);
            }
            CC.Save();
            CC.ClipRectangle(0, 0, rowWidth + 1, rowHeight_ + 1);
            CC.SetLineWidth(1);
            CC.Rectangle(0, 1, rowWidth + 1, rowHeight_);
            int32_t bg = (!imageView_ && alternateRowColor_ != -1 && (i & 1)) ? alternateRowColor_ : rowColor_;
            if (bg != -1) {
                CC.SetSourceColour(bg, 1);
                CC.Fill(true);
            }
            CC.ClearPath();
            if (hoverOn && i == hoverIndex_) {
                int32_t moc = W->MouseOverColor();
                auto pat = CairoEngine::Instance().NewLinearPattern(0, 0, 0, rowHeight_);
                pat->AddColourStop(0, moc, 0.3 * a, 1.1);
                pat->AddColourStop(1, moc, 0.3 * a, 1);
                CC.RoundedRectangle(0, 1, rowWidth, rowHeight_ - 1, 3, 15);
                CC.Fill(true, pat.get());
                CC.SetSourceColour(moc, 0.8 * a, 1.07);
                CC.Stroke();
            }
            if (showSelection_ && Selected(i)) theme.DrawTo(CC, *W, 7, 0, 0, 0, rowWidth, rowHeight_ + 1, 3);
            if (focused && i == listIndex_) theme.DrawTo(CC, *W, 18, 0, 1, 1, rowWidth - 2, rowHeight_ - 1, 2);
            OwnerDrawItem.Raise(i, CC, rowWidth, rowHeight_ + 1, a);
            EventParams P{Variant(i), Variant(ref), Variant(rowWidth), Variant(rowHeight_ + 1), Variant(a)};
            W->SendBubblingEvent("OwnerDrawItem", P);
            CC.Restore();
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
    bool dbl = std::exchange(dblClickPending_, false);
    if (yp < 0) return;
    dragStartX_ = dragStartY_ = 0;
    rangeSelecting_ = false;
    int i = GetListIndexFromMouseXY(Nearest(xp), Nearest(yp));
    if (i < 0 || i >= listCount_) {
        if (deselectOutsideClick_) ClearSelections(-1);
        return;
    }
    mouseDownOnRow_ = true;
    anchorIndex_ = i;
    if (i == lastPressIndex_) {
        samePressRow_ = true;
    } else {
        lastPressIndex_ = i;
        samePressRow_ = false;
    }
    if (allowDrag_) {
        dragStartX_ = xp;
        dragStartY_ = yp;
    }
    if (multiSelect_ > 0) {
        hoverIndex_ = i;
        pressedRowWasSelected_ = Selected(i);
    }
    bool ctrl = (Shift & 2) != 0, shift = (Shift & 1) != 0;
    if (multiSelect_ == 1) {
        if (!(Selected(i) && allowDrag_)) SetBit(i, !Bit(i));
        W->Refresh();
    } else if (multiSelect_ == 2) {
        if (ctrl) {
            rangeSelecting_ = true;
            dragStartX_ = dragStartY_ = 0;
            W->Refresh();
        } else if (shift) {
            rangeSelecting_ = true;
            anchorIndex_ = listIndex_;
            pressedRowWasSelected_ = false;
            dragStartX_ = dragStartY_ = 0;
            W->Refresh();
        } else if (!Selected(i) || !allowDrag_) {
            dragStartX_ = dragStartY_ = 0;
            ClearBits();
            rangeSelecting_ = true;
            pressedRowWasSelected_ = false;
        }
    }
    hoverIndex_ = i;
    listIndex_ = i;
    if (yp < visibleRows_ * rowHeight_ - 1) {
        W->Refresh();
    } else {
        if (allowDrag_ && multiSelect_ != 2) mouseDownOnRow_ = false;
        if (!imageView_) EnsureVisibleSelection();
    }
    // The engine reports a double click before the second press; it counts once that press is known.
    if (dbl && samePressRow_) {
        pressedRowWasSelected_ = true;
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
        if (dragStartX_ > 0 && dragStartY_ > 0 &&
            (std::abs(xp - dragStartX_) > 4 || std::abs(yp - dragStartY_) > 4)) {
            dragStartX_ = dragStartY_ = 0;
            if (anchorIndex_ >= 0 && anchorIndex_ < listCount_) listIndex_ = anchorIndex_;
            hoverIndex_ = -1;
            W->Refresh();
            W->StartDrag();
            mouseDownOnRow_ = false;
        }
        tScroll_->Tag(Variant(""));
        bool isItem = i >= 0 && i < listCount_;
        if (!mouseDownOnRow_) {
            if ((i == -1 || isItem) && i != hoverIndex_) {
                if (xp < paintWidth_ - 1) hoverIndex_ = i;
                if (showHoverBar_) want = true;
            }
        } else {
            if (isItem && i != hoverIndex_) {
                hoverIndex_ = i;
                listIndex_ = i;
                want = true;
            }
            auto arm = [&](const char* dir, double iv, bool needHeld) {
                tScroll_->Tag(Variant(dir));
                tScroll_->Interval(std::max(10, Nearest(iv)));
                if (!tScroll_->Enabled() && (!needHeld || W->MouseIsDown())) tScroll_->Enabled(true);
            };
            double d = yp - visibleRows_ * rowHeight_;
            if (yp > 1 && d > 0) arm("Down", 300 - 10 * d, true);
            else if (yp <= 1) arm("Up", 300 + 10 * yp, false);
            if (HBarVisible()) {
                double dxr = xp - DrawWidth();
                if (xp > 1 && dxr > 0) arm("Right", 300 - 10 * dxr, false);
                else if (xp <= 1) arm("Left", 300 + 10 * xp, false);
            }
        }
        if (yp > 0)
            MouseMoveOnListItem.Raise(hoverIndex_, xp, yp - double(hoverIndex_ - ScrollIndex()) * rowHeight_ - 1);
        if (tScroll_->Tag().ToString().empty() && want) W->Refresh();
    });
}

void cwVListNew::W_MouseUp(int Button, int Shift, double X, double Y) {
    double xp = X - rowSelectorWidth_, yp = Y - headerHeight_;
    if (listIndex_ == -1) {
        mouseDownOnRow_ = false;
        tScroll_->Enabled(false);
        return;
    }
    int a = 0;
    if (yp >= 0) {
        a = GetListIndexFromMouseXY(Nearest(xp), Nearest(yp));
        if (dragStartX_ > 0 && dragStartY_ > 0 && a == anchorIndex_ && pressedRowWasSelected_) {
            if (multiSelect_ == 1) {
                SetBit(a, false);
            } else if (multiSelect_ == 2 && !rangeSelecting_) {
                ClearBits();
                SetBit(a, true);
            }
        }
        if (rangeSelecting_) {
            int lo = std::max(0, std::min(a, anchorIndex_));
            int hi = std::min(listCount_ - 1, std::max(a, anchorIndex_));
            for (int k = lo; k <= hi; ++k) SetBit(k, !pressedRowWasSelected_);
        }
    }
    dragStartX_ = dragStartY_ = 0;
    tScroll_->Enabled(false);
    if (mouseDownOnRow_) {
        mouseDownOnRow_ = false;
        if (a < 0 && listCount_ > 0) SetListIndexQuiet(0);
        else if (yp < visibleRows_ * rowHeight_) SetListIndexQuiet(a);
    }
    RaiseClick();
    MouseUpClick.Raise();
    W->SendBubblingEvent("MouseUpClick");
    if (imageView_) EnsureVisibleSelection();
}

void cwVListNew::W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double, double) {
    Trap("cwVListNew:W_MouseWheel", [&] {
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
        hoverIndex_ += LineOffset;
        ScrollIndex(v);
    });
}

void cwVListNew::W_KeyDown(int& KeyCode, int& Shift) {
    Trap("cwVListNew:W_KeyDown", [&] {
        if (mouseDownOnRow_) return;
        if ((KeyCode == 37 || KeyCode == 39) && !AllowLeftRightKeys) return;
        if (Shift == 0) hoverIndex_ = -1;
        const int L = listIndex_;
        const int P = vBar_->LargeChange();
        const int cols = ColsPerRow();
        switch (KeyCode) {
        case 33: SetListIndexQuiet(L - (P < listCount_ / cols ? P * cols : listCount_)); break;
        case 34: SetListIndexQuiet(L + (P < listCount_ ? P * cols : listCount_)); break;
        case 35: SetListIndexQuiet(listCount_ - 1); break;
        case 36: SetListIndexQuiet(0); break;
        case 37: SetListIndexQuiet(L - 1); break;
        case 38: SetListIndexQuiet(imageView_ ? L - cols : L - 1); break;
        case 39: SetListIndexQuiet(L + 1); break;
        case 40: SetListIndexQuiet(imageView_ ? L + cols : L + 1); break;
        case 65:
            if (multiSelect_ > 0 && (Shift & 7) != 0) {
                if (listCount_ > 0) listIndex_ = 0;
                bits_.assign(size_t(listCount_ / 8 + 1), 0);
                for (int i = 0; i < listCount_ / 8; ++i) bits_[size_t(i)] = 0xFF;
                for (int i = listCount_ / 8 * 8; i < listCount_; ++i) SetBit(i, true);
                W->Refresh();
                SelectedAll.Raise();
                return;
            }
            break;
        default: break;
        }
        if (listIndex_ != L) RaiseClick();
    });
}

void cwVListNew::W_KeyUp(int& KeyCode, int& Shift) {
    Trap("cwVListNew:W_KeyUp", [&] {
        if (KeyCode == 46) {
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
        hoverIndex_ = -1;
        W->Refresh();
    });
}

} // namespace pv
