// The bound drop-down: binding, popup height, commits by mouse, keys and wheel, Escape, font preview.
#include <algorithm>
#include <gtest/gtest.h>

#include "Widgets2Support.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/widgets/cwDropDown.h"
#include "widgets/cwDropDownList.h"

using namespace pv;

namespace {

// Parent panel that logs the events bubbling up from its children as "name:sender type", for
// instance "Click:cwDropDownList". A null sender leaves the part after the colon empty.
struct Recorder : pvtest::Plain {
    std::vector<std::string> bubbled;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& s, const std::string& n, EventParams&) override {
        // With start position 0, rfind can match only at the very beginning, so this is a prefix
        // test: names starting with "W_" are dropped, and a "W_" further along a name would not
        // matter.
        if (n.rfind("W_", 0) != 0) bubbled.push_back(n + ":" + (s ? s->TypeName() : ""));
    }
};

// Builds the bound rows. The counter gives them the keys k0, k1 and so on, so equal names still
// get different keys. The keys matter to the tests: a drop-down whose field name is unknown shows
// "k0" for the first row.
std::shared_ptr<KeyedCollection> Rows(const std::vector<std::string>& names) {
    auto c = std::make_shared<KeyedCollection>();
    int i = 0;
    for (auto& n : names) c->Add(Variant(n), "k" + std::to_string(i++));
    return c;
}

std::vector<std::string> Names(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("Row " + std::to_string(i));
    return v;
}

// Fixture with one drop-down inside a recording panel. A test normally calls Bind first, which
// fills coll and ds, then drives the control by code, keys, wheel or popup clicks and compares
// three views of the choice: ListIndex (from 0, -1 for none), the source's AbsolutePosition (from
// 1, 0 for none) and the text. The clicks counter runs on through a test, so expected counts are
// totals unless the test resets it.
class DropDownList : public pvtest::W2Fixture {
protected:
    void SetUp() override {
        W2Fixture::SetUp();
        host = Root().Add(std::make_shared<Recorder>(), "pnl", 0, 0, 400, 300);
        host->Widget().BackColor(0x303030);
        dd = std::make_shared<cwDropDownList>();
        host->Widgets().Add(dd, "cboStyle", 10, 10, 150, 22);
        dd->Click.Connect([this] { ++clicks; });
    }
    // May be called repeatedly in one test; each call replaces the collection and the source under
    // the same key "ddRows". The default field shows the names, not the keys.
    void Bind(const std::vector<std::string>& names, const std::string& field = "Value") {
        coll = Rows(names);
        ds = dd->SetDataSource(Variant(std::static_pointer_cast<DispatchObject>(coll)), "ddRows", field);
    }
    // Asks for the popup height without opening a popup: it raises the request by hand, and the
    // handler answers through the arguments. inst starts out null and must come back as the inner
    // list, while h goes in as the proposed height and comes out as the answer.
    double Height(double proposed = 200) {
        std::shared_ptr<WidgetOwner> inst;
        double w = 150, h = proposed;
        dd->PopupWidgetRequest.Raise(inst, w, h);
        EXPECT_EQ(inst, dd->VList());
        return h;
    }
    // Clicks a row of the open popup. Rows are 17 units high and the click lands 8 units into the
    // row, so row 1 at zoom 1 is hit 25 pixels below the list's top. Scrolling is not taken into
    // account, so the row has to be visible in an unscrolled list.
    void ClickRow(int row) {
        auto popup = dd->Popup();
        // A failed ASSERT in this helper returns from the helper alone; the calling test carries
        // on and fails at its own checks.
        ASSERT_TRUE(popup);
        double x, y, w, h;
        dd->VList()->Widget().AbsolutePixelRect(x, y, w, h);
        double z = dd->VList()->Widget().ZoomFactor();
        headless::Click(*popup, x + 20, y + (row * 17 + 8) * z);
    }
    std::shared_ptr<Recorder> host;
    std::shared_ptr<cwDropDownList> dd;
    std::shared_ptr<KeyedCollection> coll;
    std::shared_ptr<DataSource> ds;
    int clicks = 0;
};

TEST_F(DropDownList, BindingChoosesNothingAndRaisesNoClick) {
    // Set before binding on purpose: even in the mode that raises Click for an unchanged row,
    // binding must stay silent.
    dd->DoEventClickAlways(true);
    Bind({"Alpha", "Beta", "Gamma"});
    EXPECT_EQ(dd->Text(), "");
    EXPECT_EQ(dd->ListIndex(), -1);
    EXPECT_EQ(dd->ListCount(), 3);
    EXPECT_EQ(dd->VList()->ListCount(), 3);
    EXPECT_EQ(ds->AbsolutePosition(), 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(dd->DataSourceKey(), "ddRows");
    dd->DataSource(nullptr);
    EXPECT_EQ(dd->ListCount(), 0);
}

// The expected heights fit 17 per row plus 4: 3 rows give 55 and 11 rows give 191. Twelve rows
// would need 208 and are cut to 200, which becomes 250 at zoom 1.25.
TEST_F(DropDownList, PopupHeightFollowsTheRowsUpTo200TimesZoom) {
    Bind(Names(3));
    EXPECT_DOUBLE_EQ(Height(), 55);
    EXPECT_TRUE(dd->IsPopup());
    Bind(Names(11));
    EXPECT_DOUBLE_EQ(Height(), 191);
    Bind(Names(12));
    EXPECT_DOUBLE_EQ(Height(), 200);
    host->Widget().ZoomFactor(1.25);
    EXPECT_DOUBLE_EQ(Height(), 250);
    dd->ListIndex(0); // a commit clears IsPopup
    EXPECT_FALSE(dd->IsPopup());
    Bind({});
    // With no rows the answer is the full limit, 200 times 1.25, and neither the proposed 0 nor
    // the 4 that the row sum would give.
    EXPECT_DOUBLE_EQ(Height(0), 250);
    EXPECT_FALSE(dd->IsPopup()) << "an empty list leaves IsPopup";
}

TEST_F(DropDownList, AReleaseOnARowCommitsItAndClosesThePopup) {
    Bind({"Alpha", "Beta", "Gamma"});
    dd->OpenPopup();
    ASSERT_TRUE(dd->Popup());
    EXPECT_TRUE(dd->IsPopup());
    ClickRow(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dd->Text(), "Beta");
    EXPECT_EQ(ds->AbsolutePosition(), 2);
    EXPECT_FALSE(dd->Popup());
    EXPECT_FALSE(dd->IsPopup());
    // Exactly one entry is expected, so a second bubbled Click, or another event without the "W_"
    // prefix, would fail here too.
    EXPECT_EQ(host->bubbled, std::vector<std::string>{"Click:cwDropDownList"}) << "the news goes up the tree as well";

    dd->OpenPopup();
    ClickRow(1);
    EXPECT_EQ(clicks, 1) << "the chosen row again: no Click";
    dd->DoEventClickAlways(true);
    dd->OpenPopup();
    ClickRow(1);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DropDownList, EscapeRestoresTheRowSavedAtOpeningWithOneMoreClick) {
    Bind({"Alpha", "Beta", "Gamma"});
    dd->ListIndex(0);
    // Drops the Click raised by choosing the first row, so the counts below start at the opening
    // of the popup.
    clicks = 0;
    dd->OpenPopup();
    auto popup = dd->Popup();
    ASSERT_TRUE(popup);
    // Key 40 is Down, 27 Escape and 13 Return. Two Downs go from row 0 to row 2 with a Click for
    // each step; Escape then goes back to row 0, which is the third Click.
    headless::KeyDown(*popup, 40);
    headless::KeyDown(*popup, 40);
    EXPECT_EQ(dd->Text(), "Gamma") << "moves in the open list are committed at once";
    EXPECT_EQ(clicks, 2);
    headless::KeyDown(*popup, 27);
    EXPECT_EQ(dd->ListIndex(), 0);
    EXPECT_EQ(dd->Text(), "Alpha");
    EXPECT_EQ(ds->AbsolutePosition(), 1);
    EXPECT_EQ(clicks, 3);
    EXPECT_FALSE(dd->IsPopup());
    EXPECT_FALSE(dd->Popup());

    // The chosen row is now the one saved at opening, so Escape has nothing to restore.
    dd->OpenPopup();
    headless::KeyDown(*dd->Popup(), 27);
    EXPECT_EQ(clicks, 3) << "Escape without a move raises nothing";

    // Return keeps the row reached in the open list.
    dd->OpenPopup();
    headless::KeyDown(*dd->Popup(), 40);
    // IsPopup and Popup() are different states: the commit clears the flag while the window stays
    // open, which is why the next line can still send a key to it.
    EXPECT_FALSE(dd->IsPopup()) << "the move's commit cleared it";
    headless::KeyDown(*dd->Popup(), 13);
    EXPECT_FALSE(dd->Popup());
    EXPECT_EQ(dd->Text(), "Beta");
    EXPECT_EQ(clicks, 4);
}

// The control gets just the key here; the source was made known by Init under that key. With an
// unknown key the new key is stored but the old source stays bound, so DataSourceKey() and
// DataSource() can disagree afterwards.
TEST_F(DropDownList, DataSourceKeyBindsTheRegisteredSourceOfThatKey) {
    auto other = DataSource::New();
    auto c = Rows({"One", "Two"});
    other->Init(Variant(std::static_pointer_cast<DispatchObject>(c)), "ddRegistered");
    dd->DataSourceKey("ddRegistered");
    EXPECT_EQ(dd->DataSource(), other);
    EXPECT_EQ(dd->ListCount(), 2);
    dd->DataSourceKey("ddUnknown");
    EXPECT_EQ(dd->DataSource(), other) << "an unknown key keeps the binding";
    EXPECT_EQ(dd->DataSourceKey(), "ddUnknown");
}

// With the popup closed, Up and Left go back one row, Down and Right go forward one. At either end
// the choice holds and does not wrap round.
TEST_F(DropDownList, ArrowsAndWheelOnTheClosedField) {
    Bind(Names(10));
    dd->Widget().SetFocus();
    headless::KeyDown(*form, 38);
    EXPECT_EQ(dd->ListIndex(), -1) << "Up with nothing chosen";
    headless::KeyDown(*form, 40);
    EXPECT_EQ(dd->ListIndex(), 0);
    EXPECT_EQ(clicks, 1);
    headless::KeyDown(*form, 37);
    EXPECT_EQ(dd->ListIndex(), 0);
    dd->ListIndex(9);
    headless::KeyDown(*form, 39);
    EXPECT_EQ(dd->ListIndex(), 9);

    dd->ListIndex(8);
    clicks = 0;
    double x, y, w, h;
    dd->Widget().AbsolutePixelRect(x, y, w, h);
    headless::MouseMove(*form, x + 5, y + 5);
    headless::Wheel(*form, x + 5, y + 5, -1); // line offset +3
    EXPECT_EQ(dd->ListIndex(), 9);
    EXPECT_EQ(clicks, 1);
    // Three rows up from row 9, so the size of the wheel turn counts and not just its direction.
    headless::Wheel(*form, x + 5, y + 5, 3); // three notches, line offset -9: three rows
    EXPECT_EQ(dd->ListIndex(), 6);
    // One notch is one row: every row is reached on the way down and back up, and the ends hold.
    dd->ListIndex(0);
    // Ten notches each way over ten rows, so the last one in each direction pushes against an end:
    // from row 9, 9 - (-1) = 10 is clamped to 9, and from row 0, 0 - 1 is clamped to 0.
    for (int notch : {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) {
        const int before = dd->ListIndex();
        headless::Wheel(*form, x + 5, y + 5, notch);
        EXPECT_EQ(dd->ListIndex(), std::clamp(before - notch, 0, 9)) << "from row " << before;
    }
    EXPECT_EQ(dd->ListIndex(), 0);
    dd->Widget().Enabled(false);
    headless::Wheel(*form, x + 5, y + 5, -1);
    EXPECT_EQ(dd->ListIndex(), 0) << "disabled";
    dd->Widget().Enabled(true);
    // The wheel is turned over the form and not over the popup, which shows that the closed
    // field's stepping rests while its list is open.
    dd->OpenPopup();
    headless::Wheel(*form, x + 5, y + 5, -1);
    EXPECT_EQ(dd->ListIndex(), 0) << "popup open";
}

TEST_F(DropDownList, SourceMovesAndClearingTheChoice) {
    Bind({"Alpha", "Beta", "Gamma"});
    ds->AbsolutePosition(3);
    EXPECT_EQ(dd->Text(), "Gamma");
    EXPECT_EQ(dd->ListIndex(), 2);
    EXPECT_EQ(clicks, 0) << "a move by code updates the field only";
    dd->DoEventClickAlways(true);
    ds->AbsolutePosition(1);
    EXPECT_EQ(dd->Text(), "Alpha");
    EXPECT_EQ(clicks, 1);
    dd->DoEventClickAlways(false);
    // Clearing counts as a change of row: it raises Click although the always mode has just been
    // switched off, which makes the total 2.
    dd->ListIndex(-1);
    EXPECT_EQ(ds->AbsolutePosition(), 0);
    EXPECT_EQ(dd->Text(), "");
    EXPECT_EQ(clicks, 2);
}

TEST_F(DropDownList, TheShownFieldIsMatchedWithoutCaseAndDefaultsToTheFirst) {
    Bind({"Alpha", "Beta"}, "VALUE");
    dd->ListIndex(1);
    EXPECT_EQ(dd->Text(), "Beta");
    // No column has this name, so the first one, the key, is shown. The text is checked after a
    // move to another row.
    dd->DataField("NoSuchField");
    dd->ListIndex(0);
    EXPECT_EQ(dd->Text(), "k0");
}

// Raises the row drawing by hand on a surface the size of one row and reads back which font the
// handler left in the context.
TEST_F(DropDownList, FontPreviewDrawsEachRowInItsFontAndKeepsTheFieldsFont) {
    Bind({"DejaVu Serif", "DejaVu Sans Mono"});
    std::string own = dd->Widget().FontName();
    auto surface = CairoEngine::Instance().NewSurface(150, 17);
    auto cc = surface->NewContext();
    // A font that neither row names, so finding it unchanged proves that the handler did not touch
    // it.
    cc->SetFont("DejaVu Sans", 9);
    dd->VList()->OwnerDrawItem.Raise(0, *cc, 150.0, 17.0, 1.0);
    EXPECT_EQ(cc->FontName(), "DejaVu Sans") << "without the mode the list's font applies";
    dd->IsFontSelection(true);
    dd->VList()->OwnerDrawItem.Raise(1, *cc, 150.0, 17.0, 1.0);
    EXPECT_EQ(cc->FontName(), "DejaVu Sans Mono");
    // Row 0 after row 1 shows that the font is chosen anew for the row being drawn and does not
    // stick from the previous one.
    dd->VList()->OwnerDrawItem.Raise(0, *cc, 150.0, 17.0, 1.0);
    EXPECT_EQ(cc->FontName(), "DejaVu Serif");
    EXPECT_EQ(dd->Widget().FontName(), own);

    dd->OpenPopup();
    ClickRow(1);
    Shot("dropdown-closed.png");
    dd->OpenPopup();
    // The popup picture is written only when the variable is set, since getenv returns null
    // otherwise; nothing is asserted about it.
    if (const char* dir = std::getenv("PV_SCREENSHOT_DIR"))
        headless::SaveScreenshot(*dd->Popup(), std::string(dir) + "/dropdown-popup.png");
}

} // namespace
