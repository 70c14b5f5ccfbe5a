/*
 * Drives the selection state of a list with plain numbers, without a window or a paint. Keys go
 * through KeyTarget and then MoveTo; the mouse goes through Press, SweepTo and Release, whose
 * result is again handed to MoveTo. Marks are written and compared as strings of 0 and 1, one
 * character per item. The item count and the mode have to be set before marks, since a change of
 * mode clears them. The last test checks the hit and scroll arithmetic on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ui/VirtualKeys.h"
#include "widgets/ListSelectionState.h"

using namespace pv;

namespace {

using Grid = ListSelectionState::Grid;

// Reads through Selected, so it also shows a range still being swept, and in single mode the
// current item.
std::string Bits(const ListSelectionState& s) {
    std::string out;
    for (int i = 0; i < s.ListCount(); ++i) out += s.Selected(i) ? '1' : '0';
    return out;
}

// Only sets marks and clears none, so the state has to be unmarked beforehand.
void Mark(ListSelectionState& s, const std::string& bits) {
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') s.Mark(int(i), true);
}

TEST(ListSelectionState, CountAndCurrentItemClampOrIgnore) {
    ListSelectionState s;
    EXPECT_EQ(s.ListIndex(), -1);
    EXPECT_FALSE(s.ListCount(-1));
    ASSERT_TRUE(s.ListCount(20));
    EXPECT_TRUE(s.ListIndex(4));
    EXPECT_FALSE(s.ListIndex(-2)) << "below -1 ignored";
    EXPECT_EQ(s.ListIndex(), 4);
    EXPECT_FALSE(s.ListIndex(4)) << "no change";
    // Too large an index is pulled to the last item, 19 of twenty, whereas one below -1 is
    // ignored.
    EXPECT_TRUE(s.ListIndex(99));
    EXPECT_EQ(s.ListIndex(), 19);
    s.HoverIndex(7);
    // With three items left, the current item 19 becomes 2, while the hover item 7 is dropped to
    // -1 and not pulled back.
    s.ListCount(3);
    EXPECT_EQ(s.ListIndex(), 2) << "pulled back";
    EXPECT_EQ(s.HoverIndex(), -1);
    // Unlike -2, -1 is accepted: it means no current item. MoveTo cannot produce it while there
    // are items, so -5 gives 0.
    EXPECT_TRUE(s.ListIndex(-1));
    EXPECT_TRUE(s.MoveTo(-5)) << "a move never leaves the items";
    EXPECT_EQ(s.ListIndex(), 0);
    s.ListCount(0);
    EXPECT_FALSE(s.MoveTo(3));
    EXPECT_EQ(s.ListIndex(), -1);
}

// In before and after, -1 stands for no current item.
struct KeyCase {
    bool imageView;
    int count, before, key, after;
};

TEST(ListSelectionState, KeyTargets) {
    // Ten rows a page; in image view four cells a grid row.
    const KeyCase cases[] = {
        {false, 0, -1, vk::Home, -1},    {false, 0, -1, vk::End, -1},     {false, 0, -1, vk::Down, -1},
        {false, 0, -1, vk::Up, -1},      {false, 25, -1, vk::Up, 0},      {false, 25, -1, vk::Left, 0},
        {false, 25, -1, vk::PageUp, 0},  {false, 25, -1, vk::Home, 0},    {false, 25, -1, vk::Down, 0},
        {false, 25, 5, vk::Down, 6},     {false, 25, 5, vk::Up, 4},       {false, 25, 0, vk::Up, 0},
        {false, 25, 24, vk::Down, 24},   {false, 25, 5, vk::End, 24},     {false, 25, 5, vk::PageDown, 15},
        {false, 25, 20, vk::PageDown, 24}, {false, 25, 15, vk::PageUp, 5}, {false, 25, 5, vk::PageUp, 0},
        {false, 25, 5, vk::Right, 6},    {false, 25, 5, vk::Left, 4},     {true, 25, -1, vk::Down, 3},
        {true, 25, 12, vk::Up, 8},       {true, 25, 12, vk::Down, 16},    {true, 25, 12, vk::Right, 13},
    };
    // PageDown adds the ten rows of a page: 5 goes to 15, and 20 stops at the last item, 24. In
    // image view Up and Down step by four cells, so 12 goes to 8 or 16, and Down without a current
    // item gives -1 + 4 = 3.
    for (auto& c : cases) {
        ListSelectionState s;
        s.ListCount(c.count);
        s.ListIndex(c.before);
        // Cell height, cell width, cells in a grid row, and whether it is the image view.
        const Grid grid{17, 40, c.imageView ? 4 : 1, c.imageView};
        // KeyTarget must not move the current item itself, or MoveTo would report the wrong
        // change. With no items it still has a value, and MoveTo then reports no change.
        auto target = s.KeyTarget(c.key, 10, grid);
        ASSERT_TRUE(target.has_value()) << c.key;
        EXPECT_EQ(s.MoveTo(*target), c.after != c.before) << c.key << " from " << c.before;
        EXPECT_EQ(s.ListIndex(), c.after) << "image " << c.imageView << " count " << c.count << " from " << c.before
                                          << " key " << c.key;
    }
    ListSelectionState s;
    s.ListCount(5);
    // A key that does not navigate gives an empty result, distinct from a target that changes
    // nothing.
    EXPECT_FALSE(s.KeyTarget('A', 10, Grid{}).has_value());
}

TEST(ListSelectionState, MarkAllAndSelections) {
    ListSelectionState s;
    s.ListCount(20);
    s.MultiSelect(1);
    s.ListIndex(7);
    // Marking all also moves the current item, here from 7 to 0.
    s.MarkAll();
    EXPECT_EQ(Bits(s), std::string(20, '1'));
    EXPECT_EQ(s.ListIndex(), 0);
    s.ClearMarks();
    Mark(s, "00000000010000000001");
    EXPECT_EQ(s.Selections(), (std::vector<int32_t>{9, 19}));
    s.MultiSelect(2);
    EXPECT_TRUE(s.Selections().empty()) << "a new mode starts unmarked";
    s.MultiSelect(0);
    s.ListIndex(3);
    EXPECT_EQ(s.Selections(), (std::vector<int32_t>{3})) << "single mode: the current item";
}

// press and release are item numbers, shift is the key mask, and before and after are mark strings
// as Bits writes them. index is the current item at the end.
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

TEST(ListSelectionState, PressSweepAndReleaseSelectByMode) {
    // In extended mode a plain sweep from 2 to 6 drops the old marks 0 and 9. With Ctrl the
    // pressed item decides: 2 is unmarked, so 2 to 6 are set and 0 stays; 4 is marked, so 4 to 5
    // are cleared. Shift marks from the current item, 3 to 9, or from item 0 if there is none.
    const MouseCase cases[] = {
        {"single", 0, false, "0000000000", -1, 5, 0, 5, "0000010000", 5},
        {"single, swept", 0, false, "0000000000", 1, 2, 0, 6, "0000001000", 6},
        {"toggle on", 1, false, "0100000000", -1, 3, 0, 3, "0101000000", 3},
        {"toggle off", 1, false, "0101000000", -1, 3, vk::CtrlMask, 3, "0100000000", 3},
        {"toggle, draggable selected item", 1, true, "0001000000", -1, 3, 0, 3, "0000000000", 3},
        {"extended range", 2, false, "1000000001", -1, 2, 0, 6, "0011111000", 6},
        {"extended Ctrl sets", 2, false, "1000100000", -1, 2, vk::CtrlMask, 6, "1011111000", 6},
        {"extended Ctrl clears", 2, false, "0011111000", -1, 4, vk::CtrlMask, 5, "0011001000", 5},
        {"extended Shift", 2, false, "1000000000", 3, 9, vk::ShiftMask, 9, "1001111111", 9},
        {"extended Shift without current", 2, false, "0000000000", -1, 4, vk::ShiftMask, 4, "1111100000", 4},
        {"extended, draggable selected item", 2, true, "0011100000", -1, 3, 0, 3, "0001000000", 3},
    };
    for (auto& c : cases) {
        ListSelectionState s;
        s.ListCount(10);
        // The mode comes before the marks, because changing it clears them.
        s.MultiSelect(c.mode);
        Mark(s, c.before);
        s.ListIndex(c.current);
        auto pressed = s.Press(c.press, c.shift, c.allowDrag);
        ASSERT_TRUE(pressed.has_value()) << c.what;
        s.SweepTo(c.release);
        // What Press returned is passed back in. Release only names the new current item; the
        // caller has to move there.
        auto target = s.Release(c.release, true, *pressed, true);
        ASSERT_TRUE(target.has_value()) << c.what;
        s.MoveTo(*target);
        EXPECT_EQ(Bits(s), c.after) << c.what;
        EXPECT_EQ(s.ListIndex(), c.index) << c.what;
        EXPECT_FALSE(s.Pressing()) << c.what;
        const std::string bits = Bits(s);
        // Selections and Selected must agree in every mode, also in single mode, where the current
        // item counts as the one selection.
        EXPECT_EQ(int(s.Selections().size()), int(std::count(bits.begin(), bits.end(), '1'))) << c.what;
    }
}

TEST(ListSelectionState, TheSweptRangeIsShownWhileTheButtonIsHeld) {
    ListSelectionState s;
    s.ListCount(10);
    s.MultiSelect(2);
    s.Press(1, 0, false);
    EXPECT_TRUE(s.SweepTo(4));
    EXPECT_FALSE(s.SweepTo(4)) << "no change";
    EXPECT_FALSE(s.SweepTo(12)) << "not an item";
    EXPECT_EQ(Bits(s), "0111100000");
    // The current item follows the sweep before the button is released.
    EXPECT_EQ(s.ListIndex(), 4);
    EXPECT_EQ(s.Selections(), (std::vector<int32_t>{1, 2, 3, 4}));
    // Sweeping back gives up items 3 and 4 again; the range always runs from the pressed item to
    // the latest one.
    s.SweepTo(2);
    EXPECT_EQ(Bits(s), "0110000000");
    s.Release(2, true, false, true);
    EXPECT_EQ(Bits(s), "0110000000");
}

TEST(ListSelectionState, PressesOutsideTheItemsAndDrags) {
    ListSelectionState s;
    s.ListCount(5);
    s.MultiSelect(1);
    // Item 7 of five does not exist, so no press begins.
    EXPECT_FALSE(s.Press(7, 0, false).has_value());
    EXPECT_FALSE(s.Pressing());

    // A draggable selected item stays selected at the press; a drag makes it current.
    s.Mark(3, true);
    s.ListIndex(1);
    // Having a value means an item was hit; the value itself tells whether a drag may start.
    auto pressed = s.Press(3, 0, true);
    ASSERT_TRUE(pressed.has_value());
    EXPECT_TRUE(*pressed) << "a drag may start";
    EXPECT_TRUE(s.Selected(3));
    s.BeginDrag();
    EXPECT_EQ(s.ListIndex(), 3);
    EXPECT_EQ(s.HoverIndex(), -1);
    s.EndPress();
    // In this mode a normal release would unmark item 3. Since EndPress came first, Release does
    // nothing and the mark stays.
    EXPECT_FALSE(s.Release(3, true, false, true).has_value()) << "the drag ended the press";
    EXPECT_TRUE(s.Selected(3));

    // A release above the rows (on the header) makes the first item current; below them the item
    // under the pointer while a button is held.
    s.Press(2, 0, false);
    EXPECT_EQ(s.Release(0, false, false, true), 0);
    s.Press(2, 0, false);
    // While pressing, a row past the last item, 4, is reported as it is, so callers must expect a
    // number that is not an item.
    EXPECT_EQ(s.ItemAt(10, 5 * 17 + 9, 0, Grid{}), 5) << "below the items while pressing";
    EXPECT_EQ(s.Release(-1, true, false, false), 0) << "no item: the first";

    // The same item twice in a row is what a double click needs.
    s.Press(4, 0, false);
    // The press before this one was on item 2, so it does not count as a repeat.
    EXPECT_FALSE(s.SamePressRow());
    s.Release(4, true, false, true);
    s.Press(4, 0, false);
    EXPECT_TRUE(s.SamePressRow());
}

TEST(ListSelectionState, HitsAndScrollArithmetic) {
    ListSelectionState s;
    s.ListCount(10);
    const Grid rows{17, 150, 1, false};
    EXPECT_EQ(s.ItemAt(10, 2, 0, rows), 0);
    // (18 - 2) / 17 rounds down to 0, and (19 - 2) / 17 is 1.
    EXPECT_EQ(s.ItemAt(10, 18, 0, rows), 0) << "rows begin 2 units down";
    EXPECT_EQ(s.ItemAt(10, 19, 0, rows), 1);
    EXPECT_EQ(s.ItemAt(10, 19, 3, rows), 4) << "scrolled by three rows";
    EXPECT_EQ(s.ItemAt(10, 10 * 17 + 1, 0, rows), -1) << "below the items";
    EXPECT_EQ(s.ItemAt(151, 5, 0, rows), -1) << "right of the cells";
    EXPECT_EQ(s.RowAt(19, 3, 17), 4);
    const Grid cells{40, 40, 4, true};
    // Across, 60 / 40 gives cell 1; down, (50 - 2) / 40 gives grid row 1; so 1 * 4 + 1 = 5.
    EXPECT_EQ(s.ItemAt(60, 50, 0, cells), 5) << "second grid row, second cell";

    EXPECT_EQ(ListSelectionState::FittingCells(182, 40), 4);
    EXPECT_EQ(ListSelectionState::FittingCells(10, 40), 1);
    // The item count only decides between none and at least one: ten rows fit although there are
    // five items.
    EXPECT_EQ(ListSelectionState::FittingRows(170, 17, 5), 10);
    EXPECT_EQ(ListSelectionState::FittingRows(10, 17, 5), 1) << "one row while there are items";
    EXPECT_EQ(ListSelectionState::FittingRows(10, 17, 0), 0);
    // Ten rows show: 10 items fit, 11 scroll by one, 25 by fifteen.
    EXPECT_EQ(ListSelectionState::ScrollMax(10, 10, rows), 0);
    EXPECT_EQ(ListSelectionState::ScrollMax(11, 10, rows), 1);
    EXPECT_EQ(ListSelectionState::ScrollMax(25, 10, rows), 15);
    // Fewer rows than fit give -1, an exact fit gives 0.
    EXPECT_EQ(ListSelectionState::ScrollMax(4, 10, rows), -1);
    // 25 cells in rows of four: seven grid rows, three shown.
    EXPECT_EQ(ListSelectionState::ScrollMax(25, 3, cells), 4);
    EXPECT_EQ(ListSelectionState::ScrollMax(8, 3, cells), -1);

    EXPECT_EQ(ListSelectionState::ScrollToShow(5, 0, 10, 15), 0) << "in view";
    // Item 12 becomes the last of ten rows: 12 - 10 + 1 = 3. For item 40 the same sum gives 31,
    // which is cut to the maximum, 15.
    EXPECT_EQ(ListSelectionState::ScrollToShow(12, 0, 10, 15), 3) << "the last visible row";
    EXPECT_EQ(ListSelectionState::ScrollToShow(2, 8, 10, 15), 2) << "the first visible row";
    EXPECT_EQ(ListSelectionState::ScrollToShow(40, 0, 10, 15), 15) << "within the scroll range";
}

} // namespace
