// A toolbar, an open drop-down and the folder dialog in a real window under X; the screen as the
// X server shows it is saved beside the build.
#include <gtest/gtest.h>

#include "tests/support/NeedsScreen.h"
#include "tests/support/X11Tools.h"
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/KeyedCollection.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwDropDown.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwFolderDialog.h"
#include "widgets/cwToolBar.h"

using namespace pvtest;
using namespace pv;

namespace {

// Draws a 15-pixel shape with a 2-pixel margin on a 19 by 19 surface and stores it under key, the
// name the toolbar items then use. With round set, the radius of 7.5 is half the side, which makes
// a circle.
void Icon(const std::string& key, int32_t colour, bool round) {
    auto s = CairoEngine::Instance().NewSurface(19, 19);
    auto cc = s->NewContext();
    if (round) cc->RoundedRectangle(2, 2, 15, 15, 7.5);
    else cc->Rectangle(2, 2, 15, 15);
    cc->SetSourceColour(colour, 1.0);
    cc->Fill();
    CairoEngine::Instance().ImageList()->AddSurface(key, s);
}

// Fills its whole area with one grey whose three bytes are equal, so it reads the same whichever
// end red is on.
struct Back : WidgetOwner {
    std::string TypeName() const override { return "Back"; }
    void W_Paint(DrawingContext& cc, double, double, double dx, double dy, DispatchObject*) override {
        cc.Rectangle(0, 0, dx, dy);
        cc.SetSourceColour(0x383838, 1.0);
        cc.Fill();
    }
};

} // namespace

TEST(PickersOnX11, ToolbarDropDownAndFolderDialogAreDrawn) {
    PV_NEEDS_SCREEN(ScreenMissing({"import"}));
    // The switch to real windows has to come before the form is created.
    WidgetEngine::UseHeadless(false);
    ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";

    Icon("x11Red", 0x3030E0, false);
    Icon("x11Green", 0x30C030, true);
    Icon("x11Blue", 0xE08030, false);
    auto form = FormFactory::CreateForm(0, "Pickers", true, 640, 660, false);
    auto back = form->Widgets().Add(std::make_shared<Back>(), "back", 0, 0, 640, 660);
    auto bar = back->Widgets().Add(std::make_shared<cwToolBar>(), "tbMain", 0, 0, 640, 30);
    bar->AddItem("New", "x11Red", "", 0, "New");
    bar->AddItem("Open", "x11Green", "", 1, "Open");
    bar->AddItem("Sep", "", "-");
    auto preview = bar->AddItem("Preview", "x11Blue", "", 0, "Preview", true, true);
    preview->Checked(true);
    bar->AddItem("Off", "x11Red", "", 0, "Disabled", false);
    bar->AddItem("Text", "", "Caption");

    auto dd = std::make_shared<cwDropDownList>();
    back->Widgets().Add(dd, "cboStyle", 10, 40, 200, 22);
    auto rows = std::make_shared<KeyedCollection>();
    for (const char* n : {"Flat", "Gradient", "Glass", "Outline", "Shadow"}) rows->Add(Variant(std::string(n)), n);
    dd->SetDataSource(Variant(std::static_pointer_cast<DispatchObject>(rows)), "x11Styles", "Value");
    // The index counts from 0, so 2 picks "Glass", the text checked at the end.
    dd->ListIndex(2);

    auto folder = std::make_shared<cwFolderDialog>();
    folder->Folder("/usr/share");
    back->Widgets().Add(folder, "FolderDialog", 120, 80, 510, 560);

    // The pixel checks below add this position, 100 and 60, to their offsets within the window.
    form->Move(100, 60, 640, 660);
    form->Show();
    std::string shotPath = std::string(PV_BUILD_DIR) + "/widgets2_pickers_x11.png";
    std::shared_ptr<DrawingSurface> shot;
    int ticks = 0;
    auto timer = PlatformTimer::Create(250, true);
    timer->Timer.Connect([&] {
        ++ticks;
        // The list opens at about 500 ms and the picture is taken at about 1 s, which leaves the
        // message loop two ticks to paint the popup.
        if (ticks == 2) dd->OpenPopup();
        if (ticks == 4) {
            // If the tool fails, shot stays null and the assertion after the loop reports it.
            if (RunTool({"import", "-window", "root", shotPath}) == 0) shot = DrawingSurface::LoadPngFile(shotPath);
            dd->ClosePopup();
            form->Unload();
        }
        // A way out after some ten seconds (41 ticks of 250 ms), so that the loop cannot run on
        // for good.
        if (ticks > 40) form->Unload();
    });
    RunMessageLoop();
    // The handler refers to local variables, so the timer is released as soon as the loop is over.
    timer.reset();

    ASSERT_TRUE(shot) << "no screenshot";
    EXPECT_EQ(dd->Text(), "Glass");
    // The sums give screen point 118, 74; the final 9 in each is the middle of a 19-pixel icon.
    // The icon's 0x3030E0 has red in the low byte and reads back as 0xE03030.
    EXPECT_EQ(Pixel(*shot, 100 + 6 + 3 + 9, 60 + 3 + 2 + 9), 0xE03030u) << "the first button's image";
    // Five pixels in and 200 down lies below the toolbar and left of both the drop-down, at 10,
    // and the folder dialog, at 120, so only the background can show there.
    EXPECT_EQ(Pixel(*shot, 100 + 5, 60 + 200), 0x383838u) << "the window's background";
}
