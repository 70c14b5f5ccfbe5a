// The spin box: a one-row list over a data source, stepped by its scroll bar.
#include <gtest/gtest.h>

#include "Widgets2Support.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/widgets/cwScrollBar.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

using namespace pv;

namespace {

// Counts down, so row 0 holds the largest number and value v sits at index from - v: Numbers(100,
// 0) gives 101 rows with 40 at index 60. Each key is the number as text, which Find and Remove
// rely on. With from below to the collection stays empty.
std::shared_ptr<KeyedCollection> Numbers(int from, int to) {
    auto c = std::make_shared<KeyedCollection>();
    for (int i = from; i >= to; --i) c->Add(Variant(i), std::to_string(i));
    return c;
}

class UpDown : public pvtest::W2Fixture {
protected:
    void SetUp() override {
        W2Fixture::SetUp();
        ud = Root().Add(std::make_shared<cwUpDown>(), "udOpacity", 10, 10, 45, 24);
        // Counts releases the spin box itself reports; a click on a child widget must not add to
        // it.
        ud->MouseUp.Connect([this] { ++mouseUps; });
    }
    // The Move handler is connected only after SetDataSource returns, so values holds later moves
    // and not the first positioning. A second Bind replaces coll and ds, and the handler reads
    // whichever source ds then holds.
    void Bind(int from, int to) {
        coll = Numbers(from, to);
        ds = ud->SetDataSource(Variant(std::static_pointer_cast<DispatchObject>(coll)), "Key", "");
        ds->Move.Connect([this](int) {
            // An emptied source can move without having a row, and then there is no value to read.
            if (ds->HasCurrentRow()) values.push_back(ds->FieldValue("Value").ToInt());
        });
    }
    // Clicks the upper or lower arrow of the spinner.
    void Arrow(bool down) {
        double x, y, w, h;
        // The rectangle is fetched anew for each click. Bind must come first with at least two
        // rows, as a single row hides the scroll bar.
        ud->VScrollBar().Widget().AbsolutePixelRect(x, y, w, h);
        headless::Click(*form, x + w / 2, y + (down ? h * 0.85 : h * 0.15));
    }
    std::shared_ptr<cwUpDown> ud;
    std::shared_ptr<KeyedCollection> coll;
    std::shared_ptr<DataSource> ds;
    std::vector<int> values;
    int mouseUps = 0;
};

TEST_F(UpDown, BindingShowsTheMaximumAndArrowsStepOneValueRaisingMove) {
    EXPECT_EQ(ud->RowHeight(), 23) << "one row fills the inner height";
    Bind(100, 0);
    EXPECT_EQ(ud->DataValue().ToString(), "100");
    EXPECT_EQ(ud->DataIndex(), 0);
    // DataIndex counts from 0 and AbsolutePosition from 1, so they differ by one on the same row.
    EXPECT_EQ(ds->AbsolutePosition(), 1);
    EXPECT_TRUE(ud->VScrollBar().Widget().Visible());

    Arrow(true);
    EXPECT_EQ(ud->DataIndex(), 1);
    EXPECT_EQ(ds->AbsolutePosition(), 2);
    EXPECT_EQ(values, std::vector<int>{99});
    EXPECT_EQ(mouseUps, 1) << "the release over the spinner ends the gesture";

    Arrow(false);
    Arrow(false); // at the first row: nothing more
    EXPECT_EQ(ud->DataIndex(), 0);
    // Three clicks leave two entries: the second upward click changes no row and so raises no
    // Move.
    EXPECT_EQ(values, (std::vector<int>{99, 100}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(UpDown, MovingTheSourceByCodeBringsTheRowIntoView) {
    Bind(100, 0);
    ASSERT_TRUE(ds->Find("40"));
    EXPECT_EQ(ud->DataIndex(), 60);
    EXPECT_EQ(ud->ListIndex(), 60);
    EXPECT_EQ(ud->DataValue().ToString(), "40");
    ds->MoveLast();
    // 101 rows end at index 100, position 101, and the arrow neither wraps round nor runs past it.
    Arrow(true); // the last row: nothing
    EXPECT_EQ(ud->DataIndex(), 100);
    EXPECT_EQ(ds->AbsolutePosition(), 101);
}

TEST_F(UpDown, AWheelStepPastTheEndOverTheListIsDropped) {
    Bind(3, 1);
    Arrow(true);
    ASSERT_EQ(ud->DataIndex(), 1);
    double x, y, w, h;
    ud->Widget().AbsolutePixelRect(x, y, w, h);
    headless::MouseMove(*form, x + 5, y + 5);
    // From index 1 three rows on would be index 4, but the last is 2. The step is dropped whole,
    // not cut short to land on 2.
    headless::Wheel(*form, x + 5, y + 5, -1); // three rows on
    EXPECT_EQ(ud->DataIndex(), 1);
    EXPECT_EQ(ds->AbsolutePosition(), 2);
}

TEST_F(UpDown, OnlyTheSpinnerRaisesMouseUp) {
    Bind(20, 0);
    // The text box covers the left 29 of 45 pixels and leaves the spinner uncovered, so each click
    // has one clear target.
    auto txt = ud->Widgets().Add(std::make_shared<cwTextBox>(), "txtValue", 0, 0, 29, 24);
    headless::Click(txt->Widget());
    EXPECT_EQ(mouseUps, 0);
    Arrow(true);
    EXPECT_EQ(mouseUps, 1);
}

// Disabled, the number in view and the owner's text box over it are drawn in the inactive colour, not
// in the fore colour: a disabled spin box looks disabled.
TEST_F(UpDown, DisabledTheNumberAndTheOwnersBoxTurnInactive) {
    Bind(100, 0);
    auto box = Root().Add(std::make_shared<cwUpDown>(), "udBox", 100, 10, 45, 24);
    auto txt = box->Widgets().Add(std::make_shared<cwTextBox>(), "txtValue", 0, 0, 29, 24);
    txt->Text("42");
    for (WidgetCore* w : {&ud->Widget(), &box->Widget(), &txt->Widget()}) {
        w->BackColor(0);
        w->ForeColor(0xFFFFFF);
        // Widget colours carry red in the low byte, while the pixels read back below have it in
        // bits 16 to 23.
        w->InactiveColor(0x0000FF); // red
    }
    // Pixels of the text of each spin box (the number's digits; the text box's "42") that are white and red.
    auto inks = [&](WidgetOwner& spin, double width) {
        double x, y, w, h;
        spin.Widget().AbsolutePixelRect(x, y, w, h);
        int white = 0, red = 0;
        // Two pixels on each side are left out so that the border does not count as text.
        for (int py = int(y) + 2; py < int(y + h) - 2; ++py)
            for (int px = int(x) + 2; px < int(x + width) - 2; ++px) {
                const uint32_t p = Argb(px, py);
                const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                // Each comparison adds 0 or 1. Blended edge pixels between the text colour and
                // black may count as neither, hence the loose minimum of 10 further down.
                white += r > 150 && g > 150 && b > 150;
                red += r > 150 && g < 60 && b < 60;
            }
        return std::pair{white, red};
    };
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        ud->Widget().Enabled(enabled);
        // Only the owner is switched; txt is never disabled itself, so its red text shows that it
        // follows the box it lies in.
        box->Widget().Enabled(enabled);
        for (auto [spin, width] : {std::pair<WidgetOwner*, double>{ud.get(), 30}, {box.get(), 29}}) {
            const auto [white, red] = inks(*spin, width);
            EXPECT_GT(enabled ? white : red, 10);
            EXPECT_EQ(enabled ? red : white, 0);
        }
    }
}

TEST_F(UpDown, NewContentAndEdgeSources) {
    EXPECT_EQ(ud->DataValue().ToString(), "UpDown") << "unbound";
    Bind(10, 3);
    Arrow(true);
    // The arrow had moved to 9 at index 1; with 10 gone, 9 is the first of seven rows.
    coll->Remove("10");
    ds->Refresh();
    EXPECT_EQ(ud->ListCount(), 7);
    EXPECT_EQ(ud->ListIndex(), 0);
    coll->RemoveAll();
    ds->Refresh();
    // With no rows left the index is -1 and the value an empty Variant, not the last number shown.
    EXPECT_EQ(ud->ListIndex(), -1);
    EXPECT_TRUE(ud->DataValue().IsEmpty());

    Bind(5, 5);
    EXPECT_FALSE(ud->VScrollBar().Widget().Visible()) << "one row: no spinner";
}

TEST_F(UpDown, DataSourceKeyBindsARegisteredSourceAndIgnoresUnknownKeys) {
    auto other = DataSource::New();
    auto c = Numbers(3, 1);
    other->Init(Variant(std::static_pointer_cast<DispatchObject>(c)), "udTestSource");
    ud->DataSourceKey("udTestSource");
    EXPECT_EQ(ud->DataSource(), other);
    EXPECT_EQ(ud->ListCount(), 3);
    // An unknown key is kept as the property's text, yet the earlier binding stays in force.
    ud->DataSourceKey("noSuchSource");
    EXPECT_EQ(ud->DataSource(), other);
    EXPECT_EQ(ud->DataSourceKey(), "noSuchSource");
}

} // namespace
