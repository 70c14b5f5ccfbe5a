/*
 * Applies edits and caret moves to a UTF-16 string and keeps the caret's row and column in step
 * with it. Typing, pasting and deleting end in InsertText, which replaces the selected units, has
 * the rows laid out again and then collapses the selection; a deletion is an insert of nothing
 * over a marked range. Caret moves work out a target position and hand it to SetSelection, where
 * the owner may change or cancel it. The row table has to match the text before a selection is
 * set, because the caret's row and column are looked up in it.
 */
#include "widgets/TextEditState.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwctype>

#include "platform/core/VbError.h"
#include "platform/ui/VirtualKeys.h"

namespace pv {

namespace {

constexpr char16_t CR = 13, LF = 10;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Only tab, LF, CR and space part words for the word moves; punctuation does not, so "a,b" is
// crossed in one step.
bool IsSeparator(char16_t c) { return c == 9 || c == LF || c == CR || c == 32; }

bool IsAsciiAlnum(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// ---- text and options

bool TextEditState::Text(std::u16string text) {
    if (text == text_) return false;
    text_ = std::move(text);
    // Reset before the layout, since Rows() looks the caret up in the new rows and an old position
    // could lie past the new end. The fields are set directly, so no selection event runs.
    selStart_ = selLength_ = caretPos_ = anchorPos_ = 0;
    LayOut();
    if (Change) Change();
    return true;
}

void TextEditState::MultiLine(bool v) {
    if (v == multiLine_) return;
    multiLine_ = v;
    LayOut();
}

void TextEditState::MaxLength(int v) {
    if (v < 0) Raise(vberr::InvalidCall, "Invalid maximum length. Must be >=0");
    maxLength_ = v;
    if (v > 0 && v < Length()) {
        std::u16string cut = text_.substr(0, size_t(v));
        // The limit may fall inside a surrogate pair; the lone first half goes too, leaving the
        // text one unit below the limit.
        if (!cut.empty() && IsHigh(cut.back())) cut.pop_back();
        Text(std::move(cut));
        // The same for a CR LF split by the cut: "ab", CR, LF with limit 3 leaves "ab" and CR, and
        // this reduces it to "ab".
        if (!text_.empty() && text_.back() == CR) Text(text_.substr(0, text_.size() - 1));
    }
}

void TextEditState::LayOut() {
    if (Relayout) Relayout();
    else Rows(UnwrappedRows(text_, multiLine_));
}

// ---- selection

std::u16string_view TextEditState::SelText() const {
    if (selLength_ <= 0) return {};
    return std::u16string_view(text_).substr(size_t(selStart_), size_t(selLength_));
}

// The start is clamped first because the room for the length depends on it: in 10 units, start 8
// with length 5 becomes 8 and 2.
void TextEditState::Clamp(int& start, int& length) const {
    start = std::clamp(start, 0, Length());
    length = std::clamp(length, 0, Length() - start);
}

// The same range with the caret at its other end counts as a change; the anchor follows from these
// three values and needs no test of its own.
bool TextEditState::Differs(int start, int length, bool backwards) const {
    int caret = backwards ? start : start + length;
    return start != selStart_ || length != selLength_ || caret != caretPos_;
}

void TextEditState::SetSelection(int start, int length, bool backwards, bool showCaret) {
    const int oldStart = selStart_, oldLength = selLength_, oldCaret = caretPos_;
    Clamp(start, length);
    if (!Differs(start, length, backwards)) return;
    if (BeforeSelChange) {
        bool cancel = false;
        BeforeSelChange(start, length, backwards, cancel);
        if (cancel) return;
        // The handler may have written values outside the text, or gone back to the present
        // selection, so both checks run again on its result.
        Clamp(start, length);
        if (!Differs(start, length, backwards)) return;
    }
    selStart_ = start;
    selLength_ = length;
    caretPos_ = backwards ? start : start + length;
    anchorPos_ = backwards ? start + length : start;
    PositionToRowColumn(caretPos_, caretRow_, caretColumn_);
    if (showCaret && CaretMoved) CaretMoved();
    if (SelChanged) SelChanged(oldStart, oldLength, oldCaret);
}

void TextEditState::SelectWordAtCaret() {
    int len = RowLen(caretRow_);
    if (len == 0) return;
    std::u16string_view L = std::u16string_view(text_).substr(size_t(RowStartUnit(caretRow_)), size_t(len));
    int col = std::clamp(caretColumn_, 0, int(L.size()));
    // The units before and after the caret, 0 at an edge of the row.
    char16_t B = col > 0 ? L[size_t(col - 1)] : 0, A = col < int(L.size()) ? L[size_t(col)] : 0;
    // The higher code decides which side is taken: in "foo.bar" with the caret after "foo", 'o'
    // (111) beats '.' (46) and "foo" is selected.
    char16_t M = std::max(A, B);
    // Blanks, control characters or row edges on both sides: the selection stays as it is.
    if (M <= 32) return;
    bool punct = M == 34 || (M >= 39 && M <= 47) || M == 58;
    // A punctuation run takes every unit from 33 up that is no ASCII letter or digit; a word run
    // takes ASCII letters and digits plus ! # $ % and &.
    auto inRun = [&](char16_t c) {
        if (punct) return c >= 33 && !IsAsciiAlnum(c);
        return IsAsciiAlnum(c) || c == 33 || (c >= 35 && c <= 38);
    };
    int start = col, end = col;
    while (start > 0 && inRun(L[size_t(start - 1)])) --start;
    while (end < int(L.size()) && inRun(L[size_t(end)])) ++end;
    int rowStart = caretPos_ - caretColumn_;
    // The caret goes to the front of the run unless it was there already: in "say hello" at 6 the
    // run is 4 to 9 and the caret lands on 4.
    SetSelection(rowStart + start, end - start, start < caretColumn_, true);
}

// ---- editing

void TextEditState::InsertText(std::u16string text) {
    if (locked_ || (text.empty() && selLength_ == 0)) return;
    // Filtering comes before the limit, so dropped characters use up no room. If nothing passes, a
    // selection is still replaced, by nothing.
    if (filter_ != 0 || !filterExtra_.empty()) text = FilterText(text);
    // The units that stay once the selection is gone. With limit 10, length 9 and 2 selected, 7
    // stay, and a paste of 5 is cut to 3.
    const int rest = Length() - selLength_;
    if (maxLength_ > 0 && rest + int(text.size()) > maxLength_) {
        const int room = maxLength_ - rest;
        if (room > 0) {
            text.resize(size_t(room));
            if (!text.empty() && IsHigh(text.back())) text.pop_back();
            if (!text.empty() && text.back() == CR) text.pop_back();
        }
        // Told also when a shortened part still goes in; with no room at all the text and the
        // selection stay untouched.
        if (MaxLengthViolation) MaxLengthViolation();
        if (room <= 0) return;
    }
    const int start = selStart_;
    text_ = text_.substr(0, size_t(start)) + text + text_.substr(size_t(start + selLength_));
    // Rows first, as SetSelection finds the caret's row in them. During this call the selection
    // fields still describe the text before the edit.
    LayOut();
    SetSelection(start + int(text.size()), 0, false, true);
    if (Change) Change();
}

// A unit passes if one of the set bits accepts it or it is among the extra characters. The two
// case bits convert instead of refusing, so with either set everything passes; upper case wins
// when both are set.
std::u16string TextEditState::FilterText(const std::u16string& input) {
    // The separators are read from the C locale once per object, at the first filtered insert; a
    // later locale change is not noticed.
    if (!separatorsKnown_) {
        separatorsKnown_ = true;
        const std::lconv* lc = std::localeconv();
        if (lc && lc->decimal_point && lc->decimal_point[0])
            decimalSeparator_ = char16_t((unsigned char)lc->decimal_point[0]);
        // A locale may name no thousands separator, as the "C" locale does; then the comma is
        // taken, or the point where the comma already marks decimals.
        if (lc && lc->thousands_sep && lc->thousands_sep[0])
            thousandsSeparator_ = char16_t((unsigned char)lc->thousands_sep[0]);
        else thousandsSeparator_ = decimalSeparator_ == u',' ? u'.' : u',';
    }
    std::u16string out;
    out.reserve(input.size());
    for (char16_t c : input) {
        bool ok = false;
        if ((filter_ & FilterDigits) && std::iswdigit(wint_t(c))) ok = true;
        else if ((filter_ & FilterSpace) && c == u' ') ok = true;
        else if ((filter_ & FilterDecimalSeparator) && c == decimalSeparator_) ok = true;
        else if ((filter_ & FilterThousandsSeparator) && c == thousandsSeparator_) ok = true;
        else if (!filterExtra_.empty()) {
            wint_t uc = std::towupper(wint_t(c));
            for (char16_t e : filterExtra_)
                if (std::towupper(wint_t(e)) == uc) {
                    ok = true;
                    break;
                }
        }
        if (filter_ & FilterToUpper) {
            // Half of a surrogate pair is no character by itself, so it keeps its value.
            if (!IsHigh(c) && !IsLow(c)) c = char16_t(std::towupper(wint_t(c)));
            ok = true;
        } else if (filter_ & FilterToLower) {
            if (!IsHigh(c) && !IsLow(c)) c = char16_t(std::towlower(wint_t(c)));
            ok = true;
        }
        if (ok) out.push_back(c);
    }
    return out;
}

void TextEditState::DeleteChars(bool backwards) {
    if (selLength_ > 0) {
        InsertText(u"");
        return;
    }
    if (backwards && selStart_ > 0) {
        const int s = selStart_;
        // CR LF and surrogate pairs go as one, otherwise a lone half would stay in the text.
        const bool pair = (text_[size_t(s - 1)] == LF && s >= 2 && text_[size_t(s - 2)] == CR) ||
                          (IsLow(text_[size_t(s - 1)]) && s >= 2 && IsHigh(text_[size_t(s - 2)]));
        // Marked through SetSelection, so the owner hears of it; if it cancels, nothing is
        // selected and the insert below does nothing. The caret is not brought into view until
        // that insert.
        if (pair) SetSelection(s - 2, 2, false, false);
        else SetSelection(s - 1, 1, false, false);
        InsertText(u"");
    } else if (!backwards && selStart_ < Length()) {
        const size_t s = size_t(selStart_);
        const bool pair = (text_[s] == CR && s + 1 < text_.size() && text_[s + 1] == LF) ||
                          (IsHigh(text_[s]) && s + 1 < text_.size() && IsLow(text_[s + 1]));
        // Marked quietly: a locked text keeps the mark without a selection event.
        selLength_ = pair ? 2 : 1;
        InsertText(u"");
    } else {
        InsertText(u"");
    }
}

void TextEditState::TypeChar(int keyAscii) {
    const int k = keyAscii;
    if (k == vk::Backspace) {
        // A waiting first half must not join a character typed after the Backspace.
        pendingHighSurrogate_ = 0;
        DeleteChars(true);
        return;
    }
    if (!(k < 0 || k >= 32)) return;
    std::u16string s;
    // A negative code is a 16-bit unit read as signed: -10179 becomes 0xD83D, a first half.
    uint32_t cp = k < 0 ? uint32_t(k & 0xFFFF) : uint32_t(k);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
        cp -= 0x10000;
        // For U+1F600 the remainder is 0xF600, which gives the units 0xD83D and 0xDE00.
        s = {char16_t(0xD800 + (cp >> 10)), char16_t(0xDC00 + (cp & 0x3FF))};
    } else if (cp < 0x10000) {
        const char16_t c = char16_t(cp);
        // The halves of a character outside the 16-bit range arrive one by one: insert them together.
        if (IsHigh(c)) {
            pendingHighSurrogate_ = c;
            return;
        }
        if (IsLow(c)) {
            // A second half with no first half waiting is dropped.
            if (!pendingHighSurrogate_) return;
            s = {pendingHighSurrogate_, c};
        } else {
            s = std::u16string(1, c);
        }
    }
    pendingHighSurrogate_ = 0;
    if (!s.empty()) InsertText(s);
}

// ---- caret moves

void TextEditState::MoveCaret(int offset, int unit, bool extend) {
    // An offset of 0 still goes on when something is selected; by characters and without extend it
    // collapses the selection at the caret.
    if (offset == 0 && selLength_ == 0) return;
    const int n = Length();
    const auto& lengths = rows_.Lengths;
    int P = caretPos_;
    if (unit == MoveChars) {
        P = caretPos_ + offset;
        const int rl = caretRow_ < int(lengths.size()) ? lengths[size_t(caretRow_)] : 0;
        // A step off the end of a row steps over its CR LF.
        if (offset > 0 && caretColumn_ == std::abs(rl) && rl <= 0) ++P;
        // Going back from column 0 crosses the CR LF of the row above. A wrapped row has a
        // positive length and no units between it and the next, so one step is enough there.
        if (offset < 0 && caretRow_ > 0 && lengths[size_t(caretRow_ - 1)] < 1 && caretColumn_ == 0) --P;
        P = std::clamp(P, 0, n);
        // Never between the halves of a surrogate pair.
        if (P > 0 && P < n && IsLow(text_[size_t(P)]) && IsHigh(text_[size_t(P - 1)]))
            P += offset > 0 ? 1 : -1;
    } else if (unit == MoveWords) {
        if (offset > 0) {
            // Runs past the rest of the word and the separators after it to the next word, or to
            // the end of the text if none follows.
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
            // Phase 0 skips separators before the caret, phase 1 the word, phase 2 the separators
            // before that word. In "one two" from 7 the word starts at 4, and the 'e' at 2
            // confirms it. If no earlier word turns up, the caret goes to 0.
            int phase = 0, wordStart = 0;
            for (int j = caretPos_ - 1; j >= 0; --j) {
                const bool s = IsSeparator(text_[size_t(j)]);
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
    } else if (unit == MoveRows) {
        const int rows = std::max(1, rows_.Count);
        const int R = std::clamp(caretRow_ + offset, 0, rows - 1);
        // The column is cut to the target row and then stored: column 8 moved onto a 3-unit row
        // that ends in CR LF becomes 3, and the next move starts from 3.
        P = RowColumnToPosition(R, std::min(RowLen(R), caretColumn_));
    } else {
        Raise(vberr::InvalidCall, "Unknown cursor move type: " + std::to_string(unit));
    }
    // With the anchor at 5 and a target of 2, units 2 to 5 are selected with the caret at 2.
    if (extend) SetSelection(std::min(anchorPos_, P), std::abs(anchorPos_ - P), P <= anchorPos_, true);
    else SetSelection(P, 0, false, true);
}

// Lines end at CR LF only, wrapped rows do not count. The search starts two units back, so a caret
// right after a break stays where it is.
int TextEditState::LineStart(bool wholeText) const {
    if (multiLine_ && !wholeText)
        for (int j = caretPos_ - 2; j >= 0; --j)
            if (text_[size_t(j)] == CR && text_[size_t(j + 1)] == LF) return j + 2;
    return 0;
}

// The search starts at the caret itself, so a caret right before a CR LF stays.
int TextEditState::LineEnd(bool wholeText) const {
    if (multiLine_ && !wholeText)
        for (int j = caretPos_; j + 1 < Length(); ++j)
            if (text_[size_t(j)] == CR && text_[size_t(j + 1)] == LF) return j;
    return Length();
}

// ---- rows

void TextEditState::Rows(TextRows rows) {
    if (text_.empty()) {
        rows_ = TextRows{};
        caretPos_ = caretRow_ = caretColumn_ = 0;
        return;
    }
    // From here to the Count limit the owner's table is evened out, so that each counted row has a
    // length and a start.
    if (rows.Lengths.empty()) rows.Lengths.assign(1, 0);
    if (rows.Starts.size() < rows.Lengths.size()) rows.Starts.resize(rows.Lengths.size(), 0);
    rows.Count = std::min(rows.Count, int(rows.Lengths.size()));
    rows_ = std::move(rows);
    PositionToRowColumn(caretPos_, caretRow_, caretColumn_);
}

// Starts are in bytes, two per unit, hence the halving; a row outside the table gives 0.
int TextEditState::RowStartUnit(int r) const {
    if (r < 0 || r >= int(rows_.Starts.size())) return 0;
    return rows_.Starts[size_t(r)] / 2;
}

int TextEditState::RowLen(int r) const {
    if (r < 0 || r >= int(rows_.Lengths.size())) return 0;
    return std::abs(rows_.Lengths[size_t(r)]);
}

// Walks the rows with S as the start of the current one. The end of a wrapped row counts as the
// start of the next, while the end of a CR LF row stays on it: position 5 is row 1, column 0 for
// lengths 5 and 3, but row 0, column 5 for -5 and 3.
void TextEditState::PositionToRowColumn(int P, int& Row, int& Column) const {
    const auto& lengths = rows_.Lengths;
    const int rows = std::min(std::max(1, rows_.Count), int(lengths.size()));
    int S = 0;
    for (int i = 0; i < rows; ++i) {
        const int len = lengths[size_t(i)], a = std::abs(len);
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
        const int next = len <= 0 ? S + a + 2 : S + len;
        // Reached only between a CR and its LF: position 3 with lengths -2 and 2 goes to row 1,
        // column 0.
        if (P < next && i < rows - 1) {
            Row = i + 1;
            Column = 0;
            return;
        }
        S = next;
    }
    // Positions past the last row land at its end.
    Row = std::max(0, rows - 1);
    Column = RowLen(Row);
}

// Adds up the rows above with 2 units for each CR LF: in "ab", CR LF, "cd", row 1 and column 1
// give 2 + 2 + 1 = 5. Row and column are cut to what exists.
int TextEditState::RowColumnToPosition(int R, int C) const {
    const auto& lengths = rows_.Lengths;
    R = std::clamp(R, 0, std::max(0, int(lengths.size()) - 1));
    long p = 0;
    for (int i = 0; i < R; ++i) {
        const int len = lengths[size_t(i)];
        p += std::abs(len) + (len <= 0 ? 2 : 0);
    }
    p += std::min(RowLen(R), std::max(0, C));
    return int(std::clamp<long>(p, 0, Length()));
}

// "ab", two CR LF and "cd" give starts 0, 8 and 12 and lengths -2, 0 and 2. A break at the very
// end adds an empty last row, where the caret can stand. An empty text returns the default table
// with Count 0.
TextRows TextEditState::UnwrappedRows(std::u16string_view text, bool multiLine) {
    TextRows rows;
    if (text.empty()) return rows;
    rows.Starts.clear();
    rows.Lengths.clear();
    size_t pos = 0;
    while (true) {
        const size_t brk = multiLine ? text.find(u"\r\n", pos) : std::u16string_view::npos;
        const bool crlf = brk != std::u16string_view::npos;
        const size_t end = crlf ? brk : text.size();
        rows.Starts.push_back(int32_t(pos * 2));
        rows.Lengths.push_back(crlf ? -int32_t(end - pos) : int32_t(end - pos));
        if (!crlf) break;
        pos = brk + 2;
    }
    rows.Count = int(rows.Lengths.size());
    return rows;
}

} // namespace pv
