// The keyboard in a dialog body built of the common widgets: Tab and Shift+Tab walk the text boxes and
// buttons in the order they were made, a button shows the focus the keys gave it, and Return and Space
// press the focused button.
#include <gtest/gtest.h>

#include "platform/ui/Theme.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "WidgetsTestSupport.h"
#include "widgets/cwTextBox.h"

using namespace pv;
namespace hl = pv::headless;

namespace {

// Records which widgets had the focus rectangle drawn.
struct FocusTheme : cTheme {
    // Filled in paint order with the address of each widget core drawn, so tests can compare it
    // with &save->Widget(). Entries pile up over paints until FocusDrawn clears them.
    std::vector<WidgetCore*> focusDrawn;
    void DrawTo(DrawingContext&, WidgetCore& W, int What, int, double, double, double, double, double,
                int) override {
        // The override paints nothing itself. Calls with another What leave no trace, so an empty
        // list means that no widget asked for this one part.
        if (What == 18) focusDrawn.push_back(&W);
    }
};

class DialogKeys : public pvtest::FormFixture {
public:
    void SetUp() override {
        FormFixture::SetUp();
        theme = std::make_shared<FocusTheme>();
        // The engine is one shared instance, so the theme set here would outlast the fixture.
        // TearDown takes it back before the base fixture is torn down.
        WidgetEngine::Instance().Theme(theme);
        auto& kids = host->Widgets();
        // The order of these four Add calls is the Tab order the tests expect; moving one changes
        // their results.
        name = kids.Add(std::make_shared<cwTextBox>(), "txtName", 100, 50, 200, 24);
        description = kids.Add(std::make_shared<cwTextBox>(), "txtDescription", 100, 80, 200, 24);
        save = kids.Add(std::make_shared<cwButton>(), "btnSave", 90, 130, 80, 30);
        close = kids.Add(std::make_shared<cwButton>(), "btnClose", 180, 130, 80, 30);
        // Return pressed in a text box goes to Save and Escape to Close. Each click handler
        // appends to the log, so the log shows which button was pressed and in what order.
        save->Default(true);
        close->Cancel(true);
        save->Click.Connect([this] { log.push_back("Save"); });
        close->Click.Connect([this] { log.push_back("Close"); });
    }
    void TearDown() override {
        WidgetEngine::Instance().Theme(nullptr);
        FormFixture::TearDown();
    }
    void Key(int vk, int shift = 0) { hl::PressKey(*form, vk, shift); }
    // The widgets whose focus rectangle the next paint draws.
    std::vector<WidgetCore*> FocusDrawn() {
        // Cleared first, so that only what is drawn from here on counts; the refresh and the
        // capture then bring about the paint.
        theme->focusDrawn.clear();
        form->Refresh();
        hl::Capture(*form);
        return theme->focusDrawn;
    }
    std::shared_ptr<FocusTheme> theme;
    std::shared_ptr<cwTextBox> name, description;
    std::shared_ptr<cwButton> save, close;
};

TEST_F(DialogKeys, TabLeavesTheNameBoxForTheDescription) {
    hl::Click(name->Widget());
    // The text goes to the form, not to a named box, so where it lands shows which box has the
    // focus.
    hl::TypeText(*form, "Toolbar A");
    Key(vk::Tab);
    hl::TypeText(*form, "round blue");
    EXPECT_EQ(name->Text(), "Toolbar A");
    EXPECT_EQ(description->Text(), "round blue");
}

TEST_F(DialogKeys, TabWalksBoxesAndButtonsInOrderAndWrapsBothWays) {
    hl::Click(name->Widget());
    const std::vector<WidgetCore*> order{&name->Widget(), &description->Widget(), &save->Widget(), &close->Widget()};
    // Tab 1 expects order[1], the description; Tab 4 expects order[4 % 4], the name box again,
    // which is the wrap.
    for (size_t i = 1; i <= order.size(); ++i) {
        Key(vk::Tab);
        EXPECT_TRUE(order[i % order.size()]->HasFocus()) << "Tab " << i;
    }
    // Backwards from the name box: step 1 expects order[3], Close, so the wrap comes first; step 4
    // is back at order[0].
    for (size_t i = 1; i <= order.size(); ++i) {
        Key(vk::Tab, vk::ShiftMask);
        EXPECT_TRUE(order[(order.size() - i) % order.size()]->HasFocus()) << "Shift+Tab " << i;
    }
    // A disabled button is passed over.
    save->Widget().Enabled(false);
    // The focus is on the name box here. The first Shift+Tab wraps to Close, the second skips Save
    // and reaches the description.
    Key(vk::Tab, vk::ShiftMask);
    Key(vk::Tab, vk::ShiftMask);
    EXPECT_TRUE(description->Widget().HasFocus());
    // Walking over the buttons must not press them. The message is evaluated only when the check
    // fails, so front() is not called on an empty log.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(DialogKeys, ABoxEnteredByTabIsSelectedWholeAClickedOneIsNot) {
    description->Text("old words");
    hl::Click(name->Widget());
    Key(vk::Tab);
    // Nine is the whole length of "old words". Typing then replaces the selection, so "new" stands
    // alone and is not appended.
    EXPECT_EQ(description->SelLength(), 9);
    hl::TypeText(*form, "new");
    EXPECT_EQ(description->Text(), "new");
    hl::Click(name->Widget());
    name->Text("kept");
    // The focus has to leave the name box first, so that the next click really enters it.
    hl::Click(description->Widget());
    hl::Click(name->Widget());
    EXPECT_EQ(name->SelLength(), 0);
}

TEST_F(DialogKeys, AButtonShowsTheFocusTheKeysGaveItUntilTheNextClick) {
    hl::Click(close->Widget());
    log.clear();
    EXPECT_TRUE(close->Widget().HasFocus());
    EXPECT_TRUE(FocusDrawn().empty()) << "a click shows no focus rectangle";
    Key(vk::Tab, vk::ShiftMask);
    EXPECT_EQ(FocusDrawn(), std::vector<WidgetCore*>{&save->Widget()});
    // Owner-drawn, it still shows the focus.
    save->OwnerDrawUpState.Connect([](DrawingContext&, double, double, double, double, bool& cancel) { cancel = true; });
    EXPECT_EQ(FocusDrawn(), std::vector<WidgetCore*>{&save->Widget()});
    hl::Click(*form, 5, 5);
    EXPECT_TRUE(FocusDrawn().empty());
}

TEST_F(DialogKeys, ReturnAndSpacePressTheFocusedButtonAndReturnElsewhereTheDefault) {
    struct Case {
        const char* what;
        // A pointer to member names the button, resolved on the running fixture by this->*.
        std::shared_ptr<cwButton> DialogKeys::*focus;
        int key;
        std::vector<std::string> expect;
    } cases[] = {
        {"Return on Close", &DialogKeys::close, vk::Return, {"Close"}},
        {"Space on Close", &DialogKeys::close, vk::Space, {"Close"}},
        {"Return on Save", &DialogKeys::save, vk::Return, {"Save"}},
        {"Space on Save", &DialogKeys::save, vk::Space, {"Save"}},
    };
    for (const Case& c : cases) {
        hl::Click(name->Widget());
        // From the name box Save is two Tabs away and Close three, so four is enough to end the
        // loop. The button is reached by keys because a click would press it.
        for (int tabs = 0; tabs < 4 && !(this->*c.focus)->Widget().HasFocus(); ++tabs) Key(vk::Tab);
        ASSERT_TRUE((this->*c.focus)->Widget().HasFocus()) << c.what;
        log.clear();
        Key(c.key);
        EXPECT_EQ(log, c.expect) << c.what;
    }
    // In a text box Return is the default button's, Escape the cancel button's.
    hl::Click(name->Widget());
    log.clear();
    Key(vk::Return);
    Key(vk::Escape);
    EXPECT_EQ(log, (std::vector<std::string>{"Save", "Close"}));
    // A check box toggles on Space and leaves Return to the default button.
    auto check = host->Widgets().Add(std::make_shared<cwButton>(), "chk", 10, 200, 100, 20);
    check->ButtonStyle(2);
    // Focused directly, without a click that could already change its value. Space must bring
    // Value to 1, and the Return after it must leave it there.
    check->Widget().SetFocus();
    log.clear();
    Key(vk::Space);
    EXPECT_EQ(check->Value(), 1);
    Key(vk::Return);
    EXPECT_EQ(log, std::vector<std::string>{"Save"});
    EXPECT_EQ(check->Value(), 1);
}

} // namespace
