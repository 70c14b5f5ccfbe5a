// Leaving the design tab for another view lets go of what was held on it: a key or press whose release
// went to another view, the zoom slider's press, an open popup.
#include <gtest/gtest.h>

#include "ShownViewFixture.h"
#include "app/cfToolPopUp.h"
#include "design/cwCanvas.h"
#include "platform/ui/FormView.h"
#include "widgets/cwSlider.h"
#include "widgets/cwTabItem.h"

using namespace pv;
using namespace designtest;

namespace {

class LeaveView : public ShownViewFixture {
protected:
    void ClickTab(const std::string& shownView, int n) {
        auto panel = main->View->View(shownView)->Panels("pnlTabBar");
        headless::Click(panel->Widgets().Item("Tab" + std::to_string(n))->Widget());
        headless::Pump();
    }
    // Pixels of the canvas that differ between two pictures of the window.
    int CanvasDiffers(DrawingSurface& a, DrawingSurface& b) {
        double x = 0, y = 0;
        WidgetCore& w = view->Canvas->Widget();
        w.CalculateScreenOffsets(x, y);
        x -= main->Form->Left(), y -= main->Form->Top();
        int n = 0;
        for (int py = int(y); py < int(y + w.Height()) && py < a.Height(); ++py)
            for (int px = int(x); px < int(x + w.Width()) && px < a.Width(); ++px) {
                const Rgba p = At(a, px, py), q = At(b, px, py);
                n += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        return n;
    }
};

TEST_F(LeaveView, HeldInputAndAnOpenPopupAreLetGoWhenAnotherTabIsChosen) {
    AddImageLayer("11");
    Select(0);
    view->Canvas->Widget().Refresh();
    auto calm = headless::Capture(*main->Form);

    // A key held on the canvas outlines the selected layer with a dashed frame.
    view->Canvas->Widget().SetFocus();
    headless::KeyDown(*main->Form, 16);
    ASSERT_TRUE(view->Canvas->KeyIsDown);
    view->Canvas->Widget().Refresh();
    auto held = headless::Capture(*main->Form);
    ASSERT_GT(CanvasDiffers(*calm, *held), 20) << "no frame while the key is held";
    // The zoom slider pressed, and the fill options open in their popup.
    view->sldZoom->MouseKeyDown = true;
    view->Canvas->MouseKeyDown = true;
    view->tbarCanvas2_Click(std::dynamic_pointer_cast<cwToolBarItem>(
        view->tbarCanvas2->Widgets().Item("FillOptions")));
    ASSERT_TRUE(view->PopUp->Form && view->PopUp->Form->Visible());

    // The export tab is chosen before any of them is released; the releases go elsewhere.
    ClickTab("IconDesignView", 3);
    EXPECT_FALSE(view->Canvas->KeyIsDown);
    EXPECT_FALSE(view->Canvas->MouseKeyDown);
    EXPECT_FALSE(view->sldZoom->MouseKeyDown);
    EXPECT_FALSE(view->PopUp->Form->Visible());

    // Back on the design tab the canvas looks as before the key was pressed.
    ClickTab("IconExportView", 2);
    view->Canvas->Widget().Refresh();
    auto back = headless::Capture(*main->Form);
    EXPECT_EQ(CanvasDiffers(*calm, *back), 0);

    // Choosing the design tab while it is shown is no leaving: a held key stays held.
    view->Canvas->Widget().SetFocus();
    headless::KeyDown(*main->Form, 16);
    ClickTab("IconDesignView", 2);
    EXPECT_TRUE(view->Canvas->KeyIsDown);
    headless::KeyUp(*main->Form, 16);
}

} // namespace
