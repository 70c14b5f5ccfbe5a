/*
 * Drives a cwVListNew on a headless form, through its setters and through simulated mouse, key,
 * wheel and clock input, and checks selection, current item, scrolling, auto-scroll timing and
 * painted output. Each event is observed by two routes: handlers connected to the list count it,
 * and the host container logs it by name as it bubbles up. Steps within a test build on the state
 * left by the earlier ones, so their order matters. Set-up calls such as ListIndex raise Click
 * themselves, so tests reset the counts just before the input they measure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/DrawingContext.h"

#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwScrollBar.h"
#include "WidgetsTestSupport.h"
#include "widgets/cwVListNew.h"

using namespace pv;
namespace hl = pv::headless;

namespace {

// The list sits at (10, 10) in the form, 200 x 173 units: ten whole rows of 17.
class VListTest : public pvtest::FormFixture {
public:
    // The base set-up has to run first because it creates the form and the host that the list is
    // added to. The handlers are connected here, so clicks raised by a test's own preparation are
    // counted too until Reset is called.
    void SetUp() override {
        FormFixture::SetUp();
        list = host->Widgets().Add(std::make_shared<cwVListNew>(), "list", 10, 10, 200, 173);
        list->Click.Connect([this] { ++clicks; });
        list->MouseUpClick.Connect([this] { ++upClicks; });
        list->DblClick.Connect([this] { ++dblClicks; });
        list->SelectedAll.Connect([this] { ++selectedAll; });
    }
    // Clears the counters and the host's log together so that both routes start from zero. The
    // list itself is untouched: its items, selection and current item stay as they were.
    void Reset() {
        clicks = upClicks = dblClicks = selectedAll = 0;
        host->bubbled.clear();
    }
    // Counts from the first visible row, not from item 0, and holds only without a header and with
    // the default row height. FormY(2) is 10 + 34 + 10 = 54.
    static double FormY(int row) { return 10 + 17 * row + 10; } // centre of a visible row
    std::string Bits(int n) const {
        std::string s;
        for (int i = 0; i < n; ++i) s += list->Selected(i) ? '1' : '0';
        return s;
    }
    // Only sets bits and leaves already selected items alone, so callers that need an exact
    // pattern clear the selection first. In single mode selecting an item also makes it current
    // and raises Click.
    void SetBits(const std::string& bits) {
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i] == '1') list->Selected(int(i), true);
    }
    std::shared_ptr<cwVListNew> list;
    int clicks = 0, upClicks = 0, dblClicks = 0, selectedAll = 0;
};

TEST_F(VListTest, SettersClampOrIgnore) {
    list->ListCount(20);
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<int()> get;
        int expect;
    };
    // The cases run in order on one list. The ColumnWidth cases need the three columns that the
    // first of them creates, and ColumnIndex(50) ends at 2 for the same reason. Most setters pull
    // a value to the nearest limit, while ColumnWidth keeps its old value when given one outside 0
    // to 4096, hence the unchanged 120.
    const Case cases[] = {
        {"RowHeight 0", [&] { list->RowHeight(0); }, [&] { return list->RowHeight(); }, 1},
        {"RowHeight 301", [&] { list->RowHeight(301); }, [&] { return list->RowHeight(); }, 300},
        {"ColWidth 0", [&] { list->ColWidth(0); }, [&] { return list->ColWidth(); }, 1},
        {"ColWidth 301", [&] { list->ColWidth(301); }, [&] { return list->ColWidth(); }, 300},
        {"HeaderHeight 101", [&] { list->HeaderHeight(101); }, [&] { return list->HeaderHeight(); }, 100},
        {"HeaderHeight -1", [&] { list->HeaderHeight(-1); }, [&] { return list->HeaderHeight(); }, 0},
        {"RowSelectorWidth 101", [&] { list->RowSelectorWidth(101); }, [&] { return list->RowSelectorWidth(); }, 100},
        {"ColumnCount 0", [&] { list->ColumnCount(0); }, [&] { return list->ColumnCount(); }, 1},
        {"ColumnCount 32769", [&] { list->ColumnCount(32769); }, [&] { return list->ColumnCount(); }, 32768},
        {"ColumnWidth -1 ignored", [&] { list->ColumnCount(3); list->ColumnWidth(1, -1); }, [&] { return list->ColumnWidth(1); }, 120},
        {"ColumnWidth 4097 ignored", [&] { list->ColumnWidth(1, 4097); }, [&] { return list->ColumnWidth(1); }, 120},
        {"ColumnWidth 0 stored", [&] { list->ColumnWidth(1, 0); }, [&] { return list->ColumnWidth(1); }, 0},
        {"ColumnWidth 4096 stored", [&] { list->ColumnWidth(1, 4096); }, [&] { return list->ColumnWidth(1); }, 4096},
        {"ColumnWidth outside the columns", [] {}, [&] { return list->ColumnWidth(7); }, 0},
        {"ListIndex beyond the end", [&] { list->ListIndex(99); }, [&] { return list->ListIndex(); }, 19},
        {"ColumnIndex beyond the columns", [&] { list->ColumnIndex(50); }, [&] { return list->ColumnIndex(); }, 2},
    };
    for (auto& c : cases) {
        c.set();
        EXPECT_EQ(c.get(), c.expect) << c.what;
    }
    // With one column the stored 33 is not what is read back: the column spans the drawable width,
    // rounded to the nearest whole unit.
    list->ColumnCount(1);
    list->ColumnWidth(0, 33);
    EXPECT_EQ(list->ColumnWidth(0), int(std::nearbyint(list->DrawWidth()))) << "a single column reads the drawable width";
}

TEST_F(VListTest, ListIndexRaisesClickAtOnceOnlyWhenItChanges) {
    list->ListCount(20);
    list->ListIndex(5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(host->Count("Click"), 1) << "passed up the tree";
    list->ListIndex(5);
    EXPECT_EQ(clicks, 1);
    // Shrinking from 20 to 3 items leaves index 5 out of range, so it becomes the last item, 2.
    // The count of clicks stays at 1 because this correction is silent.
    list->ListCount(3); // pulls the current item back without an event
    EXPECT_EQ(list->ListIndex(), 2);
    EXPECT_EQ(list->HoverIndex(), -1);
    EXPECT_EQ(clicks, 1);
    list->Selected(0, true); // single mode: makes the item current
    EXPECT_EQ(list->ListIndex(), 0);
    EXPECT_EQ(clicks, 2);
    // Deselecting the current item in single mode leaves no current item. Going from 0 to -1 is a
    // change like any other, so it raises the third Click.
    list->Selected(0, false);
    EXPECT_EQ(list->ListIndex(), -1);
    EXPECT_EQ(clicks, 3);
}

// The main window reads and sets the lists whose events bubble up to it by member name.
TEST_F(VListTest, RuntimePropertiesAnswerByName) {
    // The lower-case name shows that members are found regardless of case.
    list->Let("listcount", Variant(int32_t(20)));
    EXPECT_EQ(list->ListCount(), 20);
    list->Let("ListIndex", Variant(int32_t(4)));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list->Get("ListIndex").ToLong(), 4);
    // HoverIndex cannot be assigned, so a pointer move over row 2 supplies the value to be read
    // back by name.
    hl::MouseMove(*form, 20, FormY(2));
    EXPECT_EQ(list->Get("HoverIndex").ToLong(), 2);
    EXPECT_EQ(list->Get("VisibleRows").ToLong(), list->VisibleRows());
    EXPECT_DOUBLE_EQ(list->Get("DrawWidth").ToDouble(), list->DrawWidth());
    // The kinds are bit flags: a read-write member combines the get and let flags, a read-only one
    // has the get flag alone, and assigning to it raises a VbError.
    EXPECT_EQ(list->MemberKinds("ListIndex"), int(CallKind::PropertyGet) | int(CallKind::PropertyLet));
    EXPECT_EQ(list->MemberKinds("HoverIndex"), int(CallKind::PropertyGet));
    EXPECT_THROW(list->Let("HoverIndex", Variant(int32_t(1))), VbError);
}

TEST_F(VListTest, ScrollBarFollowsTheCount) {
    // Max is the number of rows that do not fit: ten items leave none and hide the bar, 11 leave
    // 11 - 10 = 1, and 25 leave 15. LargeChange is one page of ten rows.
    list->ListCount(10);
    EXPECT_EQ(list->VisibleRows(), 10);
    EXPECT_FALSE(list->VScrollBar().Widget().Visible());
    list->ListCount(11);
    EXPECT_TRUE(list->VScrollBar().Widget().Visible());
    EXPECT_EQ(list->VScrollBar().Max(), 1);
    list->ListCount(25);
    EXPECT_EQ(list->VScrollBar().Max(), 15);
    EXPECT_EQ(list->VScrollBar().LargeChange(), 10);
    // Falling back to a count that fits must hide the bar again and leave the list at the top.
    list->ListCount(4);
    EXPECT_FALSE(list->VScrollBar().Widget().Visible());
    EXPECT_EQ(list->ScrollIndex(), 0);
}

// One key press: the mode and item count, the current item before it, the key with its shift mask,
// and the current item expected after it. An index of -1 means no current item.
struct KeyCase {
    bool imageView;
    int count, before, key, shift, after;
};

// The keys' targets are ListSelectionStateTest's; here the keys reach them and Click follows a change.
TEST_F(VListTest, KeysRaiseClickOnlyWhenTheCurrentItemChanges) {
    // Home in an empty list leaves -1, and Up without a current item picks item 0. PageDown moves
    // by the ten visible rows, 5 to 15. In image view Down moves by a whole grid row of four
    // cells, 12 to 16, while Right moves by one.
    const KeyCase cases[] = {
        {false, 0, -1, vk::Home, 0, -1},    {false, 25, -1, vk::Up, 0, 0},     {false, 25, 5, vk::Down, 0, 6},
        {false, 25, 0, vk::Up, 0, 0},       {false, 25, 5, vk::PageDown, 0, 15}, {false, 25, 5, 'A', 0, 5},
        {true, 25, 12, vk::Down, 0, 16},    {true, 25, 12, vk::Right, 0, 13},
    };
    // Keys are sent to the form, so the list needs the focus to receive them.
    list->Widget().SetFocus();
    for (auto& c : cases) {
        list->ImageView(c.imageView);
        list->ColWidth(c.imageView ? 40 : 150); // image view: nearest(200 - 3 - 15) div 42 = 4 cells per row
        list->ListCount(c.count);
        list->ListIndex(c.before);
        // ListIndex above may have raised Click, which must not be counted as the key's work.
        Reset();
        hl::KeyDown(*form, c.key, c.shift);
        SCOPED_TRACE("image " + std::to_string(c.imageView) + " count " + std::to_string(c.count) + " from " +
                     std::to_string(c.before) + " key " + std::to_string(c.key));
        EXPECT_EQ(list->ListIndex(), c.after);
        EXPECT_EQ(clicks, c.after != c.before ? 1 : 0);
        hl::KeyUp(*form, c.key, c.shift);
        // An empty list has no current item, so the next case starts from -1 whatever this one
        // left behind.
        list->ListCount(0);
    }
}

TEST_F(VListTest, SelectAllRaisesSelectedAllAndNoClick) {
    list->Widget().SetFocus();
    for (int mode : {1, 2})
        for (int shift : {1, 2, 4}) {
            // Each pass puts the current item back on 7, since the previous select-all moved it to
            // 0. That move raises Click, hence the Reset before the key.
            list->ListCount(12);
            list->MultiSelect(mode);
            list->ListIndex(7);
            Reset();
            // 65 is the A key, tried with each of the shift masks 1, 2 and 4 in both multi-select
            // modes.
            hl::KeyDown(*form, 65, shift);
            EXPECT_EQ(Bits(12), "111111111111") << mode << " " << shift;
            // The current item jumps from 7 to 0 here, yet Click stays silent; SelectedAll is the
            // one notification for this change.
            EXPECT_EQ(list->ListIndex(), 0);
            EXPECT_EQ(selectedAll, 1);
            EXPECT_EQ(clicks, 0);
            hl::KeyUp(*form, 65, shift);
        }
    list->MultiSelect(0);
    Reset();
    hl::KeyDown(*form, 65, 2);
    EXPECT_EQ(selectedAll, 0) << "single mode has no select all";

    // A alone only clears the hover bar; with AllowLeftRightKeys False, Left and Right do nothing at all.
    list->MultiSelect(2);
    // Puts the hover bar on row 3 so that the next two keys can be told apart: Left (37) must
    // leave it there, and A must clear it.
    hl::MouseMove(*form, 60, FormY(3));
    EXPECT_EQ(list->HoverIndex(), 3);
    list->AllowLeftRightKeys = false;
    hl::KeyDown(*form, 37, 0);
    EXPECT_EQ(list->HoverIndex(), 3);
    // Item 0 is still current from the last select-all above, so an unchanged 0 shows that Left
    // did not act.
    EXPECT_EQ(list->ListIndex(), 0);
    hl::KeyDown(*form, 65, 0);
    EXPECT_EQ(list->HoverIndex(), -1);
    EXPECT_EQ(selectedAll, 0);
}

TEST_F(VListTest, DeleteKeyIsReportedOnRelease) {
    int deletes = 0;
    list->DeleteKeyPressed.Connect([&] { ++deletes; });
    list->Widget().SetFocus();
    // 46 is the Delete key. The press must stay silent, and the release raises the event once on
    // the list and once at the host.
    hl::KeyDown(*form, 46, 0);
    EXPECT_EQ(deletes, 0);
    hl::KeyUp(*form, 46, 0);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(host->Count("DeleteKeyPressed"), 1);
}

// One gesture: press at one row, move with the button held, release at another. The strings before
// and after hold one digit per item, with 1 for selected; current is the item set beforehand, -1
// for none, and index the one expected afterwards. Mode is the MultiSelect value: 0 single, 1
// toggle, 2 extended.
struct MouseCase {
    const char* what;
    int mode;
    bool allowDrag;
    const char* before;
    int current;
    int press, shift, release;
    const char* after;
    int index;
};

// The selection rules are ListSelectionStateTest's; here the pointer reaches them, with the events.
TEST_F(VListTest, MouseGesturesSelectByMode) {
    // Dragging in single mode carries the selection to the release row, 6. Ctrl (shift 2) on the
    // selected item 4 makes the drag a clearing one, so 4 and 5 go and 2, 3 and 6 stay. Shift (1)
    // selects from the current item 3 to the pressed 9 and keeps the separate item 0.
    const MouseCase cases[] = {
        {"single, dragged", 0, false, "0000000000", 1, 2, 0, 6, "0000001000", 6},
        {"toggle, draggable selected item", 1, true, "0001000000", -1, 3, 0, 3, "0000000000", 3},
        {"extended Ctrl clears", 2, false, "0011111000", -1, 4, 2, 5, "0011001000", 5},
        {"extended Shift", 2, false, "1000000000", 3, 9, 1, 9, "1001111111", 9},
    };
    for (auto& c : cases) {
        // Emptying the list first drops the current item left by the previous case. The selection
        // is cleared after that because SetBits only adds to it.
        list->ListCount(0);
        list->ListCount(10);
        list->MultiSelect(c.mode);
        list->AllowDrag(c.allowDrag);
        list->ClearSelections(-1);
        SetBits(c.before);
        list->ListIndex(c.current);
        Reset();
        hl::MouseDown(*form, 60, FormY(c.press), 1, c.shift);
        EXPECT_EQ(clicks, 0) << c.what << ": nothing at the press";
        // The 1 says that the button is still down, which makes this move a drag and not a hover.
        hl::MouseMove(*form, 60, FormY(c.release), 1, c.shift);
        hl::MouseUp(*form, 60, FormY(c.release), 1, c.shift);
        EXPECT_EQ(Bits(10), c.after) << c.what;
        EXPECT_EQ(list->ListIndex(), c.index) << c.what;
        // The current item can change at the press and again during the drag, but the whole
        // gesture yields one Click, raised at the release.
        EXPECT_EQ(clicks, 1) << c.what;
        EXPECT_EQ(upClicks, 1) << c.what;
        EXPECT_EQ(host->Count("MouseUpClick"), 1) << c.what;
        // GetSelections must agree with the items' own flags; comparing the sizes catches a list
        // kept out of step with them.
        auto sel = list->GetSelections();
        const std::string bits = Bits(10);
        EXPECT_EQ(int(sel.size()), int(std::count(bits.begin(), bits.end(), '1'))) << c.what;
    }
}

TEST_F(VListTest, PressBelowTheItemsWithDeselectOutsideClick) {
    list->ListCount(5);
    list->MultiSelect(2);
    SetBits("01010");
    list->ListIndex(3);
    list->DeselectOutsideClick(true);
    Reset();
    // Row 7 is inside the list's area but below its five items, so the press hits no item. Click
    // comes at the press here, unlike in a normal gesture.
    hl::MouseDown(*form, 60, FormY(7));
    EXPECT_EQ(Bits(5), "00000");
    EXPECT_EQ(list->ListIndex(), -1);
    EXPECT_EQ(clicks, 1);
    hl::MouseUp(*form, 60, FormY(7));
    EXPECT_EQ(clicks, 1) << "a release without a current item raises nothing";
    EXPECT_EQ(upClicks, 0);

    // The same press with the option off must leave both the selection and the current item alone.
    // The bits can simply be set again because the first half ended with none selected.
    list->DeselectOutsideClick(false);
    SetBits("01010");
    list->ListIndex(3);
    Reset();
    hl::MouseDown(*form, 60, FormY(7));
    EXPECT_EQ(Bits(5), "01010");
    EXPECT_EQ(list->ListIndex(), 3);
    hl::MouseUp(*form, 60, FormY(7));
    EXPECT_EQ(upClicks, 1) << "a release with a current item always reports";
}

// Counts how often the list starts a drag by overriding its hook; the drag data and the other
// arguments are left as they come in.
struct DragList : cwVListNew {
    int drags = 0;
    void W_DragStartSrc(DragData&, int&, double, double, std::string&, double&, double&) override { ++drags; }
};

TEST_F(VListTest, DragStartsOnlyBeyondFourUnits) {
    // The replacement takes over the name and place of the fixture's list. From here on the test
    // uses dl, as the member list still refers to the removed widget.
    host->Widgets().Remove("list");
    auto dl = host->Widgets().Add(std::make_shared<DragList>(), "list", 10, 10, 200, 173);
    // Tries both sides of the limit: exactly 4.0 units is still a click, 4.5 is a drag.
    for (double move : {4.0, 4.5}) {
        dl->ListCount(10);
        dl->MultiSelect(1);
        dl->AllowDrag(true);
        dl->ClearSelections(-1);
        dl->Selected(3, true);
        // The counter runs on over both passes, so each one compares with its own starting value.
        int before = dl->drags;
        hl::MouseDown(*form, 60, FormY(3));
        EXPECT_TRUE(dl->Selected(3)) << "a selected item of a draggable list stays selected at the press";
        hl::MouseMove(*form, 60 + move, FormY(3), 1);
        hl::MouseUp(*form, 60 + move, FormY(3));
        EXPECT_EQ(dl->drags - before, move > 4 ? 1 : 0) << move;
        // In toggle mode the release of a plain click on a selected item deselects it. Once a drag
        // has started, that step is left out and item 3 stays selected.
        EXPECT_EQ(dl->Selected(3), move > 4) << "deselected at the release only without a drag; " << move;
    }
}

TEST_F(VListTest, AutoScrollIntervalsAndTicks) {
    list->ListCount(100);
    list->MultiSelect(2);
    // One pointer position during a held drag, with the direction and the timer interval in
    // milliseconds that it must produce. The direction is read from the timer's Tag.
    struct Case {
        double yUnits; // y' relative to the rows' top
        const char* dir;
        int interval;
    };
    // Ten rows of 17 end at 170.
    const Case cases[] = {{172, "Down", 280}, {199, "Down", 10}, {230, "Down", 10}, {1, "Up", 310},
                          {0, "Up", 300},     {-5, "Up", 250},   {-29, "Up", 10},   {-40, "Up", 10}};
    // The button goes down once and stays down for all the moves that follow, since auto-scroll
    // belongs to a drag. The expected intervals fit 300 less 10 per unit outside the rows, with 10
    // as the least: 172 is 2 below the end, giving 280; 230 is 60 below and stops at 10; 1 is
    // still just inside the top and gives 310.
    hl::MouseDown(*form, 60, FormY(2));
    for (auto& c : cases) {
        hl::MouseMove(*form, 60, 10 + c.yUnits, 1);
        EXPECT_EQ(list->TScroll().Tag().ToString(), c.dir) << c.yUnits;
        EXPECT_EQ(list->TScroll().Interval(), c.interval) << c.yUnits;
        EXPECT_TRUE(list->TScroll().Enabled());
    }
    // 2 units below the rows: one row per 280 ms, the current item follows the last visible row.
    hl::MouseMove(*form, 60, 10 + 172, 1);
    int before = list->ScrollIndex();
    // 845 ms holds three ticks of 280 (840) but not a fourth (1120), so the list moves by exactly
    // three rows.
    hl::AdvanceClock(280 * 3 + 5);
    EXPECT_EQ(list->ScrollIndex(), before + 3);
    // Ten rows are visible, so the last of them is the scroll position plus 9.
    EXPECT_EQ(list->ListIndex(), list->ScrollIndex() + 9);
    hl::MouseUp(*form, 60, 10 + 172);
    EXPECT_FALSE(list->TScroll().Enabled());
    int after = list->ScrollIndex();
    // A second is long enough for three more ticks, so an unchanged position shows that the
    // release really stopped the timer.
    hl::AdvanceClock(1000);
    EXPECT_EQ(list->ScrollIndex(), after);
}

TEST_F(VListTest, DoubleClickOnlyOnTheSameRow) {
    list->ListCount(10);
    hl::DoubleClick(*form, 60, FormY(3));
    EXPECT_EQ(dblClicks, 1);
    EXPECT_EQ(host->Count("DblClick"), 1);
    // The last argument is the click number. The second press arrives as number 2 but on row 5
    // instead of row 2, so it must not count as a double click.
    hl::MouseDown(*form, 60, FormY(2), 1, 0, 1);
    hl::MouseUp(*form, 60, FormY(2));
    hl::MouseDown(*form, 60, FormY(5), 1, 0, 2);
    hl::MouseUp(*form, 60, FormY(5));
    EXPECT_EQ(dblClicks, 1);
}

TEST_F(VListTest, WheelScrollsWithinTheRange) {
    // 14 items less the ten visible rows give the 4. A step that would go past it is dropped and
    // not shortened: from 3 the target is 6, so the list stays at 3 and does not move to 4.
    list->ListCount(14); // Max 4
    hl::Wheel(*form, 60, FormY(2), -1); // towards the user: three rows down
    EXPECT_EQ(list->ScrollIndex(), 3);
    hl::Wheel(*form, 60, FormY(2), -1); // 6 would pass Max: nothing
    EXPECT_EQ(list->ScrollIndex(), 3);
    hl::Wheel(*form, 60, FormY(2), 1);
    EXPECT_EQ(list->ScrollIndex(), 0);
    // Five items fit without scrolling, so the wheel has nowhere to go.
    list->ListCount(5);
    hl::Wheel(*form, 60, FormY(2), -1);
    EXPECT_EQ(list->ScrollIndex(), 0);
}

TEST_F(VListTest, MillionRowsPaintOnlyTheVisibleRows) {
    list->ListCount(1000000);
    list->ScrollIndex(500000);
    EXPECT_EQ(list->ScrollIndex(), 500000);
    std::vector<int> drawn;
    double w = 0, h = 0;
    // Records each item asked for, in paint order; the size kept is that of the last row drawn.
    list->OwnerDrawItem.Connect([&](int i, DrawingContext&, double dx, double dy, double) {
        drawn.push_back(i);
        w = dx;
        h = dy;
    });
    form->Refresh();
    hl::Capture(*form);
    // Ten whole rows and one cut off at the bottom edge are drawn, items 500000 to 500010. A
    // higher number would mean that rows out of view are painted too, or that rows are painted
    // twice.
    ASSERT_EQ(drawn.size(), 11u);
    for (int k = 0; k < 11; ++k) EXPECT_EQ(drawn[size_t(k)], 500000 + k);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(w, 200 - 4 - list->ScrollerSize());
    EXPECT_EQ(host->Count("OwnerDrawItem"), 11);
}

TEST_F(VListTest, OwnerDrawnRowHasItsOriginAtTheCell) {
    list->ListCount(3);
    list->Widget().BackColor(0xFFFFFF);
    // The handler draws at (0, 0) without knowing where the row is, so the red square lands in row
    // 1 only if the context has been moved to that cell. Pixel (13, 29) is one unit inside it;
    // (13, 12) is the same spot in row 0 and must keep the background.
    list->OwnerDrawItem.Connect([](int i, DrawingContext& cc, double, double, double) {
        if (i != 1) return;
        cc.Rectangle(0, 0, 4, 4);
        cc.SetSourceColour(0x0000FF, 1); // red
        cc.Fill();
    });
    form->Refresh();
    // Row 1 starts at list (2, 1 + 17), form (12, 28).
    EXPECT_EQ(Pixel(13, 29), 0x0000FF);
    EXPECT_EQ(Pixel(13, 12), 0xFFFFFF);
}

TEST_F(VListTest, ColumnsMoveAndShrinkKeepAPermutation) {
    list->ColumnCount(4);
    list->ColumnWidth(3, 40);
    // Column 3 moves to the front, so the positions now show columns 3, 0, 1, 2. ColumnWidth goes
    // by position, which is why position 0 reads the 40 that was set for column 3.
    list->MoveColumnToNewIndex(3, 0);
    EXPECT_EQ(list->ColMapIndex(0), 3);
    EXPECT_EQ(list->ColumnWidth(0), 40);
    EXPECT_EQ(list->ColMapIndex(1), 0);
    // Columns 2 and 3 disappear, and the map must drop them wherever they stand: a 3 left at the
    // front would point past the last column. The two that remain have the default width of 120
    // each, 240 together.
    list->ColumnCount(2);
    std::vector<int> map{list->ColMapIndex(0), list->ColMapIndex(1)};
    std::sort(map.begin(), map.end());
    EXPECT_EQ(map, (std::vector<int>{0, 1}));
    EXPECT_EQ(list->ColumnWidth(0) + list->ColumnWidth(1), 240);
}

TEST_F(VListTest, TrappedHandlerErrorsGoToTheReport) {
    std::vector<std::string> reports;
    // The report function is shared state. It is put back right after the key, before the ASSERT,
    // because a failing ASSERT leaves the test at once and the lambda refers to the local vector.
    auto previous = SetErrorReport([&](std::string_view s, int32_t n, std::string_view d) {
        reports.push_back(std::string(s) + "|" + std::to_string(n) + "|" + std::string(d));
    });
    list->ListCount(10);
    list->Click.Connect([] { Raise(11, "Division by zero"); });
    list->Widget().SetFocus();
    hl::KeyDown(*form, 40, 0);
    SetErrorReport(previous);
    ASSERT_EQ(reports.size(), 1u);
    // The report names the list's key handler, where the error was trapped, and not the Click
    // handler that raised it.
    EXPECT_EQ(reports[0], "cwVListNew:W_KeyDown|11|Division by zero");
    // The current item had already moved from -1 to 0 when the handler failed, and the failure
    // does not undo that.
    EXPECT_EQ(list->ListIndex(), 0);
}

} // namespace

namespace {

TEST_F(VListTest, HeaderAndRowSelectorAreOwnerDrawn) {
    list->ListCount(30);
    list->HeaderHeight(20);
    list->RowSelectorWidth(16);
    std::vector<std::string> seen;
    list->OwnerDrawHeader.Connect([&](DrawingContext&, double dx, double dy, double) {
        seen.push_back("header " + std::to_string(int(dx)) + "x" + std::to_string(int(dy)));
    });
    list->OwnerDrawRowSelector.Connect([&](DrawingContext&, double dx, double dy, double) {
        seen.push_back("selector " + std::to_string(int(dx)) + "x" + std::to_string(int(dy)));
    });
    pv::EventParams headerParams;
    // Keeps a copy of the bubbled arguments, because they are checked after painting has finished.
    host->onBubble = [&](const std::string& name, pv::EventParams& P) {
        if (name == "OwnerDrawHeader") headerParams = P;
    };
    form->Refresh();
    hl::Capture(*form);
    // Row width 200 - 4 - 15 = 181; the header gets 183 x 20, passed up with 19; the selector 15 x 152.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "header 183x20");
    EXPECT_EQ(seen[1], "selector 15x152");
    EXPECT_EQ(headerParams[2].ToInt(), 19);
    EXPECT_TRUE(headerParams[0].IsObject());
    // Rows start below the header: y' = Y - 20, and a press in the header selects nothing.
    EXPECT_EQ(list->VisibleRows(), 8);
    // y = 15 lies in the header, which covers 10 to 30 on the form. The second click adds the
    // list's top, the header and one whole row, then 9 more, which lands in the middle of item 1.
    hl::Click(*form, 60, 15);
    EXPECT_EQ(list->ListIndex(), -1);
    hl::Click(*form, 60, 10 + 20 + 17 + 9);
    EXPECT_EQ(list->ListIndex(), 1);
}

TEST_F(VListTest, ImageViewFillsCellsLeftToRight) {
    list->ImageView(true);
    list->ColWidth(40);
    list->RowHeight(40);
    list->ListCount(10);
    std::vector<std::pair<int, double>> cells; // item, device x of the cell origin
    list->OwnerDrawItem.Connect([&](int i, DrawingContext& cc, double, double, double) {
        // The handler's own coordinates start at its cell, so each origin is converted to device
        // units to make the cells comparable.
        double x = 0, y = 0;
        cc.UserToDevice(x, y);
        cells.emplace_back(i, x);
    });
    form->Refresh();
    hl::Capture(*form);
    EXPECT_EQ(list->ColsPerRow(), 4);
    // Guards the indexing below: cells[4] exists only if the second grid row was painted as well.
    ASSERT_GE(cells.size(), 8u);
    EXPECT_EQ(cells[1].second - cells[0].second, 40);
    EXPECT_EQ(cells[4].second, cells[0].second) << "the fifth item starts the second grid row";
    // The point is one cell across and one down, plus half a cell each way. Second row, second
    // cell is 4 + 1 = item 5.
    hl::Click(*form, 10 + 2 + 40 + 20, 10 + 1 + 40 + 20); // second grid row, second cell
    EXPECT_EQ(list->ListIndex(), 5);
}

} // namespace

namespace {

TEST_F(VListTest, PaintingSettlesWithoutFurtherRepaints) {
    list->ListCount(100);
    // The first capture finishes any pending painting, so the count taken next is a settled
    // starting point. The 200 ms then give timers a chance to ask for a repaint before the second
    // capture.
    hl::Capture(*form);
    uint64_t paints = hl::PaintCount(*form);
    hl::AdvanceClock(200);
    hl::Capture(*form);
    EXPECT_EQ(hl::PaintCount(*form), paints) << "a paint must not ask for another one";
}

} // namespace

namespace {

TEST_F(VListTest, HoverBarAndRowColoursArePainted) {
    list->ListCount(10);
    list->Widget().BackColor(0xFFFFFF);
    list->Widget().MouseOverColor(0x0000FF);
    list->RowColor(0xFFFFFF);
    list->AlternateRowColor(0x00FF00);
    form->Refresh();
    EXPECT_EQ(Pixel(100, int(FormY(1))), 0x00FF00) << "odd rows in the alternate colour";
    EXPECT_EQ(Pixel(100, int(FormY(2))), 0xFFFFFF);
    hl::MouseMove(*form, 60, FormY(2));
    EXPECT_EQ(list->HoverIndex(), 2);
    int32_t hovered = Pixel(100, int(FormY(2)));
    EXPECT_NE(hovered, 0xFFFFFF) << "the hover bar tints the row";
    // Pixel returns red in the low byte and green in the next. A white row has both equal, so red
    // above green shows a tint towards the mouse-over colour without fixing its strength.
    EXPECT_GT(hovered & 0xFF, (hovered >> 8) & 0xFF) << "towards the mouse-over colour (red)";
    // Row 4 is even and therefore plain white, so any remaining hover bar would show up there.
    list->ShowHoverBar(false);
    hl::MouseMove(*form, 60, FormY(4));
    form->Refresh();
    EXPECT_EQ(Pixel(100, int(FormY(4))), 0xFFFFFF);
}

} // namespace
