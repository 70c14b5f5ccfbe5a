// The text box and the virtual list in real windows: keys typed through the X server (an umlaut
// included) arrive as text, and a screenshot of the screen shows the owner-drawn rows.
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
#include "platform/ui/WidgetEngine.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pvtest;

using namespace pv;

namespace {

TEST(WidgetsOnX11, TypingThroughTheXServerReachesTheTextBox) {
    PV_NEEDS_SCREEN(ScreenMissing({"xdotool", "setxkbmap"}));
    WidgetEngine::UseHeadless(false);
    ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";

    // A layout with the umlaut on a key of its own: xdotool's temporary remapping of a spare key is
    // undone before the application reads the key.
    bool german = Wait(Spawn({"setxkbmap", "de"})) == 0;
    ASSERT_TRUE(german) << "setxkbmap de failed";
    struct Restore {
        bool on;
        ~Restore() {
            if (on) Wait(Spawn({"setxkbmap", "us"}));
        }
    } restore{german};

    auto form = FormFactory::CreateForm(0, "TextBox", true, 320, 120, false);
    auto tb = form->Widgets().Add(std::make_shared<cwTextBox>(), "txtName", 20, 40, 260, 26);
    const std::string expected = "Gr\xC3\xBC\xC3\x9F" "e 42"; // "Grüße 42"
    form->Move(200, 150, 320, 120);
    form->Show();
    tb->Widget().SetFocus();

    pid_t typist = -1;
    int ticks = 0;
    auto timer = PlatformTimer::Create(250, true);
    timer->Timer.Connect([&] {
        ++ticks;
        if (ticks == 2) {
            double x, y;
            tb->Widget().CalculateScreenOffsets(x, y);
            typist = Spawn({"xdotool", "mousemove", std::to_string(int(x) + 100), std::to_string(int(y) + 12), "click",
                            "1", "type", "--delay", "60", expected});
        }
        if (tb->Text() == expected || ticks > 60) form->Unload();
    });
    RunMessageLoop();
    timer.reset();
    Wait(typist);
    EXPECT_EQ(tb->Text(), expected);
    EXPECT_EQ(tb->CaretPos(), 8);
}

TEST(WidgetsOnX11, ScreenshotShowsTheOwnerDrawnRows) {
    PV_NEEDS_SCREEN(ScreenMissing({"import"}));
    WidgetEngine::UseHeadless(false);
    ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";

    auto form = FormFactory::CreateForm(0, "List", true, 320, 260, false);
    form->Root()->Widget().BackColor(0x202020);
    auto list = form->Widgets().Add(std::make_shared<cwVListNew>(), "vlstRows", 20, 20, 280, 220);
    list->RowHeight(20);
    list->ListCount(40);
    list->ListIndex(2);
    list->OwnerDrawItem.Connect([&](int i, DrawingContext& cc, double dx, double dy, double alpha) {
        cc.Rectangle(4, 3, 12, dy - 6);
        cc.SetSourceColour(i % 2 ? 0x00A0FF : 0xC06000, alpha); // orange and blue marks
        cc.Fill();
        list->Widget().ApplyFontTo(cc, 0x000000);
        cc.DrawTextAt(24, 2, "Row " + std::to_string(i));
    });
    form->Move(300, 200, 320, 260);
    form->Show();

    std::string shotPath = std::string(PV_BUILD_DIR) + "/e2e_widgets_list.png";
    std::shared_ptr<DrawingSurface> shot;
    int ticks = 0;
    auto timer = PlatformTimer::Create(250, true);
    timer->Timer.Connect([&] {
        if (++ticks == 2) {
            if (Wait(Spawn({"import", "-window", "root", shotPath})) == 0) shot = DrawingSurface::LoadPngFile(shotPath);
            form->Unload();
        }
        if (ticks > 20) form->Unload();
    });
    RunMessageLoop();
    timer.reset();
    ASSERT_TRUE(shot) << "no screenshot";
    double ox = 0, oy = 0;
    // The client area's origin: where the form's first row mark lands on the screen.
    int found = -1;
    for (int y = 150; y < 320 && found < 0; ++y)
        for (int x = 280; x < 380; ++x)
            if (Pixel(*shot, x, y) == 0x0060C0u) {
                ox = x;
                oy = y;
                found = y;
                break;
            }
    ASSERT_GE(found, 0) << "no blue row mark on the screen";
    // Row 0 blue, row 1 orange one row height below, row 2 (current) blue again.
    EXPECT_EQ(Pixel(*shot, int(ox) + 2, int(oy) + 20 + 2), 0xFFA000u);
    EXPECT_EQ(Pixel(*shot, int(ox) + 2, int(oy) + 40 + 2), 0x0060C0u);
    EXPECT_EQ(list->VisibleRows(), 10);
}

} // namespace
