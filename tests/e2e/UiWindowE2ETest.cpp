// A real window under X: a click sent through the X server reaches a widget, and a screenshot of
// the screen shows what the widget drew.
#include <gtest/gtest.h>

#include "tests/support/NeedsScreen.h"
#include "tests/support/X11Tools.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"

using namespace pvtest;

using namespace pv;

namespace {

struct FaceButton : WidgetOwner {
    std::string TypeName() const override { return "FaceButton"; }
    std::function<void()> onClick;
    void W_Paint(DrawingContext& cc, double, double, double dx, double dy, DispatchObject*) override {
        WidgetEngine::Instance().Theme()->DrawTo(cc, *W, 0, 0, 0, 0, dx, dy);
        W->ApplyFontTo(cc);
        cc.DrawTextInBox(0, 0, dx, dy, "OK", true, 2);
    }
    void W_Click() override {
        if (onClick) onClick();
    }
};

TEST(UiOnX11, ClickThroughTheXServerReachesTheButtonAndTheScreenShowsItsFace) {
    PV_NEEDS_SCREEN(ScreenMissing({"xdotool", "import"}));
    WidgetEngine::UseHeadless(false);
    ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";

    auto form = FormFactory::CreateForm(0, "E2E", true, 320, 200, false);
    form->Root()->Widget().BackColor(0x202020);
    auto button = form->Widgets().Add(std::make_shared<FaceButton>(), "btnOk", 60, 50, 200, 100);
    button->Widget().BackColor(0x00A0FF); // orange face (red in the low byte)
    button->Widget().ForeColor(0xFFFFFF);
    bool clicked = false;
    button->onClick = [&] {
        clicked = true;
        form->Unload();
    };
    form->Move(100, 120, 320, 200);
    form->Show();

    std::string shotPath = std::string(PV_BUILD_DIR) + "/e2e_ui_button.png";
    std::shared_ptr<DrawingSurface> shot;
    pid_t clicker = -1;
    int ticks = 0;
    auto timer = PlatformTimer::Create(250, true);
    timer->Timer.Connect([&] {
        ++ticks;
        if (ticks == 2) {
            // The screen as the X server shows it.
            if (Wait(Spawn({"import", "-window", "root", shotPath})) == 0) shot = DrawingSurface::LoadPngFile(shotPath);
            double x, y;
            button->Widget().CalculateScreenOffsets(x, y);
            clicker = Spawn({"xdotool", "mousemove", std::to_string(int(x) + 100), std::to_string(int(y) + 50),
                             "click", "1"});
        }
        if (ticks > 60) form->Unload(); // 15 s without the click: give up
    });
    RunMessageLoop();
    timer.reset();
    Wait(clicker);

    EXPECT_TRUE(clicked);
    ASSERT_TRUE(shot) << "no screenshot";
    double bx, by;
    bx = 100 + 60;
    by = 120 + 50;
    // Inside the face (clear of the border and the caption), outside it the form's back colour.
    EXPECT_EQ(Pixel(*shot, int(bx) + 10, int(by) + 50), 0xFFA000u);
    EXPECT_EQ(Pixel(*shot, int(bx) - 20, int(by) + 50), 0x202020u);
}

TEST(UiOnX11, EnterFromTheXServerClicksTheDefaultButtonOfAModalDialog) {
    PV_NEEDS_SCREEN(ScreenMissing({"xdotool"}));
    WidgetEngine::UseHeadless(false);
    ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";

    auto main = FormFactory::CreateForm(2, "Main", true, 400, 300, false);
    main->Move(1000, 500, 400, 300); // clear of the other test's window
    main->Show();
    auto dialog = FormFactory::CreateForm(3, "Dialog", true, 240, 120, true);
    dialog->Move(1450, 500, 240, 120);
    auto ok = dialog->Widgets().Add(std::make_shared<FaceButton>(), "btnOk", 20, 20, 100, 40);
    ok->Widget().IsDefaultButton(true);
    std::vector<int> keys;
    dialog->KeyDown.Connect([&](int& k, int&) { keys.push_back(k); });
    bool clicked = false;
    ok->onClick = [&] {
        clicked = true;
        dialog->Hide();
    };
    pid_t typist = -1;
    int ticks = 0;
    auto timer = PlatformTimer::Create(250, true);
    timer->Timer.Connect([&] {
        ++ticks;
        if (ticks == 2) {
            double x, y;
            dialog->ClientScreenOrigin(x, y);
            typist = Spawn({"xdotool", "mousemove", std::to_string(int(x) + 200), std::to_string(int(y) + 90), "key",
                            "Return"});
        }
        if (ticks > 60) dialog->Hide(); // 15 s without the key: give up
    });
    dialog->Show(1); // returns when the dialog is hidden
    Wait(typist);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(keys, (std::vector<int>{13}));
    timer.reset();
    dialog->Unload();
    main->Unload();
    RunMessageLoop();
}

// A system message is modal: a click on the window it covers does nothing, neither while it is shown nor
// once it is closed; a click after it works.
TEST(UiOnX11, ClicksOnAWindowWhileASystemMessageIsShownAreDropped) {
    PV_NEEDS_SCREEN(ScreenMissing({"xdotool"}));
    WidgetEngine::UseHeadless(false);
    ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";

    auto form = FormFactory::CreateForm(0, "Covered", true, 400, 150, false);
    form->Move(100, 760, 400, 150); // clear of the message, which is centred on the screen
    auto covered = form->Widgets().Add(std::make_shared<FaceButton>(), "btnCovered", 20, 20, 150, 100);
    auto after = form->Widgets().Add(std::make_shared<FaceButton>(), "btnAfter", 220, 20, 150, 100);
    int coveredClicks = 0;
    bool afterClicked = false;
    covered->onClick = [&] { ++coveredClicks; };
    after->onClick = [&] {
        afterClicked = true;
        form->Unload();
    };
    form->Show();
    auto centre = [](FaceButton& b) {
        double x, y;
        b.Widget().CalculateScreenOffsets(x, y);
        return std::to_string(int(x) + 75) + " " + std::to_string(int(y) + 50);
    };
    pid_t user = -1, later = -1;
    int ticks = 0;
    auto timer = PlatformTimer::Create(250, true);
    timer->Timer.Connect([&] {
        ++ticks;
        if (ticks == 2) {
            // Once the message is up: a click on the covered window, then OK (centred, 35 pixels above the
            // message's bottom).
            user = Spawn({"sh", "-c",
                          "w=$(xdotool search --sync --onlyvisible --name '^Modal message$' | head -n 1) && "
                          "xdotool mousemove " + centre(*covered) + " click 1 && "
                          "eval $(xdotool getwindowgeometry --shell $w) && "
                          "xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 35)) click 1"});
            SystemMessageBox("Wait for OK", "Modal message");
            later = Spawn({"sh", "-c", "xdotool mousemove " + centre(*after) + " click 1"});
        }
        if (ticks > 80) form->Unload(); // 20 s without the last click: give up
    });
    RunMessageLoop();
    timer.reset();
    EXPECT_EQ(Wait(user), 0);
    Wait(later);
    EXPECT_TRUE(afterClicked);
    EXPECT_EQ(coveredClicks, 0);
}

} // namespace
