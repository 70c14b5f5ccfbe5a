// Forms, the UI loop, modal loops, timers, menus and services on the headless backend.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"
#include "UiTestSupport.h"

using namespace pv;
using pvtest::Probe;

namespace {

// Switches to the headless backend before each test. The probes write to the log through a
// pointer, so events of several widgets, and of several windows, land in one list whose order can
// be compared. The fixture is built anew for each test, so the log starts out empty.
class Forms : public ::testing::Test {
protected:
    void SetUp() override { headless::Enable(); }
    std::vector<std::string> log;
};

TEST_F(Forms, ModalShowReturnsOnlyAfterATimerHidesTheWindow) {
    auto f = FormFactory::CreateForm(3, "ToolWindow", true, 300, 120, true);
    int loads = 0;
    f->Load.Connect([&] { ++loads; });
    auto t = PlatformTimer::Create(250, true);
    t->Timer.Connect([&] { f->Hide(); });
    // Blocks in the modal loop until the timer's handler hides the window. The simulated clock
    // then stands at exactly 250, so the loop goes straight to the time the timer is due. Hiding
    // ends the modal call but leaves the window loaded; that takes the separate Unload below.
    f->Show(1);
    EXPECT_FALSE(f->Visible());
    EXPECT_TRUE(f->Loaded());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(headless::Now(), 250);
    f->Unload();
    EXPECT_FALSE(f->Loaded());
}

TEST_F(Forms, NestedModalDialogsUnwindInOrder) {
    std::vector<std::shared_ptr<FormWindow>> dialogs;
    for (int i = 0; i < 3; ++i) dialogs.push_back(FormFactory::CreateForm(3, "D" + std::to_string(i), true, 200, 100, true));
    // Each dialog opens the next from its first timer tick; the innermost closes itself.
    std::vector<std::shared_ptr<PlatformTimer>> timers;
    for (int i = 0; i < 3; ++i) {
        auto t = PlatformTimer::Create(10, true);
        // The index is captured by value because the loop variable is gone when the handler runs;
        // the vectors are captured by reference. No handler runs before the first modal Show
        // below, and by then the vector holds all three timers, so reaching for the timer at i + 1
        // is valid.
        t->Timer.Connect([&, i] {
            // Switched off before the next dialog opens, because the nested modal loop runs timers
            // as well. A timer left on would stay due and could open its successor a second time.
            timers[size_t(i)]->Enabled(false);
            log.push_back("open" + std::to_string(i));
            if (i < 2) {
                timers[size_t(i + 1)]->Enabled(true);
                dialogs[size_t(i + 1)]->Show(1);
                log.push_back("returned" + std::to_string(i + 1));
            }
            dialogs[size_t(i)]->Unload();
        });
        t->Enabled(i == 0);
        timers.push_back(t);
    }
    dialogs[0]->Show(1);
    log.push_back("returned0");
    // The third handler unloads its dialog, which ends the Show(1) waiting inside the second
    // handler. That one logs "returned2" and unloads its own dialog, which releases the first
    // handler in the same way. The opens therefore run 0, 1, 2 and the returns 2, 1, 0.
    EXPECT_EQ(log, (std::vector<std::string>{"open0", "open1", "open2", "returned2", "returned1", "returned0"}));
    for (auto& d : dialogs) EXPECT_FALSE(d->Loaded());
}

TEST_F(Forms, ScriptedActionRunsWhenTheModalLoopStartsAndInputToOtherWindowsIsBlocked) {
    auto main = FormFactory::CreateForm(2, "Main", true, 400, 300, false);
    auto behind = main->Widgets().Add(std::make_shared<Probe>("Behind", &log), "Behind", 0, 0, 100, 100);
    main->Show();
    auto dlg = FormFactory::CreateForm(3, "Dialog", true, 200, 130, true);
    auto ok = dlg->Widgets().Add(std::make_shared<Probe>("Ok", &log), "btnOk", 10, 10, 50, 20);
    ok->onClick = [&] { dlg->Hide(); };
    // Registers the script that the next modal loop runs when it starts. The checks inside it
    // happen while Show(1) is still waiting, and its last click hides the dialog, which lets that
    // call return.
    headless::OnModal([&](FormWindow& f) {
        EXPECT_EQ(&f, dlg.get());
        EXPECT_TRUE(f.IsActive());
        EXPECT_FALSE(main->IsActive());
        headless::Click(*main, 10, 10); // ignored while the dialog is modal
        main->Activate();                 // as a timer of the window below may: the dialog stays in front
        EXPECT_TRUE(f.IsActive());
        EXPECT_FALSE(main->IsActive());
        headless::Click(f, "btnOk");
    });
    EXPECT_TRUE(main->IsActive());
    dlg->Show(1);
    // The list holds no entry of "Behind", although that probe writes to the same log: the click
    // on the main window never reached it.
    EXPECT_EQ(log, (std::vector<std::string>{"Ok:Enter", "Ok:GotFocus", "Ok:MouseDown1", "Ok:MouseUp1", "Ok:Click"}));
    EXPECT_TRUE(main->IsActive()); // the window below is active again
    // Without a script or a timer a modal loop would wait for ever: it raises instead.
    dlg->Show(0);
    dlg->Hide();
    // The script was used up by the first modal Show and this test has no timer, so nothing could
    // ever hide the dialog again.
    EXPECT_THROW(dlg->Show(1), VbError);
}

// A dialog that a click opens takes the pointer: the opener loses its hover while the dialog is up
// (the dialog's widgets get it), and keeps none when the dialog has closed, the pointer being elsewhere.
TEST_F(Forms, ADialogOpenedByAClickTakesThePointerFromItsOpener) {
    auto main = FormFactory::CreateForm(2, "Main", true, 400, 300, false);
    auto opener = main->Widgets().Add(std::make_shared<Probe>("Opener", &log), "Opener", 10, 10, 80, 30);
    main->Show();
    auto dlg = FormFactory::CreateForm(3, "Dialog", true, 200, 130, true);
    auto ok = dlg->Widgets().Add(std::make_shared<Probe>("Ok", &log), "btnOk", 10, 10, 50, 20);
    ok->onClick = [&] { dlg->Hide(); };
    opener->onClick = [&] { dlg->Show(1); };
    // Both flags start with the value that fails the checks, so a script that never ran could not
    // pass unnoticed.
    bool openerHoveredMeanwhile = true, okHovered = false;
    headless::OnModal([&](FormWindow& f) {
        openerHoveredMeanwhile = opener->Widget().MouseOver();
        headless::MouseMove(f, 20, 15);
        okHovered = ok->Widget().MouseOver();
        headless::Click(f, "btnOk");
    });
    // The click handler itself runs the modal loop, so this call comes back after the dialog has
    // closed. What the hover was in the meantime has to be recorded by the script; the checks
    // below see just the state after closing.
    headless::Click(opener->Widget());
    EXPECT_FALSE(openerHoveredMeanwhile);
    EXPECT_TRUE(okHovered);
    EXPECT_FALSE(opener->Widget().MouseOver());
    EXPECT_EQ(log, (std::vector<std::string>{"Opener:Enter", "Opener:GotFocus", "Opener:MouseDown1", "Opener:MouseUp1",
                                             "Opener:Click", "Opener:Leave", "Ok:Enter", "Ok:GotFocus", "Ok:MouseDown1",
                                             "Ok:MouseUp1", "Ok:Click", "Ok:Leave"}));
}

TEST_F(Forms, TimersTickOnlyFromTheLoopAndStopWithTheirLastReference) {
    auto f = FormFactory::CreateForm(0, "", true, 100, 100, false);
    auto p = f->Widgets().Add(std::make_shared<Probe>("P"), "P", 0, 0, 100, 100);
    f->Show();
    int ticks = 0;
    bool inHandler = false, tickedInside = false;
    auto t = PlatformTimer::Create(20, true);
    t->Timer.Connect([&] {
        ++ticks;
        if (inHandler) tickedInside = true;
    });
    p->onClick = [&] {
        inHandler = true;
        // Moves the clock on by five intervals of 20 without running the loop. The missed ticks
        // are not queued one by one: the pump below delivers a single tick for the whole stretch.
        headless::Sleep(100); // the handler is busy for a while: nothing ticks meanwhile
        inHandler = false;
    };
    headless::Click(*f, 10, 10);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(tickedInside);
    headless::Pump(); // the loop catches up with one tick
    EXPECT_EQ(ticks, 1);
    headless::AdvanceClock(60);
    // The interval counts afresh from the catch-up tick, so 60 more milliseconds give three ticks
    // at 20, 40 and 60: 1 + 3 = 4.
    EXPECT_EQ(ticks, 4);
    t->Enabled(true); // restarts the interval
    // One millisecond short of the restarted interval, so the count has to stay at 4. Setting
    // Enabled to true on a timer that already runs is therefore not without effect.
    headless::AdvanceClock(19);
    EXPECT_EQ(ticks, 4);
    // The weak pointer shows that the test held the last reference. Were the timer kept alive
    // elsewhere, it would not expire here and could go on ticking into the handler's captured
    // locals.
    std::weak_ptr<PlatformTimer> weak = t;
    t.reset();
    EXPECT_TRUE(weak.expired());
    headless::AdvanceClock(100);
    EXPECT_EQ(ticks, 4);
}

TEST_F(Forms, RunMessageLoopReturnsWhenTheLastWindowUnloads) {
    auto a = FormFactory::CreateForm(2, "A", true, 100, 100, false);
    auto b = FormFactory::CreateForm(2, "B", true, 100, 100, false);
    a->Show();
    b->Show();
    auto t = PlatformTimer::Create(50, true);
    int n = 0;
    t->Timer.Connect([&] {
        ++n;
        (n == 1 ? a : b)->Unload();
    });
    // The first tick unloads A while B is still loaded, so the loop has to go on; the second
    // unloads B and ends it. A loop that stopped at the first unload would leave n at 1.
    RunMessageLoop();
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(a->Loaded());
    EXPECT_FALSE(b->Loaded());
}

TEST_F(Forms, QueryUnloadModesAndCancel) {
    auto f = FormFactory::CreateForm(0, "Popup", true, 100, 100, false);
    std::vector<int> modes;
    f->QueryUnload.Connect([&](bool& cancel, int mode) {
        modes.push_back(mode);
        // Mode 1 is what Unload called by the program passes, and it has to go through. The close
        // of the window from outside arrives as mode 0; it is cancelled and turned into a hide, so
        // the form stays loaded.
        if (mode != 1) {
            cancel = true;
            f->Hide();
        }
    });
    f->Show();
    headless::CloseWindow(*f);
    EXPECT_TRUE(f->Loaded());
    EXPECT_FALSE(f->Visible());
    f->Unload();
    EXPECT_FALSE(f->Loaded());
    EXPECT_EQ(modes, (std::vector<int>{0, 1}));
}

TEST_F(Forms, AWindowShownAboveAnOwnerUnloadsWithIt) {
    auto main = FormFactory::CreateForm(2, "Main", true, 300, 200, false);
    auto popup = FormFactory::CreateForm(0, "ToolWindow", true, 100, 50, false);
    auto other = FormFactory::CreateForm(0, "Other", true, 100, 50, false);
    // A close from outside only hides the popup.
    popup->QueryUnload.Connect([&](bool& cancel, int mode) {
        if (mode == 1) return;
        cancel = true;
        popup->Hide();
    });
    main->Show();
    // Made visible first, then shown above its owner, as the tool popup does.
    popup->Visible(true);
    // The owner is tied to the popup by this call, not by its creation or by making it visible.
    // That tie is what takes the popup along when the main window unloads, even though it is
    // hidden by then.
    popup->Show(0, main);
    other->Show();
    headless::CloseWindow(*popup);
    ASSERT_TRUE(popup->Loaded());
    main->Unload();
    EXPECT_FALSE(popup->Loaded()) << "a hidden window of the program would keep it running";
    EXPECT_TRUE(other->Loaded()) << "one without owner stays";
    other->Unload();
}

TEST_F(Forms, GeometryResizeEventsAndZoom) {
    auto f = FormFactory::CreateForm(3, "Tool", true, 375, 150, true);
    std::vector<std::pair<double, double>> sizes;
    f->ResizeWithDimensions.Connect([&](double w, double h) { sizes.emplace_back(w, h); });
    f->Root()->ZoomFactor(1.25);
    f->Show();
    EXPECT_EQ(f->Width(), 375);
    EXPECT_EQ(f->Height(), 150);
    EXPECT_EQ(f->InnerHeight(), 120); // the caption bar takes 30 pixels
    // The root measures in zoomed units while the form measures in pixels: 375 / 1.25 = 300 and
    // 120 / 1.25 = 96.
    EXPECT_DOUBLE_EQ(f->Root()->InnerWidth(), 300);
    EXPECT_DOUBLE_EQ(f->Root()->InnerHeight(), 96);
    // A zoom of zero or below is ignored and the last valid factor stays, with no error raised. A
    // size that is not a number is treated more strictly: Move raises.
    f->Root()->ZoomFactor(0);
    f->Root()->ZoomFactor(-2);
    EXPECT_DOUBLE_EQ(f->Root()->ZoomFactor(), 1.25);
    EXPECT_THROW(f->Move(0, 0, std::nan(""), 10), VbError);
    auto tiny = FormFactory::CreateForm(2, "", true, -5, 0, false);
    EXPECT_GE(tiny->Width(), 1);
    f->Move(100, 50, 500, 230);
    EXPECT_EQ(f->Left(), 100);
    EXPECT_EQ(f->InnerWidth(), 500);
    ASSERT_FALSE(sizes.empty());
    // The event reports the inner size in pixels, not in zoomed units: 500 wide and 230 - 30 = 200
    // high once the caption bar is taken off.
    EXPECT_EQ(sizes.back(), std::make_pair(500.0, 200.0));
    auto p = f->Widgets().Add(std::make_shared<Probe>("P"), "P", 8, 4, 10, 10);
    double sx, sy;
    p->Widget().CalculateScreenOffsets(sx, sy);
    // The widget's offset is scaled by the zoom, then the window's position is added: 100 + 8 *
    // 1.25 = 110. Vertically the caption bar counts too: 50 + 30 + 4 * 1.25 = 85.
    EXPECT_DOUBLE_EQ(sx, 110);
    EXPECT_DOUBLE_EQ(sy, 85);
    EXPECT_EQ(p->Widget().Monitor()->WorkBottom, 1040);
}

TEST_F(Forms, EmbeddedFormHasItsOwnZoomBackgroundAndInput) {
    auto main = FormFactory::CreateForm(2, "Main", true, 800, 600, false);
    main->BorderStyle(0);
    main->Show();
    auto bar = FormFactory::CreateFormInWindow(main, 0, 0, -1, 0, 0);
    bar->Root()->ZoomFactor(2.0);
    bar->Move(0, 0, 800, 96);
    EXPECT_DOUBLE_EQ(bar->Root()->InnerHeight(), 48);
    auto b = bar->Widgets().Add(std::make_shared<Probe>("B", &log), "TitleBar", 0, 0, 400, 48);
    b->fill = 0x00FF00;
    std::vector<double> downs;
    bar->MouseDown.Connect([&](int, int, double x, double) { downs.push_back(x); });
    headless::Click(*main, 100, 20);
    // Input to the main window is passed on to the embedded form and converted to its own zoom, so
    // pixel 100 arrives as 100 / 2 = 50. The probe gets the same click, as the last log entry
    // shows.
    EXPECT_EQ(downs, (std::vector<double>{50}));
    EXPECT_EQ(log.back(), "B:Click");
    auto s = headless::Capture(*main);
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(s->BindPixels2D(v));
    EXPECT_EQ(v(10, 10) & 0xFFFFFF, 0x00FF00u);
    s->ReleasePixels2D(v);
    // The embedded form has no window of its own but shares the handle of its host, and it is
    // unloaded together with it.
    EXPECT_EQ(bar->hWnd(), main->hWnd());
    main->Unload();
    EXPECT_FALSE(bar->Loaded());
}

TEST_F(Forms, BackgroundImageKeyIsResolvedWhenDrawn) {
    auto f = FormFactory::CreateForm(0, "", true, 40, 40, false);
    f->Root()->BackgroundImageKey("LaterImage");
    f->Show();
    headless::Capture(*f); // nothing there yet: draws no picture, raises nothing
    auto img = DrawingSurface::NewImage(4, 4);
    auto cc = img->NewContext();
    cc->SetSourceColour(0x0000FF, 1.0);
    cc->Paint();
    // Registered in lower case although the form asked for "LaterImage", so the lookup ignores
    // case. The key was set before the image existed; the refresh that follows is what makes the
    // form draw with it.
    CairoEngine::Instance().ImageList()->AddSurface("laterimage", img);
    f->Refresh();
    auto s = headless::Capture(*f);
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(s->BindPixels2D(v));
    // Colours passed to the drawing calls carry red in the low byte, captured pixels carry it in
    // the high byte, so 0x0000FF comes back as 0xFF0000. ScreenPixel below answers in the order of
    // the drawing calls again, and with -1 for a point on no screen.
    EXPECT_EQ(v(20, 20) & 0xFFFFFF, 0xFF0000u);
    s->ReleasePixels2D(v);
    // The image list belongs to the engine's single instance and outlives this test, so the entry
    // is taken out again.
    CairoEngine::Instance().ImageList()->Remove("laterimage");
    EXPECT_EQ(WidgetEngine::Instance().ScreenPixel(int(f->Left()) + 20, int(f->Top()) + 20), 0x0000FF);
    EXPECT_EQ(WidgetEngine::Instance().ScreenPixel(-5000, -5000), -1);
}

TEST_F(Forms, PopupQueriesAndServices) {
    auto popup = FormFactory::CreateForm(0, "ToolWindow", true, 100, 100, false);
    popup->Move(0, 0, 100, 100);
    popup->Show();
    auto root = popup->Root();
    EXPECT_FALSE(root->IsMouseButtonDown());
    headless::MouseDown(*popup, 50, 50);
    EXPECT_TRUE(root->IsMouseButtonDown());
    EXPECT_EQ(root->WindowUnderPointer(0), root->OwnWindow());
    headless::MouseUp(*popup, 50, 50);
    headless::MouseMove(*popup, 500, 500);
    EXPECT_NE(root->WindowUnderPointer(0), root->OwnWindow());

    auto& e = WidgetEngine::Instance();
    e.Clipboard().SetText("größer", 1);
    EXPECT_EQ(e.Clipboard().GetText(1), "größer");
    e.Clipboard().Clear();
    EXPECT_EQ(e.Clipboard().GetText(1), "");
    EXPECT_EQ(e.Monitors().PrimaryWidth(), 1920);
    headless::SetScreens({{0, 0, 1920, 1080, 0, 0, 1920, 1040, true}, {1920, 100, 1280, 1024, 1980, 100, 1220, 1024, false}});
    EXPECT_EQ(e.Monitors().Count(), 2);
    // The point lies on the second screen, which spans 1920 to 3200 across and 100 to 1124 down.
    // Its work area starts 60 pixels further right than the screen, hence 1980 and not 1920.
    EXPECT_EQ(e.Monitors().FromPoint(2500, 500)->WorkLeft, 1980);
    // An index beyond the two screens falls back to the primary one instead of raising.
    EXPECT_TRUE(e.Monitors().Item(7)->IsPrimary);
    SystemMessageBox("OpenDB-Error", "Pellavine");
    EXPECT_EQ(headless::MessageBoxes().back(), "Pellavine|OpenDB-Error");
}

TEST_F(Forms, ScreenshotIsAPng) {
    auto f = FormFactory::CreateForm(0, "", true, 64, 32, false);
    f->Widgets().Add(std::make_shared<Probe>("P"), "P", 0, 0, 10, 10)->fill = 0xFF;
    f->Show();
    auto png = headless::Screenshot(*f);
    ASSERT_GT(png.size(), 8u);
    // A PNG stream begins with an eight-byte signature whose second byte is the letter P. Decoding
    // the data again shows that the rest of it is usable as well.
    EXPECT_EQ(png[1], 'P');
    auto back = DrawingSurface::DecodePng(png);
    EXPECT_EQ(back->Width(), 64);
}

TEST_F(Forms, RepaintsCoalesceAndDoEventsNeverReentersAPaint) {
    auto f = FormFactory::CreateForm(0, "", true, 200, 100, false);
    auto p = f->Widgets().Add(std::make_shared<Probe>("P"), "P", 0, 0, 50, 50);
    f->Show();
    // Lets the first paint happen before the count is taken, so that the hundred refreshes below
    // account for exactly one more.
    headless::Capture(*f);
    int before = p->paints;
    for (int i = 0; i < 100; ++i) p->Widget().Refresh();
    headless::Pump();
    EXPECT_EQ(p->paints, before + 1);
    // A paint that lets pending events run is not painted again from inside.
    int depth = 0, maxDepth = 0;
    p->onPaint = [&](DrawingContext&, double, double) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // Asks for another paint and then lets events run while this one is still in progress,
        // which is the case that could recurse. The request has to wait until the paint has
        // returned, so the depth stays at 1.
        p->Widget().Refresh();
        DoEvents();
        --depth;
    };
    f->Refresh();
    headless::AdvanceClock(200);
    EXPECT_EQ(maxDepth, 1);
    // Locked redraw: no paint until it is unlocked.
    p->onPaint = nullptr;
    // Each paint above requested another, so one may still be pending. It is drained here;
    // otherwise it would upset the counts taken around the lock.
    headless::AdvanceClock(100);
    p->Widget().RedrawLocked(true);
    before = p->paints;
    p->Widget().Refresh();
    headless::Pump();
    EXPECT_EQ(p->paints, before);
    EXPECT_TRUE(p->Widget().PaintSuppressed());
    // A refresh made under the lock is kept, not dropped: unlocking and one pump bring the paint
    // that was held back.
    p->Widget().RedrawLocked(false);
    headless::Pump();
    EXPECT_EQ(p->paints, before + 1);
}

TEST_F(Forms, APaintFailureIsReportedOnceUntilThePaintsSucceedAgain) {
    auto f = FormFactory::CreateForm(0, "", true, 200, 100, false);
    auto a = f->Widgets().Add(std::make_shared<Probe>("A"), "A", 0, 0, 50, 50);
    auto b = f->Widgets().Add(std::make_shared<Probe>("B"), "B", 60, 0, 50, 50);
    bool broken = true;
    auto fail = [&](DrawingContext&, double, double) {
        if (broken) Raise(vberr::InvalidCall, "Empty SVG data");
    };
    a->onPaint = fail;
    b->onPaint = fail;
    std::vector<std::string> reports;
    // The report lets the windows repaint while it is shown, as a message box does.
    ErrorReport previous = SetErrorReport([&](std::string_view source, int32_t n, std::string_view text) {
        reports.push_back(std::string(source) + " " + std::to_string(n) + " " + std::string(text));
        f->Refresh();
        DoEvents();
    });
    f->Show();
    for (int i = 0; i < 5; ++i) {
        f->Refresh();
        DoEvents();
        headless::Sleep(20);
    }
    EXPECT_EQ(reports, std::vector<std::string>{"WidgetEngine 5 Empty SVG data"})
        << "both widgets, every paint";
    // Painted again, the next failure is a new one.
    broken = false;
    // A round of successful paints makes reporting possible again. The failure of one widget after
    // it is then the second report.
    f->Refresh();
    DoEvents();
    broken = true;
    a->Widget().Refresh();
    DoEvents();
    EXPECT_EQ(reports.size(), 2u);
    SetErrorReport(previous);
    // Lets the widgets paint normally again before the form unloads, as the previous error handler
    // is back in place.
    broken = false;
    f->Unload();
}

TEST_F(Forms, ATimerHandlerThatLetsEventsRunIsNotEnteredAgain) {
    auto t = PlatformTimer::Create(10, true);
    int depth = 0, maxDepth = 0, ticks = 0;
    t->Timer.Connect([&] {
        ++ticks;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // Keeps the handler busy for five intervals, so the timer is due again when DoEvents runs
        // inside it. The tick has to wait until the handler has returned; the count of at least
        // two shows that the timer does carry on afterwards.
        headless::Sleep(50);
        DoEvents();
        --depth;
    });
    headless::AdvanceClock(100);
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(Forms, ToolTipShowsAfterItsDelayForItsDuration) {
    auto f = FormFactory::CreateForm(0, "", true, 300, 200, false);
    auto p = f->Widgets().Add(std::make_shared<Probe>("P"), "P", 0, 0, 50, 50);
    p->Widget().ToolTip("Minimize");
    p->Widget().ToolTipDelay(1000);
    p->Widget().ToolTipDuration(2000);
    f->Root()->Widget().BackColor(0);
    f->Show();
    headless::MouseMove(*f, 10, 10);
    // Finds the tip by its pixels. The background is black and the widget ends at x = 50, so
    // anything not black from x = 60 on can come just from the tip.
    auto tipShown = [&] {
        auto s = headless::Capture(*f);
        PixelView2D<uint32_t> v;
        s->BindPixels2D(v);
        bool found = false;
        for (int y = 0; y < s->Height() && !found; ++y)
            for (int x = 60; x < s->Width() && !found; ++x) found = (v(x, y) & 0xFFFFFF) != 0;
        s->ReleasePixels2D(v);
        return found;
    };
    // The clock is checked on both sides of each limit: nothing at 900, shown at 1100 after the
    // delay of 1000, and gone at 3100, as its 2000 milliseconds ended at about 3000.
    headless::AdvanceClock(900);
    EXPECT_FALSE(tipShown());
    headless::AdvanceClock(200);
    EXPECT_TRUE(tipShown());
    headless::AdvanceClock(2000);
    EXPECT_FALSE(tipShown());
}

TEST_F(Forms, ToolTipGoesWhenAWindowOpensAndComesBackOnlyOverAnotherWidget) {
    auto f = FormFactory::CreateForm(0, "", true, 300, 200, false);
    auto p = f->Widgets().Add(std::make_shared<Probe>("P"), "P", 0, 0, 50, 50);
    auto q = f->Widgets().Add(std::make_shared<Probe>("Q"), "Q", 100, 0, 50, 50);
    p->Widget().ToolTip("Layer settings");
    q->Widget().ToolTip("Fill options");
    f->Show();
    headless::MouseMove(*f, 10, 10);
    headless::AdvanceClock(600);
    EXPECT_EQ(headless::ToolTip().form, f.get());
    // A popup opens (as a click on P opens its menu): the tip goes and stays gone while it is open.
    auto popup = FormFactory::CreateForm(0, "", true, 100, 100, false);
    popup->Show();
    EXPECT_EQ(headless::ToolTip().form, nullptr);
    headless::AdvanceClock(6000);
    EXPECT_EQ(headless::ToolTip().form, nullptr);
    // The pointer had stayed on P for the whole six seconds without bringing the tip back.
    // Entering Q starts a new delay, and its tip appears although the popup is still open.
    headless::MouseMove(*f, 110, 10);
    headless::AdvanceClock(600);
    EXPECT_EQ(headless::ToolTip().text, "Fill options");
}

// A disabled control shows why it is disabled: the tip of the outermost disabled part above it that has
// one (a panel's reason outweighs what its button does), else its own, after that one's delay. It still
// takes nothing: no press, release, click, wheel, move (so no drag starts from it), drop, focus, and no
// hover (which lights a face and sets a pointer).
TEST_F(Forms, ADisabledControlShowsItsReasonOnHoverAndTakesNoInput) {
    // Logs wheel, move and drag-over in addition to what the probe logs by itself, and accepts a
    // drop by setting the effect. Any input that gets through to a disabled control therefore
    // leaves an entry.
    struct Taker : Probe {
        using Probe::Probe;
        void W_MouseWheel(int, int, int, double, double) override { Log("Wheel"); }
        void W_MouseMove(int, int, double, double) override { Log("Move"); }
        void W_DragOverDst(DragData&, int, int& effect, int, int, double, double) override {
            effect = 1;
            Log("DragOver");
        }
    };
    // An enabled widget that starts a drag when the pointer moves over it with button 1 held. It
    // gives the cases below a real drag to carry over the disabled controls.
    struct Source : Probe {
        using Probe::Probe;
        void W_MouseMove(int button, int, double, double) override {
            if (button == 1) Widget().StartDrag();
        }
    };
    auto f = FormFactory::CreateForm(0, "", true, 400, 300, false);
    std::vector<std::string> seen;
    WidgetCore& root = f->Root()->Widget();
    auto add = [&](WidgetCore& parent, const char* key, double x, double y, double w, double h, const char* tip) {
        auto p = parent.Widgets().Add(std::make_shared<Taker>(key, &seen), key, x, y, w, h);
        p->Widget().ToolTip(tip);
        p->Widget().ToolTipDelay(300);
        p->Widget().TabStop(true);
        return p;
    };
    const std::string reason = "The reflection takes its position, zoom and color filter from its layer";
    auto panel = add(root, "Panel", 0, 0, 200, 100, reason.c_str());
    panel->Widget().ToolTipDelay(1000);
    add(panel->Widget(), "Option", 0, 0, 90, 40, "");
    add(panel->Widget(), "Gradient", 100, 0, 90, 40, "Gradient");
    auto bar = add(root, "Bar", 0, 150, 200, 40, "");
    add(bar->Widget(), "Zoom", 0, 0, 150, 40, "Zoom of the layer");
    auto picker = add(root, "Picker", 250, 0, 100, 40, "No anchor here");
    auto bare = add(root, "Bare", 250, 100, 100, 40, "");
    // Kept from taking the focus, because the press that starts the drag would otherwise make it
    // the active widget and disturb the check for none in the next case.
    root.Widgets().Add(std::make_shared<Source>("Source"), "Source", 250, 200, 100, 40)->Widget().CanGetFocus(false);
    // Just the four outer widgets are disabled. Option, Gradient and Zoom keep their own enabled
    // state, so the cases over them show that a disabled parent counts for its children too.
    for (auto* w : {&panel->Widget(), &bar->Widget(), &picker->Widget(), &bare->Widget()}) w->Enabled(false);
    f->Show();
    // The delay belongs to the widget whose tip is shown, not to the one under the pointer. Over
    // Gradient the panel's reason appears after the panel's 1000, while over Zoom the disabled bar
    // has no tip, so Zoom's own comes after its 300.
    struct Case {
        const char* over;
        double x, y;
        std::string tip;
        int64_t delay;
    } cases[] = {
        {"a part without a tip of a disabled panel", 20, 20, reason, 1000},
        {"a part with a tip of its own", 120, 20, reason, 1000},
        {"the panel itself", 120, 70, reason, 1000},
        {"a part with a tip of a disabled bar without one", 20, 170, "Zoom of the layer", 300},
        {"a disabled control", 270, 20, "No anchor here", 300},
        {"a disabled control without a tip", 270, 120, "", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.over);
        // Parks the pointer on an empty corner first, so that each case begins with a fresh hover
        // and a full delay.
        headless::MouseMove(*f, 390, 290);
        headless::AdvanceClock(100);
        headless::MouseMove(*f, c.x, c.y);
        headless::MouseMove(*f, c.x + 1, c.y);
        headless::AdvanceClock(c.delay - 50);
        EXPECT_EQ(headless::ToolTip().text, "") << "before its delay";
        headless::AdvanceClock(100);
        EXPECT_EQ(headless::ToolTip().text, c.tip);
        for (auto* w : {&panel->Widget(), &bar->Widget(), &picker->Widget(), &bare->Widget()})
            EXPECT_FALSE(w->MouseOver()) << w->Key();
        headless::Click(*f, c.x, c.y);
        headless::DoubleClick(*f, c.x, c.y);
        headless::Wheel(*f, c.x, c.y, 1);
        EXPECT_EQ(f->Root()->ActiveWidget(), nullptr);
        // Starts a drag on the source and carries it to the disabled control, where it is
        // released. An empty log then means that neither the drag nor the release arrived.
        headless::MouseDown(*f, 260, 210);
        headless::MouseMove(*f, 270, 210, 1);
        headless::MouseMove(*f, c.x, c.y, 1);
        headless::MouseUp(*f, c.x, c.y);
        EXPECT_EQ(seen, std::vector<std::string>{});
        // Emptied even after a failed check, so that one case's entries are not blamed on the
        // next.
        seen.clear();
    }
}

// A tip lies on top of every window of ours, also of a popup that opened over its window after it; and
// when a press ends it, it leaves no trace in either window.
TEST_F(Forms, ATipLiesOverAPopupOfOursAndAPressLeavesNoTraceOfIt) {
    auto f = FormFactory::CreateForm(0, "", true, 400, 300, false);
    f->Move(100, 100, 400, 300);
    f->Root()->Widget().BackColor(0);
    auto p = f->Widgets().Add(std::make_shared<Probe>("P"), "P", 0, 0, 50, 50);
    p->Widget().ToolTip("Fill options");
    f->Show();
    // The popup covers the window from 50 pixels down; the tip, 20 pixels below the pointer, reaches it.
    auto popup = FormFactory::CreateForm(0, "", true, 300, 100, false);
    popup->Move(100, 150, 300, 100);
    popup->Root()->Widget().BackColor(0);
    popup->Show();
    headless::MouseMove(*f, 20, 25);
    headless::AdvanceClock(600);
    ASSERT_EQ(headless::ToolTip().text, "Fill options");
    // Pixels of the tip's face in the rows y0 to y1 of a window, near the pointer.
    auto tipPixels = [](FormWindow& w, int y0, int y1) {
        auto s = headless::Capture(w);
        PixelView2D<uint32_t> v;
        s->BindPixels2D(v);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 120; ++x) n += (v(x, y) & 0xFFFFFF) == 0xFFFFE1;
        s->ReleasePixels2D(v);
        return n;
    };
    // The pointer is at row 25, so the tip starts at row 45 of the window. The popup lies 50
    // pixels lower, which puts rows 45 to 50 of the tip in the window and the following ones at
    // the top of the popup. Both captures must therefore contain its face colour.
    EXPECT_GT(tipPixels(*f, 45, 50), 100);
    EXPECT_GT(tipPixels(*popup, 0, 10), 100) << "the popup covers the tip";
    headless::MouseDown(*f, 20, 25);
    EXPECT_EQ(headless::ToolTip().form, nullptr);
    EXPECT_EQ(tipPixels(*f, 45, 50), 0) << "the window still shows the tip";
    EXPECT_EQ(tipPixels(*popup, 0, 10), 0);
    headless::MouseUp(*f, 20, 25);
}

TEST(MenuItems, PathsCountsAndEnabledEntries) {
    auto root = MenuItem::Create("MenuHelp", "MenuHelp", "", true);
    auto docs = root->AddSubItem("Docs", "Documentation");
    docs->AddSubItem("Pdf", "Manual", "", false);
    root->AddSubItem("-", "-");
    EXPECT_EQ(root->SubItemCount(), 2);
    // A path may begin with the root's own key or leave it out, and case does not matter. A
    // missing entry gives a null pointer here, whereas SubItem raises for an index out of range.
    EXPECT_EQ(root->ItemByPath("MenuHelp>Docs>Pdf")->Caption(), "Manual");
    EXPECT_EQ(root->ItemByPath("docs>pdf")->Key(), "Pdf");
    EXPECT_EQ(root->ItemByPath("Docs>Missing"), nullptr);
    EXPECT_FALSE(root->ItemByPath("Docs>Pdf")->Enabled());
    root->SubItems("Docs")->SubItems("Pdf")->Enabled(true);
    EXPECT_TRUE(root->ItemByPath("Docs>Pdf")->Enabled());
    EXPECT_EQ(root->ItemByPath("Docs>Pdf")->Path(), "MenuHelp>Docs>Pdf");
    EXPECT_THROW(root->SubItem(3), VbError);
    // Keys are compared without regard to case, so "docs" collides with the existing "Docs" and is
    // refused.
    EXPECT_THROW(root->AddSubItem("docs"), VbError);
}

} // namespace
