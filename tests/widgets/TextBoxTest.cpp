/*
 * Drives cwTextBox on a headless form and checks its text, caret, events and painted pixels. Input
 * goes to the form, not to the box: keys land in the widget that has the focus, and mouse
 * positions are form coordinates, so a test must focus its box before it types. Event order is
 * kept in a shared log that Listen fills and Join turns into one string to compare. The clipboard
 * belongs to the one WidgetEngine instance and outlives a box, so the tests write a known text
 * before they rely on it. Time moves only by hl::AdvanceClock, which makes caret blinking and drag
 * scrolling repeatable.
 */
#include <gtest/gtest.h>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwScrollBar.h"
#include "WidgetsTestSupport.h"
#include "widgets/cwTextBox.h"

using namespace pv;
namespace hl = pv::headless;

namespace {

// An empty list gives "", which is what a case that allows no events compares with.
std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v) s += (s.empty() ? "" : ",") + x;
    return s;
}

class TextBoxTest : public pvtest::FormFixture {
public:
    // The counter makes the widget key unique within a test. Boxes share the corner (10, 10), so a
    // default box covers form x 10 to 210 and y 10 to 34, and a later box lies over an earlier
    // one.
    std::shared_ptr<cwTextBox> NewBox(bool multi = false, double w = 200, double h = 24) {
        auto tb = host->Widgets().Add(std::make_shared<cwTextBox>(), "tb" + std::to_string(++boxes), 10, 10, w, h);
        tb->MultiLine(multi);
        return tb;
    }
    // The handlers leave their reference arguments alone, so listening does not change the edit.
    // Connecting the same box twice would log its events twice.
    void Listen(cwTextBox& tb) {
        tb.BeforePaste.Connect([this](std::string&, bool&) { log.push_back("BeforePaste"); });
        tb.MaxLengthViolation.Connect([this] { log.push_back("MaxLengthViolation"); });
        tb.BeforeSelChange.Connect([this](int&, int&, bool&, bool&) { log.push_back("BeforeSelChange"); });
        tb.SelChanged.Connect([this](int, int, int) { log.push_back("SelChanged"); });
        tb.Change.Connect([this] { log.push_back("Change"); });
    }
    // Setter and getter use the same format number, so a test reads back the entry it wrote.
    static void Clip(const std::string& s) { WidgetEngine::Instance().Clipboard().SetText(s, 1); }
    static std::string Clip() { return WidgetEngine::Instance().Clipboard().GetText(1); }
    // In shift, 1 stands for Shift and 2 for Ctrl. Some tests pass plain key codes, which for
    // letters are the capital's character code: 67 is C.
    void Key(int vk, int shift = 0) { hl::PressKey(*form, vk, shift); }
    int boxes = 0;
};

// One row of the key table: the box is filled and selected, prep adjusts it, act sends the input,
// and the expectations are compared.
struct KeyCase {
    const char* what;
    bool multi;
    const char* text;
    int selStart, selLength;
    // Runs before the log handlers are connected, so a handler connected here is called ahead of
    // them and its setup raises no logged event.
    std::function<void(cwTextBox&)> prep;
    std::function<void(TextBoxTest&)> act;
    const char* expectText;
    int expectCaret;       // -1: not checked
    const char* expectLog; // nullptr: not checked
};

// The keys reach the editing rules (whose cases TextEditStateTest holds) with the box's events.
TEST_F(TextBoxTest, KeysReachTheEditingRules) {
    // The helpers return actions that run later. They copy the pointer, not the characters, which
    // is enough for string literals.
    auto type = [](const char* s) { return [s](TextBoxTest& t) { hl::TypeText(*t.form, s); }; };
    auto key = [](int vk, int shift = 0) { return [vk, shift](TextBoxTest& t) { t.Key(vk, shift); }; };
    // Goes through the clipboard and Ctrl+V, so BeforePaste is part of the expected log.
    auto paste = [](const char* s) {
        return [s](TextBoxTest& t) {
            Clip(s);
            t.Key('V', vk::CtrlMask);
        };
    };
    auto none = [](cwTextBox&) {};
    // Caret positions count UTF-16 units, and CR LF counts as two. In "ab\r\ncd\r\nef" the row
    // "cd" starts at 4 and the text ends at 10. Backspace at 4 in "ab\r\ncd" takes the whole pair
    // and leaves the caret at 2. An expected log of "" demands that no event comes, while nullptr
    // leaves the events open. A cancelled selection change still lets the typed character in, but
    // the caret stays at 0.
    const KeyCase cases[] = {
        {"typing into a full box", false, "abc", 3, 0, [](cwTextBox& b) { b.MaxLength(3); }, type("d"), "abc", 3,
         "MaxLengthViolation"},
        {"six digits into MaxLength 5", false, "", 0, 0, [](cwTextBox& b) { b.MaxLength(5); }, paste("123456"), "12345",
         5, "BeforePaste,MaxLengthViolation,BeforeSelChange,SelChanged,Change"},
        {"digit filter", false, "12", 2, 0, [](cwTextBox& b) { b.Filter(TextEditState::FilterDigits); }, type("a3"),
         "123", 3, nullptr},
        {"hex filter", false, "", 0, 0,
         [](cwTextBox& b) {
             // Pasting "1f,G" leaves "1f,": the digit passes the filter, f matches the listed F in
             // spite of its case, the comma counts as a listed character itself, and G is dropped.
             b.Filter(TextEditState::FilterDigits);
             b.FilterAllowExtraChars("A,B,C,D,E,F");
         },
         paste("1f,G"), "1f,", 3, nullptr},
        {"an empty paste without selection", false, "abc", 1, 0, none, paste(""), "abc", 1, "BeforePaste"},
        {"locked: paste is still announced", false, "abc", 1, 0, [](cwTextBox& b) { b.Locked(true); }, paste("x"),
         "abc", 1, "BeforePaste"},
        {"backspace after CR LF", true, "ab\r\ncd", 4, 0, none, key(vk::Backspace), "abcd", 2, nullptr},
        {"delete before CR", true, "ab\r\ncd", 2, 0, none, key(vk::Delete), "abcd", 2,
         "BeforeSelChange,SelChanged,Change"},
        {"Shift+Delete cuts", false, "abc", 0, 2, none, key(vk::Delete, vk::ShiftMask), "c", 0, nullptr},
        {"return in a single-line box", false, "ab", 1, 0, none, key(vk::Return), "ab", 1, ""},
        {"return in a multi-line box", true, "ab", 1, 0, none, key(vk::Return), "a\r\nb", 3, nullptr},
        {"Ctrl+Right to the next word", false, "one two", 1, 0, none, key(vk::Right, vk::CtrlMask), "one two", 4,
         nullptr},
        {"Shift+Ctrl+Left selects a word", false, "one two", 7, 0, none,
         key(vk::Left, vk::CtrlMask | vk::ShiftMask), "one two", 4, nullptr},
        {"Home in a multi-line box", true, "ab\r\ncd\r\nef", 5, 0, none, key(vk::Home), "ab\r\ncd\r\nef", 4,
         nullptr},
        {"Ctrl+End", true, "ab\r\ncd\r\nef", 5, 0, none, key(vk::End, vk::CtrlMask), "ab\r\ncd\r\nef", 10,
         nullptr},
        {"Down keeps the column", true, "abc\r\nd\r\nefg", 2, 0, none, key(vk::Down), "abc\r\nd\r\nefg", 6, nullptr},
        {"Shift+Down in a single-line box", false, "abcd", 1, 2, none, key(vk::Down, vk::ShiftMask), "abcd", 3, ""},
        {"KeyPress set to 0 suppresses", false, "", 0, 0,
         [](cwTextBox& b) { b.KeyPress.Connect([](int& k) { k = 0; }); }, type("a"), "", 0, ""},
        {"KeyPress changes the character", false, "", 0, 0,
         [](cwTextBox& b) { b.KeyPress.Connect([](int& k) { if (k == 'x') k = 'y'; }); }, type("x"), "y", 1, nullptr},
        {"cancelled selection change while typing", false, "", 0, 0,
         [](cwTextBox& b) { b.BeforeSelChange.Connect([](int&, int&, bool&, bool& c) { c = true; }); }, type("a"), "a", 0,
         "BeforeSelChange,Change"},
    };
    for (auto& c : cases) {
        auto tb = NewBox(c.multi);
        tb->Text(c.text);
        tb->SelStart(c.selStart);
        tb->SelLength(c.selLength);
        c.prep(*tb);
        tb->Widget().SetFocus();
        // Drops what the previous case logged. This must come before Listen and act, or old events
        // would appear in the comparison.
        log.clear();
        Listen(*tb);
        c.act(*this);
        EXPECT_EQ(tb->Text(), c.expectText) << c.what;
        if (c.expectCaret >= 0) {
            EXPECT_EQ(tb->CaretPos(), c.expectCaret) << c.what;
        }
        if (c.expectLog) {
            EXPECT_EQ(Join(log), c.expectLog) << c.what;
        }
        // The next box takes the same place on the form, so this one has to go first.
        host->Widgets().Remove(tb->Widget().Key());
    }
}

// Ctrl+X still deletes the selection here, but puts nothing on the clipboard.
TEST_F(TextBoxTest, PasswordBoxNeverCopies) {
    auto tb = NewBox();
    tb->Text("secret");
    tb->PassWordChar("*");
    tb->SelectAll();
    tb->Widget().SetFocus();
    // A marker text: if either key wrote to the clipboard, it would be gone.
    Clip("before");
    Key(67, 2);
    EXPECT_EQ(Clip(), "before");
    Key(88, 2);
    EXPECT_EQ(Clip(), "before");
    EXPECT_EQ(tb->Text(), "");
}

TEST_F(TextBoxTest, SettersClampAndTextRaisesChange) {
    auto tb = NewBox();
    Listen(*tb);
    tb->Text("abc");
    EXPECT_EQ(Join(log), "Change");
    EXPECT_EQ(host->Count("Change"), 1) << "passed up the tree";
    // A negative length is an error and is not clamped like the values below.
    EXPECT_THROW(tb->MaxLength(-1), VbError);

    struct Clamp {
        std::function<void()> set;
        std::function<int()> get;
        int expect;
    };
    // Alignment goes to the nearest end of 0 to 2, but ScrollBars falls back to 0 when given 7.
    // The InnerSpace limit depends on the width, 66 for a box of 200. TopRow returns to 0 because
    // "abc" has a single row.
    const Clamp clamps[] = {
        {[&] { tb->Alignment(5); }, [&] { return tb->Alignment(); }, 2},
        {[&] { tb->Alignment(-1); }, [&] { return tb->Alignment(); }, 0},
        {[&] { tb->RowHeight(80); }, [&] { return tb->RowHeight(); }, 50},
        {[&] { tb->InnerSpace(500); }, [&] { return tb->InnerSpace(); }, 66},
        {[&] { tb->ScrollBars(7); }, [&] { return tb->ScrollBars(); }, 0},
        {[&] { tb->TopRow(3); }, [&] { return tb->TopRow(); }, 0},
    };
    for (auto& c : clamps) {
        c.set();
        EXPECT_EQ(c.get(), c.expect);
    }
    // This box is not added to a host, so it has no size.
    auto fresh = std::make_shared<cwTextBox>();
    fresh->InnerSpace(4);
    EXPECT_EQ(fresh->InnerSpace(), 0) << "no width yet";
}

TEST_F(TextBoxTest, DoubleClickSelectsTheWordAtTheCaret) {
    auto tb = NewBox();
    tb->Text("a--b");
    // The caret stands between the two dashes, so a run of punctuation counts as a word.
    tb->SelStart(2);
    tb->W_DblClick();
    // The selection is read after the release, which must not collapse it.
    tb->W_MouseUp(1, 0, 0, 0);
    EXPECT_EQ(tb->SelText(), "--");
    // Through the engine: the second press of the double click keeps the word.
    tb->Text("hello world");
    // The point is 10 to the right of the box's left edge, inside "hello".
    hl::DoubleClick(*form, 20, 22);
    EXPECT_EQ(tb->SelText(), "hello");
    EXPECT_EQ(tb->CaretPos(), 0) << "the caret goes to the word's start";
}

// The counter moves once every 40 ms and runs from 0 to 23. The caret shows from 0 to 11 and is
// hidden from 12 to 23, so 11 ticks still show it, the 12th hides it, and the 24th wraps to 0 and
// shows it again.
TEST_F(TextBoxTest, CaretBlinksTwelveTicksOnAndOffAndHidesWhileInactive) {
    auto tb = NewBox();
    // A black box without a border leaves the caret as the bright thing in the sampled area.
    tb->Widget().BackColor(0);
    tb->Border(false);
    tb->Widget().SetFocus();
    ASSERT_TRUE(tb->CaretTimerRunning());
    // The caret is a light line at the text start (x 2 of the box, form x 12).
    auto caretShown = [&] {
        int bright = 0;
        // Samples a strip 4 wide and 15 high around the caret's place; more than 4 bright pixels
        // count as a visible caret.
        for (int x = 11; x <= 14; ++x)
            for (int y = 14; y <= 28; ++y) bright += (Pixel(x, y) & 0xFF) > 100;
        return bright > 4;
    };
    EXPECT_EQ(tb->BlinkCounter(), 0);
    EXPECT_TRUE(caretShown());
    hl::AdvanceClock(40 * 11);
    EXPECT_EQ(tb->BlinkCounter(), 11);
    EXPECT_TRUE(caretShown());
    hl::AdvanceClock(40);
    EXPECT_EQ(tb->BlinkCounter(), 12);
    EXPECT_FALSE(caretShown());
    hl::AdvanceClock(40 * 11);
    EXPECT_FALSE(caretShown());
    hl::AdvanceClock(40);
    EXPECT_EQ(tb->BlinkCounter(), 0);
    EXPECT_TRUE(caretShown());

    // Showing and activating a second form takes activation away from the first, while the box
    // keeps its timer.
    auto other = FormFactory::CreateForm(0, "Other", true, 100, 100, false);
    other->Show();
    other->Activate();
    ASSERT_FALSE(form->IsActive());
    // A single tick moves the counter straight to 12, the first hidden value.
    hl::AdvanceClock(40);
    EXPECT_EQ(tb->BlinkCounter(), 12);
    hl::AdvanceClock(40 * 30);
    EXPECT_EQ(tb->BlinkCounter(), 12) << "hidden for as long as the window is inactive";
    EXPECT_FALSE(caretShown());
    form->Activate();
    // Counting goes on from 12, so 12 more ticks reach 24, which wraps to 0.
    hl::AdvanceClock(40 * 12);
    EXPECT_EQ(tb->BlinkCounter(), 0);
    other->Unload();

    hl::TypeText(*form, "a");
    EXPECT_EQ(tb->BlinkCounter(), 0) << "a key shows the caret at once";
    tb->Widget().SetFocus();
    host->Widget().SetFocus();
    EXPECT_FALSE(tb->CaretTimerRunning());
    // The clock has not moved since the key, so the 1 does not come from a timer tick.
    EXPECT_EQ(tb->BlinkCounter(), 1);
}

TEST_F(TextBoxTest, MultiLineBoxWrapsAndScrolls) {
    auto tb = NewBox(true, 100, 60);
    tb->ScrollBars(2);
    std::string text;
    // The text holds spaces but no CR LF, so more than one row can only come from wrapping.
    for (int i = 0; i < 30; ++i) text += "word" + std::to_string(i) + " ";
    tb->Text(text);
    // Paints the form once before rows and scroll bar are read.
    hl::Capture(*form);
    ASSERT_GT(tb->RowCount(), 5);
    // A row closed by CR LF has its length stored negated, so a positive length marks a soft wrap
    // or the last row.
    for (int r = 0; r < tb->RowCount(); ++r) EXPECT_GT(tb->RowLengths()[size_t(r)], 0) << "soft wraps only";
    ASSERT_NE(tb->VScrollBar(), nullptr);
    EXPECT_EQ(tb->VScrollBar()->Max(), tb->VScrollMax());
    EXPECT_EQ(tb->TopRow(), 0);
    tb->Widget().SetFocus();
    // Ctrl+End; 35 is End and 36, used below, is Home.
    Key(35, 2);
    EXPECT_EQ(tb->CaretPos(), int(text.size()));
    EXPECT_EQ(tb->CaretRow(), tb->RowCount() - 1);
    // The caret's row is the last but one of the rows counted as visible. With 4 visible rows and
    // the caret in row 20, the top row would be 18.
    EXPECT_EQ(tb->TopRow(), tb->CaretRow() - tb->VisibleRows() + 2);
    EXPECT_EQ(tb->VScrollBar()->Value(), tb->TopRow());
    int top = tb->TopRow();
    hl::Wheel(*form, 40, 30, 1); // away from the user: three rows up
    EXPECT_EQ(tb->TopRow(), std::max(0, top - 3));
    Key(36, 2);
    EXPECT_EQ(tb->TopRow(), 0);
    Key(34);
    EXPECT_EQ(tb->TopRow(), tb->CaretRow()) << "Page Down puts the caret's row on top";

    // Without wrapping (horizontal bar) rows break only at CR LF and the view scrolls sideways.
    auto h = NewBox(true, 100, 60);
    h->ScrollBars(1);
    h->Text(text);
    EXPECT_EQ(h->RowCount(), 1);
    EXPECT_GT(h->HScrollMax(), 0);
    h->Widget().SetFocus();
    Key(35);
    EXPECT_GT(h->HScrollOffset(), 0);
    Key(36);
    EXPECT_EQ(h->HScrollOffset(), 0);
}

TEST_F(TextBoxTest, MouseClickAndDragSelect) {
    auto tb = NewBox();
    tb->Text("abcdefgh");
    tb->Widget().SetFocus();
    // Presses to the right of the eighth letter. The drag then goes back to x 12, where the text
    // starts, so the caret ends at 0 while SelStart and SelLength still describe the range from
    // its lower end.
    hl::MouseDown(*form, 200, 22);
    EXPECT_EQ(tb->CaretPos(), 8) << "behind the text";
    hl::MouseMove(*form, 12, 22, 1);
    hl::MouseUp(*form, 12, 22);
    EXPECT_EQ(tb->SelStart(), 0);
    EXPECT_EQ(tb->SelLength(), 8);
    EXPECT_EQ(tb->CaretPos(), 0);

    auto ml = NewBox(true, 200, 80);
    ml->Text("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh");
    ml->Widget().SetFocus();
    hl::MouseDown(*form, 15, 15);
    // Height of the visible rows less one, so 10 + A is the form position of their lower edge.
    double A = double(ml->VisibleRows() - 1) * ml->RowHeight();
    // The distance beyond the edge sets the scroll speed: 5 past it gives an interval of 150 ms,
    // 19 past it gives 10 ms. The same 5 above the box also gives 150.
    hl::MouseMove(*form, 15, 10 + A + 5, 1);
    ASSERT_NE(ml->DragTimer(), nullptr);
    EXPECT_EQ(ml->DragTimer()->Interval(), 150);
    hl::MouseMove(*form, 15, 10 + A + 19, 1);
    EXPECT_EQ(ml->DragTimer()->Interval(), 10);
    hl::MouseMove(*form, 15, 10 - 5, 1);
    EXPECT_EQ(ml->DragTimer()->Interval(), 150);
    hl::MouseMove(*form, 15, 10 + A + 5, 1);
    // Four intervals, with 5 ms to spare so that the fourth is surely reached.
    hl::AdvanceClock(150 * 4 + 5);
    EXPECT_GT(ml->TopRow(), 0) << "the drag timer scrolls";
    EXPECT_GT(ml->SelLength(), 0);
    hl::MouseUp(*form, 15, 10 + A + 5);
    EXPECT_EQ(ml->DragTimer(), nullptr);
}

TEST_F(TextBoxTest, ClipboardRoundTripWithNonAsciiText) {
    // Mixes characters of one to four UTF-8 bytes; the emoji also needs two UTF-16 units.
    const std::string text = "Grüße, 東京 € 😀";
    auto a = NewBox();
    a->Text(text);
    a->Widget().SetFocus();
    Key(65, 2);
    Key(67, 2);
    EXPECT_EQ(Clip(), text);
    auto b = NewBox();
    b->Widget().SetFocus();
    Key(86, 2);
    EXPECT_EQ(b->Text(), text);
    // The caret counts UTF-16 units, so the byte length of Text() would be the wrong measure.
    EXPECT_EQ(b->CaretPos(), int(b->Text16().size()));
    Key(65, 2);
    Key(88, 2);
    EXPECT_EQ(b->Text(), "");
    EXPECT_EQ(Clip(), text);
    Key(45, 1); // Shift+Insert pastes
    EXPECT_EQ(b->Text(), text);
}

TEST_F(TextBoxTest, SurrogatePairsAreNeverSplit) {
    const std::string smile = "😀"; // two UTF-16 units
    auto tb = NewBox();
    tb->Text("a" + smile + "b");
    ASSERT_EQ(tb->Text16().size(), 4u);
    tb->Widget().SetFocus();
    tb->SelStart(1);
    // One step goes from 1 over both halves to 3.
    Key(vk::Right);
    EXPECT_EQ(tb->CaretPos(), 3);
    tb->SelStart(3);
    hl::PressKey(*form, vk::Backspace);
    EXPECT_EQ(tb->Text(), "ab");
    hl::TypeText(*form, smile);
    EXPECT_EQ(tb->Text(), "a" + smile + "b");
    EXPECT_EQ(tb->CaretPos(), 3);
    // A click behind the text puts the caret behind the last pair, not into it.
    tb->Text("x" + smile + smile);
    // The text is 1 + 2 + 2 = 5 units long, so 4 would lie inside the last pair.
    hl::MouseDown(*form, 205, 22);
    hl::MouseUp(*form, 205, 22);
    EXPECT_EQ(tb->CaretPos(), 5);
}

TEST_F(TextBoxTest, BubbledEventsCarryTheOwnVariables) {
    auto tb = NewBox();
    // P holds the event's arguments in order, and values written to it go back to the box. Index 0
    // of BeforePaste is the text and 1 the cancel flag; index 1 of BeforeSelChange is the new
    // length.
    host->onBubble = [](const std::string& name, EventParams& P) {
        if (name == "BeforePaste") P[0] = Variant("changed");
        if (name == "BeforeSelChange") P[1] = Variant(0);
    };
    tb->Text("abc");
    EXPECT_EQ(host->Count("Change"), 1);
    tb->Widget().SetFocus();
    Clip("original");
    Key(86, 2);
    EXPECT_EQ(tb->Text(), "changedabc");
    tb->SelStart(1);
    tb->SelLength(2);
    EXPECT_EQ(tb->SelLength(), 0) << "a parent changed the new length";
    // Replaces the earlier handler as a whole, so lengths are no longer forced to 0 and the paste
    // is cancelled instead.
    host->onBubble = [](const std::string& name, EventParams& P) {
        if (name == "BeforePaste") P[1] = Variant(true);
    };
    Key(86, 2);
    EXPECT_EQ(tb->Text(), "changedabc");
}

} // namespace

namespace {

TEST_F(TextBoxTest, BackgroundSelectionAndCueBannerPainting) {
    auto tb = NewBox();
    tb->Widget().BackColor(-1);
    int backgrounds = 0;
    tb->OwnerDrawBackGround.Connect([&](DrawingContext& cc, double, double, double dx, double dy, bool& cancel) {
        ++backgrounds;
        cc.Rectangle(0, 0, dx, dy);
        cc.SetSourceColour(0x00FF00, 1); // green
        cc.Fill();
        // Keeps the box from painting its own white over the green.
        cancel = true;
    });
    form->Refresh();
    hl::Capture(*form);
    EXPECT_EQ(backgrounds, 0) << "no back colour: no event";
    tb->Widget().BackColor(0xFFFFFF);
    form->Refresh();
    EXPECT_EQ(Pixel(100, 30), 0x00FF00) << "the owner's background stays";
    EXPECT_GT(backgrounds, 0);

    // An unfocused selection shows in the inactive colour unless HideSelection.
    auto sel = NewBox();
    sel->Widget().BackColor(0xFFFFFF);
    sel->Widget().InactiveColor(0x0000C0);
    sel->Text("WWWWWWWW");
    sel->SelectAll();
    // Moves the focus away from the box so that its selection is painted as inactive.
    host->Widget().SetFocus();
    auto reddish = [&] {
        int n = 0;
        for (int x = 14; x < 40; ++x) {
            int32_t p = Pixel(x, 22);
            // The low byte is red. White fails because its high byte is 0xFF, and black text fails
            // on the low byte.
            n += (p & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) < 0xA0;
        }
        return n;
    };
    form->Refresh();
    EXPECT_GT(reddish(), 3);
    sel->HideSelection(true);
    form->Refresh();
    EXPECT_EQ(reddish(), 0);

    // The cue banner shows only while the text is empty.
    auto cue = NewBox();
    cue->Widget().BackColor(0xFFFFFF);
    cue->Widget().InactiveColor(0x000000);
    cue->CueBannerText("Search");
    auto dark = [&] {
        int n = 0;
        for (int x = 12; x < 60; ++x)
            for (int y = 14; y < 30; ++y) n += (Pixel(x, y) & 0xFF) < 0x80;
        return n;
    };
    form->Refresh();
    EXPECT_GT(dark(), 10);
    cue->Text("x");
    // White on white hides the x itself, so dark pixels left over could only come from the banner.
    cue->Widget().ForeColor(0xFFFFFF);
    form->Refresh();
    EXPECT_LT(dark(), 5);
}

} // namespace

namespace {

TEST_F(TextBoxTest, PaintingSettlesWithoutFurtherRepaints) {
    auto tb = NewBox(true, 120, 60);
    tb->ScrollBars(3);
    tb->Text("one two three four five six seven eight nine ten eleven twelve");
    // Two paints let layout and scroll bars settle before the count is taken. After that, 200 ms
    // and another capture must add no paint.
    hl::Capture(*form);
    hl::Capture(*form);
    uint64_t paints = hl::PaintCount(*form);
    hl::AdvanceClock(200);
    hl::Capture(*form);
    EXPECT_EQ(hl::PaintCount(*form), paints);
}

} // namespace
