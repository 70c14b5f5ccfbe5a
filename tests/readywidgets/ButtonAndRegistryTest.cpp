// The class registry and the buttons: option groups, switches, latches, roles and owner drawing.
#include <gtest/gtest.h>

#include "ReadyWidgetsSupport.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/Theme.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"

using namespace pv;
using pvtest::FormTest;

TEST(WidgetRegistry, CreatesEveryClassTheProgramAsksForByName) {
    for (const char* name : {"cwButton", "cwLabel", "cwImage", "cwFrame", "cwStatusBar", "cwDropDown",
                             "cwDirList", "cwFileList", "cwTree", "cwMenu", "cwVScrollBar", "cwHScrollBar"}) {
        auto w = New_w(name);
        ASSERT_TRUE(w) << name;
        EXPECT_EQ(w->TypeName(), name);
        EXPECT_NE(New_w(name), w) << "a new object every time";
    }
    // Lookup ignores case, while TypeName keeps the class's own spelling.
    EXPECT_EQ(New_w("CWBUTTON")->TypeName(), "cwButton");
    EXPECT_TRUE(New_w<cwButton>("cwButton"));
    try {
        New_w("cwNoSuchWidget");
        FAIL();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), 429);
    }
    // The typed form raises when the created object is of another class, so a caller does not get
    // a null pointer to trip over later.
    EXPECT_THROW(New_w<cwButton>("cwLabel"), VbError);
}

TEST(WidgetRegistry, ClassesCanBeAddedUnderANewName) {
    RegisterWidgetClass("cwSpecialLabel", [] { return std::make_shared<cwLabel>(); });
    EXPECT_TRUE(WidgetClassExists("cwspeciallabel"));
    // The type name comes from the object the factory made and not from the name it was registered
    // under.
    EXPECT_EQ(New_w("cwSpecialLabel")->TypeName(), "cwLabel");
}

class Buttons : public FormTest {};

TEST_F(Buttons, OptionButtonsOfOneParentExcludeEachOther) {
    auto panel = form->Widgets().Add(New_w<cwLabel>("cwLabel"), "pnl", 10, 10, 300, 200);
    // Sits directly on the form while the three options below sit on the panel. It is switched on
    // first, so that a group reaching beyond its parent would show by turning it off.
    auto other = form->Widgets().Add(New_w<cwButton>("cwButton"), "optOther", 10, 300, 100, 24);
    other->ButtonStyle(4);
    other->Value(1);
    std::vector<std::shared_ptr<cwButton>> opts;
    std::vector<std::string> clicks;
    for (int i = 0; i < 3; ++i) {
        auto b = panel->Widgets().Add(New_w<cwButton>("cwButton"), "opt" + std::to_string(i), 10, 10 + i * 30,
                                      120, 24);
        b->ButtonStyle(4);
        b->Caption("Option " + std::to_string(i));
        // i is captured by value because the loop variable is gone by the time a click arrives;
        // clicks is shared by reference.
        b->Click.Connect([&clicks, i] { clicks.push_back("opt" + std::to_string(i)); });
        opts.push_back(b);
    }
    headless::Click(opts[1]->Widget());
    EXPECT_EQ(clicks, std::vector<std::string>{"opt1"});
    EXPECT_EQ(opts[1]->Value(), 1);
    headless::Click(opts[2]->Widget());
    EXPECT_EQ(opts[1]->Value(), 0);
    EXPECT_EQ(opts[2]->Value(), 1);
    EXPECT_EQ(opts[0]->Value(), 0);
    EXPECT_EQ(other->Value(), 1) << "an option of another parent is not in the group";

    // Setting an option on from code raises its Click like a user click and switches the others off.
    clicks.clear();
    opts[0]->Value(1);
    EXPECT_EQ(clicks, std::vector<std::string>{"opt0"});
    EXPECT_EQ(opts[2]->Value(), 0);
    // Setting the value it already has raises no Click, so the count stays at the one from the
    // line that switched it on.
    opts[0]->Value(1); // already on
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(Buttons, SwitchAndLatchToggleOnClickButNotFromCode) {
    auto sw = form->Widgets().Add(New_w<cwButton>("cwButton"), "btnFit", 10, 10, 40, 20);
    auto latch = form->Widgets().Add(New_w<cwButton>("cwButton"), "btnLatch", 10, 40, 80, 24);
    sw->ButtonStyle(2);
    latch->ButtonStyle(3);
    int clicks = 0;
    sw->Click.Connect([&] { ++clicks; });
    latch->Click.Connect([&] { ++clicks; });
    headless::Click(sw->Widget());
    headless::Click(latch->Widget());
    EXPECT_EQ(sw->Value(), 1);
    EXPECT_EQ(latch->Value(), 1);
    EXPECT_EQ(clicks, 2);
    headless::Click(sw->Widget());
    EXPECT_EQ(sw->Value(), 0);
    // Any value is not kept as given: 5 reads back as 1. The three clicks so far are all from the
    // mouse, so a count still at 3 shows that this assignment raised none, unlike with an option
    // button.
    sw->Value(5);
    EXPECT_EQ(sw->Value(), 1);
    EXPECT_EQ(clicks, 3);
    // The switch is on at this point, so a click that got through would turn it to 0.
    sw->Widget().Enabled(false);
    headless::Click(sw->Widget());
    EXPECT_EQ(sw->Value(), 1) << "a disabled button ignores clicks";
}

TEST_F(Buttons, ASquareSwitchShowsItsState) {
    // Too narrow for a track and knob: the state must still be told apart.
    auto sw = form->Widgets().Add(New_w<cwButton>("cwButton"), "btnSquare", 10, 10, 20, 20);
    sw->ButtonStyle(2);
    // Samples 14 x 14 pixels, from 13 to 26 each way. The button covers 10 to 29, so its outer
    // three pixels are left out and a changed outline alone does not count as showing the state.
    auto pixels = [&] {
        std::vector<int32_t> p;
        for (int y = 13; y < 27; ++y)
            for (int x = 13; x < 27; ++x) p.push_back(Pixel(x, y));
        return p;
    };
    const auto off = pixels();
    headless::Click(sw->Widget());
    ASSERT_EQ(sw->Value(), 1);
    // The click leaves the pointer over the button, and a hover look would differ from the first
    // sample whatever the state.
    headless::MouseMove(*form, 300, 300); // no hover look
    EXPECT_NE(pixels(), off);
    headless::Click(sw->Widget());
    headless::MouseMove(*form, 300, 300);
    EXPECT_EQ(pixels(), off);
}

TEST_F(Buttons, ReturnAndEscapeClickTheDefaultAndCancelButtons) {
    auto ok = form->Widgets().Add(New_w<cwButton>("cwButton"), "btnOk", 10, 10, 80, 24);
    auto cancel = form->Widgets().Add(New_w<cwButton>("cwButton"), "btnCancel", 100, 10, 80, 24);
    ok->Default(true);
    cancel->Cancel(true);
    std::vector<std::string> log;
    ok->Click.Connect([&] { log.push_back("ok"); });
    cancel->Click.Connect([&] { log.push_back("cancel"); });
    // The keys, 13 for Return and 27 for Escape, go to the form and not to a button, so the form
    // itself has to find the default and the cancel button.
    headless::PressKey(*form, 13);
    headless::PressKey(*form, 27);
    EXPECT_EQ(log, (std::vector<std::string>{"ok", "cancel"}));
}

TEST_F(Buttons, OwnerDrawUpStateWithCancelLeavesTheButtonUndrawn) {
    auto b = form->Widgets().Add(New_w<cwButton>("cwButton"), "btn", 20, 20, 100, 30);
    b->Caption("Export");
    b->Widget().BackColor(0x00FF00);
    int raised = 0;
    double gotDx = 0, gotDy = 0;
    // The handler reads this by reference on each call, so the test can change from suppressing
    // the drawing to allowing it without connecting again.
    bool cancel = true;
    b->OwnerDrawUpState.Connect([&](DrawingContext&, double, double, double dx, double dy, bool& c) {
        ++raised;
        gotDx = dx;
        gotDy = dy;
        c = cancel;
    });
    // The middle of the button: 20 + 100 / 2 and 20 + 30 / 2. The handler has run by the time the
    // pixel is read, so the values it stored are checked afterwards.
    EXPECT_EQ(Pixel(70, 35), 0x102030) << "nothing but the form's background";
    EXPECT_GE(raised, 1);
    EXPECT_DOUBLE_EQ(gotDx, 100);
    EXPECT_DOUBLE_EQ(gotDy, 30);
    cancel = false;
    // Changing the local flag tells the widget nothing, so it has to be asked to draw again.
    b->Widget().Refresh();
    // Read nearer the top than before, because the caption is now drawn too and could cover the
    // middle.
    EXPECT_EQ(Pixel(70, 25), 0x00FF00) << "the face in the button's back colour";
}

namespace {
// Replaces colour 0 alone and leaves the other indices to the base theme, so a green pixel can be
// traced to that one entry.
struct GreenFaces : cTheme {
    int32_t GetThemeColor(int i) override { return i == 0 ? 0x00C000 : cTheme::GetThemeColor(i); }
};
} // namespace

TEST_F(Buttons, TheFaceIsDrawnThroughTheInstalledTheme) {
    auto b = form->Widgets().Add(New_w<cwButton>("cwButton"), "btn", 20, 20, 100, 30);
    // Read under the earlier theme, to prove that the green comes from the change and was not
    // there already.
    int32_t before = Pixel(30, 25);
    WidgetEngine::Instance().Theme(std::make_shared<GreenFaces>());
    b->Widget().Refresh();
    EXPECT_NE(before, 0x00C000);
    EXPECT_EQ(Pixel(30, 25), 0x00C000);
}
