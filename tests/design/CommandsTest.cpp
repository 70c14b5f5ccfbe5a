// The command tool bars of the design view: new text and shape layers, the fill option's tool tip, the
// layer settings menu, deleting, moving and the view options, each through the bar's Click handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesignViewHost.h"
#include "ShownViewFixture.h"
#include "app/AppContext.h"
#include "app/cfToolDialog.h"
#include "app/cfToolPopUp.h"
#include "colour/cwCanvasColor.h"
#include "data/cwLoadTemplate.h"
#include "design/DesignLayerKeys.h"
#include "design/cwCanvas.h"
#include "design/cwPreview.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity1.h"
#include "model/LayerCodes.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/MenuItem.h"
#include "platform/widgets/cwMenu.h"

using namespace pv;
using namespace designtest;

namespace {

// Fixture that calls the tool bars' Click handlers directly with the item of a given key, so the
// item's enabled state is not consulted and a handler must itself cope with a missing row. Texts
// for the dialog captions and a fixed clock for the layer keys make the results predictable.
class Commands : public DesignViewHost {
  protected:
    void SetUp() override {
        DesignViewHost::SetUp();
        for (const char* key : {"RemoveIcons", "CanvasColor", "LoadTemplate"})
            ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, ?)",
                                       {Variant(std::string(key)), Variant(std::string(key)),
                                        Variant("tip " + std::string(key))});
        // Loaded after the inserts, so that the three new texts are among those read; the tests
        // recognise the dialogs by these captions.
        env.LoadTexts();
        // New layer keys end in a time stamp. With the clock fixed they can be compared with
        // kStamp, and two layers made in one test fall into the same second.
        LayerKeys::SetClock(FixedTime);
    }
    void TearDown() override {
        // The clock is set on LayerKeys and not on the fixture, so it would outlive this test; an
        // empty function takes the fixed one away.
        LayerKeys::SetClock({});
        DesignViewHost::TearDown();
    }
    std::shared_ptr<cwToolBarItem> Item(cwToolBar& bar, const char* key) {
        // The cast is unchecked, so the key must name an item of that bar.
        return std::static_pointer_cast<cwToolBarItem>(bar.Widgets().Item(key));
    }
    void Canvas2(const char* key) { view->tbarCanvas2_Click(Item(*view->tbarCanvas2, key)); }
    void LayerBar(const char* key) { view->tbarLayers_Click(Item(*view->tbarLayers, key)); }
    void ViewBar(const char* key) { view->tbarCanvasV_Click(Item(*view->tbarCanvasV, key)); }
    // The next message box is answered with that button; its caption is noted.
    void Answer(const char* button) {
        // One call serves one box, so a test calls this again before each question it expects. The
        // caption is noted before the click, which may close the form.
        headless::OnModal([this, button](FormWindow& f) {
            asked.push_back(f.Caption());
            headless::Click(f, std::string("ToolWindows/") + button);
        });
    }
    // Grows over the whole test; an unchanged size after a command shows that it asked nothing.
    std::vector<std::string> asked;
};

// ---------------------------------------------------------------- new text and shape layers

TEST_F(Commands, ANewTextLayerTakesOnlyTheStoredFontAndOpensItsEditor) {
    struct Case {
        const char* stored;
        const char* font;
        int size;
        bool bold, italic, underline;
    };
    // The second case also stores opacity, content and angle, which must not reach the new layer.
    // In the third, the leading space alone makes the text count as no settings, so even its font
    // name is ignored.
    const std::vector<Case> cases = {
        {"", "Arial", 60, false, false, false},
        {R"({"TextFontName":"Serif","TextFontSize":24,"TextFontBold":true,"TextFontItalic":true,)"
         R"("TextFontUnderline":true,"Opacity":10,"TextContent":"old","Angle":90})",
         "Serif", 24, true, true, true},
        {R"( {"TextFontName":"Serif"})", "Arial", 60, false, false, false}, // not a JSON object text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Design().ClearLayers();
        AddRows(2);
        Select(1);
        // Set before the click, since the command reads the stored font while it builds the layer.
        GConfig()->TextSettings(c.stored);
        view->ToolWindows.clear();
        const int states = Snapshots();
        Canvas2("Text");
        const std::string key = std::string("Text") + kStamp;
        // At the selected row, selected and current.
        ASSERT_EQ(Keys(), (std::vector<std::string>{"a", key, "b"}));
        // The new layer takes the selected index 1 and pushes "b" down to 2, so the row number
        // stays while the layer under it changes.
        EXPECT_EQ(List().ListIndex(), 1);
        const auto& text = Design().CurrentLayer();
        ASSERT_EQ(text, Design().LayerAt(1));
        EXPECT_EQ(text->ID().ToString(), key);
        EXPECT_EQ(text->FriendlyName(), "Text");
        EXPECT_EQ(text->TextContent(), "Text");
        EXPECT_EQ(text->TextFontName(), c.font);
        EXPECT_EQ(text->TextFontSize(), c.size);
        EXPECT_EQ(text->TextFontBold(), c.bold);
        EXPECT_EQ(text->TextFontItalic(), c.italic);
        EXPECT_EQ(text->TextFontUnderline(), c.underline);
        // The stored 10 and 90 of the second case would show here if more than the font were taken
        // over.
        EXPECT_EQ(text->Opacity(), 100);
        EXPECT_EQ(text->Angle(), 0);
        EXPECT_EQ(text->Filter(), FilterMode::Unchanged);
        EXPECT_EQ(text->FillOptions(), 2);
        EXPECT_FALSE(text->SvgBytesRef().empty()) << "the drawing is built from the text";
        // The snapshot waits for the editor.
        EXPECT_EQ(view->ToolWindows, (std::vector<std::string>{"Text"}));
        // The command only marks the history as pending; the count stays as it was, so opening the
        // editor alone does not add a state.
        EXPECT_TRUE(view->HistoryPending());
        EXPECT_EQ(Snapshots(), states);
    }
}

TEST_F(Commands, NewLayerKeysStayUniqueWithinTheSecondAndLandInTheDesignWithoutASelectedRow) {
    // With no row selected the layer is appended, and it becomes the selected row 0, which the
    // next click then uses as its place.
    Canvas2("Text"); // an empty design: no row
    Canvas2("Text"); // at the selected row, above the first
    ASSERT_EQ(Keys().size(), 2u);
    EXPECT_EQ(Keys()[1], std::string("Text") + kStamp);
    // The clock stands still, so the taken key is avoided by moving the stamp on: the second layer
    // ends in 10 and the third in 11.
    EXPECT_EQ(Keys()[0], "Text030124140510") << "a second layer in the same second takes the next one";
    EXPECT_EQ(List().ListIndex(), 0);
    EXPECT_EQ(List().ListCount(), 2);
    List().ListIndex(-1);
    Canvas2("Text");
    EXPECT_EQ(Keys().back(), "Text030124140511") << "no row: appended";
    EXPECT_EQ(List().ListIndex(), 2);
}

TEST_F(Commands, AShapeIsTheFilledCircleBelowTheSelectedLayerAndNothingWithoutShapes) {
    AddRows(3);
    Select(1);
    Canvas2("Shapes");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b", "c"})) << "an empty shape library";
    EXPECT_TRUE(view->ToolWindows.empty());

    auto square = Rect("Filled_Square", "#000000");
    square->ID(Variant(int32_t(7)));
    auto circle = Rect("Filled_Circle", "#101010");
    circle->ID(Variant(int32_t(8)));
    env.app->ShapeLibrary->Add(Variant(square), "7");
    env.app->ShapeLibrary->Add(Variant(circle), "8");
    // A position in the library counted from 0, not a key or an ID: 1 picks the second entry, the
    // circle stored under "8".
    env.app->FilledCircleIndex = 1;
    Canvas2("Shapes");
    const std::string key = std::string("Shapes") + kStamp;
    // A shape goes below the selected row, from 1 to 2, whereas a text layer takes the selected
    // row itself.
    ASSERT_EQ(Keys(), (std::vector<std::string>{"a", "b", key, "c"}));
    EXPECT_EQ(List().ListIndex(), 2);
    const auto& shape = Design().CurrentLayer();
    ASSERT_EQ(shape, Design().LayerAt(2));
    EXPECT_NE(shape, circle) << "a clone";
    EXPECT_EQ(shape->FriendlyName(), "Filled_Circle");
    // Key and ID differ for a shape: the key carries the time stamp, the ID still points to the
    // library image. A text layer has its key as its ID.
    EXPECT_EQ(shape->ID().ToInt(), 8) << "it keeps the shape image's ID";
    EXPECT_EQ(view->ToolWindows, (std::vector<std::string>{"Shapes"}));
    EXPECT_TRUE(view->HistoryPending());
}

// ---------------------------------------------------------------- the fill option's tool tip

TEST_F(Commands, TheFillOptionsToolTipIsRebuiltFromItsOwnAtEveryEntry) {
    // The names are looked up by the fill option's number as text. The rectangles of AddRows have
    // option 2, hence "Over" at the first entry below.
    env.app->FillOptionNames->Add(Variant("Over"), "2");
    env.app->FillOptionNames->Add(Variant("Multiply"), "14");
    auto fill = Item(*view->tbarCanvas2, "FillOptions");
    auto text = Item(*view->tbarCanvas2, "Text");
    // The item's own text is kept here because later entries must start from it again, not from
    // the text shown last.
    const std::string own = fill->Widget().ToolTip(), textTip = text->Widget().ToolTip();
    AddRows(2);
    // No row: the item keeps what it shows.
    view->tbarCanvas2_ShowToolTp(fill);
    EXPECT_EQ(fill->Widget().ToolTip(), own);
    Select(0);
    view->tbarCanvas2_ShowToolTp(fill);
    EXPECT_EQ(fill->Widget().ToolTip(), own + ": Over");
    Design().LayerAt(0)->FillOptions(14);
    // Entered twice on purpose: appending to the shown text would give two names after the second
    // entry.
    view->tbarCanvas2_ShowToolTp(fill);
    view->tbarCanvas2_ShowToolTp(fill);
    EXPECT_EQ(fill->Widget().ToolTip(), own + ": Multiply") << "the names never pile up";
    List().ListIndex(-1);
    view->tbarCanvas2_ShowToolTp(fill);
    EXPECT_EQ(fill->Widget().ToolTip(), own + ": Multiply") << "no row: the text it showed last";
    Select(1);
    // The handler is called for the bar's other items too; with a row selected, their tool tips
    // must stay as they are.
    view->tbarCanvas2_ShowToolTp(text);
    EXPECT_EQ(text->Widget().ToolTip(), textTip);
}

TEST_F(Commands, TheFillOptionsChooserOpensInThePopupForTheCurrentLayer) {
    // The design is still empty here, so there is no layer the chooser could work on and the popup
    // gets no form.
    Canvas2("FillOptions");
    EXPECT_FALSE(view->PopUp->Form) << "no current layer";
    AddRows(2);
    Select(0);
    const auto before = view->FillOptions;
    Canvas2("FillOptions");
    ASSERT_TRUE(view->PopUp->Form);
    EXPECT_TRUE(view->PopUp->Form->Visible());
    EXPECT_EQ(view->PopUp->WidgetTypeName(), "cwFillOptions");
    EXPECT_NE(view->FillOptions, before) << "a new chooser for each showing";
    // Under the item's lower-left corner.
    auto& item = Item(*view->tbarCanvas2, "FillOptions")->Widget();
    double x = 0, y = 0;
    // Gives the item's upper-left corner on the screen; adding its height gives the lower-left
    // one. The tolerance of 1 leaves room for rounding.
    item.CalculateScreenOffsets(x, y);
    EXPECT_NEAR(view->PopUp->Form->Left(), x, 1);
    EXPECT_NEAR(view->PopUp->Form->Top(), y + item.Height(), 1);
    // A pick stores one snapshot.
    const int states = Snapshots();
    // Raising the event stands for a pick in the chooser and shows that the view is connected to
    // this new chooser, not just to the one it replaced.
    view->FillOptions->ValueChanged.Raise();
    EXPECT_EQ(Snapshots(), states + 1);
    view->PopUp->Hide();
}

// ---------------------------------------------------------------- the layer settings menu

TEST_F(Commands, TheSettingsMenuListsWhatTheLayerHasInTheTablesOrder) {
    struct Case {
        const char* key;
        const char* settings;
        int32_t filter;
        bool copied;
        std::vector<std::string> entries;
        bool duplicateEnabled;
    };
    // Rules the table pins down: "Copy" needs a filter other than Unchanged, and "Paste" a copied
    // layer. Glow offers neither "Blur" nor "Line" though it has both values, and Wall Shadow
    // offers only "Line". Layers with an effect type show "DuplicateLayer" disabled, while
    // "_BaseIco" and "_Overlay" do not list it at all.
    const std::vector<Case> cases = {
        {"17", "{}", FilterMode::Unchanged, false, {"DuplicateLayer"}, true},
        {"_BaseIco", "{}", FilterMode::Unchanged, false, {}, true},
        {"Long Shadow010124120000", R"({"EffType":1})", FilterMode::Unchanged, false, {"ShadowLong", "DuplicateLayer"},
         false},
        {"Mirroring010124120000", R"({"EffType":4,"EffBlur":2})", 0, false,
         {"Mirroring", "Blur", "Copy", "DuplicateLayer"}, false},
        {"Glow010124120000", R"({"EffType":5,"EffBlur":3,"EffIsLine":true})", FilterMode::Unchanged, true,
         {"Glow", "Paste", "DuplicateLayer"}, false},
        {"Wall Shadow010124120000", R"({"EffType":2,"EffBlur":3,"EffIsLine":true})", FilterMode::Unchanged, false,
         {"WallShadow", "Line", "DuplicateLayer"}, false},
        {"Text010124120000", R"({"TextContent":"Hi","Angle":30,"ClipExists":true,"ClipIOverlayKey":"9"})", -4, true,
         {"Text", "ClipWithForm", "ClipWithIcon", "Rotation", "Copy", "Paste", "DuplicateLayer"}, true},
        {"Shapes010124120000", R"({"EffBlur":2})", FilterMode::Unchanged, false, {"Shapes", "Blur", "DuplicateLayer"},
         true},
        {"_Overlay", R"({"EffIsLine":true})", FilterMode::Unchanged, false, {"Line"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Design().ClearLayers();
        Add(c.key, Rect("one", "#3060c0", c.settings));
        Design().LayerAt(0)->Filter(c.filter);
        view->CopiedColorLayer = c.copied ? Rect("copied") : nullptr;
        // Selected last, so that the filter and the copied layer are in place when the selection
        // and the menu are worked out.
        Select(0);
        // The result tells whether the menu has any entry, which is what decides whether it can be
        // opened.
        EXPECT_EQ(view->BuildLayerSettingsMenu(), !c.entries.empty());
        std::vector<std::string> entries;
        // Sub-items are counted from 1, so the loop runs up to and including the count.
        for (int i = 1; i <= view->MenuSettings->SubItemCount(); ++i)
            entries.push_back(view->MenuSettings->SubItem(i)->Key());
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(view->MenuSettings->Key(), "MenuSettings");
        // "_BaseIco" and "_Overlay" have no such entry, so its state can only be read after this
        // check.
        if (view->MenuSettings->HasSubItem("DuplicateLayer")) {
            EXPECT_EQ(view->MenuSettings->SubItems("DuplicateLayer")->Enabled(), c.duplicateEnabled);
        }
        // The bar's "Config" follows: disabled for an empty menu.
        EXPECT_EQ(ItemEnabled(*view->tbarLayers, "Config"), !c.entries.empty());
    }
    view->CopiedColorLayer = nullptr;
}

TEST_F(Commands, AHiddenLayerKeepsTheMenuBuiltLast) {
    AddRows(2);
    Select(0);
    ASSERT_TRUE(view->BuildLayerSettingsMenu());
    const auto built = view->MenuSettings;
    Design().LayerAt(1)->Visible(false);
    Select(1);
    // False here means that nothing was built for the hidden layer. MenuSettings still holds the
    // entries of row 0, so a caller has to go by the result and not by the menu being there.
    EXPECT_FALSE(view->BuildLayerSettingsMenu());
    EXPECT_EQ(view->MenuSettings, built);
    EXPECT_FALSE(ItemEnabled(*view->tbarLayers, "Config"));
}

TEST_F(Commands, OneMenuOfTheViewAtATime) {
    AddRows(1);
    Select(0);
    Canvas2("Effects");
    ASSERT_TRUE(view->MenuPopUp);
    EXPECT_TRUE(view->MenuPopUpOpen);
    EXPECT_EQ(view->MenuPopUp->MenuData(), view->MenuEffects);
    const auto effects = view->MenuPopUp;
    // Three ways to open a menu are tried while the effects menu is open: the "Config" item, its
    // arrow and the arrow of "Effects". The same popup object afterwards shows that each was
    // turned away.
    LayerBar("Config");
    view->tbarLayers_ArrowClick(Item(*view->tbarLayers, "Config"));
    view->tbarCanvas2_ArrowClick(Item(*view->tbarCanvas2, "Effects"));
    EXPECT_EQ(view->MenuPopUp, effects) << "no second menu while one is open";
    // Closing clears MenuPopUpOpen; without that, the view would go on refusing every further
    // menu.
    effects->ClosePopup();
    EXPECT_FALSE(view->MenuPopUpOpen);
    // The drop arrow of "Config" opens the settings menu.
    view->tbarLayers_ArrowClick(Item(*view->tbarLayers, "Config"));
    ASSERT_TRUE(view->MenuPopUp);
    EXPECT_NE(view->MenuPopUp, effects);
    EXPECT_EQ(view->MenuPopUp->MenuData(), view->MenuSettings);
    view->MenuPopUp->ClosePopup();
    EXPECT_FALSE(view->MenuPopUpOpen);
}

// ---------------------------------------------------------------- deleting and moving

TEST_F(Commands, DeleteAllAsksThenEmptiesTheDesignAndTheIconSelections) {
    AddRows(3);
    auto icon = Rect("icon");
    // The three icon collections are filled alike, so the sum of their counts below is 0 only if
    // each of them was emptied.
    for (KeyedCollection* c : {&Design().BaseIcons(), &Design().OverlayIcons(), &Design().SelectedIcons()})
        c->Add(Variant(icon), "5");
    // Starts at -1 so that a signal carrying 0 can be told from no signal at all.
    int selectedShown = -1;
    ScopedConnection selection = Design().SelectedIconsChanged.Connect([&](int32_t n) { selectedShown = n; });
    view->TemplateName = "T";
    view->TemplateDescription = "D";
    Design().GlobalOpacity(40);
    Design().UseGlobalOpacity(true);
    view->Opacity1->OptionLayer(cwOpacity1::AllLayers);
    // No row: nothing, not even the question.
    LayerBar("DeleteAll");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Keys().size(), 3u);
    Select(1);
    // Puts a state into the history that the command must drop; the single state expected after
    // "btnYes" is the one of the empty design.
    view->SaveHistoryState();
    Answer("btnNo");
    LayerBar("DeleteAll");
    EXPECT_EQ(asked, (std::vector<std::string>{"RemoveIcons"}));
    // "btnNo" leaves the rows in place, so the second call still has a selected row to work from
    // and asks again.
    EXPECT_EQ(Keys().size(), 3u);
    Answer("btnYes");
    LayerBar("DeleteAll");
    EXPECT_TRUE(Keys().empty());
    EXPECT_EQ(List().ListCount(), 0);
    EXPECT_EQ(List().ListIndex(), -1);
    EXPECT_FALSE(Design().CurrentLayer());
    EXPECT_EQ(Design().BaseIcons().Count() + Design().OverlayIcons().Count() + Design().SelectedIcons().Count(), 0);
    EXPECT_EQ(selectedShown, 0) << "the selection view's list hears of it";
    EXPECT_EQ(view->TemplateName + view->TemplateDescription, "");
    EXPECT_EQ(Design().GlobalOpacity(), 100);
    EXPECT_FALSE(Design().UseGlobalOpacity());
    EXPECT_EQ(view->Opacity1->OptionLayer(), cwOpacity1::CurrentLayer);
    EXPECT_EQ(Snapshots(), 1) << "the empty design is the history's only state";
    EXPECT_FALSE(view->History().UndoEnabled());
    // Silenced: no question.
    GConfig()->MsgDelAllLayer(false);
    AddRows(1);
    Select(0);
    LayerBar("DeleteAll");
    // Still the two questions from before: with the message switched off, the layers go without
    // asking.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(Keys().empty());
}

TEST_F(Commands, MinusDissolvesTheClipLinksAndTheEffectLayerOfTheDeletedLayer) {
    GConfig()->MsgDelLayer(false);
    // b clips a through its outline (a's ClipIOverlayKey is b); c is clipped by d.
    Add("a", Rect("a", "#3060c0", R"({"ClipIOverlayKey":"b"})"));
    Add("b", Rect("b", "#3060c0", R"({"ClipIBaseKey":"a","UseAsOverlay":true})"));
    Add("Glow010124120000", Rect("glow", "#3060c0", R"({"EffType":5,"EffSymbolKey":"b"})"));
    Add("c", Rect("c", "#3060c0", R"({"ClipIOverlayKey":"d"})"));
    Add("d", Rect("d", "#3060c0", R"({"ClipIBaseKey":"c"})"));
    // An ID other than 0 is needed to see that the link is cleared completely, with the ID as well
    // as the key.
    Design().LayerAt(0)->ClipIOverlayID(12);
    Design().OverlayIcons().Add(Variant(Rect("icon")), "5");
    // Row 1 is "b", which is tied to others in three ways: it clips "a", it is the overlay, and
    // the glow names it in EffSymbolKey.
    Select(1);
    const int states = Snapshots();
    LayerBar("Minus");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "c", "d"})) << "b and its glow";
    auto a = Design().Layer("a");
    EXPECT_EQ(a->ClipIOverlayKey(), "");
    EXPECT_EQ(a->ClipIOverlayID(), 0);
    EXPECT_FALSE(a->ClipIPath());
    EXPECT_EQ(Design().OverlayIcons().Count(), 0) << "b was the overlay";
    // Two layers go and several links are cleared, yet the command is one step in the history.
    EXPECT_EQ(Snapshots(), states + 1);
    // The indexes shift when rows disappear, so the current layer and the selected row must be
    // brought together again.
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(List().ListIndex()));
    // The clipped layer goes: its clipping layer keeps no base key.
    Select(1);
    LayerBar("Minus");
    EXPECT_EQ(Design().Layer("d")->ClipIBaseKey(), "");
}

TEST_F(Commands, DeletingTheLastLayerLeavesAnEmptyDesignStoredOnce) {
    GConfig()->MsgDelLayer(false);
    AddRows(1);
    Select(0);
    view->TemplateName = "T";
    Design().GlobalOpacity(30);
    Design().UseGlobalOpacity(true);
    view->Opacity1->OptionLayer(cwOpacity1::AllLayers);
    Design().SaveState(); // the design with its layer, as its adding stored it
    const int states = Snapshots();
    LayerBar("Minus");
    EXPECT_TRUE(Keys().empty());
    EXPECT_FALSE(Design().CurrentLayer());
    EXPECT_EQ(view->TemplateName, "");
    EXPECT_EQ(Design().GlobalOpacity(), 100);
    EXPECT_FALSE(Design().UseGlobalOpacity());
    EXPECT_EQ(view->Opacity1->OptionLayer(), cwOpacity1::CurrentLayer);
    // Unlike "DeleteAll", which leaves a single state, "Minus" adds the empty design to the
    // history, so the states before it are kept.
    EXPECT_EQ(Snapshots(), states + 1);
}

TEST_F(Commands, TheArrowsMoveTheSelectedLayerOneRowAndStoreASnapshot) {
    AddRows(3);
    // Without a row nothing moves, though "ArrowDown" is enabled.
    LayerBar("ArrowDown");
    LayerBar("Overlay");
    LayerBar("Minus");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(asked.empty());
    Select(0);
    int states = Snapshots();
    LayerBar("ArrowDown");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"b", "a", "c"}));
    // The selection moves along with the layer, from row 0 to 1, so a further click moves the same
    // layer again.
    EXPECT_EQ(List().ListIndex(), 1);
    EXPECT_EQ(Design().CurrentLayer(), Design().Layer("a"));
    LayerBar("ArrowDown");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"b", "c", "a"}));
    LayerBar("ArrowDown");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"b", "c", "a"})) << "the last row stays";
    LayerBar("ArrowUp");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"b", "a", "c"}));
    // Four clicks but three snapshots: the click on the last row moved nothing and must not add a
    // state that undo would step through without effect.
    EXPECT_EQ(Snapshots(), states + 3);
}

// ---------------------------------------------------------------- view options and dialogs

TEST_F(Commands, PreviewAndRulerAreSavedAtOnceTheCanvasColourIsNot) {
    auto preview = Item(*view->tbarCanvasV, "Preview");
    auto ruler = Item(*view->tbarCanvasV, "Ruler");
    // The handler is called directly, so the tick a real click would change is set by hand first;
    // the handler takes the new state from it.
    preview->Checked(false);
    ViewBar("Preview");
    EXPECT_FALSE(view->Preview->Widget().Visible());
    EXPECT_FALSE(view->Canvas->DrawPreview);
    EXPECT_FALSE(GConfig()->ShowMiniPreview());
    ruler->Checked(false);
    ViewBar("Ruler");
    EXPECT_FALSE(view->Canvas->ShowRuler());
    EXPECT_FALSE(GConfig()->ShowRuler());
    // The saved settings, as a new settings object reads them.
    cConfig reread(Cnn(), cConfig::Environment{env.dir, [] { return 1080; }});
    EXPECT_FALSE(reread.ShowMiniPreview());
    EXPECT_FALSE(reread.ShowRuler());
    preview->Checked(true);
    ViewBar("Preview");
    EXPECT_TRUE(view->Preview->Widget().Visible());
    EXPECT_TRUE(view->Canvas->DrawPreview);
    EXPECT_TRUE(GConfig()->ShowMiniPreview());

    // The canvas colour dialog below its item: picks show on the canvas, Cancel restores the colour.
    GConfig()->CanvasColor(-1);
    view->Canvas->Color(-1);
    auto& item = Item(*view->tbarCanvasV, "CanvasBG")->Widget();
    double x = 0, y = 0;
    item.CalculateScreenOffsets(x, y);
    double left = 0, top = 0;
    std::string caption;
    int32_t tried = 0;
    // The command returns only when the dialog has closed, so all that concerns the open dialog is
    // done in this handler and kept in the variables above.
    headless::OnModal([&](FormWindow& f) {
        left = f.Left(), top = f.Top(), caption = f.Caption();
        ASSERT_TRUE(view->CanvasColor);
        EXPECT_EQ(view->CanvasColor->Color(), -1);
        view->CanvasColor->ColorChanged.Raise(255);
        // Read while the dialog is still open, since Cancel puts the old colour back right after.
        tried = view->Canvas->Color();
        view->CanvasColor->Cancel();
    });
    ViewBar("CanvasBG");
    EXPECT_EQ(caption, "CanvasColor");
    EXPECT_NEAR(left, x, 1);
    // The dialog stands 5 units below the item, unlike the fill option chooser, which touches its
    // item.
    EXPECT_NEAR(top, y + item.Height() + 5, 1);
    EXPECT_EQ(tried, 255);
    EXPECT_EQ(view->Canvas->Color(), -1);
    EXPECT_EQ(GConfig()->CanvasColor(), -1);
    EXPECT_FALSE(view->CanvasColor) << "released when the dialog returns";
}

TEST_F(Commands, OpenOffersToSaveAChangedDesignUnlessSilencedThenListsTheTemplates) {
    AddRows(1);
    Select(0);
    // Makes the design count as changed, which the next line confirms; the offer to save depends
    // on it.
    view->SaveHistoryState();
    ASSERT_TRUE(Design().DesignChanged());
    std::vector<std::string> shown;
    Answer("btnNo");
    // Two windows appear one after the other, and the handlers serve them in the order they were
    // added: first the question, then the list of templates.
    headless::OnModal([&](FormWindow& f) {
        shown.push_back(f.Caption());
        EXPECT_TRUE(view->LoadTemplate);
        // Hiding the form ends the dialog without a template being chosen, so the command can
        // return.
        f.Hide();
    });
    LayerBar("Open");
    EXPECT_EQ(asked, (std::vector<std::string>{"Pellavine Design Studio"})) << "asked without a title of its own";
    EXPECT_EQ(shown, (std::vector<std::string>{"LoadTemplate"}));
    EXPECT_FALSE(view->LoadTemplate);
    // Silenced: straight to the templates.
    GConfig()->MsgSaveDesign(false);
    headless::OnModal([&](FormWindow& f) {
        shown.push_back(f.Caption());
        f.Hide();
    });
    LayerBar("Open");
    // One question in all but two template lists: the second "Open" went past the question
    // although nothing was saved in between.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(shown.size(), 2u);
}

} // namespace
