// Toolbars: button geometry in rows and columns, the decoupled click, check states, arrow zones
// and the dimmed look of disabled buttons.
#include <gtest/gtest.h>

#include "Widgets2Support.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/ImageList.h"
#include "widgets/cwToolBar.h"

using namespace pv;

namespace {

// Fixture for one toolbar on a grey panel. NewBar creates the bar and sends its Click and
// ArrowClick events to the log with the button's key. Since those events arrive on a timer, tests
// act with the mouse, advance the simulated clock and then read the log; geometry tests compare
// button rectangles and look tests read pixels from the form.
class ToolBar : public pvtest::W2Fixture {
protected:
    void SetUp() override {
        W2Fixture::SetUp();
        // A plain red 19 by 19 image, registered under "tbRed" so that buttons can refer to it by
        // key. Colours have red in the lowest byte here, so 0x0000FF is red, whereas the pixels
        // read back by Argb have blue there.
        auto red = CairoEngine::Instance().NewSurface(19, 19);
        auto cc = red->NewContext();
        cc->Rectangle(0, 0, 19, 19);
        cc->SetSourceColour(0x0000FF, 1.0);
        cc->Fill();
        CairoEngine::Instance().ImageList()->AddSurface("tbRed", red);
        panel = Root().Add(std::make_shared<pvtest::Plain>(), "pnl", 0, 0, 400, 300);
        panel->Widget().BackColor(0x404040);
    }
    // The direction is set before the bar joins the panel. The 30 by 30 size passed to Add holds
    // just across the bar: a row bar is stretched to the panel's width of 400, a column bar to its
    // height of 300.
    std::shared_ptr<cwToolBar> NewBar(bool vertical) {
        auto b = std::make_shared<cwToolBar>();
        b->Vertical(vertical);
        b->AllowGripperDrawing = false;
        bar = panel->Widgets().Add(b, "tbMain", 0, 0, 30, 30);
        bar->Click.Connect([this](std::shared_ptr<cwToolBarItem> i) { log.push_back("Click:" + i->Widget().Key()); });
        bar->ArrowClick.Connect(
            [this](std::shared_ptr<cwToolBarItem> i) { log.push_back("ArrowClick:" + i->Widget().Key()); });
        return bar;
    }
    static void Rect(const std::shared_ptr<cwToolBarItem>& i, double l, double t, double w, double h) {
        auto& c = i->Widget();
        EXPECT_DOUBLE_EQ(c.Left(), l) << c.Key();
        EXPECT_DOUBLE_EQ(c.Top(), t) << c.Key();
        EXPECT_DOUBLE_EQ(c.Width(), w) << c.Key();
        EXPECT_DOUBLE_EQ(c.Height(), h) << c.Key();
    }
    // Client pixel of a point of a button (units = pixels at zoom 1).
    void At(const std::shared_ptr<cwToolBarItem>& i, double ux, double uy, double& x, double& y) {
        double w, h;
        i->Widget().AbsolutePixelRect(x, y, w, h);
        x += ux;
        y += uy;
    }
    std::shared_ptr<pvtest::Plain> panel;
    std::shared_ptr<cwToolBar> bar;
    std::vector<std::string> log;
};

// A button starts one unit after the previous child's right edge: 6 + 24 + 1 = 31, then 31 + 39 +
// 1 = 71. The arrow adds 15 to the plain width of 24, and the "-" text makes a separator 5 wide.
TEST_F(ToolBar, RowLayoutPlacesEachButtonAfterTheLastChild) {
    NewBar(false);
    EXPECT_DOUBLE_EQ(bar->Widget().Width(), 400) << "a row bar spans its parent";
    auto a = bar->AddItem("Open", "tbRed");
    auto b = bar->AddItem("Export", "tbRed", "", 1);
    auto sep = bar->AddItem("Sep", "", "-");
    Rect(a, 6, 3, 24, 25);
    Rect(b, 31, 3, 39, 25);
    Rect(sep, 71, 3, 5, 25);
    // Not a toolbar button, yet the layout counts it: it ends at 150, so the next button starts at
    // 151.
    auto other = bar->Widgets().Add(std::make_shared<pvtest::Plain>(), "sldZoom", 100, 2, 50, 20);
    auto c = bar->AddItem("Text", "", "Abc");
    auto& mc = bar->Widget().MeasureContext();
    // The measuring context is obtained by reference, so the font set for this measurement is
    // undone by Restore and does not affect later users.
    mc.Save();
    bar->Widget().ApplyFontTo(mc, -1);
    double tw = mc.TextWidth("Abc");
    mc.Restore();
    Rect(c, 151, 3, tw + 9, 25);
}

// Across the column the width is the bar's 30 less 3 on either side, so the button with an arrow
// gets no extra width. Downwards the one-unit gap applies again: 6 + 25 + 1 = 32.
TEST_F(ToolBar, ColumnLayoutStacksButtonsOfTheBarsWidth) {
    NewBar(true);
    auto a = bar->AddItem("Preview", "tbRed", "", 1);
    auto b = bar->AddItem("Ruler", "tbRed");
    Rect(a, 3, 6, 24, 25);
    Rect(b, 3, 32, 24, 25);
    EXPECT_DOUBLE_EQ(bar->Widget().Height(), 300) << "a column bar spans its parent's height";
}

TEST_F(ToolBar, ClickArrivesFifteenMillisecondsAfterReleaseAndACheckableButtonTogglesFirst) {
    NewBar(false);
    auto a = bar->AddItem("Preview", "tbRed", "", 0, "Preview", true, true);
    bool checkedAtClick = false;
    int own = 0;
    // Reads the state inside the handler, which shows that the button has already toggled when its
    // owner hears of the click.
    a->Click.Connect([&] {
        ++own;
        checkedAtClick = a->Checked();
    });
    headless::Click(a->Widget());
    EXPECT_TRUE(log.empty()) << "never inside the mouse handling";
    EXPECT_TRUE(a->Checked());
    // 14 ms is just short of the 15 ms delay; the 2 ms that follow pass it.
    headless::AdvanceClock(14);
    EXPECT_TRUE(log.empty());
    headless::AdvanceClock(2);
    EXPECT_EQ(log, std::vector<std::string>{"Click:Preview"});
    EXPECT_EQ(own, 1);
    EXPECT_TRUE(checkedAtClick);

    // Two releases within 15 ms: one event, inverted twice.
    log.clear();
    // The button is checked at this point. The second release comes 5 ms after the first, so their
    // events merge into one, but both toggles happen and leave it checked again.
    headless::Click(a->Widget());
    headless::AdvanceClock(5);
    headless::Click(a->Widget());
    headless::AdvanceClock(40);
    EXPECT_EQ(log, std::vector<std::string>{"Click:Preview"});
    EXPECT_TRUE(a->Checked());

    auto plain = bar->AddItem("Ruler", "tbRed");
    plain->Checked(true);
    EXPECT_FALSE(plain->Checked()) << "not checkable";
}

TEST_F(ToolBar, EnteringAButtonLetsTheOwnerChangeItsToolTip) {
    NewBar(false);
    auto a = bar->AddItem("Open", "tbRed", "", 0, "Open");
    // The handler runs when the pointer enters the button, so the owner can supply the tooltip at
    // that moment; no click is logged.
    bar->ShowToolTp.Connect([](std::shared_ptr<cwToolBarItem> i) { i->Widget().ToolTip("Open (Ctrl+O)"); });
    double x, y;
    At(a, 10, 10, x, y);
    headless::MouseMove(*form, x, y);
    EXPECT_EQ(a->Widget().ToolTip(), "Open (Ctrl+O)");
    EXPECT_TRUE(log.empty());
}

TEST_F(ToolBar, TheArrowZoneRaisesOnlyArrowClick) {
    NewBar(false);
    auto b = bar->AddItem("Fill", "tbRed", "", 1, "", true, true);
    double x, y;
    // The button is 39 wide, so this point lies 8 units from its right edge, within the 15 units
    // added for the arrow. A click there does not toggle the button even though it is checkable.
    At(b, 39 - 8, 10, x, y);
    headless::Click(*form, x, y);
    EXPECT_TRUE(b->ArrowHot());
    headless::AdvanceClock(20);
    EXPECT_EQ(log, std::vector<std::string>{"ArrowClick:Fill"});
    EXPECT_FALSE(b->Checked());
    // The same button, now near its left edge: an ordinary click that toggles it and raises no
    // further ArrowClick.
    At(b, 5, 10, x, y);
    headless::Click(*form, x, y);
    headless::AdvanceClock(20);
    EXPECT_EQ(log, (std::vector<std::string>{"ArrowClick:Fill", "Click:Fill"}));
    EXPECT_TRUE(b->Checked());
}

TEST_F(ToolBar, ReleasesOutsideOrWithTheRightButtonRaiseNothing) {
    NewBar(false);
    auto a = bar->AddItem("Open", "tbRed", "", 0, "", true, true);
    double x, y, ox, oy;
    At(a, 10, 10, x, y);
    // The button is 25 high, so 24 is still inside its rectangle but no longer counts as a release
    // on it.
    At(a, 10, 24, ox, oy); // within the bottom 2 units
    headless::MouseMove(*form, x, y);
    headless::MouseDown(*form, x, y);
    headless::MouseMove(*form, ox, oy, 1);
    headless::MouseUp(*form, ox, oy);
    // Button 2 is the right one. One wait below covers both attempts, and neither may log an event
    // or toggle the button.
    headless::Click(*form, x, y, 2);
    headless::AdvanceClock(50);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(a->Checked());

    // Leaving and coming back before the release still clicks.
    headless::MouseDown(*form, x, y);
    // The pointer leaves with the button held; what decides is where it is at the release.
    headless::MouseMove(*form, x + 100, y + 100, 1);
    headless::MouseMove(*form, x, y, 1);
    headless::MouseUp(*form, x, y);
    headless::AdvanceClock(20);
    EXPECT_EQ(log, std::vector<std::string>{"Click:Open"});
}

TEST_F(ToolBar, ADroppedButtonNeverRaisesItsPendingClick) {
    NewBar(false);
    auto a = bar->AddItem("Open", "tbRed");
    headless::Click(a->Widget());
    bar->Widgets().Remove("Open");
    // Removing the button from the bar is not enough for this test: the local pointer would keep
    // it alive, so it is released too before the delay runs out.
    a.reset();
    headless::AdvanceClock(50);
    EXPECT_TRUE(log.empty());
}

TEST_F(ToolBar, IdleHoverAndCheckedLooks) {
    NewBar(false);
    auto a = bar->AddItem("Preview", "tbRed", "", 0, "", true, true);
    double x, y;
    // A point on the button's top edge, where the frame is drawn. The lambda below reads that
    // pixel without its alpha byte.
    At(a, 12, 0, x, y);
    auto top = [&] { return Argb(int(x), int(y)) & 0xFFFFFF; };
    // Parks the pointer far from the bar, so that no hover frame mixes into the reading.
    headless::MouseMove(*form, 390, 290);
    EXPECT_EQ(top(), 0x404040u) << "idle: no frame";
    headless::MouseMove(*form, x, y + 10);
    uint32_t hover = top();
    // The lowest byte must rise clearly above the 0x40 of the panel's grey.
    EXPECT_GT(hover & 0xFF, 0x70u) << "hover: a light frame";
    headless::MouseMove(*form, 390, 290);
    a->Checked(true);
    uint32_t checked = top();
    EXPECT_NE(checked, 0x404040u) << "checked: framed without the pointer";
    // The checked frame has to differ from the hover frame as well as from the bare panel.
    EXPECT_NE(checked, hover);
}

TEST_F(ToolBar, ADisabledButtonShowsItsImageDimmedAndGrey) {
    NewBar(false);
    auto on = bar->AddItem("On", "tbRed");
    auto off = bar->AddItem("Off", "tbRed", "", 0, "", false);
    headless::MouseMove(*form, 390, 290);
    // Samples one pixel near the middle of the button, inside its image, and splits it into red,
    // green and blue. Red far above green means the original image; three nearly equal channels
    // mean grey.
    auto channels = [&](const std::shared_ptr<cwToolBarItem>& i, int& r, int& g, int& b) {
        double x, y;
        At(i, 12, 12, x, y);
        uint32_t p = Argb(int(x), int(y));
        r = (p >> 16) & 0xFF;
        g = (p >> 8) & 0xFF;
        b = p & 0xFF;
    };
    int r, g, b;
    channels(on, r, g, b);
    EXPECT_GT(r - g, 150) << "enabled: the image as it is";
    channels(off, r, g, b);
    EXPECT_LT(std::abs(r - g), 30) << "disabled: grey";
    EXPECT_LT(std::abs(g - b), 30) << "disabled: grey";
    Shot("toolbar.png");
}

} // namespace
