#pragma once
// The editing rules of a text box, without a window: a UTF-16 text with CR LF line breaks, the
// selection with its caret and anchor, typing, pasting and deleting under the length limit and the
// character filter, and caret moves by characters, words and rows. The owner lays out the rows (the
// text box measures them with its font); without an owner's layout a multi-line text breaks only at
// CR LF. Neither half of a CR LF pair nor of a surrogate pair is ever cut off.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// Rows as DrawingContext::LayoutTextLines gives them: Starts in bytes (two per UTF-16 unit), Lengths
// in units, negated (0 or less) when a CR LF follows the row; an empty text has one entry and Count 0.
struct TextRows {
    std::vector<int32_t> Starts{0};
    std::vector<int32_t> Lengths{0};
    int Count = 0;
};

class TextEditState {
public:
    // MoveCaret units.
    static constexpr int MoveChars = 0, MoveWords = 1, MoveRows = 2;
    // Filter bits.
    static constexpr int32_t FilterDigits = 1, FilterToLower = 2, FilterToUpper = 4, FilterSpace = 8,
                             FilterDecimalSeparator = 16, FilterThousandsSeparator = 32;

    // What the owner hears; each may stay empty. BeforeSelChange may change the new selection or
    // cancel it. CaretMoved runs after a selection change that brings the caret into view, before
    // SelChanged. Relayout must hand the rows of a changed text to Rows(); without it the rows break
    // at CR LF only.
    std::function<void(int& NewSelStart, int& NewSelLength, bool& SelBackwards, bool& Cancel)>
        BeforeSelChange;
    std::function<void()> CaretMoved;
    std::function<void(int OldSelStart, int OldSelLength, int OldCaretPosition)> SelChanged;
    std::function<void()> MaxLengthViolation;
    std::function<void()> Change;
    std::function<void()> Relayout;

    // --- text and options
    const std::u16string& Text() const { return text_; }
    int Length() const { return int(text_.size()); }
    // A new text with the selection at its start, then Change. False (and nothing raised) when the
    // text is the same.
    bool Text(std::u16string text);
    bool MultiLine() const { return multiLine_; }
    void MultiLine(bool v);
    bool Locked() const { return locked_; }
    void Locked(bool v) { locked_ = v; }
    // 0: unlimited. A limit below the length cuts the text (raises 5 when negative).
    int MaxLength() const { return maxLength_; }
    void MaxLength(int v);
    int32_t Filter() const { return filter_; }
    void Filter(int32_t bits) { filter_ = bits; }
    // Characters that always pass the filter, compared without regard to case.
    const std::u16string& FilterAllowExtraChars() const { return filterExtra_; }
    void FilterAllowExtraChars(std::u16string chars) { filterExtra_ = std::move(chars); }

    // --- selection
    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    std::u16string_view SelText() const;
    int CaretPos() const { return caretPos_; }
    int AnchorPos() const { return anchorPos_; }
    int CaretRow() const { return caretRow_; }
    int CaretColumn() const { return caretColumn_; }
    // Clamped to the text; nothing happens when neither the selection nor the caret would change.
    // showCaret: CaretMoved runs.
    void SetSelection(int start, int length, bool backwards, bool showCaret);
    void SelectAll() { SetSelection(0, Length(), false, true); }
    // The run of letters and digits (or of punctuation) around the caret in its row.
    void SelectWordAtCaret();

    // --- editing
    // Replaces the selection (typing, pasting); filtered, cut at the length limit, not while locked.
    void InsertText(std::u16string text);
    // Delete (forwards) and Backspace: the selection, else the character (a CR LF pair at once).
    void DeleteChars(bool backwards);
    // A typed character (KeyPress): Backspace deletes, control characters do nothing, the two halves
    // of a character beyond 16 bits go in together.
    void TypeChar(int keyAscii);

    // --- caret moves
    // By characters, words or rows (raises 5 for another unit); extend keeps the anchor.
    void MoveCaret(int offset, int unit, bool extend);
    // Home and End: the start or end of the caret's line (after or before a CR LF), of the whole
    // text with wholeText or in a single-line text.
    int LineStart(bool wholeText) const;
    int LineEnd(bool wholeText) const;

    // --- rows
    const TextRows& Rows() const { return rows_; }
    // The owner's layout of the current text; the caret takes its row and column on it.
    void Rows(TextRows rows);
    int RowCount() const { return rows_.Count; }
    // A painted or clicked empty text counts as one row.
    void AtLeastOneRow() {
        if (rows_.Count < 1) rows_.Count = 1;
    }
    int RowStartUnit(int row) const;
    int RowLen(int row) const;
    void PositionToRowColumn(int position, int& row, int& column) const;
    int RowColumnToPosition(int row, int column) const;
    // The rows without wrapping: one row, or one per CR LF in a multi-line text.
    static TextRows UnwrappedRows(std::u16string_view text, bool multiLine);

private:
    void LayOut();
    void Clamp(int& start, int& length) const;
    bool Differs(int start, int length, bool backwards) const;
    std::u16string FilterText(const std::u16string& input);

    std::u16string text_;
    bool multiLine_ = false, locked_ = false;
    int maxLength_ = 0;
    int32_t filter_ = 0;
    std::u16string filterExtra_;
    bool separatorsKnown_ = false;
    char16_t decimalSeparator_ = u'.', thousandsSeparator_ = u',';
    char16_t pendingHighSurrogate_ = 0;
    int selStart_ = 0, selLength_ = 0, caretPos_ = 0, anchorPos_ = 0, caretRow_ = 0, caretColumn_ = 0;
    TextRows rows_;
};

} // namespace pv
