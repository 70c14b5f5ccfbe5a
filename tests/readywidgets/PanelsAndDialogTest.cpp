// Labels, frames, images and the status bar, and a dialog with every widget drawn.
#include <gtest/gtest.h>

#include "DialogWithEveryWidget.h"
#include "ReadyWidgetsSupport.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/Theme.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwDirList.h"
#include "platform/widgets/cwDropDown.h"
#include "platform/widgets/cwFileList.h"
#include "platform/widgets/cwFrame.h"
#include "platform/widgets/cwImage.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwScrollBar.h"
#include "platform/widgets/cwStatusBar.h"
#include "platform/widgets/cwTree.h"

using namespace pv;
using pvtest::FormTest;

// Checks docking, transparency, image states and theme colours by reading back widget geometry and
// painted pixels. The tests add widgets to the form of the base fixture, change a property and
// capture the form again, so what is compared is the drawn result. The theme belongs to the shared
// engine; the base fixture clears it before and after each test, so a theme installed here does
// not leak into the next.
class Panels : public FormTest {};

TEST_F(Panels, AStatusBarAddedWithoutSizeDocksInItsParent) {
    auto panel = form->Widgets().Add(New_w<cwLabel>("cwLabel"), "pnlStatusBar", 0, 400, 640, 24);
    // Width and height of 0 ask for docking; the explicit 50 by 20 given to "Placed" below turns
    // it off.
    auto inPanel = panel->Widgets().Add(New_w<cwStatusBar>("cwStatusBar"), "Statusbar", 0, 0, 0, 0);
    auto& w = inPanel->Widget();
    EXPECT_DOUBLE_EQ(w.Width(), 640);
    EXPECT_DOUBLE_EQ(w.Height(), 24) << "a panel made for the bar is filled";
    auto dialog = form->Widgets().Add(New_w<cwLabel>("cwLabel"), "dlg", 0, 0, 300, 200);
    auto bar = dialog->Widgets().Add(New_w<cwStatusBar>("cwStatusBar"), "Statusbar", 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(bar->Widget().Top(), 200 - bar->BarHeight()) << "a bottom strip of a larger parent";
    // Only the parent is resized here; the bar has to follow on its own.
    dialog->Widget().Move(0, 0, 400, 300);
    EXPECT_DOUBLE_EQ(bar->Widget().Width(), 400);
    EXPECT_DOUBLE_EQ(bar->Widget().Top(), 300 - bar->BarHeight());
    auto placed = dialog->Widgets().Add(New_w<cwStatusBar>("cwStatusBar"), "Placed", 10, 10, 50, 20);
    EXPECT_FALSE(placed->Docked());

    double gotDx = 0;
    bar->Caption("SaveError");
    bar->OwnerDrawOnTop.Connect([&](DrawingContext& cc, double dx, double dy) {
        gotDx = dx;
        cc.SetFont("DejaVu Sans", 9, 0x0000FF);
    });
    // The draw handler runs during this capture, so gotDx is still 0 before it.
    headless::Capture(*form);
    EXPECT_DOUBLE_EQ(gotDx, 400);

    // A zoom of the parent's own gives it fewer units across: the bar docks again within them.
    dialog->Widget().ZoomFactor(1.25);
    // 400 / 1.25 = 320 units across and 300 / 1.25 = 240 down. In pixels the bar is again 320 *
    // 1.25 = 400 wide, which is the parent's right edge.
    EXPECT_DOUBLE_EQ(bar->Widget().Width(), 320);
    EXPECT_DOUBLE_EQ(bar->Widget().Top(), 240 - bar->BarHeight());
    double x, y, width, height;
    bar->Widget().AbsolutePixelRect(x, y, width, height);
    EXPECT_DOUBLE_EQ(x + width, 400) << "it ends at the parent's right edge";
}

TEST_F(Panels, LabelsAreTransparentContainersAndImagesFollowTheirState) {
    auto lbl = form->Widgets().Add(New_w<cwLabel>("cwLabel"), "lblContent", 10, 10, 200, 100);
    EXPECT_EQ(lbl->Widget().BackColor(), -1);
    auto child = lbl->Widgets().Add(New_w<cwButton>("cwButton"), "btnChild", 10, 10, 50, 20);
    EXPECT_EQ(child->Widget().Parent(), &lbl->Widget());
    // The point (150, 80) is inside the label but clear of the child button, which covers 20 to 70
    // across and 20 to 40 down.
    EXPECT_EQ(Pixel(150, 80), 0x102030) << "the label lets the background through";
    lbl->Widget().BackColor(0x0000FF);
    EXPECT_EQ(Pixel(150, 80), 0x0000FF);

    auto surface = CairoEngine::Instance().NewSurface(16, 16);
    auto ctx = surface->NewContext();
    ctx->SetSourceColour(0x00FFFF, 1.0);
    ctx->Paint();
    CairoEngine::Instance().ImageList()->AddSurface("rwMarker", surface);
    auto img = form->Widgets().Add(New_w<cwImage>("cwImage"), "imgMarker", 300, 300, 16, 16);
    // The image was added as "rwMarker", so keys are found regardless of case.
    img->ImageKey("RWMARKER");
    EXPECT_EQ(Pixel(308, 308), 0x00FFFF);
    img->Widget().Enabled(false);
    EXPECT_NE(Pixel(308, 308), 0x00FFFF) << "a disabled image is dimmed";
    img->ImageKey("no such image");
    // An unknown key raises no error and paints nothing, which leaves the form's background
    // visible.
    EXPECT_EQ(Pixel(308, 308), 0x102030);
}

TEST_F(Panels, ADialogWithEveryWidgetIsDrawnInTheInstalledTheme) {
    // The theme is set before the dialog is filled, so the widgets are created and drawn with it
    // in place.
    WidgetEngine::Instance().Theme(std::make_shared<pvtest::DarkTheme>());
    auto ds = pvtest::FillDialog(*form);
    headless::SaveScreenshot(*form, std::string(PV_BUILD_DIR) + "/readywidgets_dialog.png");
    // All three channels of this grey are equal, so the comparison does not depend on their order.
    EXPECT_EQ(Pixel(40, 45), 0x323232) << "button face in the theme's face colour";
    EXPECT_EQ(Pixel(200, 470), 0x323232) << "status bar docked at the bottom";
}
