// Leaving the design tab for another view lets go of what was held on it: a key or press whose release
// went to another view, the zoom slider's press, an open popup; so does a question or dialog that takes
// the keyboard, or the canvas losing the focus. Closing the program leaves no window of it behind.
#include <gtest/gtest.h>

#include "ShownViewFixture.h"
#include "app/cfToolPopUp.h"
#include "app/cwTitleBar.h"
#include "design/cwCanvas.h"
#include "platform/ui/FormView.h"
#include "platform/ui/VirtualKeys.h"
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
};

TEST_F(LeaveView, HeldInputAndAnOpenPopupAreLetGoWhenAnotherTabIsChosen) {
    AddImageLayer("11");
    Select(0);

    // A key held on the canvas (the selected layer is outlined while it is held).
    view->Canvas->Widget().SetFocus();
    headless::KeyDown(*main->Form, 16);
    ASSERT_TRUE(view->Canvas->KeyIsDown);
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

    // Back on the design tab nothing counts as held.
    ClickTab("IconExportView", 2);
    EXPECT_FALSE(view->Canvas->KeyIsDown || view->Canvas->MouseKeyDown || view->sldZoom->MouseKeyDown);

    // Choosing the design tab while it is shown is no leaving: the zoom slider's press stays held (a key
    // held on the canvas ends as the tab takes the focus).
    view->sldZoom->MouseKeyDown = true;
    ClickTab("IconDesignView", 2);
    EXPECT_TRUE(view->sldZoom->MouseKeyDown);
    view->sldZoom->MouseKeyDown = false;
}

TEST_F(LeaveView, TheDeleteKeysQuestionOrALostFocusLetsGoOfTheHeldInput) {
    AddImageLayer("11");
    AddImageLayer("12");
    AddImageLayer("13");
    Select(0);
    // Delete on the canvas, answered Yes in its question: the key's release goes to the question.
    view->Canvas->Widget().SetFocus();
    bool heldWhileAsked = true;
    headless::OnModal([&](FormWindow& f) {
        heldWhileAsked = view->Canvas->KeyIsDown;
        headless::Click(f, "ToolWindows/btnYes");
    });
    headless::KeyDown(*main->Form, vk::Delete);
    ASSERT_EQ(headless::PendingModalActions(), 0) << "no question";
    EXPECT_EQ(Keys(), (std::vector<std::string>{"12", "13"}));
    EXPECT_FALSE(heldWhileAsked);
    EXPECT_FALSE(view->Canvas->KeyIsDown) << "the next selected layer keeps its dashed frame";

    // A key or a press held while the focus goes elsewhere.
    view->Canvas->Widget().SetFocus();
    headless::KeyDown(*main->Form, vk::Shift);
    ASSERT_TRUE(view->Canvas->KeyIsDown);
    view->vlstLayers->Widget().SetFocus();
    EXPECT_FALSE(view->Canvas->KeyIsDown);
    view->Canvas->W_MouseDown(1, 0, 100, 100);
    ASSERT_TRUE(view->Canvas->MouseKeyDown);
    view->vlstLayers->Widget().SetFocus();
    EXPECT_FALSE(view->Canvas->MouseKeyDown);
    headless::KeyUp(*main->Form, vk::Shift);
}

TEST_F(LeaveView, ClosingTheMainWindowAfterTheFillOptionsLeavesNoWindow) {
    AddImageLayer("11");
    Select(0);
    view->tbarCanvas2_Click(std::dynamic_pointer_cast<cwToolBarItem>(
        view->tbarCanvas2->Widgets().Item("FillOptions")));
    ASSERT_TRUE(view->PopUp->Form && view->PopUp->Form->Visible());
    headless::KeyDown(*view->PopUp->Form, vk::Escape);
    headless::KeyUp(*view->PopUp->Form, vk::Escape);
    ASSERT_FALSE(view->PopUp->Form->Visible());
    // The design has changed: No, then the window closes.
    Design().DesignChanged(true);
    headless::OnModal([](FormWindow& f) { headless::Click(f, "ToolWindows/btnNo"); });
    main->TitleBar->FormButtons->btnClose_Click();
    EXPECT_FALSE(main->Form->Loaded());
    EXPECT_FALSE(view->PopUp->Form->Loaded()) << "the hidden popup would keep the program running";
    EXPECT_TRUE(headless::ShownWindows().empty());
}

} // namespace
