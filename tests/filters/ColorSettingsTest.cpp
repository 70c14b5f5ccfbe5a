// The colour-filter panel on a layer of a small design: ValueChanged per filter option, the HSL
// reset, the fallback after a gradient or replacement dialog that leaves nothing, Init taking over a
// filter silently, the button states, and colour presets saved, loaded into the layer and deleted.
#include "FilterTestSupport.h"

#include "app/cfToolDialog.h"
#include "data/DataContext.h"
#include "filters/FilterWidgets.h"
#include "filters/cwColorReplace3.h"
#include "filters/cwColorSettings.h"
#include "filters/cwGradient.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using namespace filtertest;

namespace {

// Tests drive the panel with clicks in the headless form and read back three things: the recorded
// events, the layer and the panel's own state. The fixture does not write a reported filter into
// the layer; a test that needs this connects its own handler.
class ColorSettingsTest : public FilterTest {
  protected:
    void SetUp() override {
        FilterTest::SetUp();
        // Texts are derived from their keys, so expectations need no language table: the key
        // ColorPresets gives the text ColorPresets and the tool tip "tip ColorPresets".
        WidgetServices::Instance().LanguageText = [](std::string_view key) {
            return WidgetText{std::string(key), "tip " + std::string(key)};
        };
        AddImage(1, LibrarySvg({Rgb(200, 40, 40), Rgb(40, 40, 200)}));
        layer = ImageLayer(1);
        Select(layer, "1");
        // The layer is already current when the panel is built. The handlers are connected only
        // afterwards, so anything raised during construction would not be in events.
        panel = std::make_shared<cwColorSettings>(Design(), host);
        panel->ValueChanged.Connect([this](int32_t scope, bool add, int32_t filter) {
            events.push_back(std::to_string(scope) + "|" + (add ? "true" : "false") + "|" +
                             std::to_string(filter));
        });
        panel->ThemesChanged.Connect([this] { events.push_back("themes"); });
        Place(panel, cwColorSettings::Layout::Width, cwColorSettings::Layout::Height);
    }
    void TearDown() override {
        // The text provider sits in a singleton that outlives the test, so it is taken out again
        // here.
        WidgetServices::Instance().LanguageText = nullptr;
        FilterTest::TearDown();
    }
    void ClickPanel(const std::string& path) { headless::Click(*form, "Body/" + path); }
    bool Checked(int32_t filter) { return panel->FilterOption(filter).Value() != 0; }
    // Counts over the filters that have an option: 1 shows that the options exclude each other, 0
    // that the current filter matches none of them, as with 7.
    int CheckedOptions() {
        int n = 0;
        for (int32_t f : {-1, 0, -2, -4, -5, -3, -6})
            n += Checked(f);
        return n;
    }
    // The argument is one parenthesised tuple in the statement's column order, quotes included.
    // The list is filled again with no row chosen, so picking row 0 afterwards is a real change.
    void AddPreset(const std::string& values) {
        host->cnn->ExecuteSql(
            "Insert Into ColorFilter (ID, Name, Description, ColorFilter, OldColors, NewColors, "
            "Gradient, R, G, B, H, S, L, Layers, UseGlobalOpacity, Opacity) Values " +
            values);
        panel->Init_DropSettings(-1);
    }

    std::shared_ptr<cSVGItem> layer;
    std::shared_ptr<cwColorSettings> panel;
    // One entry per signal in order of arrival: scope|add|filter for ValueChanged, where add is
    // false when no undo step is wanted, or themes for ThemesChanged.
    std::vector<std::string> events;
};

// Original is the starting mode, so it stands last in the table: by then the panel is in -5 and
// the click is a change again. Gradient and replacement are absent because choosing them opens a
// dialog.
TEST_F(ColorSettingsTest, EachFilterOptionReportsItsFilterForTheScope) {
    EXPECT_EQ(panel->ColorFilter(), -1);
    EXPECT_TRUE(Checked(-1));
    const struct {
        const char* option;
        int32_t filter;
    } options[] = {{"optColor", 0}, {"optGray", -2}, {"optColorize", -4}, {"optHSL", -5}, {"optOrigin", -1}};
    for (const auto& o : options) {
        events.clear();
        ClickPanel(o.option);
        EXPECT_EQ(events, std::vector<std::string>{"0|true|" + std::to_string(o.filter)}) << o.option;
        EXPECT_EQ(panel->ColorFilter(), o.filter);
        EXPECT_EQ(CheckedOptions(), 1);
    }
    // The scope alone raises nothing; the next choice carries it.
    events.clear();
    ClickPanel("lblContent/optAllLayers");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(panel->Layer(), 1);
    ClickPanel("optGray");
    EXPECT_EQ(events, std::vector<std::string>{"1|true|-2"});
    panel->Layer(0);
    EXPECT_TRUE(panel->ScopeOption(0).Value());
    EXPECT_FALSE(panel->ScopeOption(1).Value());
}

// Choosing HSL must empty the RGB colour and store explicit zeros. H is optional, and an optional
// without a value does not equal 0.0, so a colour that was merely cleared would fail.
TEST_F(ColorSettingsTest, HslByHandStartsFromNoShift) {
    cColorItem colour;
    colour.Color(Rgb(10, 20, 30));
    layer->Filter(0);
    layer->ColorItem(colour);
    ClickPanel("optHSL");
    auto item = layer->ColorItem();
    EXPECT_TRUE(item->IsEmptyRGB());
    EXPECT_EQ(item->H(), 0.0);
    EXPECT_EQ(item->s(), 0.0);
    EXPECT_EQ(item->l(), 0.0);
}

// Gray is chosen first so that the mode to return to differs from Original; a fallback that simply
// went to -1 would fail here.
TEST_F(ColorSettingsTest, AReplacementLeftEmptyReturnsToTheModeBefore) {
    ClickPanel("optGray");
    events.clear();
    // Queued before the click, because the dialog is modal and runs inside ClickPanel.
    InDialog([](FormWindow& f) { headless::PressKey(f, vk::Escape); });
    ClickPanel("optReplace");
    // Chosen (no undo step), the dialog's Cancel, then back to Gray.
    EXPECT_EQ(events, (std::vector<std::string>{"0|false|-3", "0|false|-3", "0|false|-2"}));
    EXPECT_EQ(panel->ColorFilter(), -2);
    EXPECT_TRUE(Checked(-2));
    EXPECT_EQ(CheckedOptions(), 1);
    // Centred on the main window at the user zoom 1.25, the window 360 x (370 + 30 caption) units:
    // 100 + 500 - 450 / 2 and 50 + 350 - 500 / 2.
    EXPECT_EQ(host->dialogs, std::vector<std::string>{"ReplaceColors|375|150|360|370"});
}

// Leaving the editor without stops goes back to -4 when the gradient was chosen from Colorize, and
// to -1 when there is no other mode to return to. Unlike the replacement's Cancel, it adds no
// second report of the dialog's own mode.
TEST_F(ColorSettingsTest, AGradientLeftWithoutStopsReturnsToTheModeBeforeOrToOriginal) {
    ClickPanel("optColorize");
    events.clear();
    InDialog([](FormWindow& f) { headless::PressKey(f, vk::Escape); });
    ClickPanel("optGradient");
    EXPECT_EQ(events, (std::vector<std::string>{"0|false|-6", "0|false|-4"}));
    // 100 + 500 - 312 / 2 and 50 + 350 - 312 / 2: 250 x (220 + 30) units make 312 x 312 pixels.
    EXPECT_EQ(host->dialogs, std::vector<std::string>{"Gradient|444|244|250|220"});

    // A layer in gradient mode without stops: the button opens the editor; the mode before was the
    // gradient itself, so the panel falls back to Original.
    layer->Filter(-6);
    panel->Init();
    events.clear();
    InDialog([](FormWindow& f) { headless::PressKey(f, vk::Escape); });
    ClickPanel("btnGradient");
    EXPECT_EQ(events, std::vector<std::string>{"0|false|-1"});
    EXPECT_TRUE(Checked(-1));
}

// The layer has no stops beforehand, so the two counted later come from confirming the editor as
// it opens. The choice makes no undo step; the confirmation does.
TEST_F(ColorSettingsTest, AGradientConfirmedWithOkKeepsTheModeAndEmptiesTheColour) {
    cColorItem colour;
    colour.Color(Rgb(10, 20, 30));
    layer->Filter(0);
    layer->ColorItem(colour);
    panel->Init();
    InDialog([](FormWindow& f) { headless::PressKey(f, vk::Return); });
    ClickPanel("optGradient");
    EXPECT_EQ(events, (std::vector<std::string>{"0|false|-6", "0|true|-6"}));
    EXPECT_EQ(layer->GradStops()->Count(), 2);
    EXPECT_EQ(layer->ColorItem()->Color(), -1);
    EXPECT_FALSE(layer->ColorItem()->H().has_value());
    EXPECT_TRUE(Checked(-6));
    EXPECT_TRUE(panel->GradientButton().Widget().Enabled());
    EXPECT_FALSE(panel->ReplaceButton().Widget().Enabled());
}

// Init sets both the current and the previous filter from the layer, so a dialog cancelled later
// has the layer's own mode to fall back to.
TEST_F(ColorSettingsTest, InitTakesOverTheLayersFilterSilently) {
    layer->Filter(-4);
    panel->Init();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(panel->ColorFilter(), -4);
    EXPECT_EQ(panel->PreviousFilter(), -4);
    EXPECT_TRUE(Checked(-4));
    EXPECT_TRUE(panel->SaveButton().Widget().Enabled());
    EXPECT_TRUE(host->dialogs.empty());

    layer->Filter(7); // no option has this value
    panel->Init();
    EXPECT_EQ(panel->ColorFilter(), 7);
    EXPECT_EQ(CheckedOptions(), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(ColorSettingsTest, WithoutACurrentLayerNothingIsRaised) {
    Select(nullptr, "");
    // Read after the layer is gone: the test fixes only that the click and Init leave the button
    // as it was, not which state that is.
    const bool saveEnabled = panel->SaveButton().Widget().Enabled();
    ClickPanel("optColor");
    panel->Init();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(panel->SaveButton().Widget().Enabled(), saveEnabled);
}

TEST_F(ColorSettingsTest, PresetsLoadTheirModeColourScopeAndOpacityIntoTheLayer) {
    AddPreset("(1, 'Shift', 'warmer', -5, '', '', '', NULL, NULL, NULL, 30, 10, -5, 1, 0, 70)");
    ASSERT_EQ(panel->DropSettings().ListCount(), 1);
    EXPECT_EQ(panel->DropSettings().ListIndex(), -1);
    // Leftovers of a replacement, from red 255 to green 65280 (255 * 256), which loading a preset
    // of another mode must clear.
    layer->RCOldColorString("255");
    layer->RCNewColorString("65280");
    panel->DropSettings().ListIndex(0);
    EXPECT_EQ(events, std::vector<std::string>{"1|true|-5"});
    EXPECT_EQ(layer->Filter(), -5);
    EXPECT_TRUE(layer->ColorItem()->IsEmptyRGB());
    EXPECT_EQ(layer->ColorItem()->H(), 30.0);
    EXPECT_EQ(layer->ColorItem()->s(), 10.0);
    EXPECT_EQ(layer->ColorItem()->l(), -5.0);
    EXPECT_EQ(layer->RCOldColorString(), ""); // not a replacement preset
    // With UseGlobalOpacity 0 the 70 goes to the layer. In the Ramp preset of the next test it is
    // -1, so there the 30 goes to the design and the layer stays at 100.
    EXPECT_EQ(layer->Opacity(), 70);
    EXPECT_FALSE(Design().UseGlobalOpacity());
    EXPECT_EQ(panel->Layer(), 1);
    EXPECT_TRUE(panel->ScopeOption(1).Value());
    EXPECT_TRUE(Checked(-5));
    EXPECT_EQ(panel->DropSettings().Widget().ToolTip(), "warmer");
    EXPECT_TRUE(panel->DeleteButton().Widget().Enabled());
    Shot("filters_panel.png");
}

TEST_F(ColorSettingsTest, ReplaceAndGradientPresetsMakeAnUndoStepAndOpenNoDialog) {
    auto source = ImageLayer(1);
    source->GradStopsAdd(0.1, Rgb(1, 2, 3), 1, 0);
    source->GradStopsAdd(0.9, Rgb(4, 5, 6), 0.5, 1);
    source->GradRadial(true);
    // Inserted with a bound parameter, so the settings text needs no quoting, and before
    // AddPreset, whose refill of the list then picks up both rows.
    host->cnn->ExecuteSql(
        "Insert Into ColorFilter (ID, Name, Description, ColorFilter, Gradient, UseGlobalOpacity, "
        "Opacity) Values (2, 'Ramp', '', -6, ?, -1, 30)",
        {Variant(source->Settings())});
    AddPreset("(1, 'Swap', '', -3, '255', '65280', '', NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 100)");
    ASSERT_EQ(panel->DropSettings().ListCount(), 2); // by name: Ramp, Swap
    // Ramp has ID 2 and Swap has ID 1, so finding Swap at index 1 shows that the order is by name
    // and not by ID.
    panel->DropSettings().ListIndex(1);
    EXPECT_EQ(layer->RCOldColorString(), "255");
    EXPECT_EQ(layer->RCNewColorString(), "65280");
    panel->DropSettings().ListIndex(0);
    EXPECT_EQ(layer->GradStops()->Count(), 2);
    EXPECT_EQ(layer->GradStopsItem(1)->Prop("Alpha").ToDouble(), 0.5);
    EXPECT_TRUE(layer->GradRadial());
    EXPECT_TRUE(Design().UseGlobalOpacity());
    EXPECT_EQ(Design().GlobalOpacity(), 30);
    EXPECT_EQ(layer->Opacity(), 100);
    EXPECT_EQ(events, (std::vector<std::string>{"0|true|-3", "0|true|-6"}));
    EXPECT_TRUE(host->dialogs.empty());
    // A description left empty gives the drop-down its own tool tip back.
    EXPECT_EQ(panel->DropSettings().Widget().ToolTip(), "tip ColorPresets");
}

// Loading still writes the mode 7 into the layer, but without an event, so listeners are not told
// of it.
TEST_F(ColorSettingsTest, APresetOfAnUnknownModeUnchecksEveryOptionSilently) {
    AddPreset("(1, 'Odd', '', 7, '', '', '', NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 100)");
    panel->DropSettings().ListIndex(0);
    EXPECT_EQ(layer->Filter(), 7);
    EXPECT_EQ(CheckedOptions(), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(ColorSettingsTest, ASavedPresetIsSelectedAndLoadedOnceMore) {
    // The design view writes the chosen filter into the layer.
    panel->ValueChanged.Connect([this](int32_t, bool, int32_t filter) { layer->Filter(filter); });
    ClickPanel("optGray");
    events.clear();
    InDialog([](FormWindow& f) {
        ClickIn(f, "txtName");
        headless::TypeText(f, "Grey");
        headless::PressKey(f, vk::Return);
    });
    ClickPanel("btnSave");
    // Centred on the main window at the user zoom 1.25 (100 + 500 - 400 / 2, 50 + 350 - 288 / 2 for
    // 320 x (200 + 30) units), captioned by the tool tip.
    EXPECT_EQ(host->dialogs, std::vector<std::string>{"tip SaveColorPreset|400|256|320|200"});
    ASSERT_EQ(panel->DropSettings().ListCount(), 1);
    EXPECT_EQ(panel->DropSettings().ListIndex(), 0);
    EXPECT_EQ(panel->DropSettings().Text(), "Grey");
    // The new row is selected after saving, and that selection loads it like any other choice,
    // hence one event after the clear.
    EXPECT_EQ(events, std::vector<std::string>{"0|true|-2"});
}

TEST_F(ColorSettingsTest, DeletingAPresetAsksUnlessSilenced) {
    AddPreset("(1, 'Old', '', 0, '', '', '', 1, 2, 3, NULL, NULL, NULL, 0, 0, 100)");
    panel->DropSettings().ListIndex(0);
    // Answers are used up in order: the first click is refused and keeps the row, the second
    // removes it and clears the choice.
    host->answers = {msgbox::No, msgbox::Yes};
    ClickPanel("btnDelete");
    EXPECT_EQ(Count("Select * From ColorFilter"), 1);
    ClickPanel("btnDelete");
    EXPECT_EQ(Count("Select * From ColorFilter"), 0);
    EXPECT_EQ(host->questions, (std::vector<std::string>(
                                   2, "Old DeleteColorPreset|tip DeleteColorPreset|4|MsgDeleteColorPreset")));
    EXPECT_EQ(panel->DropSettings().ListIndex(), -1);
    ClickPanel("btnDelete"); // nothing chosen: nothing asked
    EXPECT_EQ(host->questions.size(), 2u);
}

// The events follow the steps: choosing the mode, picking the colour, saving the theme, and OK,
// which alone makes an undo step.
TEST_F(ColorSettingsTest, TheReplacementsChangesAndThemesReachTheDesignView) {
    InDialog([this](FormWindow& f) {
        // The host records a body before showing it, so the last one is the open dialog. The
        // reference cast throws if the body has another type.
        auto& d = dynamic_cast<cwColorReplace3&>(*host->shown.back());
        d.ColorChosen(Rgb(0, 0, 255));
        d.NameBox().Text("Mine");
        d.SaveTheme();
        ClickIn(f, "btnOk");
    });
    ClickPanel("optReplace");
    EXPECT_EQ(events, (std::vector<std::string>{"0|false|-3", "0|false|-3", "themes", "0|true|-3"}));
    EXPECT_TRUE(Checked(-3));
    EXPECT_EQ(layer->RCNewColorString(), std::to_string(Rgb(0, 0, 255)));
}

} // namespace
