// The tool popup: its outside-press watch, reuse of one window and closing by the user.
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "app/cfToolPopUp.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwLabel.h"

using namespace pv;

namespace {

struct PopUpFixture : testing::Test {
    apptest::AppEnv env{"popup"};
    std::shared_ptr<FormWindow> other;
    cfToolPopUp popup;
    int outside = 0;
    ScopedConnection conn;

    void SetUp() override {
        env.Open();
        other = FormFactory::CreateForm(2, "Other", true, 300, 300, false);
        other->Move(600, 600, 300, 300);
        other->Show();
        conn = popup.MouseClickOutside.Connect([this] { ++outside; });
        popup.ShowWidget(New_w("cwLabel"), 100, 100, 60, 24, true);
    }
    void TearDown() override {
        popup.Unload();
        other->Unload();
    }
    void Tick(int n = 1) { headless::AdvanceClock(20 * n); }
};

} // namespace

TEST_F(PopUpFixture, OutsidePressAfterAReleaseIsReported) {
    ASSERT_TRUE(popup.Form);
    EXPECT_EQ(popup.WidgetTypeName(), "cwLabel");
    EXPECT_DOUBLE_EQ(popup.Form->Width(), 75); // 60 units at zoom 1.25
    Tick();
    EXPECT_EQ(outside, 0);
    headless::MouseDown(*other, 20, 20);
    Tick();
    EXPECT_EQ(outside, 1);
    Tick(2); // held outside: every tick
    EXPECT_EQ(outside, 3);
    headless::MouseUp(*other, 20, 20);
    Tick(2);
    EXPECT_EQ(outside, 3);
    // A press on the popup itself is not outside.
    headless::MouseDown(*popup.Form, 5, 5);
    Tick(2);
    headless::MouseUp(*popup.Form, 5, 5);
    EXPECT_EQ(outside, 3);
}

TEST_F(PopUpFixture, DragFromInsideToOutsideIsNotAnOutsidePress) {
    Tick();
    headless::MouseDown(*popup.Form, 5, 5);
    Tick();
    headless::MouseMove(*other, 30, 30, 1);
    Tick(3);
    EXPECT_EQ(outside, 0);
    headless::MouseUp(*other, 30, 30);
    Tick();
    EXPECT_EQ(outside, 0);
    headless::MouseDown(*other, 30, 30);
    Tick();
    EXPECT_EQ(outside, 1);
    headless::MouseUp(*other, 30, 30);
}

TEST_F(PopUpFixture, UserCloseHidesAndTheWindowIsReused) {
    auto form = popup.Form;
    headless::CloseWindow(*form);
    EXPECT_EQ(popup.Form, form);
    EXPECT_TRUE(form->Loaded());
    EXPECT_FALSE(form->Visible());
    // Nothing to show changes nothing.
    popup.ShowWidget(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(popup.WidgetTypeName(), "cwLabel");
    EXPECT_FALSE(form->Visible());
    popup.ShowWidget(New_w("cwButton"), 200, 150, 160, 50, true);
    EXPECT_EQ(popup.Form, form);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(popup.WidgetTypeName(), "cwButton");
    EXPECT_EQ(form->Widgets().Count(), 1);
    EXPECT_DOUBLE_EQ(form->Left(), 200);
    EXPECT_DOUBLE_EQ(form->Width(), 200);
    EXPECT_EQ(form->Root()->BackgroundImageKey(), "BackGround");
    popup.Unload();
    EXPECT_FALSE(popup.Form);
    EXPECT_FALSE(form->Loaded());
    EXPECT_THROW(popup.Hide(), VbError);
}
