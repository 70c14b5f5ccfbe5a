/*
 * An editable text box, single or multi-line, built around edit_, which holds the text, selection
 * and rows. Keys, mouse and clipboard change edit_, which calls back through the hooks set in the
 * constructor to lay out rows, scroll to the caret and raise events. LayoutTextBox works out the
 * text area and bars, LayoutRows breaks the text, and DrawTextBox paints the result. These share
 * topRow_, hScrollOffset_ and the row height, which is first measured during a paint. Clicks and
 * painting must use the same offsets, or the caret lands beside the character clicked.
 */
#include "widgets/cwTextBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/Theme.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwScrollBar.h"

namespace pv {

namespace {

constexpr char16_t CR = 13, LF = 10;

int Nearest(double v) { return int(std::nearbyint(v)); }

// Characters above U+FFFF take two UTF-16 units, a high one followed by a low one; positions must
// not fall between them.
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
        // The default for a stray continuation byte or a sequence cut off by the end: one
        // replacement character, moving on by a single byte.
        uint32_t cp = 0xFFFD;
        int len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            // The bytes E2 82 AC join as 2, 02 and 2C to U+20AC.
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3F);
            len = 4;
        }
        // A byte that does not continue the sequence ends it there and is decoded again on its
        // own: E2 41 42 becomes a replacement character, then A and B.
        for (int k = 1; k < len; ++k)
            if (((unsigned char)s[i + size_t(k)] >> 6) != 2) {
                cp = 0xFFFD;
                len = k;
                break;
            }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // U+1F600 less 10000 hex is F600; its upper bits 3D and lower ten bits 200 give the
            // pair D83D DE00.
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
            // The reverse of the split in ToUtf16: D83D DE00 gives F400 + 200 + 10000 hex, which
            // is 1F600. The low unit is skipped because it has been used.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Half of a pair on its own has no UTF-8 form and is written as the replacement
            // character.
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

template <class F> void Try(F&& f) {
    try {
        f();
    } catch (const std::exception&) { // a failing step of a key or the layout is skipped; the next still run
    }
}

// The text's colour: the fore colour, or the inactive colour while the box (or a container) is disabled.
int32_t TextColour(const WidgetCore& w) { return w.IsEffectivelyEnabled() ? w.ForeColor() : w.InactiveColor(); }

} // namespace

// Selects the text font into a context; outside a paint the context's state is saved and restored.
struct cwTextBox::FontScope {
    FontScope(cwTextBox& tb, DrawingContext* given) : cc(given ? *given : tb.W->MeasureContext()) {
        // The decision is kept in pushed, so the destructor restores exactly when the constructor
        // saved, whatever painting_ is by then.
        pushed = !tb.painting_;
        if (pushed) cc.Save();
        WidgetCore& w = *tb.W;
        // Masked text uses Courier both when measured and when drawn; DrawTextBox repeats this
        // choice, and the two must agree or widths no longer fit the text.
        if (tb.passwordChar_) cc.SetFont("Courier", w.FontSize(), TextColour(w), w.FontBold(), w.FontItalic(), w.FontUnderline());
        else w.ApplyFontTo(cc, TextColour(w));
    }
    ~FontScope() {
        if (pushed) cc.Restore();
    }
    DrawingContext& cc;
    bool pushed;
};

cwTextBox::cwTextBox() {
    W->MousePointer(32513);
    W->TabStop(true);
    W->DeclareRuntimeProperties("SelStart,SelLength,SelText,TopRow");
    scrollerSize_ = ThemeOf().GetScrollerSize();
    edit_.Relayout = [this] { LayoutRows(); };
    // Direct listeners are asked first, and the bubbling event then carries what they left. A
    // cancel by the former ends the matter; otherwise the bubbled values are copied back, so both
    // can alter the selection or refuse it.
    edit_.BeforeSelChange = [this](int& start, int& length, bool& backwards, bool& cancel) {
        BeforeSelChange.Raise(start, length, backwards, cancel);
        if (cancel) return;
        EventParams P{Variant(start), Variant(length), Variant(backwards), Variant(cancel)};
        W->SendBubblingEvent("BeforeSelChange", P);
        start = P[0].ToInt();
        length = P[1].ToInt();
        backwards = P[2].ToBool();
        cancel = P[3].ToBool();
    };
    edit_.CaretMoved = [this] {
        EnsureVisible();
        ShowCaretNow();
    };
    edit_.SelChanged = [this](int oldStart, int oldLength, int oldCaret) {
        SelChanged.Raise(oldStart, oldLength, oldCaret);
        EventParams P{Variant(oldStart), Variant(oldLength), Variant(oldCaret)};
        W->SendBubblingEvent("SelChanged", P);
    };
    edit_.MaxLengthViolation = [this] {
        MaxLengthViolation.Raise();
        W->SendBubblingEvent("MaxLengthViolation");
    };
    edit_.Change = [this] {
        Change.Raise();
        W->SendBubblingEvent("Change");
    };
}

cwTextBox::~cwTextBox() {
    // The timer handlers hold this, so both are disconnected before the timers are stopped.
    caretConn_.Disconnect();
    tConn_.Disconnect();
    if (tCaret_) tCaret_->Enabled(false);
    if (t_) t_->Enabled(false);
}

// ---- helpers

const std::u16string& cwTextBox::Shown() const {
    if (!passwordChar_) return edit_.Text();
    // The mask replaces unit by unit and leaves line breaks alone, so positions and rows are the
    // same in masked and real text. The reference returned points to masked_, which the next call
    // rewrites.
    masked_ = edit_.Text();
    for (auto& c : masked_)
        if (c != CR && c != LF) c = passwordChar_;
    return masked_;
}

double cwTextBox::RowWidth(DrawingContext& cc, int r, int count) {
    const std::u16string& s = Shown();
    int start = edit_.RowStartUnit(r);
    // The count is cut to the units present from the row's start, so a row table longer than the
    // text cannot lead to reading past its end.
    count = std::clamp(count, 0, std::max(0, int(s.size()) - start));
    if (count == 0) return 0;
    return cc.WidthOfChars(s, start, count);
}

void cwTextBox::ShowCaretNow() {
    // Zero is the count at which the caret is drawn, so it shows at once after a move and the
    // blinking starts afresh.
    blinkCounter_ = 0;
    W->Refresh();
}

// ---- properties

std::string cwTextBox::Text() const { return ToUtf8(edit_.Text()); }

void cwTextBox::Text(const std::string& v) {
    if (edit_.Text(ToUtf16(v))) W->Refresh();
}

void cwTextBox::CueBannerText(const std::string& v) {
    if (v == cueBanner_) return;
    cueBanner_ = v;
    W->Refresh();
}

void cwTextBox::InnerSpace(int v) {
    // The space may take a third of the width, 30 of 90; while the stored width is still 0, any
    // value becomes 0.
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
    // The mask must be a single UTF-16 unit. Empty text, or a character that needs a pair,
    // switches masking off.
    passwordChar_ = u.empty() || IsHigh(u[0]) ? 0 : u[0];
    LayoutTextBox();
}

void cwTextBox::MaxLength(int v) { edit_.MaxLength(v); }

// This collapses the selection, so a caller who wants a range sets SelStart first and SelLength
// after it.
void cwTextBox::SelStart(int v) { edit_.SetSelection(v, 0, false, true); }
void cwTextBox::SelLength(int v) { edit_.SetSelection(edit_.SelStart(), v, false, true); }

std::string cwTextBox::SelText() const { return ToUtf8(edit_.SelText()); }

void cwTextBox::SelText(const std::string& v) {
    edit_.InsertText(ToUtf16(v));
    W->Refresh();
}

std::string cwTextBox::FilterAllowExtraChars() const { return ToUtf8(edit_.FilterAllowExtraChars()); }
void cwTextBox::FilterAllowExtraChars(const std::string& v) { edit_.FilterAllowExtraChars(ToUtf16(v)); }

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
    if (v == edit_.MultiLine()) return;
    edit_.MultiLine(v);
    // Without a horizontal bar, a multi-line box is no longer scrolled sideways by EnsureVisible,
    // while painting still applies the offset; a leftover one would keep the text shifted.
    if (v && !(scrollBars_ & 1)) hScrollOffset_ = 0;
    LayoutTextBox();
}

void cwTextBox::ScrollBars(int v) {
    if (v < 0 || v > 3 || v == scrollBars_) return;
    scrollBars_ = v;
    // Bit 1 stands for the horizontal bar and bit 2 for the vertical one. Only the horizontal bar
    // is made and removed here; the vertical one also depends on MultiLine, so LayoutTextBox
    // handles it.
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

void cwTextBox::SelectAll() { edit_.SelectAll(); }

void cwTextBox::TopRow(int v) {
    if (!edit_.MultiLine()) return;
    // Without a bar to clamp it, the top row stays within the rows.
    if (!vBar_) v = std::clamp(v, 0, std::max(0, edit_.RowCount() - 1));
    topRow_ = v;
    if (vBar_) {
        // The range is set before the value, since the bar may limit the value to it; what the bar
        // accepted is then read back as the top row.
        vBar_->Max(std::max(0, vScrollMax_));
        vBar_->LargeChange(std::max(1, vScrollPage_));
        vBar_->Value(v);
        if (vBar_->Value() != topRow_) topRow_ = vBar_->Value();
    }
    ShowCaretNow();
}

int cwTextBox::RowHeight() const {
    // A fixed height wins, then the one measured by the last paint; 14 serves until there has been
    // a paint. Setting RowHeight to 0 returns to the measured height.
    if (fixedRowHeight_ != 0) return fixedRowHeight_;
    if (measuredRowHeight_ > 0) return measuredRowHeight_;
    return 14;
}

void cwTextBox::RowHeight(int v) { fixedRowHeight_ = std::clamp(v, 0, 50); }

// ---- editing

void cwTextBox::CopyToClipboard() {
    // Masked text is not copied. Cut still deletes the selection in that case.
    if (passwordChar_ || edit_.SelLength() <= 0) return;
    auto& cb = WidgetEngine::Instance().Clipboard();
    cb.Clear();
    cb.SetText(SelText(), 1);
}

void cwTextBox::PasteFromClipboard() {
    std::string text = WidgetEngine::Instance().Clipboard().GetText(1);
    bool cancel = false;
    // Listeners may replace the text or refuse the paste; the bubbling event then offers the
    // changed text for a second round, and what comes back is inserted.
    BeforePaste.Raise(text, cancel);
    if (cancel) return;
    EventParams P{Variant(text), Variant(cancel)};
    W->SendBubblingEvent("BeforePaste", P);
    text = P[0].ToString();
    if (P[1].ToBool()) return;
    edit_.InsertText(ToUtf16(text));
}

void cwTextBox::Cut() {
    if (edit_.SelLength() <= 0) return;
    Try([&] { CopyToClipboard(); });
    edit_.DeleteChars(false);
}

void cwTextBox::MoveCaret(int Offset, int Unit) { edit_.MoveCaret(Offset, Unit, shiftDown_); }

// ---- handlers

void cwTextBox::W_Click() { Click.Raise(); }

// The engine reports a double click just before the second press; that press must not move the caret
// away from the word.
void cwTextBox::W_DblClick() {
    edit_.SelectWordAtCaret();
    dblClickPress_ = true;
}

void cwTextBox::W_FontChanged() { LayoutTextBox(); }

void cwTextBox::W_KeyDown(int& KeyCode, int& Shift) {
    dblClickPress_ = false;
    // Listeners run first, and the code below works with whatever they leave in KeyCode and Shift.
    KeyDown.Raise(KeyCode, Shift);
    // Kept beyond this key, since W_MouseDown uses it to tell whether a click extends the
    // selection.
    shiftDown_ = (Shift & vk::ShiftMask) != 0;
    const bool ctrl = (Shift & vk::CtrlMask) != 0;
    const int sideways = ctrl ? TextEditState::MoveWords : TextEditState::MoveChars;
    // Turns a target position into a relative move, so that Home and End treat Shift as the arrow
    // keys do: from 12 to a line start at 5 is a move of -7.
    auto moveTo = [&](int position) { MoveCaret(position - edit_.CaretPos(), TextEditState::MoveChars); };
    switch (KeyCode) {
    case vk::Return: Try([&] { if (edit_.MultiLine()) edit_.InsertText(u"\r\n"); }); break;
    case vk::Delete:
        Try([&] {
            if (!shiftDown_) edit_.DeleteChars(false);
            else if (edit_.SelLength() > 0) Cut();
        });
        break;
    case vk::Up: Try([&] { MoveCaret(-1, TextEditState::MoveRows); }); break;
    case vk::Down: Try([&] { MoveCaret(1, TextEditState::MoveRows); }); break;
    case vk::Left: Try([&] { MoveCaret(-1, sideways); }); break;
    case vk::Right: Try([&] { MoveCaret(1, sideways); }); break;
    case vk::PageUp:
        Try([&] {
            // One row less than visibleRows_, which counts a partly visible row too: with 8, the
            // caret goes up 7 rows.
            if (edit_.MultiLine()) MoveCaret(1 - visibleRows_, TextEditState::MoveRows);
        });
        break;
    case vk::PageDown:
        Try([&] {
            if (!edit_.MultiLine()) return;
            MoveCaret(visibleRows_ - 1, TextEditState::MoveRows);
            // The caret's row becomes the top row, unless the caret has reached the last row,
            // where scrolling on would leave empty space below.
            if (edit_.CaretRow() < edit_.RowCount() - 1) TopRow(edit_.CaretRow());
        });
        break;
    case vk::Home: Try([&] { moveTo(edit_.LineStart(ctrl)); }); break;
    case vk::End: Try([&] { moveTo(edit_.LineEnd(ctrl)); }); break;
    case vk::Insert:
        Try([&] {
            if (ctrl) CopyToClipboard();
            else if (shiftDown_) PasteFromClipboard();
        });
        break;
    case 'X': Try([&] { if (ctrl && edit_.SelLength() > 0) Cut(); }); break;
    case 'C': Try([&] { if (ctrl) CopyToClipboard(); }); break;
    case 'V': Try([&] { if (ctrl) PasteFromClipboard(); }); break;
    case 'A': Try([&] { if (ctrl) SelectAll(); }); break;
    // Keys not listed leave the scroll position alone; the others go on to EnsureVisible below.
    default: return;
    }
    Try([&] { EnsureVisible(); });
}

void cwTextBox::W_KeyPress(int& KeyAscii) {
    KeyPress.Raise(KeyAscii);
    Try([&] { edit_.TypeChar(KeyAscii); });
    Try([&] { EnsureVisible(); });
}

void cwTextBox::W_KeyUp(int& KeyCode, int& Shift) {
    KeyUp.Raise(KeyCode, Shift);
    if (KeyCode == vk::Shift) shiftDown_ = false;
}

void cwTextBox::W_GotFocus() {
    // The key may have been released while another widget had the focus, and W_KeyUp would not
    // have been told here.
    shiftDown_ = false;
    auto root = W->Root();
    // A box entered by Tab is selected whole, so that typing replaces what it holds.
    if (autoSelectAll_ || (root && root->FocusMovingByTab())) SelectAll();
    tCaret_ = root ? root->NewTimer(40, true) : WidgetEngine::Instance().NewTimer(40, true);
    caretConn_ = tCaret_->Timer.Connect([this] { tCaret_Timer(); });
    ShowCaretNow();
}

void cwTextBox::W_LostFocus() {
    caretConn_.Disconnect();
    if (tCaret_) tCaret_->Enabled(false);
    tCaret_.reset();
    // Any count but 0 keeps the caret from being drawn.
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
        // In an inactive window the count is parked at 12, where the caret is hidden, with one
        // repaint on the way in instead of one at each tick.
        if (blinkCounter_ != 12) {
            blinkCounter_ = 12;
            if (!painting_) W->Refresh();
        }
        return;
    }
    // 24 ticks at an interval of 40 make a cycle of 960: a repaint at 0 shows the caret and one at
    // 12 removes it.
    blinkCounter_ = (blinkCounter_ + 1) % 24;
    if ((blinkCounter_ == 0 || blinkCounter_ == 12) && !painting_) W->Refresh();
}

void cwTextBox::W_MouseDown(int Button, int Shift, double X, double Y) {
    if (std::exchange(dblClickPress_, false)) return;
    if (Button != 1) return;
    mouseSelecting_ = true;
    if (edit_.Text().empty()) return;
    SetCaretFromMouse(X, Y);
    // SetCaretFromMouse selects from the old anchor to the click. Without Shift that range is
    // dropped, and the clicked place becomes the anchor for a drag.
    if (!shiftDown_) edit_.SetSelection(edit_.CaretPos(), 0, false, true);
    EnsureVisible();
}

void cwTextBox::W_MouseMove(int Button, int Shift, double X, double Y) {
    if (!mouseSelecting_) return;
    double A = double(visibleRows_ - 1) * RowHeight();
    // Inside the rows the selection follows the pointer directly. Above or below them in a
    // multi-line box, a timer takes over, so that scrolling goes on while the mouse is held still.
    if ((Y >= 0 && Y <= A) || !edit_.MultiLine()) {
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
    // The tag passes the last pointer position to T_Timer as "x_y".
    t_->Tag(Variant(std::to_string(Nearest(X)) + "_" + std::to_string(Nearest(Y))));
    t_->Interval(40);
    double distance = Y < 0 ? -Y : Y - A;
    // The farther out the pointer is, the faster the scrolling: 5 units outside give an interval
    // of 150, and from 19 units on it stays at 10.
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
    // Both forms give the top of the last whole row: with rows of 14, a height of 100 has 8
    // visible rows and 98 has 7, and each yields 84.
    int limit = Nearest(textAreaHeight_) % rh != 0 ? rh * (visibleRows_ - 2) : rh * (visibleRows_ - 1);
    std::string tag = t_->Tag().ToString();
    size_t us = tag.find('_');
    if (us == std::string::npos) return;
    int x = Nearest(std::strtod(tag.substr(0, us).c_str(), nullptr));
    int y = Nearest(std::strtod(tag.substr(us + 1).c_str(), nullptr));
    shiftDown_ = true;
    // Each tick puts the caret on a row past the edge and EnsureVisible scrolls to it, so the
    // selection keeps growing.
    if (y < 0 || y > limit) SetCaretFromMouse(x, y);
    shiftDown_ = false;
    EnsureVisible();
}

void cwTextBox::W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double, double) {
    if (MouseKeys != 0) return;
    ScrollByWheel(Rotation, LineOffset);
}

void cwTextBox::ScrollByWheel(int Rotation, int LineOffset) {
    // Turning on at either end does nothing; between the ends TopRow limits the step.
    if ((Rotation > 0 && topRow_ > 0) || (Rotation < 0 && topRow_ < vScrollMax_)) TopRow(topRow_ + LineOffset);
}

void cwTextBox::SetCaretFromMouse(double X, double Y) {
    edit_.AtLeastOneRow();
    const int rows = edit_.RowCount();
    const int rh = RowHeight();
    const double inset = Inset();
    double hBarNow = hBar_ ? scrollerSize_ : 0;
    double vOffset = 0;
    // Follows the shift DrawTextBox gives to centred rows, so that a click finds the row painted
    // under it.
    if (vCenter_)
        vOffset = std::max((widgetHeight_ - innerSpace_ - inset - double(rows) * rh - hBarNow) / 2, border_ ? -1.0 : -2.0);
    double D = Y - vOffset - innerSpace_;
    // Integer division cuts towards zero, so a whole row is taken off above the text: with rows of
    // 14 and an inset of 2, D of -5 gives -21 / 14 = -1, the row above the top, where -7 / 14
    // would stay on the top row.
    int row = D > 0 ? Nearest(D - inset) / rh + topRow_ : Nearest(D - inset - rh) / rh + topRow_;
    row = std::clamp(row, 0, std::max(0, std::min(rows, int(edit_.Rows().Lengths.size())) - 1));
    if ((scrollBars_ & 1) || !edit_.MultiLine()) X += hScrollOffset_;
    FontScope fs(*this, nullptr);
    DrawingContext& cc = fs.cc;
    const std::u16string& s = Shown();
    int len = edit_.RowLen(row), start = edit_.RowStartUnit(row);
    len = std::clamp(len, 0, std::max(0, int(s.size()) - start));
    double alignX = alignment_ != 0 ? AlignmentOffset(RowWidth(cc, row, len)) : 0;
    // Undoes the alignment and inset applied when painting; a click left of the inset counts as
    // one at the row's start.
    double WX = std::max(X, inset) - alignX - inset;
    int col = len > 0 ? cc.CharsFittingWidth(s, start, len, WX) : 0;
    if (col < len) {
        double w1 = RowWidth(cc, row, col), w2 = RowWidth(cc, row, col + 1);
        double z = W->ZoomFactor() > 0 ? W->ZoomFactor() : 1;
        // Moves past a character once the click is beyond about its middle: between 40 and 50 at
        // zoom 1 the limit is 43, so 44 lands behind it.
        if (WX > w1 + std::trunc((w2 - w1 - 3 / z) / 2)) ++col;
    }
    const std::u16string& text = edit_.Text();
    // Steps over the second half of a pair. The real text is tested, because masked text no longer
    // shows where pairs are.
    if (col > 0 && col < len && IsLow(text[size_t(start + col)]) && IsHigh(text[size_t(start + col - 1)])) ++col;
    const int P = edit_.RowColumnToPosition(row, col), anchor = edit_.AnchorPos();
    // The anchor stays and the caret goes to the click: anchor 10 and position 4 give start 4,
    // length 6, backwards.
    edit_.SetSelection(std::min(P, anchor), std::abs(anchor - P), P < anchor, true);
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
    // W_Paint compares this with the current zoom to notice that a new layout is due.
    zoomCopy_ = z;
    // Rounded down to whole device pixels: 17 at zoom 1.25 is 21.25, so 21 pixels, or 16.8 units.
    scrollerSize_ = std::floor(ThemeOf().GetScrollerSize() * z) / z;
    const bool vWanted = (scrollBars_ & 2) && edit_.MultiLine();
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
    // The floor of 2 keeps the area positive in a tiny box, as the row layout and the row counts
    // below work from it.
    textAreaWidth_ = std::max(2.0, textAreaWidth_ - 2 * innerSpace_);
    textAreaHeight_ = std::max(2.0, textAreaHeight_ - 2 * innerSpace_);
    const int rh = RowHeight();
    const int tah = Nearest(textAreaHeight_);
    // A partly visible row counts: a height of 100 with rows of 14 gives 7 and a rest, so 8. A
    // page of the bar is then 6 rows.
    visibleRows_ = tah / rh + (tah % rh ? 1 : 0);
    vScrollPage_ = visibleRows_ - 2;
    // Rows come before the bars, whose ranges depend on the row count and the widest row.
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
            // In a box too low for a full horizontal bar that bar is squeezed to the text area,
            // and the vertical bar is fitted to the height actually used.
            if (H == textAreaHeight_ && vBar_)
                vBar_->Widget().Move(widgetWidth_ - scrollerSize_ - barInset, barInset + 0.5, scrollerSize_,
                                     std::max(1.0, widgetHeight_ - 2 * barInset - H));
        }
    });
    Try([&] { EnsureVisible(); });
}

void cwTextBox::LayoutRows() {
    TextRows rows;
    double widest = 0;
    // Empty text gets no rows here; DrawTextBox and SetCaretFromMouse call AtLeastOneRow before
    // they need one.
    if (!edit_.Text().empty()) {
        FontScope fs(*this, nullptr);
        int32_t count = 0;
        fs.cc.LayoutTextLines(Shown(), textAreaWidth_, edit_.MultiLine(), (scrollBars_ & 1) != 0, rows.Lengths,
                              rows.Starts, count, widest);
        rows.Count = count;
    }
    widestRowWidth_ = widest;
    edit_.Rows(std::move(rows));
    UpdateScrollRanges();
}

void cwTextBox::UpdateScrollRanges() {
    const int rows = edit_.RowCount();
    // The last position shows the final whole rows: 20 rows with 8 visible give 13, so rows 13 to
    // 19 are in view.
    vScrollMax_ = rows >= visibleRows_ - 1 ? rows - visibleRows_ + 1 : 0;
    if (vScrollMax_ < 0) vScrollMax_ = 0;
    if (vBar_) {
        vBar_->Max(vScrollMax_);
        vBar_->Widget().Refresh();
    }
    // The extra 3 units leave room for the caret behind the widest row: 300 in an area of 200
    // gives a range of 103.
    double over = widestRowWidth_ + 3 - textAreaWidth_;
    hScrollMax_ = over > 0 ? Nearest(over) : 0;
    if (hScrollOffset_ > hScrollMax_) hScrollOffset_ = hScrollMax_;
    if ((scrollBars_ & 1) && hBar_) {
        // Setting the bar's maximum may raise its Change, which writes hScrollOffset_; the copy
        // keeps the offset meant here.
        int offset = hScrollOffset_;
        hBar_->Max(hScrollMax_);
        hBar_->Value(offset);
        hBar_->Widget().Refresh();
    }
}

double cwTextBox::AlignmentOffset(double Width) const {
    switch (alignment_) {
    // 1 aligns right, 2 centres. Painting subtracts the scroll offset from this, hence the added
    // scroll range. Without scrolling, a row 100 wide in an area of 200 starts at 49.5 when
    // centred.
    case 1: return textAreaWidth_ - Width - 1 + hScrollMax_ + innerSpace_ - (border_ ? 2 : 1);
    case 2: return (textAreaWidth_ - Width - 1 + hScrollMax_) / 2;
    default: return 0;
    }
}

void cwTextBox::EnsureVisible() {
    const int caretRow = edit_.CaretRow();
    int want = topRow_;
    // Only whole rows count as visible: with top row 0 and 8 visible rows, a caret in row 7 is
    // past the limit of 6 and makes row 1 the top.
    if (caretRow > topRow_ + visibleRows_ - 2) want = caretRow - visibleRows_ + 2;
    else if (caretRow < topRow_) want = caretRow;
    if (want < 0 || !edit_.MultiLine() || caretRow == 0) want = 0;
    if (want != topRow_) TopRow(want);
    if ((scrollBars_ & 1) || !edit_.MultiLine()) {
        FontScope fs(*this, nullptr);
        DrawingContext& cc = fs.cc;
        double rowW = RowWidth(cc, caretRow, edit_.RowLen(caretRow));
        if (textAreaWidth_ - 3 - widestRowWidth_ > 0) hScrollOffset_ = 0;
        double F = AlignmentOffset(rowW);
        double CX = RowWidth(cc, caretRow, edit_.CaretColumn());
        // The left edge of the view in the row's own coordinates, so that it can be compared with
        // the caret's distance from the row's start.
        int G = Nearest(hScrollOffset_ - F);
        bool right = CX > G + textAreaWidth_ - 3, left = CX < G - 1;
        if (right || left) {
            // Scrolls just far enough: a caret at 250 in an area of 200 needs 53, which leaves 3
            // units at the right. Going left, the caret ends up at the left edge.
            int O = right ? Nearest(CX - textAreaWidth_ + 3) : Nearest(CX);
            if (O != G) {
                int off = Nearest(F + O);
                off = std::min(off, hScrollMax_);
                off = std::max(off, 0);
                // A rest of one or two units at the very start of the text would clip the first
                // character for nothing, so it becomes 0.
                if (edit_.CaretPos() == 0 && off <= 2) off = 0;
                hScrollOffset_ = off;
                if (hBar_) hBar_->Value(off);
            }
        }
        if (edit_.CaretPos() == 0 && hScrollOffset_ > 0 && hScrollOffset_ <= 2) {
            hScrollOffset_ = 0;
            if (hBar_) hBar_->Value(0);
        }
    }
    ShowCaretNow();
}

// ---- painting

void cwTextBox::W_Paint(DrawingContext& CC, double, double, double dx_Aligned, double dy_Aligned, DispatchObject*) {
    paintAlpha_ = W->PaintAlpha();
    // Size or zoom can differ from the last layout without W_Resize having run, so the layout is
    // renewed before drawing.
    if (dx_Aligned != widgetWidth_ || dy_Aligned != widgetHeight_ || W->ZoomFactor() != zoomCopy_) {
        widgetWidth_ = dx_Aligned;
        widgetHeight_ = dy_Aligned;
        LayoutTextBox();
    }
    DrawTextBox(CC);
}

void cwTextBox::DrawTextBox(DrawingContext& CC) {
    // Layout and listeners called below could lead back here; a nested paint is dropped. The guard
    // object clears the flag on every way out, exceptions included.
    if (painting_) return;
    painting_ = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{painting_};
    FontScope fs(*this, &CC);
    measuredRowHeight_ = Nearest(CC.FontHeight());
    // The font's height is first known here. A change alters the visible rows and the scroll
    // ranges, so the box is laid out within the same paint; comparing with the last height keeps
    // this from happening each time.
    if (measuredRowHeight_ != lastFontHeight_) {
        lastFontHeight_ = measuredRowHeight_;
        LayoutTextBox();
        // The layout measures and touches the child bars, so the font is selected again and
        // drawing does not depend on what that left behind.
        W->ApplyFontTo(CC, TextColour(*W));
        if (passwordChar_) CC.SetFont("Courier", W->FontSize(), TextColour(*W), W->FontBold(), W->FontItalic(), W->FontUnderline());
    }
    edit_.AtLeastOneRow();
    const int rowCount = edit_.RowCount();
    const int rh = RowHeight();
    const double a = paintAlpha_;
    int32_t back = W->BackColor();
    if (back != -1) {
        bool cancel = false;
        // A listener that sets cancel has drawn the background itself.
        OwnerDrawBackGround.Raise(CC, 0, 0, widgetWidth_, widgetHeight_, cancel);
        if (!cancel) {
            CC.Rectangle(0, 0, widgetWidth_, widgetHeight_);
            CC.SetSourceColour(back, a);
            CC.Fill();
        }
    }
    const bool focused = W->HasFocus();
    const int32_t selColour = focused ? W->SelectionColor() : WidgetCore::MixColor(W->InactiveColor(), 1.3);
    const int selStart = edit_.SelStart(), selLength = edit_.SelLength();
    int SR = 0, SC = 0, ER = 0, EC = 0;
    if (selLength > 0) {
        edit_.PositionToRowColumn(selStart, SR, SC);
        edit_.PositionToRowColumn(selStart + selLength, ER, EC);
    }
    const int rows = std::min(rowCount, int(edit_.Rows().Lengths.size()));
    // Stops at the last row or at the last visible one: 20 rows from top row 0 with 8 visible end
    // at row 7.
    int lastRow = rows < topRow_ + visibleRows_ ? rows - 1 : topRow_ + visibleRows_ - 1;
    int firstRow = std::max(0, std::min(topRow_, lastRow));
    const double inset = Inset();
    double hBarNow = hBar_ ? scrollerSize_ : 0;
    double vOffset = 0;
    if (vCenter_)
        vOffset = std::max(double(Nearest(widgetHeight_ - inset - 1 - innerSpace_ - double(rowCount) * rh - hBarNow) / 2),
                           border_ ? -1.0 : -2.0);
    const double X0 = inset + 1;
    const std::u16string& s = Shown();
    double lastX = X0, lastY = inset + vOffset + 1;
    for (int r = firstRow; r <= lastRow; ++r) {
        int k = r - firstRow;
        double Y0 = inset + k * rh + vOffset + 1, Y1 = inset + vOffset + (k + 1) * rh;
        int start = edit_.RowStartUnit(r), len = std::clamp(edit_.RowLen(r), 0, std::max(0, int(s.size()) - start));
        double rowW = RowWidth(CC, r, len) + 1;
        double xOff = AlignmentOffset(rowW) - hScrollOffset_;
        lastX = X0 + xOff;
        lastY = Y0;
        if (selLength > 0 && !(hideSelection_ && !focused) && r >= SR && r <= ER) {
            // The first selected row starts at the selection's column and the last one ends at its
            // column; rows between are marked across their full width.
            double SX = r == SR ? RowWidth(CC, r, SC) : 0;
            double EX = r == ER ? RowWidth(CC, r, EC) : rowW;
            CC.Rectangle(X0 + xOff + SX, Y0, EX - SX + 0.5, Y1 - Y0 + 1);
            CC.SetSourceColour(selColour, 0.75 * a);
            CC.Fill();
        }
        if (len > 0) {
            // Masked text gets no shadow. Faint strokes of width 4, 2 and 1 over the same outline
            // add up to a soft edge, and the text itself is drawn over them afterwards.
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
        if (r == edit_.CaretRow() && focused && blinkCounter_ == 0) {
            double CX = RowWidth(CC, r, edit_.CaretColumn());
            // Without a horizontal bar, a caret behind trailing text is held at the right edge of
            // the area instead of being drawn outside it.
            if (!hBar_) CX = std::min(CX, hScrollOffset_ + textAreaWidth_);
            double z = W->ZoomFactor() > 0 ? W->ZoomFactor() : 1;
            // Cut to a whole device pixel for a sharp line: 10.8 at zoom 1.25 is 13.5, so 13
            // pixels or 10.4 units.
            double XC = std::trunc((CX + X0 + xOff + 0.5) * z) / z;
            CC.ClearPath();
            CC.SetLineWidth(1);
            CC.MoveTo(XC, Y0 - 0.5);
            CC.LineTo(XC, Y0 - 0.5 + rh);
            CC.SetSourceColour(16777215, std::min(1.0, 1.2 * a), 0.85);
            CC.Stroke();
        }
    }
    // The hint stands where the empty row was placed by the loop, so it follows alignment and
    // centring; it is drawn in italics and is not part of the text.
    if (edit_.Text().empty() && !cueBanner_.empty()) {
        CC.SetFont(W->FontName(), W->FontSize(), WidgetCore::MixColor(W->InactiveColor(), focused ? 1.2 : 1), false,
                   true, false);
        CC.DrawTextAt(lastX, lastY, cueBanner_, a);
    }
    // The border comes last so that selection and text do not cover it.
    if (border_) {
        CC.SetLineWidth(1);
        ThemeOf().DrawTo(CC, *W, 8, 0, 0, 0, widgetWidth_, widgetHeight_);
    }
}

} // namespace pv
