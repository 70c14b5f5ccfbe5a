// View layouts: the panel text rules, overrides and the first-show request for panel widgets.
#include <gtest/gtest.h>

#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "UiTestSupport.h"

using namespace pv;

namespace {

// The program's five views, in the order the main window builds them.
std::vector<std::shared_ptr<ViewDefinition>> MainLayouts() {
    // The four rules are text. In l and t a number is a pixel offset that scales with the zoom,
    // and a panel name means that panel's far edge: a top of "pnlTabBar" starts where the tab bar
    // ends, at 48 + 32 = 80.
    struct Row {
        const char *view, *panel, *l, *t, *w, *h;
    };
    // In w and h an empty text runs to the view's edge, "0.7" is a share of the view, a panel name
    // stops at that panel's near edge, and a negative number docks the panel to the far side:
    // "-16" is a bar 16 high at the bottom. A rule may name a panel that is added later, as
    // pnlMain does with pnlStatusBar, so names cannot be resolved while panels are being added.
    static const Row rows[] = {
        {"IconSelectView", "pnlTabBar", "0", "48", "", "32"},
        {"IconSelectView", "pnlMain", "0", "pnlTabBar", "", "pnlStatusBar"},
        {"IconSelectView", "pnlStatusBar", "0", "0", "", "-16"},
        {"IconDesignView", "pnlTabBar", "0", "48", "0.7", "32"},
        {"IconDesignView", "pnlLeft00", "0", "pnlTabBar", "10", "pnlStatusBar"},
        {"IconDesignView", "pnlLeft", "pnlLeft00", "pnlTabBar", "190", "pnlStatusBar"},
        {"IconDesignView", "pnlLeft01", "pnlLeft", "pnlTabBar", "10", "pnlStatusBar"},
        {"IconDesignView", "pnlLeft2", "pnlLeft01", "pnlTabBar", "240", "pnlStatusBar"},
        {"IconDesignView", "pnlRight", "0", "pnlTabBar", "-225", "pnlStatusBar"},
        {"IconDesignView", "pnlMain", "pnlLeft2", "pnlTabBar", "pnlRight", "pnlStatusBar"},
        {"IconDesignView", "pnlStatusBar", "0", "0", "", "-16"},
        {"IconExportView", "pnlTabBar", "0", "48", "", "32"},
        {"IconExportView", "pnlTop", "0", "pnlTabBar", "", "210"},
        {"IconExportView", "pnlMain", "0", "pnlTop", "", "pnlStatusBar"},
        {"IconExportView", "pnlStatusBar", "0", "0", "", "-16"},
        {"IconHelpView", "pnlTabBar", "0", "48", "", "32"},
        {"IconHelpView", "pnlMain", "0", "pnlTabBar", "", "pnlStatusBar"},
        {"IconHelpView", "pnlStatusBar", "0", "0", "", "-16"},
        {"IconSettingsView", "pnlTabBar", "0", "48", "", "32"},
        {"IconSettingsView", "pnlMain", "0", "pnlTabBar", "", "pnlStatusBar"},
        {"IconSettingsView", "pnlStatusBar", "0", "0", "", "-16"},
    };
    std::vector<std::shared_ptr<ViewDefinition>> views;
    for (auto& r : rows) {
        // A new view starts whenever the name differs from the previous row's, so the rows of one
        // view must stay together; a stray row further down would open a second view of the same
        // name.
        if (views.empty() || views.back()->Name() != r.view)
            views.push_back(ViewDefinition::Create(r.view, "BackGround", 0x323232, 0));
        views.back()->AddPanel(r.panel, r.l, r.t, r.w, r.h);
    }
    return views;
}

// Expected rectangle in window pixels, after zoom and rules have been applied.
struct Expect {
    const char *view, *panel;
    double l, t, w, h;
};

// Lays out fresh views at 1280 x 800, so overrides from another test cannot leak in, and compares
// the table row by row.
void CheckTable(double zoom, const std::vector<Expect>& table) {
    auto views = MainLayouts();
    for (auto& v : views) v->Resize(0, 0, 1280, 800, zoom);
    // One row per panel of the five views: 3 + 8 + 4 + 3 + 3 = 21. A panel added to the layouts
    // needs a row in both tables.
    ASSERT_EQ(table.size(), 21u);
    for (auto& e : table) {
        SCOPED_TRACE(std::string(e.view) + "." + e.panel + " at zoom " + std::to_string(zoom));
        std::shared_ptr<ViewDefinition> v;
        for (auto& x : views)
            if (x->Name() == e.view) v = x;
        // Leaves the function on a misspelt view name, before the null pointer is used.
        ASSERT_TRUE(v);
        auto p = v->Panels(e.panel);
        EXPECT_DOUBLE_EQ(p->Left(), e.l);
        EXPECT_DOUBLE_EQ(p->Top(), e.t);
        EXPECT_DOUBLE_EQ(p->Width(), e.w);
        EXPECT_DOUBLE_EQ(p->Height(), e.h);
    }
}

TEST(ViewLayout, PanelRectanglesAtZoomOne) {
    // In the design view pnlMain starts at 10 + 190 + 10 + 240 = 450 and ends where pnlRight
    // starts, 1280 - 225 = 1055, which leaves 605. Its height runs from 80 to the status bar at
    // 784, which leaves 704.
    CheckTable(1.0, {
        {"IconSelectView", "pnlTabBar", 0, 48, 1280, 32},
        {"IconSelectView", "pnlMain", 0, 80, 1280, 704},
        {"IconSelectView", "pnlStatusBar", 0, 784, 1280, 16},
        {"IconDesignView", "pnlTabBar", 0, 48, 896, 32},
        {"IconDesignView", "pnlLeft00", 0, 80, 10, 704},
        {"IconDesignView", "pnlLeft", 10, 80, 190, 704},
        {"IconDesignView", "pnlLeft01", 200, 80, 10, 704},
        {"IconDesignView", "pnlLeft2", 210, 80, 240, 704},
        {"IconDesignView", "pnlRight", 1055, 80, 225, 704},
        {"IconDesignView", "pnlMain", 450, 80, 605, 704},
        {"IconDesignView", "pnlStatusBar", 0, 784, 1280, 16},
        {"IconExportView", "pnlTabBar", 0, 48, 1280, 32},
        {"IconExportView", "pnlTop", 0, 80, 1280, 210},
        {"IconExportView", "pnlMain", 0, 290, 1280, 494},
        {"IconExportView", "pnlStatusBar", 0, 784, 1280, 16},
        {"IconHelpView", "pnlTabBar", 0, 48, 1280, 32},
        {"IconHelpView", "pnlMain", 0, 80, 1280, 704},
        {"IconHelpView", "pnlStatusBar", 0, 784, 1280, 16},
        {"IconSettingsView", "pnlTabBar", 0, 48, 1280, 32},
        {"IconSettingsView", "pnlMain", 0, 80, 1280, 704},
        {"IconSettingsView", "pnlStatusBar", 0, 784, 1280, 16},
    });
}

TEST(ViewLayout, PanelRectanglesAtZoomOneAndAQuarter) {
    // Pixel numbers scale with the zoom; fractions and edges of the view do not.
    CheckTable(1.25, {
        {"IconSelectView", "pnlTabBar", 0, 60, 1280, 40},
        {"IconSelectView", "pnlMain", 0, 100, 1280, 680},
        {"IconSelectView", "pnlStatusBar", 0, 780, 1280, 20},
        {"IconDesignView", "pnlTabBar", 0, 60, 896, 40},
        {"IconDesignView", "pnlLeft00", 0, 100, 12.5, 680},
        {"IconDesignView", "pnlLeft", 12.5, 100, 237.5, 680},
        {"IconDesignView", "pnlLeft01", 250, 100, 12.5, 680},
        {"IconDesignView", "pnlLeft2", 262.5, 100, 300, 680},
        {"IconDesignView", "pnlRight", 998.75, 100, 281.25, 680},
        {"IconDesignView", "pnlMain", 562.5, 100, 436.25, 680},
        {"IconDesignView", "pnlStatusBar", 0, 780, 1280, 20},
        {"IconExportView", "pnlTabBar", 0, 60, 1280, 40},
        {"IconExportView", "pnlTop", 0, 100, 1280, 262.5},
        {"IconExportView", "pnlMain", 0, 362.5, 1280, 417.5},
        {"IconExportView", "pnlStatusBar", 0, 780, 1280, 20},
        {"IconHelpView", "pnlTabBar", 0, 60, 1280, 40},
        {"IconHelpView", "pnlMain", 0, 100, 1280, 680},
        {"IconHelpView", "pnlStatusBar", 0, 780, 1280, 20},
        {"IconSettingsView", "pnlTabBar", 0, 60, 1280, 40},
        {"IconSettingsView", "pnlMain", 0, 100, 1280, 680},
        {"IconSettingsView", "pnlStatusBar", 0, 780, 1280, 20},
    });
}

TEST(ViewLayout, OverridesMoveDependentPanelsAndBadValuesNeverCrash) {
    auto v = MainLayouts()[1]; // the design view
    v->Resize(0, 0, 1280, 800, 1.25);
    auto left = v->Panels("pnlLeft");
    // Replaces the width rule "190" by 100 pixels. The override is not multiplied by the zoom,
    // while the neighbours still are: 10 * 1.25 = 12.5 and 240 * 1.25 = 300.
    left->dx(100);
    EXPECT_DOUBLE_EQ(v->Panels("pnlMain")->Left(), 12.5 + 100 + 12.5 + 300);
    // Moving the top leaves the bottom edge on the status bar at 780, so the height shrinks to
    // 681.
    v->Panels("pnlMain")->Y(99);
    EXPECT_DOUBLE_EQ(v->Panels("pnlMain")->Top(), 99);
    EXPECT_DOUBLE_EQ(v->Panels("pnlMain")->Height(), 780 - 99);
    // A negative override keeps the docking meaning of a negative rule: 30 pixels up from the
    // bottom, 800 - 30 = 770.
    v->Panels("pnlStatusBar")->dy(-30);
    EXPECT_DOUBLE_EQ(v->Panels("pnlStatusBar")->Top(), 770);
    // Smaller than its fixed panels: sizes never go negative.
    v->Resize(0, 0, 100, 50, 1.0);
    // The left columns alone need more than the 100 pixels there are, so plain subtraction would
    // give pnlMain a negative width.
    for (auto& p : v->PanelList()) {
        EXPECT_GE(p->Width(), 0);
        EXPECT_GE(p->Height(), 0);
    }
    // A negative view size just has to be survived; no rectangle is promised for it.
    v->Resize(0, 0, -10, -10, 1.0);
    EXPECT_THROW(v->Panels("nothing"), VbError);
    EXPECT_THROW(v->AddPanel("pnlMain", "0", "0", "", ""), VbError);
    // Panels that name each other resolve without endless recursion.
    auto c = ViewDefinition::Create("Cycle");
    // Each left edge depends on the other. The test passes when Resize returns; where the panels
    // end up is left open.
    c->AddPanel("a", "b", "0", "", "");
    c->AddPanel("b", "a", "0", "", "");
    c->Resize(0, 0, 100, 100, 1.0);
}

TEST(ViewLayout, AddInitialWidgetsToPanelFiresOncePerPanelOnAViewsFirstShow) {
    headless::Enable();
    auto layouts = KeyedCollection::New();
    for (auto& v : MainLayouts()) layouts->Add(Variant(v), v->Name());
    auto fv = WidgetEngine::Instance().NewFormView(*layouts, "Pellavine Design Studio", 2, 1024, 720);
    ASSERT_EQ(fv->Views().size(), 5u);
    std::vector<std::string> requests;
    // The request bubbles up from the panel to the form with the panel as sender, so one handler
    // serves every view.
    fv->Form()->BubblingEvent.Connect([&](const std::shared_ptr<DispatchObject>& sender, const std::string& name,
                                          EventParams&) {
        if (name != "AddInitialWidgetsToPanel") return;
        auto panel = std::dynamic_pointer_cast<LayoutPanel>(sender);
        ASSERT_TRUE(panel);
        // Reads the current view inside the request, so ShowView must have switched to the new
        // view before its panels ask for widgets.
        requests.push_back(fv->CurrentView()->Name() + "." + panel->Name());
        if (panel->Name() == "pnlMain")
            panel->Widgets().Add(std::make_shared<pvtest::Probe>("M"), "probe", 0, 0, 50, 50);
    });
    EXPECT_EQ(fv->CurrentView(), nullptr);
    // Connected before Show, because the first view is chosen while the form loads and its
    // requests arrive during that call.
    fv->Form()->Load.Connect([&] { fv->ShowView("IconDesignView", "pnlMain", -1); });
    fv->Form()->Show();
    // The design view has eight panels, asked in the order they were added.
    EXPECT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests.front(), "IconDesignView.pnlTabBar");
    fv->ShowView("IconSelectView");
    fv->ShowView("IconDesignView");
    fv->ShowView("IconSelectView");
    // Three more for the first show of the select view, 8 + 3; going back to either view asks
    // nothing.
    EXPECT_EQ(requests.size(), 11u);
    EXPECT_EQ(requests.back(), "IconSelectView.pnlStatusBar");
    EXPECT_THROW(fv->ShowView("NoSuchView"), VbError);
    // Panels follow the window; their widgets are in widget units at the view's zoom.
    auto sel = fv->View("IconSelectView");
    // Lays the view out again at zoom 2. The panel is still 1024 pixels wide, but its widgets now
    // see 512 units.
    sel->Resize(0, 0, fv->Form()->InnerWidth(), fv->Form()->InnerHeight(), 2.0);
    auto main = sel->Panels("pnlMain");
    EXPECT_DOUBLE_EQ(main->Widget().InnerWidth(), 1024 / 2.0);
    EXPECT_DOUBLE_EQ(main->Widget().ZoomFactor(), 2.0);
    headless::Resize(*fv->Form(), 1280, 800);
    EXPECT_DOUBLE_EQ(main->Width(), 1280);
    // The window's resize keeps the zoom of 2: the tab bar ends at (48 + 32) * 2 = 160 and the
    // status bar takes 16 * 2 = 32, which leaves 608.
    EXPECT_DOUBLE_EQ(main->Height(), 800 - 160 - 32);
    auto& probe = headless::Find(*fv->Form(), "IconSelectView.pnlMain/probe");
    EXPECT_DOUBLE_EQ(probe.Width(), 50);
}

// A view that goes takes the focus along, also from a text box of its own: the next view starts with no
// control focused (its first one would take the keys and show a focus frame), and Tab starts there.
TEST(ViewLayout, AViewThatGoesTakesItsFocusAlong) {
    headless::Enable();
    auto layouts = KeyedCollection::New();
    for (auto& v : MainLayouts()) layouts->Add(Variant(v), v->Name());
    auto fv = WidgetEngine::Instance().NewFormView(*layouts, "Pellavine Design Studio", 2, 1024, 720);
    std::vector<std::string> log;
    fv->Form()->BubblingEvent.Connect([&](const std::shared_ptr<DispatchObject>& sender, const std::string& name,
                                          EventParams&) {
        auto panel = std::dynamic_pointer_cast<LayoutPanel>(sender);
        if (name != "AddInitialWidgetsToPanel" || !panel || panel->Name() != "pnlMain") return;
        const std::string key = fv->CurrentView()->Name();
        // The probe carries the view's name, so the shared log tells whose box gained or lost the
        // focus. As a tab stop it could take the focus when its view appears, which the test rules
        // out.
        panel->Widgets().Add(std::make_shared<pvtest::Probe>(key, &log), "box", 0, 0, 50, 50)->Widget().TabStop(true);
    });
    fv->Form()->Load.Connect([&] { fv->ShowView("IconDesignView"); });
    fv->Form()->Show();
    headless::Find(*fv->Form(), "IconDesignView.pnlMain/box").SetFocus();
    // Drops the GotFocus of the set-up, so the list below holds just what the switch causes.
    log.clear();
    fv->ShowView("IconSelectView");
    // Handles whatever the switch left queued, so a late focus change would show up too.
    headless::Pump();
    EXPECT_EQ(fv->Form()->Root()->ActiveWidget(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"IconDesignView:LostFocus"}));
    // With nothing focused, Tab takes the first stop of the visible view; the hidden view's box is
    // passed over.
    headless::PressKey(*fv->Form(), vk::Tab);
    EXPECT_TRUE(headless::Find(*fv->Form(), "IconSelectView.pnlMain/box").HasFocus());
}

} // namespace
