/*
 * Checks the editing rules of TextEditState directly, without a form or a widget. An Edit prepares
 * a state and hooks its callbacks to a log, a test calls the state's methods, and then text, caret
 * and event order are compared. Positions count UTF-16 units, so a CR LF pair and an emoji take
 * two each, and many cases check that neither is cut in half. The last test covers the row tables
 * that translate between positions and rows, first the plain ones and then one supplied by the
 * owner.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/VbError.h"
#include "platform/ui/VirtualKeys.h"
#include "tests/support/VbErrors.h"
#include "widgets/TextEditState.h"

using namespace pv;

namespace {

// A state whose events are written to a log, as a text box raises them.
struct Edit {
    TextEditState s;
    std::vector<std::string> log;
    // Read each time the event comes, so a case can switch it on after construction.
    bool cancelSelChange = false;

    // The callbacks are connected after text and selection are set, so the setup leaves the log
    // empty. They hold this object's address, so an Edit must stay where it was built and not be
    // copied.
    Edit(bool multiLine, const std::u16string& text, int selStart = 0, int selLength = 0) {
        s.MultiLine(multiLine);
        s.Text(text);
        s.SetSelection(selStart, selLength, false, true);
        s.BeforeSelChange = [this](int&, int&, bool&, bool& cancel) {
            log.push_back("BeforeSelChange");
            cancel = cancelSelChange;
        };
        s.SelChanged = [this](int, int, int) { log.push_back("SelChanged"); };
        s.MaxLengthViolation = [this] { log.push_back("MaxLengthViolation"); };
        s.Change = [this] { log.push_back("Change"); };
    }
    std::string Log() const {
        std::string out;
        for (auto& x : log) out += (out.empty() ? "" : ",") + x;
        return out;
    }
    // Sends one UTF-16 unit at a time, so an emoji arrives as two separate halves.
    void Type(std::u16string_view text) {
        for (char16_t c : text) s.TypeChar(int(c));
    }
};

// One row of the table; prep changes settings before the log is cleared, and act is the edit under
// test.
struct EditCase {
    const char* what;
    bool multi;
    const char16_t* text;
    int selStart, selLength;
    std::function<void(Edit&)> prep;
    std::function<void(Edit&)> act;
    const char16_t* expectText;
    int expectCaret;       // -1: not checked
    const char* expectLog; // nullptr: not checked
};

TEST(TextEditState, EditingEdgeCases) {
    auto type = [](const char16_t* t) { return [t](Edit& e) { e.Type(t); }; };
    auto insert = [](const char16_t* t) { return [t](Edit& e) { e.s.InsertText(t); }; };
    auto chars = [](int offset, bool extend = false) {
        return [=](Edit& e) { e.s.MoveCaret(offset, TextEditState::MoveChars, extend); };
    };
    auto words = [](int offset, bool extend = false) {
        return [=](Edit& e) { e.s.MoveCaret(offset, TextEditState::MoveWords, extend); };
    };
    auto rows = [](int offset, bool extend = false) {
        return [=](Edit& e) { e.s.MoveCaret(offset, TextEditState::MoveRows, extend); };
    };
    // MoveCaret takes a distance, not a target, so the current caret is subtracted. With the caret
    // at 5 in "ab\r\ncd\r\nef" the line starts at 4, a move of -1; the whole text starts at 0, a
    // move of -5.
    auto home = [](bool whole) {
        return [=](Edit& e) { e.s.MoveCaret(e.s.LineStart(whole) - e.s.CaretPos(), TextEditState::MoveChars, false); };
    };
    auto end = [](bool whole) {
        return [=](Edit& e) { e.s.MoveCaret(e.s.LineEnd(whole) - e.s.CaretPos(), TextEditState::MoveChars, false); };
    };
    auto backspace = [](Edit& e) { e.s.TypeChar(vk::Backspace); };
    auto del = [](Edit& e) { e.s.DeleteChars(false); };
    auto none = [](Edit&) {};
    auto locked = [](Edit& e) { e.s.Locked(true); };
    auto maxLength = [](int n) { return [n](Edit& e) { e.s.MaxLength(n); }; };
    // In the cases below, 1 keeps digits and 4 turns letters into capitals while other characters
    // pass. With both bits set (5), "ab1-" becomes "AB1-", so letters and the dash are not refused
    // there.
    auto filter = [](int32_t bits, const char16_t* extra = u"") {
        return [=](Edit& e) {
            e.s.Filter(bits);
            e.s.FilterAllowExtraChars(extra);
        };
    };
    // A selection counts as free room, since the insert replaces it: with 5 of 5 units selected, 5
    // new digits fit. With "xy" and a limit of 5, three units of "ab\r\ncd" would fit, but the
    // third is the CR of a pair, so just "ab" goes in. A refused letter acts as an empty insert,
    // which still deletes a selection: "123" with the 2 selected becomes "13". On a locked text,
    // Backspace raises the selection events, while Delete raises none.
    const EditCase cases[] = {
        {"typing into a full text", false, u"abc", 3, 0, maxLength(3), type(u"d"), u"abc", 3, "MaxLengthViolation"},
        {"six digits into MaxLength 5", false, u"", 0, 0, maxLength(5), insert(u"123456"), u"12345", 5,
         "MaxLengthViolation,BeforeSelChange,SelChanged,Change"},
        {"a selected full text is free room", false, u"abcde", 0, 5, maxLength(5), insert(u"123456"), u"12345", 5,
         nullptr},
        {"a CR LF pair is never split", true, u"xy", 2, 0, maxLength(5), insert(u"ab\r\ncd"), u"xyab", 4, nullptr},
        {"digit filter refuses a letter yet reports Change", false, u"12", 2, 0, filter(1), type(u"a"), u"12", 2,
         "Change"},
        {"a refused letter still replaces the selection", false, u"123", 1, 1, filter(1), type(u"a"), u"13", 1,
         nullptr},
        {"hex filter", false, u"", 0, 0, filter(1, u"A,B,C,D,E,F"), insert(u"1f,G"), u"1f,", 3, nullptr},
        {"upper-case filter", false, u"", 0, 0, filter(4), insert(u"abc1"), u"ABC1", 4, nullptr},
        {"digits and upper case", false, u"", 0, 0, filter(5), insert(u"ab1-"), u"AB1-", 4, nullptr},
        {"an empty insert deletes the selection", false, u"abc", 0, 1, none, insert(u""), u"bc", 0,
         "BeforeSelChange,SelChanged,Change"},
        {"an empty insert without selection", false, u"abc", 1, 0, none, insert(u""), u"abc", 1, ""},
        {"locked: typing", false, u"abc", 3, 0, locked, type(u"d"), u"abc", 3, ""},
        {"locked: backspace selects", false, u"abc", 3, 0, locked, backspace, u"abc", 3, "BeforeSelChange,SelChanged"},
        {"locked: delete marks quietly", false, u"abc", 1, 0, locked, del, u"abc", 1, ""},
        {"locked: insert", false, u"abc", 1, 0, locked, insert(u"x"), u"abc", 1, ""},
        {"backspace after CR LF", true, u"ab\r\ncd", 4, 0, none, backspace, u"abcd", 2, nullptr},
        {"delete before CR", true, u"ab\r\ncd", 2, 0, none, del, u"abcd", 2, "BeforeSelChange,SelChanged,Change"},
        {"backspace at 0", false, u"ab", 0, 0, none, backspace, u"ab", 0, ""},
        {"control characters type nothing", false, u"ab", 1, 0, none, [](Edit& e) { e.s.TypeChar(13); }, u"ab", 1, ""},
        {"a line break", true, u"ab", 1, 0, none, insert(u"\r\n"), u"a\r\nb", 3, nullptr},
        {"word right to the next word", false, u"one two", 1, 0, none, words(1), u"one two", 4, nullptr},
        {"word left over a trailing space", false, u"one two ", 8, 0, none, words(-1), u"one two ", 4, nullptr},
        {"word left behind leading spaces", false, u"   ab", 5, 0, none, words(-1), u"   ab", 0, nullptr},
        {"extending by a word selects it", false, u"one two", 0, 0, none, words(1, true), u"one two", 4, nullptr},
        {"line start", true, u"ab\r\ncd\r\nef", 5, 0, none, home(false), u"ab\r\ncd\r\nef", 4, nullptr},
        {"line end", true, u"ab\r\ncd\r\nef", 5, 0, none, end(false), u"ab\r\ncd\r\nef", 6, nullptr},
        {"text start", true, u"ab\r\ncd\r\nef", 5, 0, none, home(true), u"ab\r\ncd\r\nef", 0, nullptr},
        {"text end", true, u"ab\r\ncd\r\nef", 5, 0, none, end(true), u"ab\r\ncd\r\nef", 10, nullptr},
        {"a single line has no line start", false, u"ab\r\ncd", 5, 0, none, home(false), u"ab\r\ncd", 0, nullptr},
        {"right steps over CR LF", true, u"ab\r\ncd", 2, 0, none, chars(1), u"ab\r\ncd", 4, nullptr},
        {"left steps over CR LF", true, u"ab\r\ncd", 4, 0, none, chars(-1), u"ab\r\ncd", 2, nullptr},
        {"down keeps the column", true, u"abc\r\nd\r\nefg", 2, 0, none, rows(1), u"abc\r\nd\r\nefg", 6, nullptr},
        {"down in a single line collapses", false, u"abcd", 1, 2, none, rows(1), u"abcd", 3,
         "BeforeSelChange,SelChanged"},
        {"extending down in a single line", false, u"abcd", 1, 2, none, rows(1, true), u"abcd", 3, ""},
        {"cancelled selection change while typing", false, u"", 0, 0, [](Edit& e) { e.cancelSelChange = true; },
         type(u"a"), u"a", 0, "BeforeSelChange,Change"},
    };
    for (auto& c : cases) {
        Edit e(c.multi, c.text, c.selStart, c.selLength);
        c.prep(e);
        // Settings can raise events too, as a MaxLength that cuts the text raises Change, so the
        // log starts afresh here.
        e.log.clear();
        c.act(e);
        EXPECT_EQ(e.s.Text(), std::u16string(c.expectText)) << c.what;
        if (c.expectCaret >= 0) {
            EXPECT_EQ(e.s.CaretPos(), c.expectCaret) << c.what;
        }
        if (c.expectLog) {
            EXPECT_EQ(e.Log(), c.expectLog) << c.what;
        }
    }
}

// Delete on a locked text only marks what it would have removed. Before CR LF at 2 that is both
// units, and the caret stays at 2 instead of going to the end of the mark.
TEST(TextEditState, LockedDeleteLeavesTheCaretAtTheSelectionStart) {
    Edit e(true, u"ab\r\ncd", 2);
    e.s.Locked(true);
    e.s.DeleteChars(false);
    EXPECT_EQ(e.s.SelStart(), 2);
    EXPECT_EQ(e.s.SelLength(), 2);
    EXPECT_EQ(e.s.CaretPos(), 2);
}

TEST(TextEditState, TextEventsAndErrors) {
    Edit e(false, u"");
    e.s.Text(u"abc");
    EXPECT_EQ(e.Log(), "Change");
    // Moves the caret off 0, so the later check shows that a new text resets it.
    e.s.SetSelection(2, 0, false, true);
    e.log.clear();
    EXPECT_FALSE(e.s.Text(u"abc")) << "the same text raises nothing";
    EXPECT_EQ(e.Log(), "");
    EXPECT_TRUE(e.s.Text(u"xyz1"));
    EXPECT_EQ(e.Log(), "Change") << "no selection event";
    EXPECT_EQ(e.s.CaretPos(), 0);
    EXPECT_EQ(e.s.SelStart(), 0);

    VbError tooSmall = pvtest::CatchVb([&] { e.s.MaxLength(-1); });
    EXPECT_EQ(tooSmall.Number(), vberr::InvalidCall);
    EXPECT_EQ(tooSmall.Description(), "Invalid maximum length. Must be >=0");
    // The refused value is not stored.
    EXPECT_EQ(e.s.MaxLength(), 0);
    // 3 is not a known unit, so the call must throw instead of moving the caret.
    VbError badUnit = pvtest::CatchVb([&] { e.s.MoveCaret(1, 3, false); });
    EXPECT_EQ(badUnit.Number(), vberr::InvalidCall);
    EXPECT_EQ(badUnit.Description(), "Unknown cursor move type: 3");

    Edit ml(true, u"ab\r\nc");
    // The first three units of "ab\r\nc" are "ab" and a CR. The CR goes as well because its LF was
    // cut off, and the one call raises Change twice.
    ml.s.MaxLength(3);
    EXPECT_EQ(ml.s.Text(), u"ab") << "the cut drops the CR of a split pair";
    EXPECT_EQ(ml.Log(), "Change,Change");
}

TEST(TextEditState, WordAtTheCaret) {
    struct Case {
        const char16_t* text;
        int caret;
        const char16_t* selected;
    };
    // Next to a letter the punctuation loses: in "a.b" caret 1 selects "a" and caret 2 selects
    // "b". Between two dashes the dashes are taken, and between two spaces nothing is. The signs
    // #, $ and % belong to a word together with digits, so caret 4 in "x #12$% y" selects "#12$%".
    const Case cases[] = {{u"a.b", 1, u"a"},   {u"a.b", 2, u"b"},           {u"a--b", 2, u"--"},
                          {u"a  b", 2, u""},   {u"hello world", 3, u"hello"}, {u"x #12$% y", 4, u"#12$%"}};
    for (auto& c : cases) {
        Edit e(false, c.text, c.caret);
        e.s.SelectWordAtCaret();
        EXPECT_EQ(e.s.SelText(), std::u16string_view(c.selected)) << c.caret;
    }
    Edit e(false, u"hello world", 3);
    e.s.SelectWordAtCaret();
    EXPECT_EQ(e.s.CaretPos(), 0) << "the caret goes to the word's start";
}

TEST(TextEditState, SurrogatePairsAreNeverSplit) {
    const std::u16string smile = u"\U0001F600"; // two UTF-16 units
    Edit e(false, u"a" + smile + u"b", 1);
    ASSERT_EQ(e.s.Length(), 4);
    e.s.MoveCaret(1, TextEditState::MoveChars, false);
    EXPECT_EQ(e.s.CaretPos(), 3);
    e.s.MoveCaret(-1, TextEditState::MoveChars, false);
    EXPECT_EQ(e.s.CaretPos(), 1);
    // The caret is at 1, right before the emoji, and one delete removes both of its units.
    e.s.DeleteChars(false);
    EXPECT_EQ(e.s.Text(), u"ab");

    e.s.Text(u"a" + smile + u"b");
    e.s.SetSelection(3, 0, false, true);
    e.s.TypeChar(vk::Backspace);
    EXPECT_EQ(e.s.Text(), u"ab");
    e.Type(smile); // the halves one by one
    EXPECT_EQ(e.s.Text(), u"a" + smile + u"b");
    EXPECT_EQ(e.s.CaretPos(), 3);
    e.s.TypeChar(0x1F600); // a whole code point
    EXPECT_EQ(e.s.Text(), u"a" + smile + smile + u"b");
    // A low half without a high half before it is dropped. The length stays at 1 + 2 + 2 + 1 = 6.
    e.s.TypeChar(0xDE00); // a lone low half
    EXPECT_EQ(e.s.Length(), 6);

    // Two units would keep "a" and the first half of the emoji, so the cut goes back to 1.
    e.s.MaxLength(2);
    EXPECT_EQ(e.s.Text(), u"a") << "the cut drops a lone high half";
    e.s.MaxLength(2);
    e.s.SetSelection(1, 0, false, true);
    // One unit is free but the pair needs two, so neither half may stay in the text.
    e.Type(smile);
    EXPECT_EQ(e.s.Text(), u"a") << "no room for both halves";
}

TEST(TextEditState, RowsWithoutALayoutBreakAtCrLfOnly) {
    // The rows begin at positions 0, 4 and 6, and Starts holds twice that, 0, 8 and 12, as each
    // unit takes two bytes. A length is negated when CR LF closes the row: -2 for "ab", 0 for the
    // empty row, 3 for the last.
    const TextRows rows = TextEditState::UnwrappedRows(u"ab\r\n\r\ncde", true);
    EXPECT_EQ(rows.Count, 3);
    EXPECT_EQ(rows.Lengths, (std::vector<int32_t>{-2, 0, 3}));
    EXPECT_EQ(rows.Starts, (std::vector<int32_t>{0, 8, 12}));
    // Without multi-line the CR LF does not break the row. An empty text has no rows at all, so a
    // caller cannot count on row 0.
    EXPECT_EQ(TextEditState::UnwrappedRows(u"ab\r\ncd", false).Count, 1);
    EXPECT_EQ(TextEditState::UnwrappedRows(u"", true).Count, 0);

    Edit e(true, u"ab\r\n\r\ncde", 9);
    EXPECT_EQ(e.s.CaretRow(), 2);
    EXPECT_EQ(e.s.CaretColumn(), 3);
    int row = 0, column = 0;
    e.s.PositionToRowColumn(4, row, column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    // Row 2 begins at position 6, so column 1 is 7.
    EXPECT_EQ(e.s.RowColumnToPosition(2, 1), 7);
    EXPECT_EQ(e.s.RowColumnToPosition(9, 9), 9) << "past the last row: the end";

    // A layout of the owner (soft wraps) replaces them; the caret takes its place on it.
    int relayouts = 0;
    // Called when an insert is carried out; the owner must answer by setting Rows for the current
    // text.
    e.s.Relayout = [&] {
        ++relayouts;
        // The starts are byte offsets again: "a" is a soft-wrapped row of length 1, and "b" begins
        // at byte 2, which is position 1, and ends with CR LF.
        e.s.Rows({{0, 2, 8, 12}, {1, -1, 0, 3}, 4});
    };
    e.s.InsertText(u"");
    EXPECT_EQ(relayouts, 0) << "nothing changed";
    // Replacing "b" with "b" leaves the text as it was, so the fixed table above still fits it,
    // yet the insert asks for a layout. The caret ends at position 2, which is row 1, column 1.
    e.s.SetSelection(1, 1, false, true);
    e.s.InsertText(u"b");
    EXPECT_EQ(relayouts, 1);
    EXPECT_EQ(e.s.CaretRow(), 1);
    EXPECT_EQ(e.s.CaretColumn(), 1);
}

} // namespace
