// The main window with stand-in views: tab bars, view switching, shortcuts, zoom reset, the window
// buttons and the close question.
#include <gtest/gtest.h>

#include <fstream>

#include "AppTestEnv.h"
#include "app/cfMain.h"
#include "widgets/cwTabItem.h"
#include "app/cwTitleBar.h"
#include "app/modGlobals.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/cUndoRedo.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FittedText.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"

using namespace pv;
using apptest::AppEnv;

namespace {

// Drives the real main window with views that record what the window asks of them. SetUp registers
// a factory per view number, then shows the window; from there the tests send clicks, keys,
// resizes and close requests and compare the recorded calls, the shared design and the global
// state. Modal questions are answered by actions queued beforehand, since the call that opens one
// returns only after it is answered. The last tests record what is painted and compare the
// positions of texts and lines.
struct FakeView : cvPlaceholderView {
    FakeView(int n, cDesign& design, AppContext& app) : cvPlaceholderView(n, app), design_(design) {}
    cDesign& design_;
    std::vector<std::string> calls;
    // Chooses how the save dialog ends: false leaves the design changed, as a cancelled save does,
    // and true marks it saved.
    bool saveClears = false;
    void WidgetInit(LayoutPanel& p) override { calls.push_back("WidgetInit " + p.Name()); }
    void HandleResize(double w, double h) override { calls.push_back("HandleResize"); }
    // Notes the call, then passes it on so that the base view's own part still happens.
    void SwitchToView() override {
        calls.push_back("SwitchToView");
        cvPlaceholderView::SwitchToView();
    }
    void InsertLayer() override { calls.push_back("InsertLayer"); }
    // Neither a row nor the usual -1 for none, so a changed value proves that the call came.
    int mouseDownRow = -100;
    void OverlayMouseDownIndex(int row) override { mouseDownRow = row; }
    // Starts as a word because the empty key has a meaning of its own: it closes the tool window.
    std::string toolWindowKey = "none";
    void ShowToolWindow(const std::string& key) override { toolWindowKey = key; }
    void ShowSaveTemplate() override {
        calls.push_back("ShowSaveTemplate");
        if (saveClears) design_.DesignChanged(false);
    }
    // Compares whole entries, so WidgetInit has to be counted together with the panel's name.
    int Count(const std::string& c) const { return int(std::count(calls.begin(), calls.end(), c)); }
};

// With effType 0 the layer keeps the effect type that Init() gave it.
std::shared_ptr<cSVGItem> NewLayer(const std::string& name, int effType = 0) {
    auto l = std::make_shared<cSVGItem>();
    l->Init(Variant(int32_t(1)), Bytes{'<', 's', 'v', 'g', '/', '>'}, name, nullptr, true, -1, 2, "", false);
    if (effType) l->EffType(effType);
    return l;
}

struct MainFixture : testing::Test {
    AppEnv env{"main"};
    // Indexed by view number from 1 to 5; slot 0 stays empty. An entry is filled when the factory
    // of that view runs.
    std::shared_ptr<FakeView> views[6];
    cfMain* main = nullptr;

    void SetUp() override {
        env.Open();
        ViewRegistry& registry = env.app->Views();
        for (int n = 1; n <= 5; ++n) {
            // Hands the new view to the registry and keeps it for the test in one step. n is
            // captured by value, because the factory may run after the loop has moved on.
            auto make = [this, n](cDesign& d, AppContext& a) { return views[n] = std::make_shared<FakeView>(n, d, a); };
            if (n == DesignView) registry.RegisterDesignView(make);
            else registry.Register(n, make);
        }
        // Comes after the registration, so that the window finds the recording views.
        main = &fMain();
        main->Form->Show(0);
        headless::Pump();
    }
    cDesign& Design() { return env.app->Design(); }
    std::string Current() { return main->View->CurrentView()->Name(); }
    // Each view has a tab bar of its own, so a tab is named by its view and its number. A widget
    // of another type makes the cast throw instead of giving a wrong tab.
    cwTabItem& Tab(const std::string& view, int n) {
        auto panel = main->View->View(view)->Panels("pnlTabBar");
        return dynamic_cast<cwTabItem&>(*panel->Widgets().Item("Tab" + std::to_string(n)));
    }
};

} // namespace

TEST_F(MainFixture, OpensOnTheDesignViewWithItsOwnTabBar) {
    EXPECT_EQ(Current(), "IconDesignView");
    EXPECT_TRUE(main->Form->IsActive());
    auto panel = main->View->View("IconDesignView")->Panels("pnlTabBar");
    ASSERT_EQ(panel->Widgets().Count(), 5);
    // The bar starts at 8 and the tabs follow without gaps: each left edge is 8 plus the widths
    // before it.
    double x = 8;
    for (int n = 1; n <= 5; ++n) {
        cwTabItem& t = Tab("IconDesignView", n);
        EXPECT_DOUBLE_EQ(t.Widget().Left(), x);
        EXPECT_EQ(t.Selected, n == 2);
        x += t.Widget().Width();
    }
    EXPECT_EQ(Tab("IconDesignView", 5).Caption(), "?");
    EXPECT_LT(Tab("IconDesignView", 5).Widget().Width(), Tab("IconDesignView", 1).Widget().Width());
    EXPECT_EQ(views[2]->Count("WidgetInit pnlTabBar"), 1);
    EXPECT_EQ(views[2]->Count("SwitchToView"), 0); // the first show does not switch
    // The menu bar and title bar; the window buttons sit at the right edge from the first paint on.
    EXPECT_TRUE(main->TitleBar->Widgets().Exists("imgLogo"));
    EXPECT_EQ(main->pnlMenuBar->Root()->BackgroundImageKey(), "Titlebar");
    // Widget positions are in layout units, so the window's pixel width is divided by the zoom
    // before it is compared.
    const double barWidth = main->Form->InnerWidth() / main->pnlMenuBar->Root()->ZoomFactor();
    EXPECT_DOUBLE_EQ(main->TitleBar->Widget().Width(), barWidth);
    EXPECT_DOUBLE_EQ(main->TitleBar->FormButtons->Widget().Left(), barWidth - 100);
}

// A view shown after the scale or the window changed while another view was shown lays itself out anew,
// at the new zoom; shown again without a change it is not laid out again.
TEST_F(MainFixture, AViewShownAfterTheScaleChangedIsLaidOutAnew) {
    // Tab 4 leads to the settings, so the design view is hidden while the scale changes.
    headless::Click(Tab("IconDesignView", 4).Widget());
    const int designLayouts = views[2]->Count("HandleResize");
    GConfig()->UserZoom(1.5);
    // The size passed is the current one, so the zoom is all that differs.
    main->Form_ResizeWithDimensions(main->Form->InnerWidth(), main->Form->InnerHeight());
    headless::Click(Tab("IconSettingsView", 2).Widget());
    EXPECT_EQ(views[2]->Count("HandleResize"), designLayouts + 1);
    EXPECT_DOUBLE_EQ(main->View->View("IconDesignView")->Zoom(), 1.5);
    // There and back with nothing changed: the count has to stay as it was.
    headless::Click(Tab("IconDesignView", 4).Widget());
    headless::Click(Tab("IconSettingsView", 2).Widget());
    EXPECT_EQ(views[2]->Count("HandleResize"), designLayouts + 1);
    // The window's size changed while the settings were shown.
    headless::Click(Tab("IconDesignView", 4).Widget());
    headless::Resize(*main->Form, 1200, 800);
    headless::Click(Tab("IconSettingsView", 2).Widget());
    EXPECT_EQ(views[2]->Count("HandleResize"), designLayouts + 2);
}

TEST_F(MainFixture, TabClicksSwitchViewsAndKeepEachBarsOwnUnderline) {
    headless::Click(Tab("IconDesignView", 1).Widget());
    EXPECT_EQ(Current(), "IconSelectView");
    EXPECT_EQ(views[1]->Count("SwitchToView"), 1);
    EXPECT_TRUE(Tab("IconSelectView", 1).Selected);
    EXPECT_FALSE(Tab("IconSelectView", 2).Selected);
    // Leaving the selection view turns the chosen icons into base icons, whichever tab.
    auto chosen = NewLayer("Star");
    Design().SelectedIcons().Add(Variant(chosen), "Star1");
    // Leaves by tab 3 and not by the design tab, to show that the conversion hangs on leaving, not
    // on the destination.
    headless::Click(Tab("IconSelectView", 3).Widget());
    ASSERT_TRUE(Design().Layer("_BaseIco"));
    EXPECT_EQ(Design().Layer("_BaseIco")->FriendlyName(), "Star");
    EXPECT_EQ(Design().BaseIcons().Count(), 1);
    EXPECT_EQ(Current(), "IconExportView");
    EXPECT_TRUE(G().ExportViewActive);
    headless::Click(Tab("IconExportView", 4).Widget());
    EXPECT_EQ(Current(), "IconSettingsView");
    // The flag has to fall again when the export view is left.
    EXPECT_FALSE(G().ExportViewActive);
    headless::Click(Tab("IconSettingsView", 2).Widget());
    EXPECT_EQ(Current(), "IconDesignView");
    EXPECT_TRUE(Tab("IconDesignView", 2).Selected);
    // The "?" tab opens the help menu and keeps the view.
    headless::Click(Tab("IconDesignView", 5).Widget());
    EXPECT_EQ(Current(), "IconDesignView");
    EXPECT_TRUE(main->MenuPopUp);
    // A switched-off application background is taken off the view at the next tab click.
    GConfig()->ShowAppBG(false);
    headless::Click(Tab("IconDesignView", 2).Widget());
    EXPECT_EQ(main->View->View("IconDesignView")->BackgroundImageKey(), "");
}

TEST_F(MainFixture, CtrlShortcutsOnlyOnTheDesignViewWithCtrlAlone) {
    FakeView& design = *views[2];
    Design().History().Max(10);
    Design().AddLayer(NewLayer("a"), "a");
    Design().SaveState();
    // Key 90 is Z, 89 is Y and 86 is V. The last argument adds up the held keys: 1 for Shift, 2
    // for Ctrl, 4 for Alt.
    headless::KeyDown(*main->Form, 90, 2); // undo: the empty design
    EXPECT_EQ(Design().LayerCount(), 0);
    // An undo with nothing older must also leave the redo that follows intact.
    headless::KeyDown(*main->Form, 90, 2); // nothing older: nothing
    headless::KeyDown(*main->Form, 89, 2); // redo
    EXPECT_EQ(Design().LayerCount(), 1);
    headless::KeyDown(*main->Form, 86, 2);
    EXPECT_EQ(design.Count("InsertLayer"), 1);
    EXPECT_EQ(G().LastShiftState, 2);
    headless::KeyUp(*main->Form, 86, 2);
    // The release itself still reports Ctrl as held, yet the remembered state must go back to 0.
    EXPECT_EQ(G().LastShiftState, 0);
    // Ctrl+Shift, Alt: nothing.
    headless::KeyDown(*main->Form, 90, 3);
    headless::KeyDown(*main->Form, 90, 4);
    EXPECT_EQ(Design().LayerCount(), 1);
    // Another view: nothing.
    headless::Click(Tab("IconDesignView", 3).Widget());
    // The export view is showing now, so the same keys must reach neither the design nor the
    // design view.
    headless::KeyDown(*main->Form, 90, 2);
    headless::KeyDown(*main->Form, 86, 2);
    EXPECT_EQ(Design().LayerCount(), 1);
    EXPECT_EQ(design.Count("InsertLayer"), 1);
}

TEST_F(MainFixture, CtrlCCopiesOnlyPlainLayers) {
    // Two reserved keys, one plain layer and one layer with an effect type; only the plain one may
    // be copied.
    for (auto [key, effType] : std::vector<std::pair<std::string, int>>{{"_BaseIco", 0}, {"123", 0}, {"_Overlay", 0},
                                                                         {"shadow", 1}})
        Design().AddLayer(NewLayer(key, effType), key);
    // With no current layer the shortcut has nothing to copy and must do nothing.
    Design().CurrentLayer(nullptr);
    headless::KeyDown(*main->Form, 67, 2);
    EXPECT_FALSE(G().CopiedLayer);
    for (const char* key : {"_BaseIco", "_Overlay", "shadow"}) {
        Design().CurrentLayer(Design().Layer(key));
        headless::KeyDown(*main->Form, 67, 2);
        EXPECT_FALSE(G().CopiedLayer) << key;
    }
    // The plain layer comes last: CopiedLayer is global and keeps its value, so an earlier copy
    // would spoil the checks above.
    Design().CurrentLayer(Design().Layer("123"));
    headless::KeyDown(*main->Form, 67, 2);
    ASSERT_TRUE(G().CopiedLayer);
    EXPECT_EQ(G().CopiedLayerKey, "123");
    // The copy is an object of its own, so changing the design's layer does not change what will
    // be pasted.
    EXPECT_NE(G().CopiedLayer, Design().Layer("123"));
}

TEST_F(MainFixture, F1OpensTheHelpDocumentOnlyWhenItExists) {
    std::vector<std::vector<std::string>> opened;
    FileSystem::SetShellLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    });
    G().HelpPdfDocPath = env.dir + "/DocAndImages/Pellavine_Documentation.pdf";
    // The path is set but the file does not exist yet, so F1 must start nothing.
    headless::KeyDown(*main->Form, 112, 0);
    EXPECT_TRUE(opened.empty());
    std::ofstream(G().HelpPdfDocPath) << "%PDF";
    headless::Click(Tab("IconDesignView", 1).Widget()); // any view
    // Sent from the selection view and with Shift held: F1 is bound neither to a view nor to an
    // empty key state.
    headless::KeyDown(*main->Form, 112, 1);
    // Taken out before the next check, which leaves the test when it fails; the launcher refers to
    // a local list.
    FileSystem::SetShellLauncher(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].back(), G().HelpPdfDocPath);
}

TEST_F(MainFixture, AltRResetsTheZoomAndLaysOutAgain) {
    ASSERT_DOUBLE_EQ(UserZoom(), 1.25);
    const int switches = views[2]->Count("SwitchToView");
    // R with 4, which is Alt alone.
    headless::KeyDown(*main->Form, 'R', 4);
    EXPECT_DOUBLE_EQ(UserZoom(), 1.0);
    EXPECT_DOUBLE_EQ(main->pnlMenuBar->Root()->ZoomFactor(), 1.0);
    EXPECT_DOUBLE_EQ(main->View->View("IconDesignView")->Panels("pnlTabBar")->Top(), 48);
    EXPECT_EQ(views[2]->Count("SwitchToView"), switches + 1);
    // A second configuration object reads from the database, so the reset zoom must have been
    // saved and not just set in memory.
    cConfig reread(Cnn(), cConfig::Environment{env.dir, [] { return 1080; }});
    EXPECT_DOUBLE_EQ(reread.UserZoom(), 1.0);
}

TEST_F(MainFixture, MaximiseToTheWorkAreaRestoreAndKeepTheRectangleWhileMaximised) {
    headless::SetScreens({{0, 0, 1920, 1080, 0, 0, 1920, 1040, true}, {1920, 0, 1600, 900, 1920, 30, 1600, 870, false}});
    // 2000 lies on the second screen, which runs from 1920 to 3520, so maximising has to use that
    // screen's work area.
    main->Form->Move(2000, 100, 1100, 800);
    headless::Pump();
    AppContext& g = G();
    EXPECT_EQ(g.RestoreLeft, 2000);
    EXPECT_EQ(g.RestoreWidth, 1100);
    auto& buttons = *main->TitleBar->FormButtons;
    buttons.btnMax_Click();
    headless::Pump();
    EXPECT_EQ(g.MainWindowState, 2);
    EXPECT_DOUBLE_EQ(main->Form->Left(), 1920);
    EXPECT_DOUBLE_EQ(main->Form->Top(), 30);
    EXPECT_DOUBLE_EQ(main->Form->InnerWidth(), 1600);
    EXPECT_DOUBLE_EQ(main->Form->InnerHeight(), 870);
    // A size that arrives while the window is maximised must not replace the rectangle to restore.
    headless::Resize(*main->Form, 1500, 800);
    headless::Pump();
    EXPECT_EQ(g.RestoreWidth, 1100);
    // The window buttons sit at the right edge.
    EXPECT_DOUBLE_EQ(buttons.Widget().Left(), main->TitleBar->Widget().Root()->InnerWidth() - 100);
    // The same button restores: state 2 is maximised and 0 is normal.
    buttons.btnMax_Click();
    headless::Pump();
    EXPECT_EQ(g.MainWindowState, 0);
    EXPECT_DOUBLE_EQ(main->Form->Left(), 2000);
    EXPECT_DOUBLE_EQ(main->Form->Width(), 1100);
    EXPECT_EQ(buttons.btnMax->ImageKey(), "Window");
    buttons.btnMin_Click();
    EXPECT_EQ(main->Form->WindowState(), 1);
    // Minimising changes the form's own state to 1 but leaves the remembered one, so the window
    // can come back as it was.
    EXPECT_EQ(g.MainWindowState, 0);
}

TEST_F(MainFixture, CloseAsksOnlyForAChangedDesignAndACancelledSaveKeepsTheWindow) {
    auto& buttons = *main->TitleBar->FormButtons;
    Design().AddLayer(NewLayer("123"), "123");
    Design().DesignChanged(true);
    // Yes, then the save dialog cancelled: the window stays.
    headless::OnModal([](FormWindow& f) { headless::Click(f, "ToolWindows/btnYes"); });
    buttons.btnClose_Click();
    EXPECT_EQ(views[2]->Count("ShowSaveTemplate"), 1);
    EXPECT_TRUE(main->Form->Loaded());
    // The window manager's close asks the same question; No closes without saving.
    headless::OnModal([](FormWindow& f) { headless::Click(f, "ToolWindows/btnNo"); });
    headless::CloseWindow(*main->Form);
    EXPECT_EQ(headless::PendingModalActions(), 0);
    EXPECT_FALSE(main->Form->Loaded());
    // Still the one call from the first attempt: No has not opened the save dialog.
    EXPECT_EQ(views[2]->Count("ShowSaveTemplate"), 1);
    // Unloading released both connections.
    EXPECT_FALSE(Cnn());
    EXPECT_FALSE(ResourcesCnn());
}

// Escape at the save question keeps the program open with the design as it is, from the close button
// and from the window manager's close alike; the question stays asked.
TEST_F(MainFixture, EscapeAtTheCloseQuestionKeepsTheWindowAndTheDesign) {
    auto& buttons = *main->TitleBar->FormButtons;
    Design().AddLayer(NewLayer("123"), "123");
    Design().DesignChanged(true);
    // Both ways of closing run through the same checks, and the design stays changed after the
    // first, so the second is asked again.
    const std::function<void()> closes[] = {[&] { buttons.btnClose_Click(); },
                                            [&] { headless::CloseWindow(*main->Form); }};
    for (const auto& close : closes) {
        headless::OnModal([](FormWindow& f) { headless::KeyDown(f, vk::Escape); });
        close();
        EXPECT_EQ(headless::PendingModalActions(), 0);
        EXPECT_TRUE(main->Form->Loaded());
        EXPECT_EQ(Design().LayerCount(), 1);
        EXPECT_TRUE(Design().DesignChanged());
        EXPECT_EQ(views[2]->Count("ShowSaveTemplate"), 0);
        // Escape is no answer, so it must not switch the question off for later either.
        EXPECT_TRUE(GConfig()->MsgSaveDesign());
    }
}

TEST_F(MainFixture, CloseWithoutChangesOrWithASavedDesignAsksNothingMore) {
    auto& buttons = *main->TitleBar->FormButtons;
    Design().AddLayer(NewLayer("123"), "123");
    Design().DesignChanged(true);
    // The save now clears the changed flag, and with it the last reason to keep the window open.
    views[2]->saveClears = true;
    headless::OnModal([](FormWindow& f) { headless::Click(f, "ToolWindows/btnYes"); });
    buttons.btnClose_Click();
    EXPECT_EQ(views[2]->Count("ShowSaveTemplate"), 1);
    EXPECT_FALSE(main->Form->Loaded());
}

namespace {

// Answers by name the three list properties that the window's handlers ask for, and passes other
// names to the base. The tests set hover and read index directly, without a real list being drawn.
struct FakeList : WidgetOwner {
    std::string TypeName() const override { return "FakeList"; }
    int count = 4, index = -1, hover = -1;
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override {
        if (name == "ListCount") return Variant(int32_t(count));
        if (name == "HoverIndex") return Variant(int32_t(hover));
        if (name == "ListIndex") {
            // One name serves both directions: an assignment stores the row first, then both kinds
            // return the current one.
            if (kind == CallKind::PropertyLet) index = int(args[0].ToLong());
            return Variant(int32_t(index));
        }
        return WidgetOwner::Invoke(name, kind, args);
    }
};

} // namespace

TEST_F(MainFixture, ListEventsTypeAheadAndTheLayerListRightClick) {
    auto panel = main->View->View("IconDesignView")->Panels("pnlMain");
    // The names matter: the events of both lists bubble up to the same window, and the type-ahead
    // works for the icon list only.
    auto icons = panel->Widgets().Add(std::make_shared<FakeList>(), "vlstIcons", 0, 0, 50, 50);
    auto layers = panel->Widgets().Add(std::make_shared<FakeList>(), "vlstLayers", 60, 0, 50, 50);
    for (const char* k : {"Apple", "Pear", "Plum", "Zebra"}) G().IconList->Add(Variant(std::string(k)), k);
    auto keyUp = [](FakeList& l, int code) {
        EventParams P;
        P[0] = Variant(int32_t(code));
        P[1] = Variant(int32_t(0));
        l.Widget().SendBubblingEvent("W_KeyUp", P);
    };
    keyUp(*icons, 'P');
    // In ascending order the first entry with P is Pear, in row 1 counted from 0.
    EXPECT_EQ(icons->index, 1);
    icons->Widget().Tag(Variant(true)); // shown in descending order
    keyUp(*icons, 'P');
    // Still Pear, counted from the other end: 4 entries - 1 - 1 = 2.
    EXPECT_EQ(icons->index, 2);
    icons->index = -1;
    // 112 is also the character code of a small p, so the handler has to treat it as a key code
    // and not as text.
    keyUp(*icons, 112); // F1 is no letter
    keyUp(*icons, '5');
    EXPECT_EQ(icons->index, -1);
    keyUp(*layers, 'P');
    EXPECT_EQ(layers->index, -1);
    // The lists show their entries in the order of the keys (any letter case): the row is the key's
    // place in that order, whatever order the entries were added in.
    icons->Widget().Tag(Variant(false));
    G().IconList->RemoveAll();
    for (const char* k : {"Zebra12", "apricot3", "Apple7"}) G().IconList->Add(Variant(std::string(k)), k);
    // Sorted without regard to case the keys are Apple7, apricot3, Zebra12. No key begins with B;
    // the expected row 2 is that of the first key after it.
    const std::vector<std::pair<char, int>> rows = {{'A', 0}, {'Z', 2}, {'B', 2}};
    for (auto [letter, row] : rows) {
        keyUp(*icons, letter);
        EXPECT_EQ(icons->index, row) << letter;
    }
    // A press on the layer list notes the row under the mouse for the design view.
    layers->hover = 2;
    EventParams P;
    P[0] = Variant(int32_t(1));
    layers->Widget().SendBubblingEvent("W_MouseDown", P);
    EXPECT_EQ(views[2]->mouseDownRow, 2);
    // A right-button release over a row of the layer list closes the tool dialog.
    P[0] = Variant(int32_t(2));
    layers->Widget().SendBubblingEvent("W_MouseUp", P);
    EXPECT_EQ(views[2]->toolWindowKey, "");
}

// The version stands beside the product name, whose italic text reaches past the version's place in
// the layout, at every scale; neither text is shortened.
TEST_F(MainFixture, TheVersionStandsBesideTheProductNameAtEveryScale) {
    main->TitleBarVersion("1.1.19");
    for (double zoom : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(zoom);
        GConfig()->UserZoom(zoom);
        main->Form_ResizeWithDimensions(main->Form->InnerWidth(), main->Form->InnerHeight());
        main->Form->Refresh();
        // Created before the capture so that it sees the painting, and anew in each round so that
        // no item of another scale is left in it.
        PaintRecording recording;
        headless::Capture(*main->Form);
        const PaintedItem *product = nullptr, *version = nullptr;
        for (auto& item : recording.Items()) {
            if (item.text == "Pellavine Design Studio") product = &item;
            if (item.text == "1.1.19") version = &item;
        }
        ASSERT_TRUE(product && version);
        EXPECT_FALSE(product->cut);
        EXPECT_FALSE(version->cut);
        EXPECT_LT(product->drawn.x1, version->drawn.x0);
        // The gap grows with the scale: at least 4 pixels at 1.0, 5 at 1.25 and 12 at 3.0.
        EXPECT_GE(version->drawn.x0 - product->drawn.x1, 4 * zoom);
    }
}

// The accent line under the selected tab lies below its caption's glyphs, in the main tab bars (32 high)
// and in the colour dialogs' bars (30 high), at every scale.
TEST_F(MainFixture, TheSelectedTabsLineRunsBelowItsCaption) {
    auto dialog = FormFactory::CreateForm(0, "", true, 400, 200, false);
    auto colourTab = std::make_shared<cwTabItem>();
    colourTab->Selected = true;
    // The added g reaches below the baseline, so the caption's ink goes as low as the line could
    // come near.
    const int width = colourTab->SetCaption(LanguageText("Color").Text + " g");
    dialog->Widgets().Add(colourTab, "ColourTab", 10, 10, width, 30);
    dialog->Show();
    for (double zoom : {1.0, 1.25, 2.0}) {
        SCOPED_TRACE(zoom);
        GConfig()->UserZoom(zoom);
        main->Form_ResizeWithDimensions(main->Form->InnerWidth(), main->Form->InnerHeight());
        // The dialog has a zoom of its own, which the main window's new layout does not set here.
        dialog->Root()->ZoomFactor(zoom);
        for (auto [form, tab] : {std::pair{main->Form.get(), &Tab("IconDesignView", 2).Widget()},
                                 std::pair{dialog.get(), &colourTab->Widget()}}) {
            form->Refresh();
            PaintRecording recording;
            headless::Capture(*form);
            const PaintedItem *caption = nullptr, *line = nullptr;
            for (auto& item : recording.Items()) {
                // Other widgets paint texts and lines too, so only items that belong to the tab
                // under test count.
                if (item.widget.lock().get() != tab) continue;
                if (item.line) line = &item;
                else if (!item.picture && !item.text.empty()) caption = &item;
            }
            ASSERT_TRUE(caption && line) << tab->Path();
            // y grows downwards: the top of the line must lie below the lowest inked pixel of the
            // caption, not merely below its text box.
            EXPECT_GT(line->room.y0, caption->ink.y1) << tab->Path();
        }
    }
}
