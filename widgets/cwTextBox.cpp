#include "widgets/cwTextBox.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <exception>
#include <utility>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwScrollBar.h"

namespace pv {

namespace {

constexpr char16_t CR = 13, LF = 10;

int Nearest(double v) { return int(std::nearbyint(v)); }

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

cTheme& ThemeOf() {
    static cTheme fallback;
    auto t = WidgetEngine::Instance().Theme();
    return t ? *t : fallback;
}

std::u16string ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        uint32_t cp = 0xFFFD;
        int len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3F);
            len = 4;
        }
        for (int k = 1; k < len; ++k)
            if (((unsigned char)s[i + size_t(k)] >> 6) != 2) {
                cp = 0xFFFD;
                len = k;
                break;
            }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += size_t(len);
    }
    return out;
}

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (IsHigh(s[i]) && i + 1 < s.size() && IsLow(s[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// A failing step of the key handlers and of the layout is skipped; the steps after it still run.
template <class F> void Try(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

bool IsSeparator(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

bool IsAsciiAlnum(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

// Selects the text font into a context; outside a paint the context's state is saved and restored.
struct cwTextBox::FontScope {
    FontScope(cwTextBox& tb, DrawingContext* given) : cc(given ? *given : tb.W->MeasureContext()) {
        pushed = !tb.painting_;
        if (pushed) cc.Save();
        WidgetCore& w = *tb.W;
        if (tb.passwordChar_) cc.SetFont("Courier", w.FontSize(), w.ForeColor(), w.FontBold(), w.FontItalic(), w.FontUnderline());
        else w.ApplyFontTo(cc, -1);
    }
    ~FontScope() {
        if (pushed) cc.Restore();
    }
    DrawingContext& cc;
    bool pushed;
};

cwTextBox::cwTextBox() {
    W->MousePointer(32513);
    W->DeclareRuntimeProperties("SelStart,SelLength,SelText,TopRow");
    scrollerSize_ = ThemeOf().GetScrollerSize();
}

cwTextBox::~cwTextBox() {
    caretConn_.Disconnect();
    tConn_.Disconnect();
    if (tCaret_) tCaret_->Enabled(false);
    if (t_) t_->Enabled(false);
}

// ---- helpers

int cwTextBox::RowStartUnit(int r) const {
    if (r < 0 || r >= int(rowStarts_.size())) return 0;
    return rowStarts_[size_t(r)] / 2;
}

int cwTextBox::RowLen(int r) const {
    if (r < 0 || r >= int(rowLengths_.size())) return 0;
    return std::abs(rowLengths_[size_t(r)]);
}

const std::u16string& cwTextBox::Shown() const {
    if (!passwordChar_) return text_;
    masked_ = text_;
    for (auto& c : masked_)
        if (c != CR && c != LF) c = passwordChar_;
    return masked_;
}

double cwTextBox::RowWidth(DrawingContext& cc, int r, int count) {
    const std::u16string& s = Shown();
    int start = RowStartUnit(r);
    count = std::clamp(count, 0, std::max(0, int(s.size()) - start));
    if (count == 0) return 0;
    return cc.WidthOfChars(s, start, count);
}

void cwTextBox::RaiseChange() {
    Change.Raise();
    W->SendBubblingEvent("Change");
}

void cwTextBox::ShowCaretNow() {
    blinkCounter_ = 0;
    W->Refresh();
}

// ---- properties

std::string cwTextBox::Text() const { return ToUtf8(text_); }

void cwTextBox::Text(const std::string& v) {
    std::u16string t = ToUtf16(v);
    if (t == text_) return;
    text_ = std::move(t);
    selStart_ = selLength_ = caretPos_ = anchorPos_ = 0;
    LayoutRows();
    W->Refresh();
    RaiseChange();
}

void cwTextBox::CueBannerText(const std::string& v) {
    if (v == cueBanner_) return;
    cueBanner_ = v;
    W->Refresh();
}

void cwTextBox::InnerSpace(int v) {
    int limit = Nearest(widgetWidth_) / 3;
    innerSpace_ = std::clamp(v, 0, std::max(0, limit));
    LayoutTextBox();
}

void cwTextBox::Alignment(int v) {
    alignment_ = std::clamp(v, 0, 2);
    W->Refresh();
}

void cwTextBox::VCenter(bool v) {
    vCenter_ = v;
    W->Refresh();
}

std::string cwTextBox::PassWordChar() const {
    return passwordChar_ ? ToUtf8(std::u16string(1, passwordChar_)) : std::string();
}

void cwTextBox::PassWordChar(const std::string& v) {
    std::u16string u = ToUtf16(v);
    passwordChar_ = u.empty() || IsHigh(u[0]) ? 0 : u[0];
    LayoutTextBox();
}

void cwTextBox::MaxLength(int v) {
    if (v < 0) Raise(5, "Invalid maximum length. Must be >=0");
    maxLength_ = v;
    if (v > 0 && v < N()) {
        std::u16string t = text_.substr(0, size_t(v));
        // The cut never leaves half of a surrogate pair.
        if (!t.empty() && IsHigh(t.back())) t.pop_back();
        Text(ToUtf8(t));
        if (!text_.empty() && text_.back() == CR) Text(ToUtf8(std::u16string_view(text_).substr(0, text_.size() - 1)));
    }
}

void cwTextBox::SelStart(int v) { SetSelection(v, 0, false, true); }
void cwTextBox::SelLength(int v) { SetSelection(selStart_, v, false, true); }

std::string cwTextBox::SelText() const {
    if (selLength_ <= 0) return {};
    return ToUtf8(std::u16string_view(text_).substr(size_t(selStart_), size_t(selLength_)));
}

void cwTextBox::SelText(const std::string& v) {
    InsertText(ToUtf16(v));
    W->Refresh();
}

void cwTextBox::Border(bool v) {
    border_ = v;
    LayoutTextBox();
}

void cwTextBox::TextShadowOffsetX(double v) {
    if (v == shadowX_) return;
    shadowX_ = v;
    W->Refresh();
}

void cwTextBox::TextShadowOffsetY(double v) {
    if (v == shadowY_) return;
    shadowY_ = v;
    W->Refresh();
}

void cwTextBox::TextShadowColor(int32_t v) {
    if (v == shadowColor_) return;
    shadowColor_ = v;
    W->Refresh();
}

void cwTextBox::MultiLine(bool v) {
    if (v == multiLine_) return;
    multiLine_ = v;
    if (v && !(scrollBars_ & 1)) hScrollOffset_ = 0;
    LayoutTextBox();
}

void cwTextBox::ScrollBars(int v) {
    if (v < 0 || v > 3 || v == scrollBars_) return;
    scrollBars_ = v;
    if (!(v & 1)) {
        hScrollOffset_ = hScrollMax_ = 0;
        if (hBar_) {
            hConns_.clear();
            if (W->Widgets().Exists("HScrollBar")) W->Widgets().Remove("HScrollBar");
            hBar_.reset();
        }
    } else if (!hBar_) {
        hScrollOffset_ = 0;
        hBar_ = std::make_shared<cwHScrollBar>();
        W->Widgets().Add(hBar_, "HScrollBar", 0, 0, 0, 0, true);
        hBar_->SmallChange(2);
        hConns_.emplace_back(hBar_->Change.Connect([this] { HScrollBar_Change(); }));
        hConns_.emplace_back(hBar_->Scroll.Connect([this] { HScrollBar_Change(); }));
    }
    LayoutTextBox();
}

void cwTextBox::SelectAll() { SetSelection(0, N(), false, true); }

void cwTextBox::TopRow(int v) {
    if (!multiLine_) return;
    // Without a bar to clamp it, the top row stays within the rows.
    if (!vBar_) v = std::clamp(v, 0, std::max(0, rowCount_ - 1));
    topRow_ = v;
    if (vBar_) {
        vBar_->Max(std::max(0, vScrollMax_));
        vBar_->LargeChange(std::max(1, vScrollPage_));
        vBar_->Value(v);
        if (vBar_->Value() != topRow_) topRow_ = vBar_->Value();
    }
    ShowCaretNow();
}

int cwTextBox::RowHeight() const {
    if (fixedRowHeight_ != 0) return fixedRowHeight_;
    if (measuredRowHeight_ > 0) return measuredRowHeight_;
    return 14;
}

void cwTextBox::RowHeight(int v) { fixedRowHeight_ = std::clamp(v, 0, 50); }

// ---- selection

void cwTextBox::ClampSelection(int& s, int& l) const {
    s = std::clamp(s, 0, N());
    l = std::clamp(l, 0, N() - s);
}

bool cwTextBox::SelectionDiffers(int s, int l, bool back) const {
    int caret = back ? s : s + l;
    return s != selStart_ || l != selLength_ || caret != caretPos_;
}

void cwTextBox::SetSelection(int NewSelStart, int NewSelLength, bool SelBackwards, bool DoRefresh) {
    int oldStart = selStart_, oldLength = selLength_, oldCaret = caretPos_;
    ClampSelection(NewSelStart, NewSelLength);
    if (!SelectionDiffers(NewSelStart, NewSelLength, SelBackwards)) return;
    bool cancel = false;
    BeforeSelChange.Raise(NewSelStart, NewSelLength, SelBackwards, cancel);
    if (cancel) return;
    EventParams P{Variant(NewSelStart), Variant(NewSelLength), Variant(SelBackwards), Variant(cancel)};
    W->SendBubblingEvent("BeforeSelChange", P);
    NewSelStart = P[0].ToInt();
    NewSelLength = P[1].ToInt();
    SelBackwards = P[2].ToBool();
    if (P[3].ToBool()) return;
    ClampSelection(NewSelStart, NewSelLength);
    if (!SelectionDiffers(NewSelStart, NewSelLength, SelBackwards)) return;
    selStart_ = NewSelStart;
    selLength_ = NewSelLength;
    caretPos_ = SelBackwards ? NewSelStart : NewSelStart + NewSelLength;
    anchorPos_ = SelBackwards ? NewSelStart + NewSelLength : NewSelStart;
    PositionToRowColumn(caretPos_, caretRow_, caretColumn_);
    if (DoRefresh) {
        EnsureVisible();
        ShowCaretNow();
    }
    SelChanged.Raise(oldStart, oldLength, oldCaret);
    EventParams Q{Variant(oldStart), Variant(oldLength), Variant(oldCaret)};
    W->SendBubblingEvent("SelChanged", Q);
}

// ---- editing

void cwTextBox::InsertText(std::u16string NewText) {
    if (locked_ || (NewText.empty() && selLength_ == 0)) return;
    if (Filter != 0 || !FilterAllowExtraChars.empty()) NewText = FilterText(NewText);
    int rest = N() - selLength_;
    if (maxLength_ > 0 && rest + int(NewText.size()) > maxLength_) {
        int room = maxLength_ - rest;
        if (room > 0) {
            NewText.resize(size_t(room));
            // Neither a CR LF pair nor a surrogate pair is split.
            if (!NewText.empty() && IsHigh(NewText.back())) NewText.pop_back();
            if (!NewText.empty() && NewText.back() == CR) NewText.pop_back();
        }
        MaxLengthViolation.Raise();
        W->SendBubblingEvent("MaxLengthViolation");
        if (room <= 0) return;
    }
    int start = selStart_;
    text_ = text_.substr(0, size_t(start)) + NewText + text_.substr(size_t(start + selLength_));
    LayoutRows();
    SetSelection(start + int(NewText.size()), 0, false, true);
    RaiseChange();
}

std::u16string cwTextBox::FilterText(const std::u16string& Input) {
    if (!separatorsKnown_) {
        separatorsKnown_ = true;
        const std::lconv* lc = std::localeconv();
        if (lc && lc->decimal_point && lc->decimal_point[0]) decimalSeparator_ = char16_t((unsigned char)lc->decimal_point[0]);
        if (lc && lc->thousands_sep && lc->thousands_sep[0]) thousandsSeparator_ = char16_t((unsigned char)lc->thousands_sep[0]);
        else thousandsSeparator_ = decimalSeparator_ == u',' ? u'.' : u',';
    }
    std::u16string extra = ToUtf16(FilterAllowExtraChars);
    std::u16string out;
    out.reserve(Input.size());
    for (char16_t c : Input) {
        bool ok = false;
        if ((Filter & 1) && std::iswdigit(wint_t(c))) ok = true;
        else if ((Filter & 8) && c == u' ') ok = true;
        else if ((Filter & 16) && c == decimalSeparator_) ok = true;
        else if ((Filter & 32) && c == thousandsSeparator_) ok = true;
        else if (!extra.empty()) {
            wint_t uc = std::towupper(wint_t(c));
            for (char16_t e : extra)
                if (std::towupper(wint_t(e)) == uc) {
                    ok = true;
                    break;
                }
        }
        if (Filter & 4) {
            if (!IsHigh(c) && !IsLow(c)) c = char16_t(std::towupper(wint_t(c)));
            ok = true;
        } else if (Filter & 2) {
            if (!IsHigh(c) && !IsLow(c)) c = char16_t(std::towlower(wint_t(c)));
            ok = true;
        }
        if (ok) out.push_back(c);
    }
    return out;
}

void cwTextBox::DeleteChars(bool Backwards) {
    if (selLength_ > 0) {
        InsertText(u"");
        return;
    }
    if (Backwards && selStart_ > 0) {
        int s = selStart_;
        bool pair = (text_[size_t(s - 1)] == LF && s >= 2 && text_[size_t(s - 2)] == CR) ||
                    (IsLow(text_[size_t(s - 1)]) && s >= 2 && IsHigh(text_[size_t(s - 2)]));
        if (pair) SetSelection(s - 2, 2, false, false);
        else SetSelection(s - 1, 1, false, false);
        InsertText(u"");
    } else if (!Backwards && selStart_ < N()) {
        size_t s = size_t(selStart_);
        bool pair = (text_[s] == CR && s + 1 < text_.size() && text_[s + 1] == LF) ||
                    (IsHigh(text_[s]) && s + 1 < text_.size() && IsLow(text_[s + 1]));
        selLength_ = pair ? 2 : 1;
        InsertText(u"");
    } else {
        InsertText(u"");
    }
}

void cwTextBox::CopyToClipboard() {
    if (passwordChar_ || selLength_ <= 0) return;
    auto& cb = WidgetEngine::Instance().Clipboard();
    cb.Clear();
    cb.SetText(SelText(), 1);
}

void cwTextBox::PasteFromClipboard() {
    std::string text = WidgetEngine::Instance().Clipboard().GetText(1);
    bool cancel = false;
    BeforePaste.Raise(text, cancel);
    if (cancel) return;
    EventParams P{Variant(text), Variant(cancel)};
    W->SendBubblingEvent("BeforePaste", P);
    text = P[0].ToString();
    if (P[1].ToBool()) return;
    InsertText(ToUtf16(text));
}

void cwTextBox::Cut() {
    if (selLength_ <= 0) return;
    Try([&] { CopyToClipboard(); });
    DeleteChars(false);
}

void cwTextBox::MoveCaret(int Offset, int Unit) {
    if (Offset == 0 && selLength_ == 0) return;
    const int n = N();
    int P = caretPos_;
    if (Unit == 0) {
        P = caretPos_ + Offset;
        int rl = caretRow_ < int(rowLengths_.size()) ? rowLengths_[size_t(caretRow_)] : 0;
        if (Offset > 0 && caretColumn_ == std::abs(rl) && rl <= 0) ++P;
        if (Offset < 0 && caretRow_ > 0 && rowLengths_[size_t(caretRow_ - 1)] < 1 && caretColumn_ == 0) --P;
        P = std::clamp(P, 0, n);
        // Never between the halves of a surrogate pair.
        if (P > 0 && P < n && IsLow(text_[size_t(P)]) && IsHigh(text_[size_t(P - 1)])) P += Offset > 0 ? 1 : -1;
    } else if (Unit == 1) {
        if (Offset > 0) {
            P = n;
            bool sep = false;
            for (int j = caretPos_; j < n; ++j) {
                if (IsSeparator(text_[size_t(j)])) sep = true;
                else if (sep) {
                    P = j;
                    break;
                }
            }
        } else {
            P = 0;
            int phase = 0, wordStart = 0;
            for (int j = caretPos_ - 1; j >= 0; --j) {
                bool s = IsSeparator(text_[size_t(j)]);
                if (phase == 0) {
                    if (!s) phase = 1;
                } else if (phase == 1) {
                    if (s) {
                        phase = 2;
                        wordStart = j + 1;
                    }
                } else if (!s) {
                    P = wordStart;
                    break;
                }
            }
        }
    } else if (Unit == 2) {
        int rows = std::max(1, rowCount_);
        int R = std::clamp(caretRow_ + Offset, 0, rows - 1);
        P = RowColumnToPosition(R, std::min(RowLen(R), caretColumn_));
    } else {
        Raise(5, "Unknown cursor move type: " + std::to_string(Unit));
    }
    if (shiftDown_) SetSelection(std::min(anchorPos_, P), std::abs(anchorPos_ - P), P <= anchorPos_, true);
    else SetSelection(P, 0, false, true);
}

void cwTextBox::PositionToRowColumn(int P, int& Row, int& Column) const {
    int rows = std::min(std::max(1, rowCount_), int(rowLengths_.size()));
    int S = 0;
    for (int i = 0; i < rows; ++i) {
        int len = rowLengths_[size_t(i)], a = std::abs(len);
        if (P >= S && P <= S + a) {
            if (len > 0 && P - S == len && i < rows - 1) {
                Row = i + 1;
                Column = 0;
            } else {
                Row = i;
                Column = P - S;
            }
            return;
        }
        int next = len <= 0 ? S + a + 2 : S + len;
        if (P < next && i < rows - 1) {
            Row = i + 1;
            Column = 0;
            return;
        }
        S = next;
    }
    Row = std::max(0, rows - 1);
    Column = RowLen(Row);
}

int cwTextBox::RowColumnToPosition(int R, int C) const {
    R = std::clamp(R, 0, std::max(0, int(rowLengths_.size()) - 1));
    long p = 0;
    for (int i = 0; i < R; ++i) {
        int len = rowLengths_[size_t(i)];
        p += std::abs(len) + (len <= 0 ? 2 : 0);
    }
    p += std::min(RowLen(R), std::max(0, C));
    return int(std::clamp<long>(p, 0, N()));
}

void cwTextBox::SelectWordAtCaret() {
    int len = RowLen(caretRow_);
    if (len == 0) return;
    std::u16string_view L = std::u16string_view(text_).substr(size_t(RowStartUnit(caretRow_)), size_t(len));
    int col = std::clamp(caretColumn_, 0, int(L.size()));
    char16_t B = col > 0 ? L[size_t(col - 1)] : 0, A = col < int(L.size()) ? L[size_t(col)] : 0;
    char16_t M = std::max(A, B);
    if (M <= 32) return;
    bool punct = M == 34 || (M >= 39 && M <= 47) || M == 58;
    auto inRun = [&](char16_t c) {
        if (punct) return c >= 33 && !IsAsciiAlnum(c);
        return IsAsciiAlnum(c) || c == 33 || (c >= 35 && c <= 38);
    };
    int start = col, end = col;
    while (start > 0 && inRun(L[size_t(start - 1)])) --start;
    while (end < int(L.size()) && inRun(L[size_t(end)])) ++end;
    int rowStart = caretPos_ - caretColumn_;
    SetSelection(rowStart + start, end - start, start < caretColumn_, true);
}

// ---- handlers

void cwTextBox::W_Click() { Click.Raise(); }

// The engine reports a double click just before the second press; that press must not move the caret
// away from the word.
void cwTextBox::W_DblClick() {
    SelectWordAtCaret();
    dblClickPress_ = true;
}

void cwTextBox::W_FontChanged() { LayoutTextBox(); }

void cwTextBox::W_KeyDown(int& KeyCode, int& Shift) {
    dblClickPress_ = false;
    KeyDown.Raise(KeyCode, Shift);
    shiftDown_ = (Shift & 1) != 0;
    const bool ctrl = (Shift & 2) != 0;
    switch (KeyCode) {
    case 13: Try([&] { if (multiLine_) InsertText(u"\r\n"); }); break;
    case 46:
        Try([&] {
            if (!shiftDown_) DeleteChars(false);
            else if (selLength_ > 0) Cut();
        });
        break;
    case 38: Try([&] { MoveCaret(-1, 2); }); break;
    case 40: Try([&] { MoveCaret(1, 2); }); break;
    case 37: Try([&] { MoveCaret(-1, ctrl ? 1 : 0); }); break;
    case 39: Try([&] { MoveCaret(1, ctrl ? 1 : 0); }); break;
    case 33: Try([&] { if (multiLine_) MoveCaret(1 - visibleRows_, 2); }); break;
    case 34:
        Try([&] {
            if (!multiLine_) return;
            MoveCaret(visibleRows_ - 1, 2);
            if (caretRow_ < rowCount_ - 1) TopRow(caretRow_);
        });
        break;
    case 36:
        Try([&] {
            int target = 0;
            if (multiLine_ && !ctrl) {
                for (int j = caretPos_ - 2; j >= 0; --j)
                    if (text_[size_t(j)] == CR && text_[size_t(j + 1)] == LF) {
                        target = j + 2;
                        break;
                    }
            }
            MoveCaret(target - caretPos_, 0);
        });
        break;
    case 35:
        Try([&] {
            int target = N();
            if (multiLine_ && !ctrl) {
                for (int j = caretPos_; j + 1 < N(); ++j)
                    if (text_[size_t(j)] == CR && text_[size_t(j + 1)] == LF) {
                        target = j;
                        break;
                    }
            }
            MoveCaret(target - caretPos_, 0);
        });
        break;
    case 45:
        Try([&] {
            if (ctrl) CopyToClipboard();
            else if (shiftDown_) PasteFromClipboard();
        });
        break;
    case 88: Try([&] { if (ctrl && selLength_ > 0) Cut(); }); break;
    case 67: Try([&] { if (ctrl) CopyToClipboard(); }); break;
    case 86: Try([&] { if (ctrl) PasteFromClipboard(); }); break;
    case 65: Try([&] { if (ctrl) SelectAll(); }); break;
    default: return;
    }
    Try([&] { EnsureVisible(); });
}

void cwTextBox::W_KeyPress(int& KeyAscii) {
    KeyPress.Raise(KeyAscii);
    Try([&] {
        int k = KeyAscii;
        if (k == 8) {
            pendingHighSurrogate_ = 0;
            DeleteChars(true);
            return;
        }
        if (!(k < 0 || k >= 32)) return;
        std::u16string s;
        uint32_t cp = k < 0 ? uint32_t(k & 0xFFFF) : uint32_t(k);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            s = {char16_t(0xD800 + (cp >> 10)), char16_t(0xDC00 + (cp & 0x3FF))};
        } else if (cp < 0x10000) {
            char16_t c = char16_t(cp);
            // The halves of a character outside the 16-bit range arrive one by one: insert them together.
            if (IsHigh(c)) {
                pendingHighSurrogate_ = c;
                return;
            }
            if (IsLow(c)) {
                if (!pendingHighSurrogate_) return;
                s = {pendingHighSurrogate_, c};
            } else {
                s = std::u16string(1, c);
            }
        }
        pendingHighSurrogate_ = 0;
        if (!s.empty()) InsertText(s);
    });
    Try([&] { EnsureVisible(); });
}

void cwTextBox::W_KeyUp(int& KeyCode, int& Shift) {
    KeyUp.Raise(KeyCode, Shift);
    if (KeyCode == 16) shiftDown_ = false;
}

void cwTextBox::W_GotFocus() {
    shiftDown_ = false;
    if (autoSelectAll_) SelectAll();
    auto root = W->Root();
    tCaret_ = root ? root->NewTimer(40, true) : WidgetEngine::Instance().NewTimer(40, true);
    caretConn_ = tCaret_->Timer.Connect([this] { tCaret_Timer(); });
    ShowCaretNow();
}

void cwTextBox::W_LostFocus() {
    caretConn_.Disconnect();
    if (tCaret_) tCaret_->Enabled(false);
    tCaret_.reset();
    blinkCounter_ = 1;
    W->Refresh();
}

void cwTextBox::W_MouseEnter(WidgetCore*) {
    if (!UserdefinedHovering) W->Refresh();
}

void cwTextBox::W_MouseLeave(WidgetCore*) {
    if (!UserdefinedHovering) W->Refresh();
}

void cwTextBox::W_Validate(bool& Cancel) { Validate.Raise(Cancel); }

void cwTextBox::tCaret_Timer() {
    if (W->PaintSuppressed()) return;
    auto root = W->Root();
    if (!root || !root->IsActive()) {
        if (blinkCounter_ != 12) {
            blinkCounter_ = 12;
            if (!painting_) W->Refresh();
        }
        return;
    }
    blinkCounter_ = (blinkCounter_ + 1) % 24;
    if ((blinkCounter_ == 0 || blinkCounter_ == 12) && !painting_) W->Refresh();
}

void cwTextBox::W_MouseDown(int Button, int Shift, double X, double Y) {
    if (std::exchange(dblClickPress_, false)) return;
    if (Button != 1) return;
    mouseSelecting_ = true;
    if (text_.empty()) return;
    SetCaretFromMouse(X, Y);
    if (!shiftDown_) SetSelection(caretPos_, 0, false, true);
    EnsureVisible();
}

void cwTextBox::W_MouseMove(int Button, int Shift, double X, double Y) {
    if (!mouseSelecting_) return;
    double A = double(visibleRows_ - 1) * RowHeight();
    if ((Y >= 0 && Y <= A) || !multiLine_) {
        tConn_.Disconnect();
        t_.reset();
        SetCaretFromMouse(X, Y);
        return;
    }
    if (!t_) {
        auto root = W->Root();
        t_ = root ? root->NewTimer(40, true) : WidgetEngine::Instance().NewTimer(40, true);
        tConn_ = t_->Timer.Connect([this] { T_Timer(); });
    }
    t_->Tag(Variant(std::to_string(Nearest(X)) + "_" + std::to_string(Nearest(Y))));
    t_->Interval(40);
    double distance = Y < 0 ? -Y : Y - A;
    t_->Interval(std::max(10, Nearest(200 - 10 * distance)));
}

void cwTextBox::W_MouseUp(int Button, int Shift, double X, double Y) {
    mouseSelecting_ = false;
    dblClickPress_ = false;
    tConn_.Disconnect();
    t_.reset();
}

void cwTextBox::T_Timer() {
    if (W->PaintSuppressed() || !t_) return;
    int rh = RowHeight();
    int limit = Nearest(textAreaHeight_) % rh != 0 ? rh * (visibleRows_ - 2) : rh * (visibleRows_ - 1);
    std::string tag = t_->Tag().ToString();
    size_t us = tag.find('_');
    if (us == std::string::npos) return;
    int x = Nearest(std::strtod(tag.substr(0, us).c_str(), nullptr));
    int y = Nearest(std::strtod(tag.substr(us + 1).c_str(), nullptr));
    shiftDown_ = true;
    if (y < 0 || y > limit) SetCaretFromMouse(x, y);
    shiftDown_ = false;
    EnsureVisible();
}

void cwTextBox::W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double, double) {
    if (MouseKeys != 0) return;
    ScrollByWheel(Rotation, LineOffset);
}

void cwTextBox::ScrollByWheel(int Rotation, int LineOffset) {
    if ((Rotation > 0 && topRow_ > 0) || (Rotation < 0 && topRow_ < vScrollMax_)) TopRow(topRow_ + LineOffset);
}

void cwTextBox::SetCaretFromMouse(double X, double Y) {
    if (rowCount_ == 0) rowCount_ = 1;
    const int rh = RowHeight();
    const double inset = Inset();
    double hBarNow = hBar_ ? scrollerSize_ : 0;
    double vOffset = 0;
    if (vCenter_)
        vOffset = std::max((widgetHeight_ - innerSpace_ - inset - double(rowCount_) * rh - hBarNow) / 2, border_ ? -1.0 : -2.0);
    double D = Y - vOffset - innerSpace_;
    int row = D > 0 ? Nearest(D - inset) / rh + topRow_ : Nearest(D - inset - rh) / rh + topRow_;
    row = std::clamp(row, 0, std::max(0, std::min(rowCount_, int(rowLengths_.size())) - 1));
    if ((scrollBars_ & 1) || !multiLine_) X += hScrollOffset_;
    FontScope fs(*this, nullptr);
    DrawingContext& cc = fs.cc;
    const std::u16string& s = Shown();
    int len = RowLen(row), start = RowStartUnit(row);
    len = std::clamp(len, 0, std::max(0, int(s.size()) - start));
    double alignX = alignment_ != 0 ? AlignmentOffset(RowWidth(cc, row, len)) : 0;
    double WX = std::max(X, inset) - alignX - inset;
    int col = len > 0 ? cc.CharsFittingWidth(s, start, len, WX) : 0;
    if (col < len) {
        double w1 = RowWidth(cc, row, col), w2 = RowWidth(cc, row, col + 1);
        double z = W->ZoomFactor() > 0 ? W->ZoomFactor() : 1;
        if (WX > w1 + std::trunc((w2 - w1 - 3 / z) / 2)) ++col;
    }
    if (col > 0 && col < len && IsLow(text_[size_t(start + col)]) && IsHigh(text_[size_t(start + col - 1)])) ++col;
    int P = RowColumnToPosition(row, col);
    SetSelection(std::min(P, anchorPos_), std::abs(anchorPos_ - P), P < anchorPos_, true);
}

void cwTextBox::HScrollBar_Change() {
    if (!hBar_) return;
    hScrollOffset_ = hBar_->Value();
    hScrollMax_ = hBar_->Max();
    Scroll.Raise();
    W->Refresh();
}

void cwTextBox::VScrollBar_Change() {
    if (!vBar_) return;
    topRow_ = vBar_->Value();
    W->Refresh();
    Scroll.Raise();
}

// The engine places a new child without a resize; its size counts from here.
void cwTextBox::W_AddedToHierarchy() {
    if (W->Width() != widgetWidth_ || W->Height() != widgetHeight_) W_Resize();
}

void cwTextBox::W_Resize() {
    widgetWidth_ = W->Width();
    widgetHeight_ = W->Height();
    LayoutTextBox();
}

// ---- layout

void cwTextBox::LayoutTextBox() {
    double z = W->ZoomFactor();
    if (!(z > 0)) z = 1;
    zoomCopy_ = z;
    scrollerSize_ = std::floor(ThemeOf().GetScrollerSize() * z) / z;
    const bool vWanted = (scrollBars_ & 2) && multiLine_;
    textAreaWidth_ = vWanted ? widgetWidth_ - scrollerSize_ : widgetWidth_;
    textAreaHeight_ = (scrollBars_ & 1) ? widgetHeight_ - scrollerSize_ : widgetHeight_;
    const double hbar = (scrollBars_ & 1) ? scrollerSize_ : 0;
    double barInset = 0;
    if (border_) {
        textAreaWidth_ -= 3;
        textAreaHeight_ -= 2;
        barInset = std::nearbyint(z) / z - 0.1;
    } else {
        textAreaWidth_ -= 1;
    }
    textAreaWidth_ = std::max(2.0, textAreaWidth_ - 2 * innerSpace_);
    textAreaHeight_ = std::max(2.0, textAreaHeight_ - 2 * innerSpace_);
    const int rh = RowHeight();
    const int tah = Nearest(textAreaHeight_);
    visibleRows_ = tah / rh + (tah % rh ? 1 : 0);
    vScrollPage_ = visibleRows_ - 2;
    LayoutRows();
    Try([&] {
        if (vWanted) {
            double l = widgetWidth_ - scrollerSize_ - barInset, t = barInset + 0.5;
            double h = std::max(1.0, widgetHeight_ - 2 * barInset - hbar);
            if (!vBar_) {
                vBar_ = std::make_shared<cwVScrollBar>();
                W->Widgets().Add(vBar_, "VScrollBar", l, t, scrollerSize_, h, true);
                vConns_.emplace_back(vBar_->Change.Connect([this] { VScrollBar_Change(); }));
                vConns_.emplace_back(vBar_->Scroll.Connect([this] { VScrollBar_Change(); }));
                vBar_->Max(std::max(0, vScrollMax_));
                vBar_->LargeChange(std::max(1, vScrollPage_));
                vBar_->Value(topRow_);
            } else {
                vBar_->Widget().Move(l, t, scrollerSize_, h);
                vBar_->Max(std::max(0, vScrollMax_));
                vBar_->LargeChange(std::max(1, vScrollPage_));
            }
            vBar_->Widget().Refresh();
        } else if (vBar_) {
            vConns_.clear();
            if (W->Widgets().Exists("VScrollBar")) W->Widgets().Remove("VScrollBar");
            vBar_.reset();
        }
    });
    Try([&] {
        if ((scrollBars_ & 1) && hBar_) {
            double H = std::min(scrollerSize_, textAreaHeight_);
            hBar_->RightMargin(vBar_ ? scrollerSize_ : 0);
            hBar_->Widget().Move(barInset + 0.5, widgetHeight_ - H - barInset, std::max(1.0, widgetWidth_ - 2 * barInset),
                                 std::max(0.5, H));
            hBar_->LargeChange(std::max(1, Nearest(textAreaWidth_)));
            hBar_->Widget().Refresh();
            if (H == textAreaHeight_ && vBar_)
                vBar_->Widget().Move(widgetWidth_ - scrollerSize_ - barInset, barInset + 0.5, scrollerSize_,
                                     std::max(1.0, widgetHeight_ - 2 * barInset - H));
        }
    });
    Try([&] { EnsureVisible(); });
}

void cwTextBox::LayoutRows() {
    if (!text_.empty()) {
        FontScope fs(*this, nullptr);
        int32_t count = 0;
        double widest = 0;
        fs.cc.LayoutTextLines(Shown(), textAreaWidth_, multiLine_, (scrollBars_ & 1) != 0, rowLengths_, rowStarts_,
                              count, widest);
        if (rowLengths_.empty()) rowLengths_.assign(1, 0);
        if (rowStarts_.size() < rowLengths_.size()) rowStarts_.resize(rowLengths_.size(), 0);
        rowCount_ = std::min(int(count), int(rowLengths_.size()));
        widestRowWidth_ = widest;
        UpdateScrollRanges();
        PositionToRowColumn(caretPos_, caretRow_, caretColumn_);
    } else {
        rowStarts_.assign(1, 0);
        rowLengths_.assign(1, 0);
        rowCount_ = 0;
        caretPos_ = caretRow_ = caretColumn_ = 0;
        widestRowWidth_ = 0;
        UpdateScrollRanges();
    }
}

void cwTextBox::UpdateScrollRanges() {
    vScrollMax_ = rowCount_ >= visibleRows_ - 1 ? rowCount_ - visibleRows_ + 1 : 0;
    if (vScrollMax_ < 0) vScrollMax_ = 0;
    if (vBar_) {
        vBar_->Max(vScrollMax_);
        vBar_->Widget().Refresh();
    }
    double over = widestRowWidth_ + 3 - textAreaWidth_;
    hScrollMax_ = over > 0 ? Nearest(over) : 0;
    if (hScrollOffset_ > hScrollMax_) hScrollOffset_ = hScrollMax_;
    if ((scrollBars_ & 1) && hBar_) {
        int offset = hScrollOffset_;
        hBar_->Max(hScrollMax_);
        hBar_->Value(offset);
        hBar_->Widget().Refresh();
    }
}

double cwTextBox::AlignmentOffset(double Width) const {
    switch (alignment_) {
    case 1: return textAreaWidth_ - Width - 1 + hScrollMax_ + innerSpace_ - (border_ ? 2 : 1);
    case 2: return (textAreaWidth_ - Width - 1 + hScrollMax_) / 2;
    default: return 0;
    }
}

void cwTextBox::EnsureVisible() {
    int want = topRow_;
    if (caretRow_ > topRow_ + visibleRows_ - 2) want = caretRow_ - visibleRows_ + 2;
    else if (caretRow_ < topRow_) want = caretRow_;
    if (want < 0 || !multiLine_ || caretRow_ == 0) want = 0;
    if (want != topRow_) TopRow(want);
    if ((scrollBars_ & 1) || !multiLine_) {
        FontScope fs(*this, nullptr);
        DrawingContext& cc = fs.cc;
        double rowW = RowWidth(cc, caretRow_, RowLen(caretRow_));
        if (textAreaWidth_ - 3 - widestRowWidth_ > 0) hScrollOffset_ = 0;
        double F = AlignmentOffset(rowW);
        double CX = RowWidth(cc, caretRow_, caretColumn_);
        int G = Nearest(hScrollOffset_ - F);
        bool right = CX > G + textAreaWidth_ - 3, left = CX < G - 1;
        if (right || left) {
            int O = right ? Nearest(CX - textAreaWidth_ + 3) : Nearest(CX);
            if (O != G) {
                int off = Nearest(F + O);
                off = std::min(off, hScrollMax_);
                off = std::max(off, 0);
                if (caretPos_ == 0 && off <= 2) off = 0;
                hScrollOffset_ = off;
                if (hBar_) hBar_->Value(off);
            }
        }
        if (caretPos_ == 0 && hScrollOffset_ > 0 && hScrollOffset_ <= 2) {
            hScrollOffset_ = 0;
            if (hBar_) hBar_->Value(0);
        }
    }
    ShowCaretNow();
}

// ---- painting

void cwTextBox::W_Paint(DrawingContext& CC, double, double, double dx_Aligned, double dy_Aligned, DispatchObject*) {
    paintAlpha_ = W->PaintAlpha();
    if (dx_Aligned != widgetWidth_ || dy_Aligned != widgetHeight_ || W->ZoomFactor() != zoomCopy_) {
        widgetWidth_ = dx_Aligned;
        widgetHeight_ = dy_Aligned;
        LayoutTextBox();
    }
    DrawTextBox(CC);
}

void cwTextBox::DrawTextBox(DrawingContext& CC) {
    if (painting_) return;
    painting_ = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{painting_};
    FontScope fs(*this, &CC);
    measuredRowHeight_ = Nearest(CC.FontHeight());
    if (measuredRowHeight_ != lastFontHeight_) {
        lastFontHeight_ = measuredRowHeight_;
        LayoutTextBox();
        W->ApplyFontTo(CC, -1);
        if (passwordChar_) CC.SetFont("Courier", W->FontSize(), W->ForeColor(), W->FontBold(), W->FontItalic(), W->FontUnderline());
    }
    if (rowCount_ < 1) rowCount_ = 1;
    const int rh = RowHeight();
    const double a = paintAlpha_;
    int32_t back = W->BackColor();
    if (back != -1) {
        bool cancel = false;
        OwnerDrawBackGround.Raise(CC, 0, 0, widgetWidth_, widgetHeight_, cancel);
        if (!cancel) {
            CC.Rectangle(0, 0, widgetWidth_, widgetHeight_);
            CC.SetSourceColour(back, a);
            CC.Fill();
        }
    }
    const bool focused = W->HasFocus();
    const int32_t selColour = focused ? W->SelectionColor() : WidgetCore::MixColor(W->InactiveColor(), 1.3);
    int SR = 0, SC = 0, ER = 0, EC = 0;
    if (selLength_ > 0) {
        PositionToRowColumn(selStart_, SR, SC);
        PositionToRowColumn(selStart_ + selLength_, ER, EC);
    }
    const int rows = std::min(rowCount_, int(rowLengths_.size()));
    int lastRow = rows < topRow_ + visibleRows_ ? rows - 1 : topRow_ + visibleRows_ - 1;
    int firstRow = std::max(0, std::min(topRow_, lastRow));
    const double inset = Inset();
    double hBarNow = hBar_ ? scrollerSize_ : 0;
    double vOffset = 0;
    if (vCenter_)
        vOffset = std::max(double(Nearest(widgetHeight_ - inset - 1 - innerSpace_ - double(rowCount_) * rh - hBarNow) / 2),
                           border_ ? -1.0 : -2.0);
    const double X0 = inset + 1;
    const std::u16string& s = Shown();
    double lastX = X0, lastY = inset + vOffset + 1;
    for (int r = firstRow; r <= lastRow; ++r) {
        int k = r - firstRow;
        double Y0 = inset + k * rh + vOffset + 1, Y1 = inset + vOffset + (k + 1) * rh;
        int start = RowStartUnit(r), len = std::clamp(RowLen(r), 0, std::max(0, int(s.size()) - start));
        double rowW = RowWidth(CC, r, len) + 1;
        double xOff = AlignmentOffset(rowW) - hScrollOffset_;
        lastX = X0 + xOff;
        lastY = Y0;
        if (selLength_ > 0 && !(hideSelection_ && !focused) && r >= SR && r <= ER) {
            double SX = r == SR ? RowWidth(CC, r, SC) : 0;
            double EX = r == ER ? RowWidth(CC, r, EC) : rowW;
            CC.Rectangle(X0 + xOff + SX, Y0, EX - SX + 0.5, Y1 - Y0 + 1);
            CC.SetSourceColour(selColour, 0.75 * a);
            CC.Fill();
        }
        if (len > 0) {
            if (!passwordChar_ && shadowColor_ != -1) {
                CC.Save();
                CC.Translate(shadowX_, shadowY_);
                CC.Translate(0.5, 0.5);
                CC.ClearPath();
                CC.DrawCharRun(X0 + xOff, Y0, s, start, len, true);
                CC.SetSourceColour(shadowColor_, 0.15);
                CC.SetLineWidth(4);
                CC.Stroke(true);
                CC.SetSourceColour(shadowColor_, 0.2);
                CC.SetLineWidth(2);
                CC.Stroke(true);
                CC.SetLineWidth(1);
                CC.Stroke();
                CC.Restore();
            }
            CC.DrawCharRun(X0 + xOff, Y0, s, start, len, false, a);
        }
        if (r == caretRow_ && focused && blinkCounter_ == 0) {
            double CX = RowWidth(CC, r, caretColumn_);
            if (!hBar_) CX = std::min(CX, hScrollOffset_ + textAreaWidth_);
            double z = W->ZoomFactor() > 0 ? W->ZoomFactor() : 1;
            double XC = std::trunc((CX + X0 + xOff + 0.5) * z) / z;
            CC.ClearPath();
            CC.SetLineWidth(1);
            CC.MoveTo(XC, Y0 - 0.5);
            CC.LineTo(XC, Y0 - 0.5 + rh);
            CC.SetSourceColour(16777215, std::min(1.0, 1.2 * a), 0.85);
            CC.Stroke();
        }
    }
    if (text_.empty() && !cueBanner_.empty()) {
        CC.SetFont(W->FontName(), W->FontSize(), WidgetCore::MixColor(W->InactiveColor(), focused ? 1.2 : 1), false,
                   true, false);
        CC.DrawTextAt(lastX, lastY, cueBanner_, a);
    }
    if (border_) {
        CC.SetLineWidth(1);
        ThemeOf().DrawTo(CC, *W, 8, 0, 0, 0, widgetWidth_, widgetHeight_);
    }
}

} // namespace pv
