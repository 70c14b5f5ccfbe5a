// The widget tree: bubbling, input routing, focus, default buttons, geometry and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "UiTestSupport.h"

using namespace pv;
using pvtest::Probe;

namespace {

// Gives each test its own form of 400 x 300, already shown, so widgets are added to a live window.
// Probes built with &log write to one list, which is how the tests compare order across widgets.
class WidgetTree : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Enable();
        form = FormFactory::CreateForm(0, "Test", true, 400, 300, false);
        form->Show();
    }
    std::shared_ptr<FormWindow> form;
    std::vector<std::string> log;
};

// One arrival of a bubbling event. Holding the sender as a shared pointer keeps it alive until the
// comparison after the click.
struct Bubble {
    std::string receiver, name;
    std::shared_ptr<DispatchObject> sender;
};

TEST_F(WidgetTree, GrandchildEventsBubbleToEveryAncestorWithTheOwnerAsSender) {
    std::vector<Bubble> seen;
    auto a = form->Widgets().Add(std::make_shared<Probe>("A"), "A", 10, 10, 200, 200);
    auto b = a->Widgets().Add(std::make_shared<Probe>("B"), "B", 10, 10, 150, 150);
    auto c = b->Widgets().Add(std::make_shared<Probe>("C", &log), "C", 10, 10, 50, 50);
    // p is captured by value: it is the loop's own variable and is gone by the time the click
    // calls the hook.
    for (auto* p : {a.get(), b.get()})
        p->onBubble = [&seen, p](auto& s, auto& n, auto&) { seen.push_back({p->name, n, s}); };
    form->BubblingEvent.Connect([&](auto& s, auto& n, auto&) { seen.push_back({"Form", n, s}); });

    headless::Click(*form, "A/B/C");

    std::vector<std::string> order;
    // A click bubbles several events, and each makes its own trip upwards, so one name is picked
    // out to show a single path. The sender stays C at every stop rather than becoming the widget
    // that passed the event on.
    for (auto& s : seen)
        if (s.name == "W_MouseUp") {
            order.push_back(s.receiver);
            EXPECT_EQ(s.sender.get(), c.get());
        }
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "Form"}));
    // Hover and focus come before the press, and the click follows the release.
    EXPECT_EQ(log, (std::vector<std::string>{"C:Enter", "C:GotFocus", "C:MouseDown1", "C:MouseUp1", "C:Click"}));
}

TEST_F(WidgetTree, MouseParametersBubbleAsP1ToP4InWidgetUnits) {
    form->Root()->ZoomFactor(2.0);
    auto a = form->Widgets().Add(std::make_shared<Probe>("A"), "A", 10, 10, 100, 100);
    auto c = a->Widgets().Add(std::make_shared<Probe>("C"), "C", 5, 5, 20, 20);
    EventParams got;
    a->onBubble = [&](auto&, auto& n, auto& P) {
        if (n == "W_MouseDown") got = P;
    };
    // (10+5)*2 = 30 pixels, plus 3 units = 6 pixels
    headless::MouseDown(*form, 36, 38, 2, 1);
    // P is indexed from 0, so P1 to P4 are got[0] to got[3]: button, shift state, x and y. For y,
    // (38 - 30) / 2 = 4 units, measured from C's corner and not from A's, although A receives the
    // event.
    EXPECT_EQ(got[0].ToInt(), 2);
    EXPECT_EQ(got[1].ToInt(), 1);
    EXPECT_DOUBLE_EQ(got[2].ToDouble(), 3.0);
    EXPECT_DOUBLE_EQ(got[3].ToDouble(), 4.0);
}

TEST_F(WidgetTree, BubblingParametersAreByReference) {
    auto a = form->Widgets().Add(std::make_shared<Probe>("A"), "A", 0, 0, 100, 100);
    auto b = a->Widgets().Add(std::make_shared<Probe>("B"), "B", 0, 0, 50, 50);
    auto c = b->Widgets().Add(std::make_shared<Probe>("C"), "C", 0, 0, 20, 20);
    // B has no hook and lets the event through unchanged; A writes into the parameters two levels
    // above the sender.
    a->onBubble = [](auto&, auto& n, EventParams& P) {
        if (n == "Paste") {
            P[0] = true;
            P[1] = std::string("changed");
        }
    };
    EventParams P{Variant(false), Variant("text")};
    c->Widget().SendBubblingEvent("Paste", P);
    // The caller's own P has changed, so a sender can read an answer from its ancestors once
    // SendBubblingEvent returns.
    EXPECT_TRUE(P[0].ToBool());
    EXPECT_EQ(P[1].ToString(), "changed");
}

TEST_F(WidgetTree, KeyArgumentsAreByReferenceAndEnterEscapeClickTheMarkedButtons) {
    auto ok = form->Widgets().Add(std::make_shared<Probe>("Ok", &log), "btnOk", 0, 0, 50, 20);
    auto cancel = form->Widgets().Add(std::make_shared<Probe>("Cancel", &log), "btnCancel", 60, 0, 50, 20);
    auto text = form->Widgets().Add(std::make_shared<Probe>("Text", &log), "txt", 0, 40, 100, 20);
    ok->Widget().IsDefaultButton(true);
    cancel->Widget().IsCancelButton(true);
    // A second window with its own default button must not react.
    auto other = FormFactory::CreateForm(3, "Other", true, 200, 100, false);
    auto otherOk = other->Widgets().Add(std::make_shared<Probe>("OtherOk", &log), "btnOk", 0, 0, 50, 20);
    otherOk->Widget().IsDefaultButton(true);
    other->Show();

    text->Widget().SetFocus();
    log.clear();
    headless::KeyDown(*form, 13);
    headless::KeyDown(*form, 27);
    // The focused widget gets the key first and the marked button reacts afterwards. The buttons
    // are clicked without taking the focus, or the second key would have gone to Ok instead of
    // Text.
    EXPECT_EQ(log, (std::vector<std::string>{"Text:KeyDown13", "Ok:Click", "Text:KeyDown27", "Cancel:Click"}));

    // A handler that clears the key code keeps the button from reacting.
    text->onKeyDown = [](int& k, int&) { k = 0; };
    log.clear();
    headless::KeyDown(*form, 13);
    EXPECT_EQ(log, (std::vector<std::string>{"Text:KeyDown13"}));
}

TEST_F(WidgetTree, FormKeyDownSeesKeysFirstAndAltAccessKeyIsReported) {
    form->AccessKeys("R");
    std::vector<int> access;
    int formKeys = 0;
    form->KeyDown.Connect([&](int&, int&) { ++formKeys; });
    form->AccessKeyPress.Connect([&](int& k) { access.push_back(k); });
    // 4 is the Alt bit and 5 adds Shift. Alt+R reports the small letter, 114, and Shift+Alt+R the
    // capital, 82, though the access key was given as "R" and the key code is the same in both.
    headless::KeyDown(*form, 'R', 4);
    headless::KeyDown(*form, 'R', 5);
    // Q is no access key, so nothing is reported for it, but the form's KeyDown still counts it as
    // the third key.
    headless::KeyDown(*form, 'Q', 4);
    EXPECT_EQ(access, (std::vector<int>{114, 82}));
    EXPECT_EQ(formKeys, 3);
}

TEST_F(WidgetTree, CaptureKeepsMovesAndUpAtThePressedWidget) {
    auto a = form->Widgets().Add(std::make_shared<Probe>("A", &log), "A", 0, 0, 50, 50);
    auto b = form->Widgets().Add(std::make_shared<Probe>("B", &log), "B", 100, 0, 50, 50);
    headless::MouseMove(*form, 10, 10);
    headless::MouseDown(*form, 10, 10);
    EXPECT_TRUE(a->Widget().MouseIsDown());
    // The pointer is now over B, but with the button held the move belongs to A.
    headless::MouseMove(*form, 120, 10, 1);
    headless::MouseUp(*form, 120, 10);
    // No click: the button went up outside; B saw nothing while A held the capture.
    EXPECT_EQ(log, (std::vector<std::string>{"A:Enter", "A:GotFocus", "A:MouseDown1", "A:MouseUp1", "A:Leave", "B:Enter"}));
    EXPECT_FALSE(a->Widget().MouseIsDown());
}

TEST_F(WidgetTree, DoubleClickArrivesBetweenThePairs) {
    auto a = form->Widgets().Add(std::make_shared<Probe>("A", &log), "A", 0, 0, 50, 50);
    headless::DoubleClick(*form, 10, 10);
    // The second press reports DblClick ahead of its own MouseDown, and a full press, release and
    // click still follow. Enter and GotFocus come once, since the pointer and the focus are
    // already there.
    EXPECT_EQ(log, (std::vector<std::string>{"A:Enter", "A:GotFocus", "A:MouseDown1", "A:MouseUp1", "A:Click",
                                             "A:DblClick", "A:MouseDown1", "A:MouseUp1", "A:Click"}));
}

TEST_F(WidgetTree, DisabledOrHiddenWidgetsGetNoInput) {
    auto a = form->Widgets().Add(std::make_shared<Probe>("A", &log), "A", 0, 0, 100, 100);
    auto c = a->Widgets().Add(std::make_shared<Probe>("C", &log), "C", 0, 0, 50, 50);
    // Disabling A also shuts off C inside it, although C itself is still enabled.
    a->Widget().Enabled(false);
    headless::Click(*form, 10, 10);
    c->Widget().Visible(false);
    a->Widget().Enabled(true);
    // C is hidden now, so the click at the same place falls through to A. One list covers both
    // clicks: anything the first had caused would stand at its front.
    headless::Click(*form, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"A:Enter", "A:GotFocus", "A:MouseDown1", "A:MouseUp1", "A:Click"}));
}

TEST_F(WidgetTree, LaterChildrenLieOnTopUntilTheZOrderChanges) {
    auto a = form->Widgets().Add(std::make_shared<Probe>("A", &log), "A", 0, 0, 50, 50);
    auto b = form->Widgets().Add(std::make_shared<Probe>("B", &log), "B", 25, 0, 50, 50);
    a->Widget().Alpha(0.5);
    auto c = a->Widgets().Add(std::make_shared<Probe>("C"), "C", 0, 0, 10, 10);
    c->Widget().Alpha(0.5);
    // Alpha multiplies down the tree: 0.5 of C times 0.5 of A.
    EXPECT_DOUBLE_EQ(c->Widget().PaintAlpha(), 0.25);
    // x = 30 lies in both A (0..50) and B (25..75); B was added later and wins.
    headless::Click(*form, 30, 10);
    // Position 0 means topmost, while in the collection the topmost widget stands last, so A moves
    // from item 1 to item 2.
    a->Widget().ZOrder(0);
    headless::Click(*form, 30, 10);
    // Index 2 follows B's Enter and GotFocus from the first click.
    EXPECT_EQ(log[2], "B:MouseDown1");
    EXPECT_EQ(log.back(), "A:Click");
    EXPECT_EQ(form->Widgets().Item(2).get(), a.get());
}

TEST_F(WidgetTree, MoveWithZeroSizeKeepsItAndDragMovableReportsCodeMoves) {
    auto a = form->Widgets().Add(std::make_shared<Probe>("A"), "A", 0, 0, 100, 40);
    // A size of 0 means "leave as it is", so this call changes the position alone.
    a->Widget().Move(5, 6, 0, 0);
    EXPECT_EQ(a->Widget().Width(), 100);
    EXPECT_EQ(a->Widget().Height(), 40);
    // A negative size is not taken as "leave": it is clamped, so -20 gives a width of 0.
    a->Widget().Move(5, 6, -20, 10);
    EXPECT_EQ(a->Widget().Width(), 0);
    EXPECT_EQ(a->Widget().Height(), 10);
    // Two moves so far and no report, because DragMovable is still off.
    EXPECT_EQ(a->movings, 0);
    a->Widget().DragMovable(true);
    // Once the widget is drag movable, setting a coordinate from code is reported like a drag.
    a->Widget().Left(30);
    EXPECT_EQ(a->movings, 1);
    // A move from inside the Moving handler does not re-enter it.
    a->Widget().Move(0, 0, 100, 40);
    auto b = form->Widgets().Add(std::make_shared<Probe>("B"), "B", 200, 0, 50, 50);
    b->Widget().DragMovable(true);
    // Pressed 10 units into B and dragged by 20 and 15, so B goes from 200, 0 to 220, 15 and keeps
    // its grip point under the pointer.
    headless::MouseDown(*form, 210, 10);
    headless::MouseMove(*form, 230, 25, 1);
    EXPECT_EQ(b->Widget().Left(), 220);
    EXPECT_EQ(b->Widget().Top(), 15);
    EXPECT_GE(b->movings, 1);
}

TEST_F(WidgetTree, ChildWidgetsByKeyAndOneBasedIndexWithErrors) {
    auto a = form->Widgets().Add(std::make_shared<Probe>("A"), "First", 0, 0, 10, 10);
    auto b = form->Widgets().Add(std::make_shared<Probe>("B"), "Second", 0, 0, 10, 10);
    auto& w = form->Widgets();
    EXPECT_EQ(w.Count(), 2);
    EXPECT_EQ(w.Item(2).get(), b.get());
    // Keys ignore case, both for finding "First" here and for refusing "second" as a duplicate
    // below.
    EXPECT_EQ(w.Item("first").get(), a.get());
    // Adding calls each of the two notifications once, so an owner can set itself up in either
    // without guarding against a repeat.
    EXPECT_EQ(a->added, 1);
    EXPECT_EQ(a->containerResizes, 1);
    // Indexes run from 1 to Count, so 0 fails just like 3 and -1, with number 9, subscript out of
    // range.
    for (int bad : {0, 3, -1}) {
        try {
            w.Item(bad);
            ADD_FAILURE() << bad;
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number(), 9);
        }
    }
    EXPECT_THROW(w.Item("missing"), VbError);
    EXPECT_THROW(w.Remove("missing"), VbError);
    EXPECT_THROW(w.Add(std::make_shared<Probe>("D"), "second"), VbError);
    // The root is an ancestor of A; taking it in as a child would close the tree into a loop.
    EXPECT_THROW(a->Widgets().Add(form->Root(), "loop"), VbError);
    // Items after the removed one move down, so B becomes item 1. Code that removes by index in a
    // rising loop would skip widgets.
    w.Remove(1);
    EXPECT_EQ(w.Item(1).get(), b.get());
    // The test still holds A, so it outlives its removal; its links to parent and root have to be
    // cut.
    EXPECT_EQ(a->Widget().Parent(), nullptr);
    EXPECT_EQ(a->Widget().Root(), nullptr);
    w.RemoveAll();
    EXPECT_EQ(w.Count(), 0);
}

TEST_F(WidgetTree, WidgetsRemovedInsideAHandlerGetNoFurtherEvents) {
    auto a = form->Widgets().Add(std::make_shared<Probe>("A", &log), "A", 0, 0, 100, 100);
    auto c = a->Widgets().Add(std::make_shared<Probe>("C", &log), "C", 0, 0, 50, 50);
    std::weak_ptr<Probe> weakC = c;
    // Removes C while C's own MouseUp is running, the hardest moment for the code that routes the
    // input.
    c->onMouseUp = [&] { a->Widgets().RemoveAll(); };
    // Without this the local pointer would keep C alive and the expiry check could not succeed.
    c.reset(); // only the tree holds it now
    int bubbles = 0;
    a->onBubble = [&](auto&, auto&, auto&) { ++bubbles; };
    headless::Click(*form, 10, 10);
    // Once the click is over, neither focus, hover nor capture may still own the removed widget.
    EXPECT_TRUE(weakC.expired());
    EXPECT_EQ(log.back(), "C:MouseUp1"); // no click after the removal
    // The pointer is still where C used to be, so this would go wrong if C were remembered as the
    // widget under it.
    headless::MouseMove(*form, 20, 20);
    headless::Click(*form, 20, 20);
    EXPECT_EQ(log.back(), "A:Click");
}

TEST_F(WidgetTree, PaintGetsAZoomedTranslatedContextAndChildrenAreClipped) {
    form->Root()->ZoomFactor(2.0);
    form->Root()->Widget().BackColor(0x000000);
    auto a = form->Widgets().Add(std::make_shared<Probe>("A"), "A", 10, 20, 30, 10);
    a->fill = 0x0000FF; // red
    // A is 30 units wide and C starts at 25, so 5 units of C can show: at zoom 2, pixels 70 to 80
    // across.
    auto c = a->Widgets().Add(std::make_shared<Probe>("C"), "C", 25, 0, 50, 50);
    c->fill = 0x00FF00; // green, mostly outside its parent
    double gotDx = 0, gotDy = 0;
    a->onPaint = [&](DrawingContext&, double dx, double dy) {
        gotDx = dx;
        gotDy = dy;
    };
    auto s = headless::Capture(*form);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Width(), 400);
    // The paint size is in widget units: A covers 60 x 20 pixels but is told 30 x 10.
    EXPECT_DOUBLE_EQ(gotDx, 30);
    EXPECT_DOUBLE_EQ(gotDy, 10);
    // Binds and releases the pixels on every call and copies the value out before the release, so
    // no view stays open. The mask drops alpha, which leaves red, green and blue to compare.
    auto px = [&](int x, int y) {
        PixelView2D<uint32_t> v;
        EXPECT_TRUE(s->BindPixels2D(v));
        uint32_t p = v(x, y);
        s->ReleasePixels2D(v);
        return p & 0xFFFFFF;
    };
    // A's corner is at 10 * 2 = 20 and 20 * 2 = 40, so (21, 41) is just inside it and 19 just
    // outside. Red was set as 0x0000FF and reads back as 0xFF0000, since the surface keeps the
    // channels in the other order.
    EXPECT_EQ(px(21, 41), 0xFF0000u);  // inside A: red (ARGB)
    EXPECT_EQ(px(19, 41), 0x000000u);  // left of A
    EXPECT_EQ(px(71, 41), 0x00FF00u);  // C inside A
    EXPECT_EQ(px(81, 41), 0x000000u);  // C beyond A is clipped
}

TEST_F(WidgetTree, RefreshDuringPaintIsDeferredAndGeometryChangesAreSafe) {
    auto a = form->Widgets().Add(std::make_shared<Probe>("A"), "A", 0, 0, 100, 100);
    auto extra = std::make_shared<Probe>("X");
    // Does from inside a paint what usually upsets one: asks for a repaint, changes the size, and
    // adds or removes a child while the tree is being walked.
    a->onPaint = [&](DrawingContext&, double, double) {
        a->Widget().Refresh();
        // The height of 0 keeps the old height; the width goes to 120 on the first paint.
        a->Widget().Move(0, 0, 120, 0);
        if (!a->Widgets().Exists("X")) a->Widgets().Add(extra, "X", 0, 0, 10, 10);
        else a->Widgets().Remove("X");
    };
    headless::Capture(*form);
    int first = a->paints;
    EXPECT_GE(first, 1);
    headless::Pump();
    EXPECT_EQ(a->paints, first); // the repaint waits a frame
    headless::AdvanceClock(100);
    EXPECT_GT(a->paints, first);
    // Every paint asks for the next one, so the upper bound shows that repaints are paced by the
    // clock and do not run as fast as they are asked for.
    EXPECT_LT(a->paints, first + 20);
}

TEST_F(WidgetTree, FocusValidateCanKeepTheFocus) {
    struct Keeper : Probe {
        using Probe::Probe;
        bool keep = true;
        void W_Validate(bool& cancel) override { cancel = keep; }
    };
    auto a = form->Widgets().Add(std::make_shared<Keeper>("A", &log), "A", 0, 0, 50, 50);
    auto b = form->Widgets().Add(std::make_shared<Probe>("B", &log), "B", 100, 0, 50, 50);
    a->Widget().SetFocus();
    // Validate answers with cancel = true, so A keeps the focus and SetFocus on B has no effect.
    b->Widget().SetFocus();
    EXPECT_TRUE(a->Widget().HasFocus());
    a->keep = false;
    b->Widget().SetFocus();
    EXPECT_TRUE(b->Widget().HasFocus());
    // ActiveWidgetOwner gives the owner object, here the probe, where ActiveWidget gives its
    // widget.
    EXPECT_EQ(form->Root()->ActiveWidgetOwner().get(), b.get());
}

// A widget that causes no validation (a search button beside its box) takes the focus without the box's
// Validate; the box owes it until the focus reaches a widget that does, and takes the focus back when it
// cancels then.
TEST_F(WidgetTree, AWidgetThatCausesNoValidationLeavesTheValidateOwed) {
    // Logs its Validate, unlike the plain probe, so the test can tell whose ran, how often and
    // when.
    struct Keeper : Probe {
        using Probe::Probe;
        bool keep = false;
        void W_Validate(bool& cancel) override {
            Log("Validate");
            cancel = keep;
        }
    };
    auto box = form->Widgets().Add(std::make_shared<Keeper>("Box", &log), "Box", 0, 0, 50, 20);
    auto button = form->Widgets().Add(std::make_shared<Keeper>("Button", &log), "Button", 60, 0, 20, 20);
    auto other = form->Widgets().Add(std::make_shared<Keeper>("Other", &log), "Other", 100, 0, 50, 50);
    // The flag sits on the widget that takes the focus, not on the one that loses it.
    button->Widget().CausesValidation(false);
    // Returns the Validate entries since the last call and empties the log, so each check covers
    // one step. Calls that ignore the result just reset it.
    auto validated = [&] {
        std::vector<std::string> v;
        for (const auto& l : log)
            if (l.ends_with(":Validate")) v.push_back(l);
        log.clear();
        return v;
    };
    using Names = std::vector<std::string>;
    box->Widget().SetFocus();
    validated();
    headless::Click(button->Widget());
    EXPECT_TRUE(button->Widget().HasFocus());
    EXPECT_EQ(validated(), Names{}) << "the box is not validated for the button";
    headless::Click(other->Widget());
    EXPECT_TRUE(other->Widget().HasFocus());
    EXPECT_EQ(validated(), Names{"Box:Validate"}) << "the box's owed Validate, not the button's";
    // Back to the box through the button: nothing owed is validated.
    box->Widget().SetFocus();
    validated();
    // The box owes its Validate while the button has the focus; returning to the box settles that
    // without running it.
    button->Widget().SetFocus();
    box->Widget().SetFocus();
    EXPECT_EQ(validated(), Names{});
    // An owed Validate that cancels gives the focus back to the box.
    button->Widget().SetFocus();
    // Set after the focus has moved to the button, so the refusal comes from the owed Validate
    // when Other is entered, and the focus jumps back over the button to the box.
    box->keep = true;
    other->Widget().SetFocus();
    EXPECT_EQ(validated(), Names{"Box:Validate"});
    EXPECT_TRUE(box->Widget().HasFocus());
    // Nothing is owed twice: the next move validates the box again, as leaving it always does.
    box->keep = false;
    other->Widget().SetFocus();
    EXPECT_EQ(validated(), Names{"Box:Validate"});
    EXPECT_TRUE(other->Widget().HasFocus());
    // The debt belongs to whichever widget was left: now Other goes to the button unvalidated and
    // pays when the box is entered.
    button->Widget().SetFocus();
    EXPECT_EQ(validated(), Names{});
    box->Widget().SetFocus();
    EXPECT_EQ(validated(), Names{"Other:Validate"});
}

TEST_F(WidgetTree, TabVisitsTheVisibleEnabledTabStopsInTreeOrderBothWaysAndWraps) {
    // Stops A, D (inside a container), E; B hidden, C disabled, G without a size and the container
    // itself are no stops; F can take the focus (a click gives it) but is no stop.
    std::map<std::string, std::shared_ptr<Probe>> w;
    // Adds a 20 x 20 probe and files it under its key, so the cases below can name widgets by
    // letter. Tree order is the order of these calls: A, B, C, Q with D inside, F, E, G.
    auto add = [&](WidgetCore& parent, const std::string& key, double x, bool stop) {
        auto p = parent.Widgets().Add(std::make_shared<Probe>(key, &log), key, x, 0, 20, 20);
        p->Widget().TabStop(stop);
        return w[key] = p;
    };
    WidgetCore& root = form->Root()->Widget();
    auto first = add(root, "A", 0, true);
    add(root, "B", 30, true)->Widget().Visible(false);
    add(root, "C", 60, true)->Widget().Enabled(false);
    auto box = add(root, "Q", 90, false);
    // Enlarges the container from 20 x 20 so that D has room inside it.
    box->Widget().Move(90, 0, 100, 100);
    add(box->Widget(), "D", 0, true);
    add(root, "F", 200, false);
    add(root, "E", 230, true);
    // Set through Width, because Move takes a 0 as "keep the size".
    add(root, "G", 260, true)->Widget().Width(0);
    // Nothing focused yet: Tab takes the first stop, Shift+Tab the last.
    headless::PressKey(*form, vk::Tab);
    EXPECT_TRUE(first->Widget().HasFocus());
    struct Case {
        const char* from;
        int shift;
        const char* to;
    } cases[] = {
        {"A", 0, "D"}, {"D", 0, "E"}, {"E", 0, "A"}, {"A", vk::ShiftMask, "E"}, {"E", vk::ShiftMask, "D"},
        {"D", vk::ShiftMask, "A"}, {"F", 0, "E"}, {"F", vk::ShiftMask, "D"}, {"Q", 0, "D"}, {"Q", vk::ShiftMask, "A"},
    };
    // F and Q are no stops but have a place in the order. From F, Tab goes on to E and Shift+Tab
    // back to D. From Q, Tab enters the container at D, while Shift+Tab passes the disabled C and
    // the hidden B and lands on A.
    for (const Case& c : cases) {
        w[c.from]->Widget().SetFocus();
        log.clear();
        headless::PressKey(*form, vk::Tab, c.shift);
        EXPECT_TRUE(w[c.to]->Widget().HasFocus()) << c.from << (c.shift ? " Shift+Tab" : " Tab");
        // The key that moved the focus types nothing into the widget it moved to.
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string(c.to) + ":KeyPress9"), 0) << c.from;
    }
    auto again = FormFactory::CreateForm(0, "Other", true, 100, 100, false);
    auto only = again->Widgets().Add(std::make_shared<Probe>("Only", &log), "Only", 0, 0, 20, 20);
    only->Widget().TabStop(true);
    again->Show();
    // Shift+Tab with nothing focused takes the last stop, which here is also the first.
    headless::PressKey(*again, vk::Tab, vk::ShiftMask);
    EXPECT_TRUE(only->Widget().HasFocus());
}

// A focused control that becomes disabled or hidden (itself or a panel around it) hands the focus to the
// next tab stop after its place at once, wrapping, and to none when no stop is left; its Validate runs but
// cannot keep it there. Tab then goes on from the control that took it.
TEST_F(WidgetTree, TheFocusLeavesAControlThatIsDisabledOrHiddenForTheNextStop) {
    // One switch for every widget of the test: the probes hold a reference to it, so setting it
    // makes them all refuse to give up the focus.
    bool keep = false;
    struct Keeper : Probe {
        Keeper(std::string n, std::vector<std::string>* l, bool& k) : Probe(std::move(n), l), keep(k) {}
        bool& keep;
        void W_Validate(bool& cancel) override {
            Log("Validate");
            cancel = keep;
        }
    };
    std::map<std::string, std::shared_ptr<Probe>> w;
    auto add = [&](WidgetCore& parent, const std::string& key, double x, bool stop) {
        auto p = parent.Widgets().Add(std::make_shared<Keeper>(key, &log, keep), key, x, 0, 20, 20);
        p->Widget().TabStop(stop);
        return w[key] = p;
    };
    WidgetCore& root = form->Root()->Widget();
    add(root, "A", 0, true);
    add(root, "B", 30, true);
    auto panel = add(root, "Q", 60, false);
    panel->Widget().Move(60, 0, 100, 100);
    add(panel->Widget(), "D", 0, true);
    add(panel->Widget(), "E", 30, true);
    add(root, "G", 200, true);
    // Builds a step to run later. key and v are copied because they are parameters of this call
    // and are gone when the step runs.
    auto enabled = [&](const char* key, bool v) { return [&, key, v] { w[key]->Widget().Enabled(v); }; };
    auto visible = [&](const char* key, bool v) { return [&, key, v] { w[key]->Widget().Visible(v); }; };
    // focus has the focus at the start, then is the key expected after the change, and afterTab
    // the key one Tab later, which shows where the order goes on from.
    struct Case {
        const char* what;
        const char* focus;
        std::vector<std::function<void()>> change;
        const char* then; // nullptr: none
        const char* afterTab;
    };
    // Hiding or disabling Q takes both D and E out, so the focus goes to G, and the next Tab wraps
    // to A. Switching B off and on again within one handler must leave the focus on B.
    const Case cases[] = {
        {"a button that disables itself", "B", {enabled("B", false)}, "D", "E"},
        {"a button that hides itself", "B", {visible("B", false)}, "D", "E"},
        {"the panel around it hidden", "D", {visible("Q", false)}, "G", "A"},
        {"the panel around it disabled", "E", {enabled("Q", false)}, "G", "A"},
        {"the last stop disabled", "G", {enabled("G", false)}, "A", "B"},
        {"disabled and enabled again in one step", "B", {enabled("B", false), enabled("B", true)}, "B", "D"},
        {"every other stop gone too", "A",
         {enabled("B", false), visible("Q", false), enabled("G", false), enabled("A", false)}, nullptr, nullptr},
    };
    // Brings back what the previous case switched off. The focus stays wherever it ended up, so
    // each case sets its own.
    auto reset = [&] {
        for (auto& [key, p] : w) {
            p->Widget().Enabled(true);
            p->Widget().Visible(true);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        w[c.focus]->Widget().SetFocus();
        log.clear();
        // The change comes from a handler of the focused control, as a button's press does.
        w[c.focus]->onKeyDown = [&](int&, int&) {
            for (auto& step : c.change) step();
        };
        // Makes Validate refuse while the control goes away. It still runs and shows in the log,
        // but the refusal is not honoured.
        keep = true;
        headless::KeyDown(*form, vk::Space);
        keep = false;
        // Taken off before the Tab below, whose KeyDown would otherwise repeat the change when the
        // control still has the focus.
        w[c.focus]->onKeyDown = nullptr;
        WidgetCore* now = form->Root()->ActiveWidget();
        EXPECT_EQ(now ? now->Key() : "none", c.then ? c.then : "none");
        // The full sequence is checked only where the focus moved to another control; the other
        // two cases check where it ended.
        if (c.then && std::string(c.then) != c.focus) {
            EXPECT_EQ(log, (std::vector<std::string>{std::string(c.focus) + ":KeyDown32", std::string(c.focus) + ":Validate",
                                                     std::string(c.focus) + ":LostFocus", std::string(c.then) + ":GotFocus"}));
        }
        headless::PressKey(*form, vk::Tab);
        now = form->Root()->ActiveWidget();
        EXPECT_EQ(now ? now->Key() : "none", c.afterTab ? c.afterTab : "none");
    }
    // Off only while a dialog it opened runs: the window below the dialog waits, and the control has the
    // focus again when the dialog ends.
    reset();
    w["B"]->Widget().SetFocus();
    // Set up before the key is sent, because Show(1) does not return until the dialog is closed;
    // the action runs inside that call and closes it.
    headless::OnModal([](FormWindow& dialog) {
        // Lets time pass while B is disabled, so a focus change made behind the dialog would have
        // its chance to happen.
        headless::AdvanceClock(100);
        dialog.Hide();
    });
    w["B"]->onKeyDown = [&](int&, int&) {
        w["B"]->Widget().Enabled(false);
        FormFactory::CreateForm(0, "Busy", true, 100, 100, false)->Show(1);
        // Reached after the dialog has closed, still within the same KeyDown handler.
        w["B"]->Widget().Enabled(true);
    };
    headless::KeyDown(*form, vk::Space);
    w["B"]->onKeyDown = nullptr;
    // None left over proves that the dialog really ran and the action was used.
    EXPECT_EQ(headless::PendingModalActions(), 0);
    EXPECT_TRUE(w["B"]->Widget().HasFocus());
    // Changed by code between two events: the focus has moved on before the next one is handled.
    reset();
    w["G"]->Widget().SetFocus();
    // With Q and G hidden the next stop after G wraps to A, so the Tab ends on B. Had the focus
    // stayed on G until the key came, Tab would have ended on A.
    w["Q"]->Widget().Visible(false);
    w["G"]->Widget().Visible(false);
    headless::PressKey(*form, vk::Tab);
    EXPECT_TRUE(w["B"]->Widget().HasFocus());
}

TEST_F(WidgetTree, TabStaysWhereTheFocusedWidgetTakesItOrKeepsTheFocusOrCtrlIsHeld) {
    struct Keeper : Probe {
        using Probe::Probe;
        bool keep = false;
        void W_Validate(bool& cancel) override { cancel = keep; }
    };
    auto a = form->Widgets().Add(std::make_shared<Keeper>("A", &log), "A", 0, 0, 50, 50);
    auto b = form->Widgets().Add(std::make_shared<Probe>("B", &log), "B", 100, 0, 50, 50);
    a->Widget().TabStop(true);
    b->Widget().TabStop(true);
    a->Widget().SetFocus();
    // Ctrl+Tab is left out of the focus order, so A keeps the focus though B is a stop too.
    headless::PressKey(*form, vk::Tab, vk::CtrlMask);
    EXPECT_TRUE(a->Widget().HasFocus()) << "Ctrl+Tab";
    a->keep = true;
    headless::PressKey(*form, vk::Tab);
    EXPECT_TRUE(a->Widget().HasFocus()) << "Validate keeps the focus";
    a->keep = false;
    // Clearing the code in KeyDown claims Tab for the widget, as a text box that accepts tabs
    // would. The focus stays, and the character 9 still follows as a KeyPress.
    a->onKeyDown = [](int& k, int&) { k = 0; };
    log.clear();
    headless::PressKey(*form, vk::Tab);
    EXPECT_TRUE(a->Widget().HasFocus()) << "the widget took the key";
    EXPECT_EQ(std::count(log.begin(), log.end(), "A:KeyPress9"), 1) << "its character reaches it";
}

TEST_F(WidgetTree, FocusCuesShowFromATabUntilTheNextPress) {
    auto a = form->Widgets().Add(std::make_shared<Probe>("A", &log), "A", 0, 0, 50, 50);
    auto b = form->Widgets().Add(std::make_shared<Probe>("B", &log), "B", 100, 0, 50, 50);
    a->Widget().TabStop(true);
    b->Widget().TabStop(true);
    FormRoot& root = *form->Root();
    bool byTab = false;
    struct Watch : Probe {
        using Probe::Probe;
        // Must be set before the widget can get the focus: calling an empty std::function throws.
        // The override also replaces the GotFocus entry in the log.
        std::function<void()> got;
        void W_GotFocus() override { got(); }
    };
    auto c = form->Widgets().Add(std::make_shared<Watch>("C", &log), "C", 200, 0, 50, 50);
    c->Widget().TabStop(true);
    // Samples the flag during GotFocus, because it holds just while the Tab is moving the focus
    // and reads false again afterwards.
    c->got = [&] { byTab = root.FocusMovingByTab(); };
    // The focus arrives by a click here, so neither the flag nor the cues may be on.
    headless::Click(c->Widget());
    EXPECT_FALSE(byTab);
    EXPECT_FALSE(root.FocusCues());
    // C is the last of the three stops, so Shift+Tab leads to B, and the Tab after it back to C.
    headless::PressKey(*form, vk::Tab, vk::ShiftMask);
    EXPECT_TRUE(b->Widget().HasFocus());
    EXPECT_TRUE(root.FocusCues());
    headless::PressKey(*form, vk::Tab);
    EXPECT_TRUE(byTab) << "the widget the Tab moves to learns so in its GotFocus";
    EXPECT_FALSE(root.FocusMovingByTab());
    // A press with the mouse turns the cues off again, even though A takes the focus by it.
    headless::Click(a->Widget());
    EXPECT_FALSE(root.FocusCues());
}

TEST_F(WidgetTree, WheelGivesThreeLinesPerNotchNegativeAwayFromTheUser) {
    struct Wheeler : Probe {
        using Probe::Probe;
        std::vector<int> got;
        // Keeps the last event alone, so each check sees its own turn of the wheel.
        void W_MouseWheel(int keys, int rot, int lines, double, double) override {
            got = {keys, rot, lines};
        }
    };
    auto a = form->Widgets().Add(std::make_shared<Wheeler>("A"), "A", 0, 0, 50, 50);
    headless::Wheel(*form, 10, 10, 1);
    // One notch of +1 gives -3 lines; two notches the other way, -2, give +6.
    EXPECT_EQ(a->got, (std::vector<int>{0, 1, -3}));
    headless::Wheel(*form, 10, 10, -2, true, 2);
    EXPECT_EQ(a->got, (std::vector<int>{4096 | 8, -2, 6}));
}

TEST_F(WidgetTree, InProcessDragAndDrop) {
    struct Source : Probe {
        using Probe::Probe;
        int completed = -1;
        // Starts the drag from the first move with the button down, which in this test is still
        // inside the source.
        void W_MouseMove(int button, int, double, double) override {
            if (button == 1) Widget().StartDrag();
        }
        // Called once the drag begins: the source puts in its data under format 13 and names the
        // effects it allows.
        void W_DragStartSrc(DragData& d, int& allowed, double, double, std::string&, double&, double&) override {
            d.SetData(std::string("Update_SelectedIcons"), 13);
            allowed = 1;
        }
        void W_DragCompleteSrc(int effect) override { completed = effect; }
    };
    struct Target : Probe {
        using Probe::Probe;
        std::string dropped;
        // The target accepts by setting effect; the source later gets that value in its complete
        // callback.
        void W_DragOverDst(DragData&, int, int& effect, int, int, double, double) override { effect = 1; }
        void W_DragDropDst(DragData& d, int, int&, int, int, double, double) override { dropped = d.GetData(13).ToString(); }
    };
    auto s = form->Widgets().Add(std::make_shared<Source>("S"), "S", 0, 0, 50, 50);
    auto t = form->Widgets().Add(std::make_shared<Target>("T"), "T", 100, 0, 50, 50);
    // Press and first move start the drag in S, the second move brings it over T, and the release
    // drops it there.
    headless::MouseDown(*form, 10, 10);
    headless::MouseMove(*form, 20, 10, 1);
    headless::MouseMove(*form, 120, 10, 1);
    headless::MouseUp(*form, 120, 10);
    EXPECT_EQ(t->dropped, "Update_SelectedIcons");
    // completed starts at -1, so 1 shows both that the callback ran and that the target's effect
    // reached it.
    EXPECT_EQ(s->completed, 1);
}

TEST_F(WidgetTree, ColoursDefaultToTheThemeAndMeasureContextWorksOutsideAForm) {
    // The probe is not added to any form, so colours and text measuring have to work without one.
    auto p = std::make_shared<Probe>("P");
    EXPECT_NE(p->Widget().BackColor(), -1);
    // -1 set by hand is kept as a colour value of its own and is not replaced by the theme's
    // default.
    p->Widget().BackColor(-1);
    EXPECT_EQ(p->Widget().BackColor(), -1);
    // Each channel is multiplied by itself: 0x10, 0x20 and 0x30 become 0x20, 0x40 and 0x60. The
    // special value -1 passes through unmixed.
    EXPECT_EQ(WidgetCore::MixColor(0x102030, 2.0), 0x204060);
    EXPECT_EQ(WidgetCore::MixColor(-1, 2.0), -1);
    p->Widget().FontName("DejaVu Sans");
    p->Widget().FontSize(10);
    auto& cc = p->Widget().MeasureContext();
    // The context takes the widget's font here; the width is measured after that, so it belongs to
    // the name and size set above.
    p->Widget().ApplyFontTo(cc);
    double w1 = cc.TextWidth("Icons");
    // The bounds are wide because the exact width depends on the fonts of the machine.
    EXPECT_GT(w1, 10);
    EXPECT_LT(w1, 80);
}

} // namespace
