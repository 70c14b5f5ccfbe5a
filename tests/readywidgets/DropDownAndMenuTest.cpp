// The drop-down field's popup and the popup menu.
#include <gtest/gtest.h>

#include <functional>

#include "ReadyWidgetsSupport.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/MenuItem.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwDropDown.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwMenu.h"

using namespace pv;
using pvtest::FormTest;

// Drives a drop-down field and a multi-level popup menu on a headless form with synthetic clicks,
// key presses and mouse moves, then checks the open state, the geometry and the order of the
// events raised. The DropDown fixture answers the field's request for a popup widget with a label
// and records what was proposed. The Menu fixture builds one menu tree and writes its events to a
// text log. Both depend on the form made by the base SetUp, so that call has to come before any
// widget is added.
class DropDown : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        dd = form->Widgets().Add(New_w<cwDropDown>("cwDropDown"), "ddStyles", 100, 50, 150, 22);
        list = std::make_shared<cwLabel>();
        list->Caption("rows");
        // The width arrives filled in and is left alone, while the height is replaced by 55. The
        // same label is handed out at every opening, so a closing popup has to let go of it before
        // the next one can host it.
        dd->PopupWidgetRequest.Connect([this](std::shared_ptr<WidgetOwner>& inst, double& w, double& h) {
            ++requests;
            proposedW = w;
            inst = list;
            h = 55;
        });
    }
    std::shared_ptr<cwDropDown> dd;
    std::shared_ptr<cwLabel> list;
    int requests = 0;
    double proposedW = 0;
};

TEST_F(DropDown, AClickOnTheFieldOpensAPopupUnderItHostingTheOwnersWidget) {
    EXPECT_FALSE(dd->Popup());
    dd->Text("Shapes");
    headless::Click(dd->Widget());
    ASSERT_TRUE(dd->Popup());
    EXPECT_TRUE(dd->Button().Value());
    EXPECT_EQ(requests, 1);
    EXPECT_DOUBLE_EQ(proposedW, 150);
    double sx, sy;
    dd->Widget().CalculateScreenOffsets(sx, sy);
    auto popup = dd->Popup();
    EXPECT_DOUBLE_EQ(popup->Left(), sx);
    // The field is 22 high, so the popup starts exactly at its lower edge.
    EXPECT_DOUBLE_EQ(popup->Top(), sy + 22);
    EXPECT_DOUBLE_EQ(popup->InnerHeight(), 55);
    // The popup holds the owner's own instance under this name, not a copy, and the headless
    // lookup by name reaches the same widget.
    EXPECT_EQ(popup->Widgets().Item("PopupWidget"), list);
    EXPECT_EQ(&headless::Find(*popup, "PopupWidget"), &list->Widget());
    EXPECT_EQ(dd->Text(), "Shapes");
}

TEST_F(DropDown, ThePopupTakesTheZoomOfTheField) {
    form->Root()->ZoomFactor(1.25);
    headless::Click(dd->Widget());
    ASSERT_TRUE(dd->Popup());
    // The exchange with the owner is in zoomed units: 150 * 1.25 = 187.5 is proposed. The popup's
    // root has the same zoom, so the hosted label is 187.5 / 1.25 = 150 wide, and the 55 set by
    // the handler becomes 44.
    EXPECT_DOUBLE_EQ(proposedW, 150 * 1.25);
    EXPECT_DOUBLE_EQ(dd->Popup()->Root()->ZoomFactor(), 1.25);
    EXPECT_DOUBLE_EQ(list->Widget().Width(), 150) << "the hosted widget in the field's units";
    EXPECT_DOUBLE_EQ(list->Widget().Height(), 55 / 1.25);
}

TEST_F(DropDown, ReturnAndEscapeReachTheOwnerWhichMayKeepThePopup) {
    std::vector<std::string> log;
    bool keepOnEscape = true;
    // Logging the incoming flag shows that destroy is already true when the handler runs, so a
    // handler that leaves it untouched lets the popup close.
    dd->PopupReturnKeyPressed.Connect(
        [&](bool& destroy) { log.push_back(destroy ? "return:true" : "return:false"); });
    dd->PopupEscapeKeyPressed.Connect([&](bool& destroy) {
        log.push_back("escape");
        if (keepOnEscape) destroy = false;
    });
    headless::Click(dd->Widget());
    ASSERT_TRUE(dd->Popup());
    // The popup survives this key, so a full press with its key-up can be sent; the closing keys
    // below send the key-down alone.
    headless::PressKey(*dd->Popup(), 27);
    EXPECT_TRUE(dd->Popup()) << "the owner kept it";
    keepOnEscape = false;
    headless::KeyDown(*dd->Popup(), 27); // the window is gone before the key comes up
    EXPECT_FALSE(dd->Popup());
    EXPECT_FALSE(dd->Button().Value());
    headless::Click(dd->Widget());
    ASSERT_TRUE(dd->Popup());
    headless::KeyDown(*dd->Popup(), 13);
    EXPECT_FALSE(dd->Popup());
    EXPECT_EQ(log, (std::vector<std::string>{"escape", "escape", "return:true"}));
    // Without a parent the label is free to be hosted by another popup.
    EXPECT_FALSE(list->Widget().Parent()) << "the hosted widget is released";
}

TEST_F(DropDown, AClickOutsideClosesAndAClickOnTheFieldClosesWithoutReopening) {
    headless::Click(dd->Widget());
    ASSERT_TRUE(dd->Popup());
    // The point (400, 400) is clear of the field, which spans 100 to 250 across and 50 to 72 down,
    // and of the popup of height 55 below it.
    headless::Click(*form, 400, 400);
    EXPECT_FALSE(dd->Popup());
    EXPECT_FALSE(dd->Button().Value());
    headless::Click(dd->Widget());
    ASSERT_TRUE(dd->Popup());
    headless::Click(dd->Widget());
    EXPECT_FALSE(dd->Popup());
    // Two openings gave two requests. Had the click on the field closed the popup and then opened
    // it again, the count would be 3.
    EXPECT_EQ(requests, 2);
    headless::Click(dd->Widget());
    EXPECT_TRUE(dd->Popup()) << "the next click opens again";
}

namespace {
// Runs a callback supplied by the test on mouse-up. onUp must be set before a click arrives,
// because calling an empty std::function throws.
struct ClosingRows : WidgetOwner {
    std::string TypeName() const override { return "ClosingRows"; }
    std::function<void()> onUp;
    void W_MouseUp(int, int, double, double) override { onUp(); }
};
} // namespace

TEST_F(DropDown, TheHostedWidgetMayCloseThePopupFromItsOwnHandler) {
    auto rows = std::make_shared<ClosingRows>();
    // The lambda reads the member dd when it runs, not when it is made. Pointing dd at the other
    // field further down therefore makes this handler close that field's popup.
    rows->onUp = [&] { dd->ClosePopup(); };
    auto other = form->Widgets().Add(New_w<cwDropDown>("cwDropDown"), "ddOther", 100, 100, 150, 22);
    other->PopupWidgetRequest.Connect([&](std::shared_ptr<WidgetOwner>& inst, double&, double&) { inst = rows; });
    headless::Click(other->Widget());
    ASSERT_TRUE(other->Popup());
    dd = other;
    // The popup closes while the mouse-up of its own hosted widget is still being handled, so both
    // must stay valid until that handler returns.
    headless::Click(*other->Popup(), 20, 20);
    EXPECT_FALSE(other->Popup());
    EXPECT_FALSE(other->Button().Value());
}

TEST_F(DropDown, NoWidgetNoPopup) {
    // No handler is connected to this field's request, so nothing supplies a widget and the click
    // leaves it without a popup.
    auto empty = form->Widgets().Add(New_w<cwDropDown>("cwDropDown"), "ddEmpty", 100, 100, 150, 22);
    headless::Click(empty->Widget());
    EXPECT_FALSE(empty->Popup());
    empty.reset();
    headless::Click(dd->Widget());
    ASSERT_TRUE(dd->Popup());
    // Removing the field from the form and resetting dd drops both references held here while the
    // popup is still open; the pump then runs whatever work is pending.
    form->Widgets().Remove("ddStyles");
    dd.reset(); // dropping the field while open closes its popup
    headless::Pump();
}

class Menu : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        help = MenuItem::Create("MenuHelp");
        // Order matters here, because the tests address entries by position, counted from 1 with
        // separators included: manual 1, separator 2, forum 3, web 4.
        help->AddSubItem("HelpPDFDoc", "Manual (PDF)", "PdfIcon");
        help->AddSubItem("Sep1", "-");
        help->AddSubItem("HelpForum", "Forum", "", false);
        auto web = help->AddSubItem("HelpWeb", "On the web");
        web->AddSubItem("HelpWebsite", "Website");
        web->AddSubItem("HelpTutorials", "Tutorials");
        tab = form->Widgets().Add(New_w<cwButton>("cwButton"), "tab5", 300, 10, 40, 30);
        menu = New_w<cwMenu>("cwMenu");
        menu->Click.Connect([this](const std::string& path) { log.push_back("Click:" + path); });
        menu->MenuDestroyed.Connect(
            [this](bool byKey) { log.push_back(byKey ? "Destroyed:key" : "Destroyed"); });
    }
    // Levels count from 0 and entries from 1. The level's form is fetched before the click, since
    // choosing an entry closes the menu. A failed assertion in here ends this helper but not the
    // calling test.
    void ClickEntry(int level, int index) {
        double x, y;
        ASSERT_TRUE(menu->EntryCentre(level, index, x, y));
        auto f = menu->LevelForm(level);
        headless::MouseMove(*f, x, y);
        headless::Click(*f, x, y);
    }
    std::shared_ptr<MenuItem> help;
    std::shared_ptr<cwButton> tab;
    std::shared_ptr<cwMenu> menu;
    std::vector<std::string> log;
};

TEST_F(Menu, ClickingAnEntryRaisesClickWithThePathFromTheRoot) {
    menu->ShowPopup(&tab->Widget(), help, 1, 0);
    ASSERT_EQ(menu->LevelCount(), 1);
    EXPECT_EQ(menu->MenuData(), help);
    auto f = menu->LevelForm(0);
    double sx, sy;
    tab->Widget().CalculateScreenOffsets(sx, sy);
    EXPECT_DOUBLE_EQ(f->Top(), sy + 30) << "under the anchor";
    EXPECT_DOUBLE_EQ(f->Left() + f->Width(), sx + 40) << "right edges aligned";
    ClickEntry(0, 1);
    // The menu reports its end before it reports the choice, so a Click handler runs with the menu
    // already closed. The path joins the keys from the root down with ">".
    EXPECT_EQ(log, (std::vector<std::string>{"Destroyed", "Click:MenuHelp>HelpPDFDoc"}));
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_FALSE(f->Loaded());
}

TEST_F(Menu, EntriesShowTheirImages) {
    auto icon = CairoEngine::Instance().NewSurface(16, 16);
    auto cc = icon->NewContext();
    // Pure green has the same value in either red-blue order, so the raw pixels below can be
    // compared without swapping channels; the mask drops the top byte.
    cc->SetSourceColour(0x00FF00, 1.0);
    cc->Paint();
    CairoEngine::Instance().ImageList()->AddSurface("PdfIcon", icon);
    menu->ShowPopupAt(help, 100, 100);
    auto f = menu->LevelForm(0);
    double x, y;
    ASSERT_TRUE(menu->EntryCentre(0, 1, x, y));
    auto shot = headless::Capture(*f);
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(shot->BindPixels2D(v));
    EXPECT_EQ(v(14, int(y)) & 0xFFFFFF, 0x00FF00u) << "the image left of the caption";
    EXPECT_NE(v(14, int(y) + 2 * 22) & 0xFFFFFF, 0x00FF00u) << "an entry without image";
    shot->ReleasePixels2D(v);
    // The image list is shared through the engine instance, so the icon would otherwise still be
    // there for later tests.
    CairoEngine::Instance().ImageList()->Remove("PdfIcon");
}

TEST_F(Menu, DisabledEntriesAndSeparatorsAreNotChosen) {
    menu->ShowPopup(nullptr, help);
    ClickEntry(0, 3); // disabled
    ClickEntry(0, 2); // separator
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(menu->IsOpen());
}

TEST_F(Menu, SubMenusOpenOnHoverAndKeysWork) {
    menu->ShowPopupAt(help, 200, 200);
    double x, y;
    ASSERT_TRUE(menu->EntryCentre(0, 4, x, y));
    // Moving the pointer over entry 4 is enough to open the second level; no click is sent.
    headless::MouseMove(*menu->LevelForm(0), x, y);
    ASSERT_EQ(menu->LevelCount(), 2);
    EXPECT_TRUE(menu->LevelForm(1)->IsActive());
    EXPECT_TRUE(menu->LevelForm(0)->Loaded()) << "opening a sub level keeps the first";
    ClickEntry(1, 2);
    // Closing two levels still logs a single "Destroyed".
    EXPECT_EQ(log, (std::vector<std::string>{"Destroyed", "Click:MenuHelp>HelpWeb>HelpTutorials"}));

    log.clear();
    menu->ShowPopupAt(help, 200, 200);
    auto f = menu->LevelForm(0);
    headless::PressKey(*f, 40); // first choosable entry
    headless::PressKey(*f, 40); // skips the separator and the disabled entry
    headless::KeyDown(*f, 13);  // opens the sub level, which takes the keys
    ASSERT_EQ(menu->LevelCount(), 2);
    // Return is sent without an arrow key first, yet it chooses "Website": a sub level opened by
    // key starts on its first entry.
    headless::KeyDown(*menu->LevelForm(1), 13);
    EXPECT_EQ(log, (std::vector<std::string>{"Destroyed:key", "Click:MenuHelp>HelpWeb>HelpWebsite"}));

    log.clear();
    menu->ShowPopupAt(help, 200, 200);
    headless::KeyDown(*menu->LevelForm(0), 27);
    EXPECT_EQ(log, (std::vector<std::string>{"Destroyed:key"}));
}

TEST_F(Menu, AnEmptyMenuClosesAtOnce) {
    menu->ShowPopup(&tab->Widget(), MenuItem::Create("MenuEmpty"), 0, 0);
    EXPECT_FALSE(menu->IsOpen());
    // The destroyed event is raised even though no entry was available, so an owner waiting for it
    // is still told.
    EXPECT_EQ(log, (std::vector<std::string>{"Destroyed"}));
}

TEST_F(Menu, AClickOutsideClosesTheMenu) {
    menu->ShowPopup(&tab->Widget(), help, 1, 0);
    headless::Click(*form, 20, 400);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(log, (std::vector<std::string>{"Destroyed"}));
    // a handler that drops the menu while it closes
    menu->ShowPopup(&tab->Widget(), help, 1, 0);
    // This handler runs in addition to the logging one and drops the fixture's reference from
    // inside the menu's own event, so the closing code must not depend on that reference.
    menu->MenuDestroyed.Connect([this](bool) { menu.reset(); });
    headless::Click(*form, 20, 400);
    EXPECT_FALSE(menu);
}
