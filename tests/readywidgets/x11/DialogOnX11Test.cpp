// The dialog with every ready-made widget in a real window under X, and a popup menu over it; the
// screen as the X server shows it is saved beside the build.
#include <gtest/gtest.h>

#include "tests/support/NeedsScreen.h"
#include "tests/support/X11Tools.h"
#include <cstdlib>
#include <string>
#include <vector>

#include "../DialogWithEveryWidget.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwMenu.h"

using namespace pvtest;
using namespace pv;

TEST(ReadyWidgetsOnX11, TheDialogAndAPopupMenuAreDrawnInTheDarkTheme) {
    PV_NEEDS_SCREEN(ScreenMissing({"import"}));
    WidgetEngine::UseHeadless(false);
    ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";
    WidgetEngine::Instance().Theme(std::make_shared<pvtest::DarkTheme>());

    auto form = FormFactory::CreateForm(0, "Widgets", true, 640, 480, false);
    auto ds = pvtest::FillDialog(*form);
    form->Move(100, 100, 640, 480);
    form->Show();
    auto menuRoot = MenuItem::Create("MenuHelp");
    menuRoot->AddSubItem("HelpPDFDoc", "Manual (PDF)");
    menuRoot->AddSubItem("HelpForum", "Forum", "", false);
    auto menu = New_w<cwMenu>("cwMenu");
    auto& ok = form->Widgets().Widget("btnOk");

    std::string shotPath = std::string(PV_BUILD_DIR) + "/readywidgets_dialog_x11.png";
    std::shared_ptr<DrawingSurface> shot;
    int ticks = 0;
    auto timer = PlatformTimer::Create(250, true);
    timer->Timer.Connect([&] {
        ++ticks;
        if (ticks == 2) menu->ShowPopup(&ok, menuRoot, 0, 0);
        if (ticks == 4) {
            if (RunTool({"import", "-window", "root", shotPath}) == 0)
                shot = DrawingSurface::LoadPngFile(shotPath);
            menu->ClosePopup();
            form->Unload();
        }
        if (ticks > 40) form->Unload();
    });
    RunMessageLoop();
    timer.reset();

    ASSERT_TRUE(shot) << "no screenshot";
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(Pixel(*shot, 100 + 30, 100 + 45), 0x323232u) << "button face";
    EXPECT_EQ(Pixel(*shot, 100 + 200, 100 + 475), 0x323232u) << "status bar";
    // the menu opens under the button, over the dialog's frame and background
    EXPECT_EQ(Pixel(*shot, 100 + 20 + 110, 100 + 66 + 30), 0x323232u) << "menu window";
}

// A bordered window's caption bar takes the same share of its outer height on both backends: the X11
// window manager draws its caption outside the client area, the headless backend inside its rectangle.
TEST(ReadyWidgetsOnX11, TheCaptionBarTakesTheSameShareOnEveryBackend) {
    PV_NEEDS_SCREEN(ScreenMissing());
    for (bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "sdl2");
        WidgetEngine::UseHeadless(headless);
        ASSERT_EQ(WidgetEngine::IsHeadless(), headless);
        auto form = FormFactory::CreateForm(3, "Tool", true, 375, 150, true);
        EXPECT_EQ(form->InnerHeight(), 120); // 30 pixels unless set
        form->CaptionBarHeight(37.5);        // 30 units at zoom 1.25
        form->Move(200, 100);
        EXPECT_EQ(form->InnerWidth(), 375);
        EXPECT_EQ(form->InnerHeight(), 112);
        EXPECT_EQ(form->Height(), 150);
        form->BorderStyle(0); // no caption: the client takes the whole window
        EXPECT_EQ(form->InnerHeight(), 150);
    }
}
